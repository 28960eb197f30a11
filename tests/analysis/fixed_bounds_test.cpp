// Barrages that aim at the player, bounded by their bullets that do not: a ring that closes
// the field is a proof although a shot aims, and a ring with a gap bounds the clearance and
// the hold from above exactly where the same ring alone, answered by the exact method, puts
// them; every bound found from below lies under the bound from above, and its way replays
// with no hit.
#include <string>

#include "analysis/analysis_fixture.h"
#include "analysis/measures/longest_hold.h"

namespace {

// A ring of `count` bullets 1 degree apart from `first` clockwise, at 1.5 px a frame.
std::string Ring(int first, int count) {
  return "<action label=\"top1\"><fire><direction type=\"absolute\">" + std::to_string(first) +
         "</direction><speed>1.5</speed><bullet/></fire><repeat><times>" + std::to_string(count - 1) +
         "</times><action><fire><direction type=\"sequence\">1</direction><speed>1.5</speed><bullet/></fire>"
         "</action></repeat></action>";
}

class FixedBoundsTest : public AnalysisTest {};

TEST_F(FixedBoundsTest, AFullRingClosesTheFieldAlthoughAShotAimsAway) {
  // 360 bullets 1 degree apart: at the box's farthest corners, 342 px from the emitter, they
  // are 342 * pi / 180 = 6 px apart, and a hitbox of 2 and bullets of 4 need 12 to pass.
  // The ring alone is answered by the exact method; with the shots aimed away it must give
  // the same frame as a proof, not a search.
  const AnalysisAnswer alone = Measured(Write("ring.xml", Pattern(Ring(0, 360))), 300);
  ASSERT_EQ(alone.verdict, Verdict::Undodgeable);
  ASSERT_EQ(alone.method, Method::Exact);
  EXPECT_FALSE(alone.closedByFixed) << "nothing aims: the plain exact method";
  // 1.5 px a frame reaches 342 px after 228 frames: it closes before then.
  EXPECT_GT(alone.closedFrame, 100);
  EXPECT_LE(alone.closedFrame, 230);

  const AnalysisAnswer aimed = Measured(Write("aimed.xml", Pattern(Ring(0, 360) + AimedAway)), 300);
  EXPECT_EQ(aimed.verdict, Verdict::Undodgeable);
  EXPECT_TRUE(aimed.closedByFixed);
  EXPECT_EQ(aimed.closedFrame, alone.closedFrame);
  EXPECT_EQ(aimed.aimedFrame, 1);
  EXPECT_EQ(aimed.hold.frames, 0) << "no hold gets through";
  EXPECT_TRUE(aimed.hold.proven);
  // Below the given hitbox a way might pass the ring, once the aimed shots are dodged too:
  // only an upper bound, the ring's own clearance.
  EXPECT_EQ(aimed.clearance.atMost, alone.clearance.hitbox);
  EXPECT_FALSE(aimed.clearance.proven);
}

TEST_F(FixedBoundsTest, ARingWithAGapBoundsTheMeasuresFromAboveAsTheRingAlonePutsThem) {
  if (Sanitized) GTEST_SKIP() << "the search's budget is timed for the release build";
  // 340 bullets from 190 degrees on leave a 21 degree gap round straight down, where the
  // player stands: the player gets through, with a clearance the gap's width sets.
  const AnalysisAnswer alone = Measured(Write("ring.xml", Pattern(Ring(190, 340))), 300);
  ASSERT_EQ(alone.verdict, Verdict::Dodgeable);
  ASSERT_TRUE(alone.clearance.proven);
  ASSERT_TRUE(alone.hold.proven);
  ASSERT_GE(alone.clearance.hitbox, 2.0);
  ASSERT_LT(alone.clearance.hitbox, 64.0) << "the ring must bound the clearance for this test to say anything";

  const std::string path = Write("aimed.xml", Pattern(Ring(190, 340) + AimedAway));
  const AnalysisAnswer aimed = Measured(path, 300);
  ASSERT_EQ(aimed.verdict, Verdict::Dodgeable);
  EXPECT_EQ(aimed.method, Method::Search);
  EXPECT_EQ(aimed.clearance.atMost, alone.clearance.hitbox);
  EXPECT_LE(aimed.clearance.hitbox, aimed.clearance.atMost);
  if (alone.hold.frames < MaxHold) {
    EXPECT_EQ(aimed.hold.atMost, alone.hold.frames);
  } else {
    EXPECT_EQ(aimed.hold.atMost, -1) << "at least 60 bounds nothing";
  }
  // Standing still the whole way passes: the gap is straight down, where the player stands,
  // and the shots aimed away fly up. So a hold of 60 gets through, and the search holding
  // every input that long finds it: the bound from below within 2 frames of it.
  EXPECT_GE(aimed.hold.frames, MaxHold - 2);
  // The search at larger hitboxes brings the bound from below to within 1/2 px of the one
  // from above, and its way replays with no hit at that hitbox.
  EXPECT_GE(aimed.clearance.hitbox, aimed.clearance.atMost - 0.5);
  ASSERT_TRUE(aimed.clearanceWay);
  EXPECT_EQ(HitsInPlay(OptionsFor(path, 300, aimed.clearance.hitbox, 4.0), aimed.clearanceInputs), 0);
  // The way found replays with no hit at the given radii.
  EXPECT_EQ(HitsInPlay(OptionsFor(path, 300, 2.0, 4.0), aimed.inputs), 0);
}

TEST_F(FixedBoundsTest, ShotsAimedAtTheStartingPlaceNarrowNeitherBound) {
  if (Sanitized) GTEST_SKIP() << "the search's budget is timed for the release build";
  // A stream aimed at the player, every 20 frames: where the player stands at the start it
  // runs through the ring's gap, so bullets counted there would narrow the gap. The bound
  // from above is still the ring's alone.
  const AnalysisAnswer alone = Measured(Write("ring.xml", Pattern(Ring(190, 340))), 300);
  ASSERT_TRUE(alone.clearance.proven);
  const std::string stream = R"(<action label="top2"><repeat><times>1000</times><action>
<fire><direction type="aim">0</direction><speed>2</speed><bullet/></fire><wait>20</wait></action></repeat></action>)";
  const std::string path = Write("aimed.xml", Pattern(Ring(190, 340) + stream));
  const AnalysisAnswer aimed = Measured(path, 300);
  EXPECT_EQ(aimed.clearance.atMost, alone.clearance.hitbox);
  if (aimed.verdict == Verdict::Dodgeable) {
    EXPECT_LE(aimed.clearance.hitbox, aimed.clearance.atMost);
    EXPECT_EQ(HitsInPlay(OptionsFor(path, 300, 2.0, 4.0), aimed.inputs), 0);
  }
}

}  // namespace
