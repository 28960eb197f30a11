// The search's door to the real barrage: a moment saved and put back runs on exactly as the
// barrage ran from it, bullets and all, also for runners whose actions read parameters and
// after their slots were taken by other runners in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run/pattern_feed.h"
#include "barrage/barrage_library.h"
#include "barrage/pattern_watch.h"
#include "practice/practice_session.h"

namespace {

class SteeredMoments : public AnalysisTest {};

// Every frame a carrier leaves the emitter holding two parameters drawn from $rand; 20
// frames later it fires one shot in direction $1 at speed $2 and vanishes. Its slot is freed
// the next frame and taken at once by a new carrier with new parameters.
std::string Carriers() {
  return Pattern(R"(<action label="top">
  <repeat><times>300</times><action>
    <fire><direction type="absolute">180</direction><speed>1</speed>
      <bulletRef label="carrier"><param>$rand * 360</param><param>1 + $rand * 3</param></bulletRef></fire>
    <wait>1</wait>
  </action></repeat>
</action>
<bullet label="carrier"><action>
  <wait>20</wait>
  <fire><direction type="absolute">$1</direction><speed>$2</speed><bullet/></fire>
  <vanish/>
</action></bullet>)");
}

std::vector<std::vector<BulletPoint>> RunFrames(const SteeredWorld& world, int frames) {
  std::vector<std::vector<BulletPoint>> out(static_cast<std::size_t>(frames));
  for (auto& bullets : out) {
    bool hit = false;
    EXPECT_EQ(world.step(world.context, PlayerInput{false, true, false, false, false}, bullets, hit), FeedFrame);
  }
  return out;
}

TEST_F(SteeredMoments, AMomentPutBackRunsOnAsTheBarrageRanFromIt) {
  const std::string path = Write("carriers.xml", Carriers());
  std::string error;
  ASSERT_TRUE(CheckPatternFile(path, error)) << error;
  PatternFeed feed;
  StartPatternFeed(feed, OptionsFor(path, 200, 2, 4), true);
  const SteeredWorld world = PatternSteeredWorld(feed);
  RunFrames(world, 50);
  world.save(world.context, 0);
  // Frames 51 .. 90: the 20 carriers alive at the save fire with their own parameters in
  // frames 51 .. 70, while their slots go to new carriers.
  const auto first = RunFrames(world, 40);
  world.restore(world.context, 0);
  const auto again = RunFrames(world, 40);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t f = 0; f < first.size(); ++f) {
    ASSERT_EQ(again[f].size(), first[f].size()) << "frame " << 51 + f;
    for (std::size_t i = 0; i < first[f].size(); ++i) {
      EXPECT_EQ(again[f][i].x, first[f][i].x) << "frame " << 51 + f << ", bullet " << i;
      EXPECT_EQ(again[f][i].y, first[f][i].y) << "frame " << 51 + f << ", bullet " << i;
    }
  }
  // Frame 90 holds the 20 carriers since frame 71 and the shots of those before, so the
  // comparison above covered parameters read after the restore.
  EXPECT_GT(first.back().size(), 40u);
  StopPatternFeed(feed);
}

// A feed runs the barrage and nothing of the window around it: asked as a folder's table asks
// (the folder named among the pattern arguments), it opens no shelf, watches no file and keeps
// no practice session, and runs the file it was given rather than the folder's first.
TEST_F(SteeredMoments, AFeedStartsOnlyTheBarrage) {
  Write("a.xml", Pattern(R"(<action label="top"><fire><bullet/></fire></action>)"));
  const std::string given = Write("b.xml", Carriers());
  Shelf = BarrageShelf{};
  Watch = PatternWatch{};
  Practice = PracticeSession{};
  ProgramOptions options = OptionsFor(given, 30, 2, 4);
  options.patternPaths = {folder.string()};
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  EXPECT_EQ(Barrage.document->path, given);
  EXPECT_TRUE(Shelf.library.paths.empty());
  EXPECT_EQ(Watch.path, "");
  EXPECT_TRUE(Practice.saved.empty());
  EXPECT_EQ(Practice.save, nullptr);
  StopPatternFeed(feed);
}

}  // namespace
