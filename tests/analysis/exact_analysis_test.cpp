// The exact analysis over bullets written by hand, with the answers worked out by hand:
// walls with gaps, a ring closing on the start, a sweep across the whole field.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/reach/exact_analysis.h"
#include "analysis/scripted_feed.h"

namespace {

ExactResult Analyze(Scripted& script, std::int64_t frames, std::int64_t blockFrames = 4096) {
  ExactSettings settings;
  settings.frames = frames;
  settings.blockFrames = blockFrames;
  return AnalyzeExact(FeedOf(script), settings);
}

// Replays the way through with the player's own move and the one hit rule: the hits taken.
int HitsAlong(const ExactResult& result, const Scripted& script) {
  int x = PlayerStartX;
  int y = PlayerStartY;
  int hits = 0;
  std::vector<BulletPoint> bullets;
  for (std::int64_t t = 1; t <= result.frames; ++t) {
    MovePlayer(x, y, InputForStep(result.steps[static_cast<std::size_t>(t - 1)]));
    EXPECT_EQ(x, result.path[static_cast<std::size_t>(t)].dx) << "frame " << t;
    EXPECT_EQ(y, result.path[static_cast<std::size_t>(t)].dy) << "frame " << t;
    bullets.clear();
    script.bullets(t, bullets);
    for (const BulletPoint& b : bullets) hits += ContactOf(b.x - x, b.y - y, ContactRadii{}) == Contact::Hit ? 1 : 0;
  }
  return hits;
}

// The frames the way through spends within 3 rows of Wall's row, failing unless at x.
int FramesInTheGap(const ExactResult& result, int x) {
  int frames = 0;
  for (std::size_t t = 1; t < result.path.size(); ++t) {
    if (std::abs(result.path[t].dy - (70 + 2 * static_cast<int>(t))) > 3) continue;
    EXPECT_EQ(result.path[t].dx, x) << "frame " << t;
    frames += 1;
  }
  return frames;
}

// A wall of bullets at every whole x from 80 to 560 except the gap (left, right), moving
// down 2 pixels a frame from y 70: row y of frame t is 70 + 2t. A centre is safe beside
// the gap only at distance 6 or more from both edges: x in [left + 6, right - 6].
void Wall(int left, int right, std::int64_t t, std::vector<BulletPoint>& out) {
  for (int x = 80; x <= 560; ++x)
    if (x <= left || x >= right) out.push_back({static_cast<double>(x), 70.0 + 2.0 * static_cast<double>(t)});
}

TEST(ExactAnalysisTest, WallWithAGapJustWideEnoughIsDodgeable) {
  // Bullets at 314 and 326: only x 320, at distance 6 from both, is never hit.
  Scripted script{[](std::int64_t t, std::vector<BulletPoint>& out) { Wall(314, 326, t, out); }};
  const ExactResult result = Analyze(script, 175);  // the wall is at 420 by the end, past the box
  ASSERT_TRUE(result.complete);
  EXPECT_TRUE(result.dodgeable);
  EXPECT_EQ(result.closedFrame, 0);
  EXPECT_EQ(HitsAlong(result, script), 0);
  // Within 3 rows of the wall's row only the gap's middle is 6 from both edges (with dy 4
  // the run widens to 319 .. 321), so the way through must be at x 320 there, at least once.
  EXPECT_GT(FramesInTheGap(result, 320), 0);
  // 481 whole x from 80 to 560, less the 11 from 315 to 325.
  EXPECT_EQ(result.bullets[0], 470);
}

TEST(ExactAnalysisTest, WallWithAGapAPixelTooNarrowClosesWhenItReachesTheBottomRow) {
  // Bullets at 314 and 325: within 3 rows of the wall (dx * dx >= 36 - 9 needs 6) 319 is 5
  // from 314 and 320 is 5 from 325, so the gap is shut there. With dy 4 it opens (319 and
  // 320 are 5 and 6 away, 25 + 16 >= 36), but crossing the 7 shut rows takes a relative
  // move of 8, and the player's 4 against the wall's 2 make 6. The best is to run ahead of
  // the wall to row 392, which stays open in the gap while the wall's row 70 + 2t is 4 or
  // more above it: up to frame 159 (row 388). At frame 160 (row 390) nothing is left.
  Scripted script{[](std::int64_t t, std::vector<BulletPoint>& out) { Wall(314, 325, t, out); }};
  const ExactResult result = Analyze(script, 175);
  ASSERT_TRUE(result.complete);
  EXPECT_FALSE(result.dodgeable);
  EXPECT_EQ(result.closedFrame, 160);
  ASSERT_EQ(result.area.size(), 160u);
  EXPECT_EQ(result.area[158], 2);  // frame 159: (319, 392) and (320, 392)
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(ReachBounds(result.lastOpen, x0, y0, x1, y1));
  EXPECT_EQ(y0, 392);
  EXPECT_EQ(y1, 392);
  EXPECT_EQ(x0, 319);
  EXPECT_EQ(x1, 320);
}

TEST(ExactAnalysisTest, RingClosingOnTheStartClosesWhenItsRadiusFallsBelowSix) {
  // 256 bullets on a circle around (320, 360) of radius 101 - 2t: 2.5 pixels apart at most,
  // so the ring is a band no move can cross. The start, at distance r from every bullet, is
  // the last safe place: safe at r = 7 (frame 47), hit at r = 5 (frame 48).
  Scripted script{[](std::int64_t t, std::vector<BulletPoint>& out) {
    const double r = 101.0 - 2.0 * static_cast<double>(t);
    for (int k = 0; k < 256; ++k) {
      const double a = 2.0 * std::numbers::pi * k / 256.0;
      out.push_back({320.0 + r * std::cos(a), 360.0 + r * std::sin(a)});
    }
  }};
  const ExactResult result = Analyze(script, 60);
  EXPECT_FALSE(result.dodgeable);
  EXPECT_EQ(result.closedFrame, 48);
  EXPECT_TRUE(InReach(result.lastOpen, 320, 360));
  // At distance 7 only points within 1 pixel of the centre are 6 or more from every bullet.
  EXPECT_LE(result.area[46], 9);
}

TEST(ExactAnalysisTest, SweepAcrossTheWholeFieldClosesAtTheRightEdge) {
  // A column of bullets at every whole y from 80 to 400, at x 80 + 3t. Running right ahead
  // of it, the player ends on x 552, which the column is within 6 of once 80 + 3t > 546:
  // from frame 156 (x 548); at frame 155 (x 545) it is 7 away.
  Scripted script{[](std::int64_t t, std::vector<BulletPoint>& out) {
    for (int y = 80; y <= 400; ++y) out.push_back({80.0 + 3.0 * static_cast<double>(t), static_cast<double>(y)});
  }};
  const ExactResult result = Analyze(script, 200);
  EXPECT_FALSE(result.dodgeable);
  EXPECT_EQ(result.closedFrame, 156);
  // Frame 155: the column at 545 hits x 540 to 550, so columns 551 and 552 are left.
  EXPECT_EQ(result.area[154], 2 * 305);
}

TEST(ExactAnalysisTest, SetsRecomputedBetweenKeptOnesGiveTheSameWayThrough) {
  Scripted script{[](std::int64_t t, std::vector<BulletPoint>& out) { Wall(200, 212, t, out); }};
  const ExactResult whole = Analyze(script, 175);
  // Blocks of 7 frames: 25 blocks, the last one still in hand, the 24 before each rewound to.
  Scripted again{script.bullets};
  const ExactResult blocks = Analyze(again, 175, 7);
  ASSERT_TRUE(whole.dodgeable);
  ASSERT_TRUE(blocks.dodgeable);
  EXPECT_EQ(again.rewinds, 24);
  EXPECT_EQ(HitsAlong(blocks, again), 0);
  for (std::size_t t = 0; t < whole.path.size(); ++t) {
    EXPECT_EQ(whole.path[t].dx, blocks.path[t].dx) << t;
    EXPECT_EQ(whole.path[t].dy, blocks.path[t].dy) << t;
  }
  // The gap's middle is x 206; the player must get there from 320 before the wall passes.
  EXPECT_GT(FramesInTheGap(blocks, 206), 0);
}

TEST(ExactAnalysisTest, AFeedThatEndsEarlyIsAnalysedToItsEnd) {
  // The narrow wall of above, ended after frame 150, before it closes at 160.
  Scripted script{[](std::int64_t t, std::vector<BulletPoint>& out) { Wall(314, 325, t, out); }};
  script.end = 150;
  const ExactResult result = Analyze(script, 175, 40);
  EXPECT_TRUE(result.dodgeable);
  EXPECT_EQ(result.frames, 150);
  EXPECT_EQ(result.steps.size(), 150u);
  EXPECT_EQ(HitsAlong(result, script), 0);
}

TEST(ExactAnalysisTest, NoBulletsMeansTheWholeBoxIsReachedAndNoMoveIsNeeded) {
  Scripted script{[](std::int64_t, std::vector<BulletPoint>&) {}};
  const ExactResult result = Analyze(script, 200);
  EXPECT_TRUE(result.dodgeable);
  EXPECT_EQ(result.area.back(), static_cast<std::int64_t>(ReachWidth) * ReachHeight);
  EXPECT_EQ(HitsAlong(result, script), 0);
}

}  // namespace
