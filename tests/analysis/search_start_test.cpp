// The search through barrages that aim, on cases worked out by hand: a plan starts where the
// kept way stands, a try hit in its last frame is not kept, a set that closes only after the
// first aimed shot proves nothing, and a way through a slow ring whose gap is aimed away
// from the player is found within the default budget.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_fixture.h"
#include "analysis/reach/exact_analysis.h"

namespace {

// A feed with no bullet at all.
int NoBullets(void*, std::vector<BulletPoint>& bullets) {
  bullets.clear();
  return FeedFrame;
}
bool Anywhere(void*, std::int64_t) { return true; }

TEST(ExactStart, TheSetsGrowFromTheStartTheSettingsGive) {
  // From the top-left corner (88, 88) one frame reaches 11 positions, the 17 moves less
  // those the box folds back: (88, 88) itself (still, left, up, and up-left quick or
  // focused), (92, 88), (88, 92), (91, 91), (91, 88), (88, 91), (90, 88), (88, 90),
  // (89, 89), (89, 88) and (88, 89). From (320, 360) all 17 stay inside.
  struct Case {
    int x, y;
    std::int64_t area;
  };
  for (const Case& c : {Case{88, 88, 11}, Case{320, 360, 17}, Case{552, 392, 11}}) {
    ExactSettings settings;
    settings.frames = 3;
    settings.startX = c.x;
    settings.startY = c.y;
    const ExactResult result = AnalyzeExact(BulletFeed{nullptr, NoBullets, Anywhere}, settings);
    ASSERT_TRUE(result.dodgeable);
    EXPECT_EQ(result.area[0], c.area) << c.x << ", " << c.y;
    ASSERT_EQ(result.path.size(), 4u);
    EXPECT_EQ(result.path[0].dx, c.x);
    EXPECT_EQ(result.path[0].dy, c.y);
    // The way read back moves from that start.
    int x = c.x, y = c.y;
    for (std::size_t t = 0; t < result.steps.size(); ++t) {
      MovePlayer(x, y, InputForStep(result.steps[t]));
      EXPECT_EQ(x, result.path[t + 1].dx);
      EXPECT_EQ(y, result.path[t + 1].dy);
    }
  }
}

TEST(ExactStart, TheDeepestEndOfTheWholeBoxIsFound) {
  // With no bullet, 200 frames reach the whole box from (320, 360) (its farthest corners,
  // 232 px across and 272 up or 32 down, take under 90 frames). Shrinking the whole box changes nothing, as its edge is
  // not a danger, so every position is as deep as any: the way ends on one of them.
  ExactSettings settings;
  settings.frames = 200;
  settings.deepestEnd = true;
  const ExactResult result = AnalyzeExact(BulletFeed{nullptr, NoBullets, Anywhere}, settings);
  ASSERT_TRUE(result.dodgeable);
  EXPECT_EQ(result.area.back(), static_cast<std::int64_t>(465) * 305);
  ASSERT_EQ(result.path.size(), 201u);
}

class SearchCases : public AnalysisTest {};

TEST_F(SearchCases, ATryHitInItsLastFrameIsNotKept) {
  // One shot in frame 30 aimed at the player, 220 px a frame from the emitter at (320, 140):
  // it lands on a player still standing at (320, 360), 220 px away, in frame 30, the last
  // frame of the search's first try (30 frames). Standing still is not a way through.
  const std::string path = Write("late.xml", Pattern(R"(<action label="top"><wait>29</wait>
    <fire><direction type="aim">0</direction><speed>220</speed><bullet/></fire><wait>10</wait></action>)"));
  ProgramOptions options = OptionsFor(path, 30, 2, 4);
  EXPECT_EQ(HitsInPlay(options, std::vector<PlayerInput>(30, PlayerInput{})), 1);
  options.budgetSeconds = 20;
  const AnalysisAnswer answer = Analyze(options);
  EXPECT_EQ(answer.aimedFrame, 30);
  ASSERT_EQ(answer.method, Method::Search);
  ASSERT_EQ(answer.verdict, Verdict::Dodgeable);
  ASSERT_EQ(answer.inputs.size(), 30u);
  EXPECT_EQ(HitsInPlay(options, answer.inputs), 0);
}

// A ring of 355 shots at 0.25 px a frame fired in frame 100 from (320, 140): the first aimed
// 183 degrees off the player, each next one degree on, so the shots span 183 .. 537 (177)
// and leave a 6 degree gap pointing away from the player. Its bullets stand 0.0044 r apart
// at radius r, so the ring is a wall; the gap is 2 r sin 3 = 0.105 r wide, 12 px (two
// reaches of 6) from r = 115 on. The ring reaches the farthest corner of the box (342.5 px
// away) 6 px short at 336.5: frame 100 + 336.5 / 0.25 = 1446, so a player outside it that
// never finds the gap is caught by frame 1447.
std::string SlowGapRing() {
  return Pattern(R"(<action label="top"><wait>99</wait>
  <fire><direction type="aim">183</direction><speed>0.25</speed><bullet/></fire>
  <repeat><times>354</times><action>
    <fire><direction type="sequence">1</direction><speed>0.25</speed><bullet/></fire>
  </action></repeat>
  <wait>1500</wait>
</action>)");
}

TEST_F(SearchCases, ASetClosingAfterTheFirstAimedShotProvesNothing) {
  // Standing at (320, 360) in frame 100, the gap points straight up, where the box's edge
  // (y 88, 52 px from the emitter) leaves it at most 5.4 px wide: the standing player's sets
  // close in frame 1447. But the gap follows where the player stands in frame 100, so that
  // closing proves nothing; with no time to search there is no answer.
  const std::string path = Write("ring.xml", SlowGapRing());
  ProgramOptions options = OptionsFor(path, 1500, 2, 4);
  options.budgetSeconds = 0;
  const AnalysisAnswer answer = Analyze(options);
  EXPECT_EQ(answer.aimedFrame, 100);
  EXPECT_EQ(answer.method, Method::Search);
  EXPECT_EQ(answer.verdict, Verdict::NotFound);
  EXPECT_TRUE(answer.inputs.empty());
}

TEST_F(SearchCases, TheSearchFindsTheWayThroughTheSlowGapRing) {
  // A way exists: in the corner (88, 88) by frame 100, the gap points right and down; run
  // along the top to (552, 88), down to (552, 192), 237.7 px from the emitter, where the
  // gap is 24.9 px wide, and wait for it. The search must find some way within its default
  // budget, and play must take no hit along it.
  // The search is bounded by time, so under the sanitizers (ten times slower) the budget,
  // not the search, would decide: that stage runs the cheaper cases above only.
  if (CorpusFrames(3600) < 3600) GTEST_SKIP() << "a search bounded by time, skipped in the sanitizer stage";
  const std::string path = Write("ring.xml", SlowGapRing());
  const ProgramOptions options = OptionsFor(path, 1500, 2, 4);
  const AnalysisAnswer answer = Analyze(options);
  EXPECT_EQ(answer.aimedFrame, 100);
  ASSERT_EQ(answer.method, Method::Search);
  ASSERT_EQ(answer.verdict, Verdict::Dodgeable) << "best " << answer.searchedFrames << " frames";
  ASSERT_EQ(answer.inputs.size(), 1500u);
  EXPECT_EQ(HitsInPlay(options, answer.inputs), 0);
}

}  // namespace
