// Barrages that aim at the player, whose bounds from below are raised by searching again: at
// larger hitboxes for the clearance, and with every input held longer for the hold. Where the
// bullets that do not aim bound a measure from above and a way reaches that bound, the search
// must try the bound itself and report the way's own figure, so that the measure reads proven;
// where nothing bounds the hold, the held searches must hold their inputs.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/measures/longest_hold.h"

namespace {

// A ring of `count` bullets 1 degree apart from `first` clockwise, at `speed` px a frame; the
// degrees it leaves out make a gap round straight down, where the player stands.
std::string Ring(int first, int count, const char* speed) {
  return "<action label=\"top1\"><fire><direction type=\"absolute\">" + std::to_string(first) +
         "</direction><speed>" + speed + "</speed><bullet/></fire><repeat><times>" + std::to_string(count - 1) +
         "</times><action><fire><direction type=\"sequence\">1</direction><speed>" + speed + "</speed><bullet/></fire>"
         "</action></repeat></action>";
}

class RaisedBoundsTest : public AnalysisTest {};

TEST_F(RaisedBoundsTest, TheClearanceRisesToTheBoundFromAboveWhenAWayReachesIt) {
  if (Sanitized) GTEST_SKIP() << "the search's budget is timed for the release build";
  // The shots aimed away fly up and never come near the ring or the player, so the barrage's
  // clearance is the ring's alone, which the exact method proves. The search's bisection at
  // larger hitboxes must reach it exactly: its top is the bound itself, and a way found below
  // it may reach it by its own clearance. Each ring here has read short of it under a slip:
  // with the bound itself left untried, the first three (19.625, 19.875 and 32.75 px); with the
  // hitbox tried reported in place of the way's own, the first and the last two (19.875,
  // 32.0625 to 32.4375 and 40.75 px).
  const struct {
    int first, count;
    const char* speed;
  } rings[] = {{185, 350, "2.5"}, {186, 350, "2.5"}, {187, 344, "2.5"}, {188, 344, "1.5"}, {190, 340, "1.5"}};
  for (const auto& r : rings) {
    const std::string name = "ring from " + std::to_string(r.first) + ", " + std::to_string(r.count) + " bullets at " + r.speed;
    SCOPED_TRACE(name);
    const AnalysisAnswer alone = Measured(Write("ring.xml", Pattern(Ring(r.first, r.count, r.speed))), 300);
    ASSERT_EQ(alone.verdict, Verdict::Dodgeable);
    ASSERT_TRUE(alone.clearance.proven);
    ASSERT_LT(alone.clearance.hitbox, 64.0) << "the ring must bound the clearance";
    const std::string path = Write("aimed.xml", Pattern(Ring(r.first, r.count, r.speed) + AimedAway));
    const AnalysisAnswer aimed = Measured(path, 300);
    ASSERT_EQ(aimed.method, Method::Search);
    ASSERT_EQ(aimed.verdict, Verdict::Dodgeable);
    EXPECT_EQ(aimed.clearance.atMost, alone.clearance.hitbox);
    EXPECT_EQ(aimed.clearance.hitbox, alone.clearance.hitbox);
    EXPECT_TRUE(aimed.clearance.proven);
    ASSERT_TRUE(aimed.clearanceWay);
    EXPECT_EQ(HitsInPlay(OptionsFor(path, 300, aimed.clearance.hitbox, 4.0), aimed.clearanceInputs), 0);
  }
}

TEST_F(RaisedBoundsTest, TheSearchesThatRaiseTheHoldKeepEachInputThatLong) {
  if (Sanitized) GTEST_SKIP() << "the search's budget is timed for the release build";
  // A stream aimed at the player, 8 px a frame, a shot every 2 frames for 240 frames: each shot
  // takes 28 frames over the 220 px from (320, 140) to the player's row, and lands where the
  // player was when it left. Left for 60 frames (at 4 px a frame the wall at x 88 is reached in
  // 58, then 2 frames there), right for 120 (at x 552 in frame 176, 4 frames there), then left
  // to the end: the player is 100 px or more from where each shot lands when it lands. So a
  // hold of 60 frames gets through, the most the measure counts, and nothing bounds it from
  // above; the verdict's own way changes input far more often.
  const std::string path = Write("stream.xml", Pattern(R"(<action label="top"><repeat><times>120</times><action>
<fire><direction type="aim">0</direction><speed>8</speed><bullet/></fire><wait>2</wait></action></repeat></action>)"));
  const AnalysisAnswer answer = Measured(path, 300);
  ASSERT_EQ(answer.method, Method::Search);
  ASSERT_EQ(answer.verdict, Verdict::Dodgeable);
  EXPECT_EQ(answer.hold.frames, MaxHold) << "at least 60 frames";
  EXPECT_EQ(answer.hold.atMost, -1);
  EXPECT_FALSE(answer.hold.proven);
  ASSERT_TRUE(answer.holdWay);
  EXPECT_EQ(HitsInPlay(OptionsFor(path, 300, 2.0, 4.0), answer.holdInputs), 0);
  std::vector<int> runs = Runs(answer.holdInputs);
  runs.pop_back();  // the last may be cut short by the end
  const int shortest = runs.empty() ? MaxHold : *std::min_element(runs.begin(), runs.end());
  EXPECT_GE(shortest, MaxHold) << "the shortest of " << runs.size() << " inputs before the last";
}

// In frame 1: 360 bullets 6.5 px round the start (320, 360), each fired from the emitter at
// (320, 140) at the speed that carries it to its place in its first move, then stopped there;
// they vanish in frame 2. From frame 39 on: one bullet on the start, fired at speed 0 and sent
// the 220 px down in its 39th frame. Two top actions, both fixed.
std::string CageThenShot() {
  std::string cage = "<action label=\"top1\">";
  for (int k = 0; k < 360; ++k) {
    const double a = k * std::numbers::pi / 180.0;
    cage += FireToPlace(6.5 * std::cos(a), 220.0 + 6.5 * std::sin(a), "caged");
  }
  cage += "<wait>1000</wait></action>";
  return cage + R"(<bullet label="caged"><action><changeSpeed><speed>0</speed><term>1</term></changeSpeed>
<wait>1</wait><vanish/></action></bullet>
<action label="top3"><fire><direction type="absolute">180</direction><speed>0</speed><bullet><action>
<wait>37</wait><changeSpeed><speed>220</speed><term>1</term></changeSpeed>
<wait>1</wait><changeSpeed><speed>0</speed><term>1</term></changeSpeed></action></bullet></fire><wait>1000</wait></action>)";
}

TEST_F(RaisedBoundsTest, TheHoldRisesToTheBoundFromAboveWhenAWayReachesIt) {
  if (Sanitized) GTEST_SKIP() << "the search's budget is timed for the release build";
  // Any move (at least 1 px) in frame 1 comes within 6 px of a bullet of the cage, so the first
  // input stands still. By frame 39 the player must be 6 px from the start: two frames of a
  // quick move (8 px) do it, one (4.24 at most) does not, so the move away starts by frame 38,
  // after a first input of at most 37 frames, and that input is not the last. So the longest
  // hold is at most 37, and standing still 37 frames and then moving away to the end keeps it:
  // the hold is 37, and the bisection must try the bound itself to read it proven.
  const AnalysisAnswer alone = Measured(Write("cage.xml", Pattern(CageThenShot())), 60);
  ASSERT_EQ(alone.method, Method::Exact);
  ASSERT_EQ(alone.verdict, Verdict::Dodgeable);
  EXPECT_EQ(alone.hold.frames, 37);
  EXPECT_TRUE(alone.hold.proven);
  const std::string path = Write("aimed.xml", Pattern(CageThenShot() + AimedAway));
  const AnalysisAnswer aimed = Measured(path, 60);
  ASSERT_EQ(aimed.method, Method::Search);
  ASSERT_EQ(aimed.verdict, Verdict::Dodgeable);
  EXPECT_EQ(aimed.hold.atMost, 37);
  EXPECT_EQ(aimed.hold.frames, 37);
  EXPECT_TRUE(aimed.hold.proven);
  ASSERT_TRUE(aimed.holdWay);
  EXPECT_EQ(HitsInPlay(OptionsFor(path, 60, 2.0, 4.0), aimed.holdInputs), 0);
  const std::vector<int> runs = Runs(aimed.holdInputs);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0], 37) << "standing still through frame 37";
}

}  // namespace
