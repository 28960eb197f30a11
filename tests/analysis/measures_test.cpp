// The clearance and the longest hold over bullets written by hand, with the answers worked
// out by hand: a wall with one gap, a ring with a gap, a wall coming down onto a floor of
// shots on or past the culling line, a cage the player must wait in and then leave in
// time, sweeps that push the player against an edge, a corridor that sets each input's
// length; and the record that lets them run the bullets many times.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <numbers>

#include "analysis/measures/bullet_record.h"
#include "analysis/measures/clearance.h"
#include "analysis/measures/longest_hold.h"
#include "analysis/measures/raise_bound.h"
#include "analysis/reach/exact_analysis.h"
#include "analysis/scripted_feed.h"

namespace {

// The way through at these radii, replayed with the player's own move and the hit rule:
// the hits it takes (-1 when there is no way).
int WayHits(Scripted& script, std::int64_t frames, const ContactRadii& radii) {
  script.frame = 0;
  ExactSettings settings;
  settings.frames = frames;
  settings.radii = radii;
  const ExactResult way = AnalyzeExact(FeedOf(script), settings);
  if (!way.dodgeable) return -1;
  int x = PlayerStartX;
  int y = PlayerStartY;
  int hits = 0;
  std::vector<BulletPoint> bullets;
  for (std::int64_t t = 1; t <= frames; ++t) {
    MovePlayer(x, y, InputForStep(way.steps[static_cast<std::size_t>(t - 1)]));
    bullets.clear();
    script.bullets(t, bullets);
    for (const BulletPoint& b : bullets) hits += ContactOf(b.x - x, b.y - y, radii) == Contact::Hit ? 1 : 0;
  }
  return hits;
}

// A wall falling 2 px a frame across the whole field, six rows thick (rows w .. w + 5, 1 px
// apart, w = 201 + 2t in frame t), with one gap around x = 201: the two bullets beside it at
// 181 and 221, 40 px apart centre to centre, the others 4 px apart out to the field's edges.
// Six rows are thicker than the most the player and the wall close in a frame (4 + 2), so
// the player cannot jump over a row: it must be on one of the wall's rows in some frame.
void GapWall(std::int64_t t, std::vector<BulletPoint>& out) {
  const double w = 201.0 + 2.0 * static_cast<double>(t);
  for (int row = 0; row < 6; ++row) {
    for (int x = 181; x >= 0; x -= 4) out.push_back({static_cast<double>(x), w + row});
    for (int x = 221; x <= 640; x += 4) out.push_back({static_cast<double>(x), w + row});
  }
}

TEST(ClearanceTest, AWallWithOneGapHasAClearanceOfExactlySixteen) {
  // Bullet radius 4. On a wall row, the gap's midpoint x = 201 is 20 px from both bullets
  // beside it and every other point of the row is nearer one. At hitbox 16 the sum is 20 and
  // a hit needs less than the sum: (201, 392) is never hit, so standing there gets through.
  // At 16 + 1/16 every point of a row is hit, so no crossing is left and the player is
  // pushed to the bottom row: in frame 92 (w = 385, rows to 390) only (201, 392) is left
  // (sqrt(20^2 + 2^2) = 20.0998 from the nearest bullet, more than 20.0625); in frame 93
  // (w = 387) the rows reach 392 and the set closes.
  Scripted wall{GapWall};
  const ClearanceAnswer c = MeasureClearance(FeedOf(wall), 120, 4.0);
  EXPECT_TRUE(c.measured);
  EXPECT_TRUE(c.proven);
  EXPECT_FALSE(c.atTop);
  EXPECT_EQ(c.hitbox, 16.0);
  EXPECT_EQ(c.closesFrame, 93);
  EXPECT_EQ(c.closesX, 201.0);
  EXPECT_EQ(c.closesY, 392.0);
  EXPECT_EQ(c.regionLeft, 201);
  EXPECT_EQ(c.regionRight, 201);
  EXPECT_EQ(c.regionTop, 392);
  EXPECT_EQ(c.regionBottom, 392);
  // The way at the clearance radius replays with no hit; one step above there is none.
  EXPECT_EQ(WayHits(wall, 120, ContactRadii{16.0, 4.0}), 0);
  EXPECT_EQ(WayHits(wall, 120, ContactRadii{16.0625, 4.0}), -1);
}

// A ring of radius 40 around the start, a bullet every degree from 12 to 348 degrees
// clockwise from straight up, so the gap points up between the bullets at +-12 degrees:
// (320 +- 8.316468, 320.874096). From frame 60 a grid of bullets 4 px apart fills the
// ring's inside (every point within 36 of the centre), so the player must be out by then.
void GapRing(std::int64_t t, std::vector<BulletPoint>& out) {
  for (int k = 12; k <= 348; ++k) {
    const double a = k * std::numbers::pi / 180.0;
    out.push_back({320.0 + 40.0 * std::sin(a), 360.0 - 40.0 * std::cos(a)});
  }
  if (t < 60) return;
  for (int i = -9; i <= 9; ++i)
    for (int j = -9; j <= 9; ++j)
      if (i * i + j * j <= 81) out.push_back({320.0 + 4.0 * i, 360.0 + 4.0 * j});
}

TEST(ClearanceTest, ARingWithAGapHasTheClearanceItsGeometryGives) {
  // The gap's bullets are h = 40 sin 12 = 8.316468 to each side of x = 320, at
  // y = 360 - 40 cos 12 = 320.874096. Every move keeps x + y even (the start's 680) away from
  // the box's edges, and the bottom edge lies under the ring's bullets, so on x = 320 the
  // player stands only on even rows: it crosses at best from y = 322 to 318 (4 px up), the
  // nearest 322, sqrt(h^2 + 1.125904^2) = 8.39234 from both gap bullets (318 is 8.79909;
  // the next bullets, at 13 degrees, are farther). Beside x = 320 one gap bullet is a pixel
  // nearer. So the sum may be up to 8.39234: hitbox 8.39234 - 4 = 4.39, whose multiple of
  // 1/16 below is 4.375. At 4.4375 (sum 8.4375) row 322 is hit, and 324 to 318 is 6 px.
  Scripted ring{GapRing};
  const ClearanceAnswer c = MeasureClearance(FeedOf(ring), 80, 4.0);
  EXPECT_TRUE(c.proven);
  EXPECT_EQ(c.hitbox, 4.375);
  // At 4.4375 the player is shut inside until the grid comes in frame 60. The inside left
  // is 40 - 8.4375 = 31.56 px around the centre: x 289 .. 351 (on odd rows, x + y even),
  // down to y 391 (at x 321), and up to y 324 under the gap.
  EXPECT_EQ(c.closesFrame, 60);
  EXPECT_EQ(c.regionLeft, 289);
  EXPECT_EQ(c.regionRight, 351);
  EXPECT_EQ(c.regionTop, 324);
  EXPECT_EQ(c.regionBottom, 391);
  EXPECT_EQ(WayHits(ring, 80, ContactRadii{4.375, 4.0}), 0);
  EXPECT_EQ(WayHits(ring, 80, ContactRadii{4.4375, 4.0}), -1);
}

// A row of bullets 1 px apart over every column of the box (x 88 .. 552): every position
// has one straight above or below it, so a row hits exactly the positions fewer rows from
// it than the sum of the radii, whatever their x.
void FullRow(double y, std::vector<BulletPoint>& out) {
  for (int x = PlayerMinX; x <= PlayerMaxX; ++x) out.push_back({static_cast<double>(x), y});
}

// A wall falling 4 px a frame from y 204 in frame 1, stopped at y 352 from frame 38, over a
// floor of shots at y `floor` in every frame (none when 0). Play culls a bullet on or past
// y 412, 20 px below the box, in the frame it tests it: a floor there is such bullets, and
// once the sum of the radii passes 20 they reach into the box.
Scripted WallOverFloor(double floor) {
  return Scripted{[floor](std::int64_t t, std::vector<BulletPoint>& out) {
    FullRow(std::min(200.0 + 4.0 * static_cast<double>(t), 352.0), out);
    if (floor > 0.0) FullRow(floor, out);
  }};
}

TEST(ClearanceTest, AFloorOnOrPastTheCullingLineNarrowsTheRoomUnderAWall) {
  // Sum s = hitbox + 4. Once the wall stops the rows left are 352 + s <= y <= floor - s
  // (and y <= 392): the clearance's sum is the largest s that leaves a whole row. Before
  // that there is room to spare: standing at y 360 until the wall comes within s, then
  // going down with it. One step above (s + 1/16) frame 37 leaves the rows from
  // ceil(200 + 148 + s) to the floor's bound, and frame 38 none.
  struct Case {
    const char* name;
    double floor;
    double hitbox;
    int top, bottom;  // the rows left in frame 37 one step above
  };
  const Case cases[] = {
      // y 392, 40 from the wall: s 40. At 40.0625: 388.06 .. 392.
      {"no floor", 0.0, 36.0, 389, 392},
      // y 381 is 29 from the wall and 30 from the floor, y 382 30 and 29: s 29. At 29.0625:
      // 377.06 .. 381.94.
      {"a floor inside the line, at 411", 411.0, 25.0, 378, 381},
      // y 382, 30 from both: s 30. At 30.0625: 378.06 .. 381.94.
      {"a floor on the line, at 412", 412.0, 26.0, 379, 381},
      // y 384, 32 from both: s 32. At 32.0625: 380.06 .. 383.94.
      {"a floor past the line, at 416", 416.0, 28.0, 381, 383},
  };
  for (const Case& k : cases) {
    Scripted script = WallOverFloor(k.floor);
    const ClearanceAnswer c = MeasureClearance(FeedOf(script), 60, 4.0);
    EXPECT_TRUE(c.proven) << k.name;
    EXPECT_EQ(c.hitbox, k.hitbox) << k.name;
    EXPECT_EQ(c.closesFrame, 38) << k.name;
    EXPECT_EQ(c.regionTop, k.top) << k.name;
    EXPECT_EQ(c.regionBottom, k.bottom) << k.name;
    // The verdict says the same: its way at the clearance takes no hit, one step above there is none.
    EXPECT_EQ(WayHits(script, 60, ContactRadii{k.hitbox, 4.0}), 0) << k.name;
    EXPECT_EQ(WayHits(script, 60, ContactRadii{k.hitbox + 0.0625, 4.0}), -1) << k.name;
  }
}

TEST(ClearanceTest, TheEndsOfTheRangeAndAFeedThatFails) {
  struct Case {
    const char* name;
    std::function<void(std::int64_t, std::vector<BulletPoint>&)> bullets;
    std::int64_t failAt;
    double hitbox;
    bool proven;
    bool atTop;
    std::int64_t closesFrame;
  };
  // Bullets 4 px apart over 24 x 24 px around the start: every position of frame 1 (at
  // most 4.24 px from the start) is within 2.83 of one, less than the sum 4 at hitbox 0.
  const auto grid = [](std::int64_t, std::vector<BulletPoint>& out) {
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) out.push_back({320.0 + 4 * i, 360.0 + 4 * j});
  };
  const auto nothing = [](std::int64_t, std::vector<BulletPoint>&) {};
  const Case cases[] = {
      {"no bullet: at least 100", nothing, -1, 100.0, true, true, 0},
      {"hit even at 0: none, closing in frame 1", grid, -1, -1.0, true, false, 1},
      {"the feed fails first: nothing claimed", nothing, 10, -1.0, false, false, 0},
      {"closed at 0 before the feed fails: still none", grid, 10, -1.0, true, false, 1},
  };
  for (const Case& k : cases) {
    Scripted script{k.bullets};
    script.failAt = k.failAt;
    const ClearanceAnswer c = MeasureClearance(FeedOf(script), 40, 4.0);
    EXPECT_EQ(c.hitbox, k.hitbox) << k.name;
    EXPECT_EQ(c.proven, k.proven) << k.name;
    EXPECT_EQ(c.atTop, k.atTop) << k.name;
    EXPECT_EQ(c.closesFrame, k.closesFrame) << k.name;
    if (k.closesFrame == 1) {
      // The last set before frame 1 is the start alone.
      EXPECT_EQ(c.closesX, 320.0) << k.name;
      EXPECT_EQ(c.closesY, 360.0) << k.name;
    }
  }
}

TEST(ClearanceTest, AWaysClearanceComesFromItsClosestBullet) {
  struct Case {
    double dx, dy;
    double hitbox;  // the largest multiple of 1/16 with dx^2 + dy^2 >= (hitbox + 4)^2
    bool atTop;
  };
  const Case cases[] = {
      {20.0, 0.0, 16.0, false},       // 20 = 16 + 4 exactly: not a hit
      {3.0, 4.0, 1.0, false},         // 5 = 1 + 4
      {0.0, 20.05, 16.0, false},      // 16.0625 + 4 = 20.0625 > 20.05
      {0.0, 3.99, -1.0, false},       // nearer than the bullet's own radius: even 0 is hit
      {80.0, 0.0, 76.0, false},       // 80 = 76 + 4 exactly: below the top
      {110.0, 0.0, 100.0, true},      // 104 <= 110: the top
  };
  for (const Case& k : cases) {
    WayApproach approach;
    AddApproach(approach, 7, 300, 200, {{300.0 + k.dx + 50.0, 200.0}, {300.0 + k.dx, 200.0 + k.dy}});
    const ClearanceAnswer c = ClearanceOfWay(approach, 4.0);
    EXPECT_EQ(c.hitbox, k.hitbox) << k.dx << "," << k.dy;
    EXPECT_EQ(c.atTop, k.atTop) << k.dx << "," << k.dy;
    EXPECT_FALSE(c.proven);
    EXPECT_EQ(c.closesFrame, k.atTop ? 0 : 7);
  }
  // No bullet at all along the way: the top.
  EXPECT_TRUE(ClearanceOfWay(WayApproach{}, 4.0).atTop);
}

// A cage for frames 1 .. 20: 360 bullets 6.5 px around the start, so that any move (at
// least sqrt 2 px) comes within 6 of one and only standing still is safe; then nothing
// until frame 39, from which a bullet sits on the start.
void CageThenShot(std::int64_t t, std::vector<BulletPoint>& out) {
  if (t <= 20) {
    for (int k = 0; k < 360; ++k) {
      const double a = k * std::numbers::pi / 180.0;
      out.push_back({320.0 + 6.5 * std::cos(a), 360.0 + 6.5 * std::sin(a)});
    }
  } else if (t >= 39) {
    out.push_back({320.0, 360.0});
  }
}

TEST(LongestHoldTest, OneMoveThatMustStartInAWindowForcesTheHold) {
  // The first input is standing still (frames 1 .. 20 at least). By frame 39 the player
  // must be 6 px away: two frames of a quick move (8 px) do it, one (4.24 at most) does not,
  // so the move away must start in frames 21 .. 38, after a first input of 20 .. 37 frames.
  // Held to the end, the move away is the last input, which the end may cut short. So the
  // longest hold is 37: a hold counted from the second input would give 60, and one that
  // the last input must also reach would give 30 over 60 frames (min(s - 1, 61 - s)).
  for (const std::int64_t frames : {60, 45}) {
    Scripted script{CageThenShot};
    const HoldAnswer hold = MeasureHold(FeedOf(script), frames, ContactRadii{});
    EXPECT_TRUE(hold.proven) << frames;
    EXPECT_EQ(hold.frames, 37) << frames;
  }
  Scripted script{CageThenShot};
  const BulletFeed feed = FeedOf(script);
  EXPECT_EQ(ProbeHold(feed, 60, ContactRadii{}, 37).outcome, ProbeOutcome::Open);
  const ProbeResult longer = ProbeHold(feed, 60, ContactRadii{}, 38);
  EXPECT_EQ(longer.outcome, ProbeOutcome::Closed);
  EXPECT_EQ(longer.closedFrame, 39);
}

// A column of bullets 4 px apart from y 80 to 400, sweeping right 7 px a frame from x 60
// and stopping at 540, where it hits every position left of x 546.
void SweepToTheRightEdge(std::int64_t t, std::vector<BulletPoint>& out) {
  const double x = std::min(60.0 + 7.0 * static_cast<double>(t), 540.0);
  for (int y = 80; y <= 400; y += 4) out.push_back({x, static_cast<double>(y)});
}

// A row of bullets 4 px apart from x 80 to 560, sweeping down 7 px a frame from y 337 in
// frame 1 and stopping at 380, where it hits every position above y 386.
void SweepToTheBottomEdge(std::int64_t t, std::vector<BulletPoint>& out) {
  const double y = std::min(330.0 + 7.0 * static_cast<double>(t), 380.0);
  for (int x = 80; x <= 560; x += 4) out.push_back({static_cast<double>(x), y});
}

TEST(LongestHoldTest, ClampingAtTheEdgeKeepsTheInput) {
  // A sweep's line hits every position less than 6 px across from it (its nearest bullet is
  // at most 2 px along it). Only the quick straight move keeps ahead of it, held from frame
  // 1; it reaches the edge long before the end and stays pressed against it: one input over
  // all 100 frames, so any hold up to 60 gets through. Counted by how far the player moved
  // instead, the frames clamped at the edge would be a second input, begun too soon.
  struct Case {
    const char* name;
    void (*bullets)(std::int64_t, std::vector<BulletPoint>&);
    bool down;  // the sweep goes down, else right
    int safe;   // the first column or row safe once it stops
  };
  const Case cases[] = {
      // It closes on the player 3 px a frame (focused or diagonal moves are caught), and from
      // frame 69 only x >= 546 is safe. Right reaches the edge (552) in frame 58.
      {"right", SweepToTheRightEdge, false, 546},
      // Quick Down is 27 px ahead in frame 1 (364 against 337) and 9 in frame 7 (388 against
      // 379); the quick diagonal is caught in frame 7 (381), and anything slower sooner.
      // Down reaches the edge (392) in frame 8, and from then only y >= 386 is safe.
      {"bottom", SweepToTheBottomEdge, true, 386},
  };
  for (const Case& k : cases) {
    Scripted sweep{k.bullets};
    const HoldAnswer hold = MeasureHold(FeedOf(sweep), 100, ContactRadii{});
    EXPECT_TRUE(hold.proven) << k.name;
    EXPECT_EQ(hold.frames, MaxHold) << k.name;
    // Every way ends within 6 px of the edge, pressed against it or nearly.
    sweep.frame = 0;
    ExactSettings settings;
    settings.frames = 100;
    const ExactResult plain = AnalyzeExact(FeedOf(sweep), settings);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(ReachBounds(plain.lastOpen, x0, y0, x1, y1)) << k.name;
    EXPECT_EQ(k.down ? y0 : x0, k.safe) << k.name;
    EXPECT_EQ(k.down ? y1 : x1, k.down ? PlayerMaxY : PlayerMaxX) << k.name;
  }
}

// A corridor one row high across the box: rows of bullets 6.5 px above and below a row that
// starts at y 360 and rises `step` px a frame for `frames` frames, stretch after stretch. At
// the default radii (sum 6) only the row between them is safe.
struct Rise {
  int frames;
  int step;
};

Scripted Corridor(const std::vector<Rise>& rises) {
  return Scripted{[rises](std::int64_t t, std::vector<BulletPoint>& out) {
    double y = 360.0;
    for (const Rise& r : rises) {
      const std::int64_t n = std::min<std::int64_t>(t, r.frames);
      y -= static_cast<double>(r.step * n);
      t -= n;
    }
    FullRow(y - 6.5, out);
    FullRow(y + 6.5, out);
  }};
}

TEST(LongestHoldTest, AnInputMayLastAnyLengthFromTheHoldOn) {
  // Each stretch forces its input: one that keeps y (standing, or moving along the row)
  // where the corridor stands, focused Up (the only move 2 px up) where it rises 2, quick Up
  // (the only one of 4) where it rises 4; at the top edge a move up keeps y too, clamped.
  // The last input is cut short by the end, so the hold is the shortest stretch but the last,
  // at most 60, and a hold of one frame more closes in the frame after that stretch. A
  // player who has held an input H frames may keep it or change it: were it to count afresh
  // from there, each input but the last would have to last a multiple of H.
  struct Case {
    std::vector<Rise> rises;
    int hold;
    std::int64_t closes;  // where a hold of hold + 1 closes; 0 when hold is the top
  };
  const Case cases[] = {
      {{{30, 0}, {20, 4}, {30, 0}}, 20, 51},  // Up the shortest
      {{{25, 0}, {40, 4}, {5, 0}}, 25, 26},   // the first the shortest; the last, 5 frames, does not count
      {{{61, 0}, {62, 4}, {10, 0}}, 60, 0},   // both longer than the range
      // Focused Up to y 260 in frame 50, quick Up to the top edge (88) in frame 93, then
      // held there, pressed against it: the last input, whose 43 frames before the edge
      // count for nothing.
      {{{50, 2}, {43, 4}, {20, 0}}, 50, 51},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    Scripted script = Corridor(k.rises);
    std::int64_t frames = 0;
    for (const Rise& r : k.rises) frames += r.frames;
    const HoldAnswer hold = MeasureHold(FeedOf(script), frames, ContactRadii{});
    EXPECT_TRUE(hold.proven) << "case " << i;
    EXPECT_EQ(hold.frames, k.hold) << "case " << i;
    if (k.closes == 0) continue;
    const ProbeResult longer = ProbeHold(FeedOf(script), frames, ContactRadii{}, k.hold + 1);
    EXPECT_EQ(longer.outcome, ProbeOutcome::Closed) << "case " << i;
    EXPECT_EQ(longer.closedFrame, k.closes) << "case " << i;
  }
}

// The wall over a floor at hitbox 24.5 (sum 28.5): the wall leaves y >= 229 + 4t in frame t
// (ceil(200 + 4t + 28.5)), 381 once it stops, and the floor y <= floor - 28.5, rounded down.
TEST(LongestHoldTest, AFloorOnOrPastTheCullingLineCutsTheFirstMoveShort) {
  // A way: a focused diagonal down (1 px a frame) from frame 1 down to the floor's bound,
  // staying ahead of the wall (360 + t >= 229 + 4t up to frame 43), then standing still, the
  // last input, to the end. No longer first input gets through: one moving down passes
  // the floor's bound sooner (or, alone to the end, reaches 392); one not moving down is
  // caught in frame 33 (361) unless it ended by 32, and the input after it, at least as
  // long (23 frames or more), then runs from frame 33 or before to frame 46 or after,
  // moving down past the floor's bound from 381 in frame 38.
  struct Case {
    const char* name;
    double floor;
    int hold;
  };
  const Case cases[] = {
      {"no floor: held to the end, pressed against the bottom from frame 32", 0.0, MaxHold},
      {"a floor inside the line, at 411: down to 382", 411.0, 22},
      {"a floor on the line, at 412: down to 383", 412.0, 23},
      {"a floor past the line, at 416: down to 387", 416.0, 27},
  };
  for (const Case& k : cases) {
    Scripted script = WallOverFloor(k.floor);
    const HoldAnswer hold = MeasureHold(FeedOf(script), 60, ContactRadii{24.5, 4.0});
    EXPECT_TRUE(hold.proven) << k.name;
    EXPECT_EQ(hold.frames, k.hold) << k.name;
  }
}

TEST(LongestHoldTest, AHoldOfOneIsThePlainVerdict) {
  // Changing input every frame allowed, the layered sets are the plain sets: the gap wall at
  // hitbox 16 + 1/16 closes in frame 93 both ways, and at 16 neither closes.
  Scripted wall{GapWall};
  const BulletFeed feed = FeedOf(wall);
  const ProbeResult plain = ProbeReach(feed, 120, ContactRadii{16.0625, 4.0}, nullptr);
  const ProbeResult held = ProbeHold(feed, 120, ContactRadii{16.0625, 4.0}, 1);
  EXPECT_EQ(plain.outcome, ProbeOutcome::Closed);
  EXPECT_EQ(held.outcome, ProbeOutcome::Closed);
  EXPECT_EQ(plain.closedFrame, 93);
  EXPECT_EQ(held.closedFrame, 93);
  EXPECT_EQ(ProbeHold(feed, 120, ContactRadii{16.0, 4.0}, 1).outcome, ProbeOutcome::Open);
  // Closed even at a hold of 1 (bullets over every position of frame 1): none, proven.
  Scripted grid{[](std::int64_t, std::vector<BulletPoint>& out) {
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) out.push_back({320.0 + 4 * i, 360.0 + 4 * j});
  }};
  const HoldAnswer none = MeasureHold(FeedOf(grid), 40, ContactRadii{0.0, 4.0});
  EXPECT_EQ(none.frames, 0);
  EXPECT_TRUE(none.proven);
}

TEST(LongestHoldTest, TheHoldOfAWayIsItsShortestInputButTheLast) {
  const PlayerStep a{4, 0};
  const PlayerStep b{0, -2};
  const PlayerStep c{1, 1};
  const auto repeat = [](std::initializer_list<std::pair<PlayerStep, int>> runs) {
    std::vector<PlayerStep> steps;
    for (const auto& [step, n] : runs) steps.insert(steps.end(), static_cast<std::size_t>(n), step);
    return steps;
  };
  struct Case {
    std::vector<PlayerStep> steps;
    int hold;
  };
  const Case cases[] = {
      {repeat({{a, 5}, {b, 3}, {c, 7}}), 3},
      {repeat({{a, 1}, {b, 10}, {c, 10}}), 1},  // the first input counts
      {repeat({{a, 9}, {b, 8}, {c, 1}}), 8},    // the last is cut short by the end
      {repeat({{a, 200}}), MaxHold},
      {repeat({{a, 70}, {b, 65}, {a, 2}}), MaxHold},
      {{}, MaxHold},
  };
  for (const Case& k : cases) {
    const HoldAnswer hold = HoldOfWay(k.steps);
    EXPECT_EQ(hold.frames, k.hold) << k.steps.size();
    EXPECT_FALSE(hold.proven);
  }
}

TEST(MeasuresTextTest, TheLineAndTheJsonSayWhatWasFound) {
  struct Case {
    ClearanceAnswer clearance;
    const char* text;
    const char* json;
  };
  // {measured, hitbox (the way found), atTop, proven, atMost (proven), closes...}
  ClearanceAnswer exact{true, 3.5, false, true, 3.5, 160, 320.0, 200.5, 300, 190, 340, 210};
  ClearanceAnswer none{true, -1.0, false, true, -1.0, 1, 320.0, 360.0, 320, 360, 320, 360};
  ClearanceAnswer top{true, 100.0, true, true};
  ClearanceAnswer way{true, 2.0625, false, false, -1.0, 42, 100.0, 300.0, 100, 300, 100, 300};
  ClearanceAnswer unknown{true, -1.0, false, false};
  ClearanceAnswer bracket{true, 9.5, false, false, 16.25, 42, 100.0, 300.0, 100, 300, 100, 300};
  ClearanceAnswer upperOnly{true, -1.0, false, false, 16.25};
  ClearanceAnswer upperZero{true, -1.0, false, false, 0.0};
  ClearanceAnswer meet{true, 12.0625, false, false, 12.0625};
  // Proven with the upper bound left unset: the upper bound is the value all the same.
  ClearanceAnswer provenBare{true, 3.5, false, true};
  const Case cases[] = {
      {exact, "clearance 3.5 px (proven)",
       R"({"hitbox": 3.5, "atMost": 3.5, "proven": true, "closes": {"frame": 160, "x": 320, "y": 200.5}})"},
      {none, "clearance none (proven: even a hitbox of 0 is hit)",
       R"({"hitbox": null, "atMost": null, "proven": true, "closes": {"frame": 1, "x": 320, "y": 360}})"},
      {top, "clearance at least 100 px (proven)", R"({"hitbox": 100, "atMost": null, "proven": true, "closes": null})"},
      {way, "clearance at least 2.0625 px (the way found)",
       R"({"hitbox": 2.0625, "atMost": null, "proven": false, "closes": {"frame": 42, "x": 100, "y": 300}})"},
      {unknown, "clearance unknown", R"({"hitbox": null, "atMost": null, "proven": false, "closes": null})"},
      {bracket, "clearance 9.5 to 16.25 px",
       R"({"hitbox": 9.5, "atMost": 16.25, "proven": false, "closes": {"frame": 42, "x": 100, "y": 300}})"},
      {upperOnly, "clearance at most 16.25 px",
       R"({"hitbox": null, "atMost": 16.25, "proven": false, "closes": null})"},
      {upperZero, "clearance at most 0 px", R"({"hitbox": null, "atMost": 0, "proven": false, "closes": null})"},
      {meet, "clearance 12.0625 px (proven)",
       R"({"hitbox": 12.0625, "atMost": 12.0625, "proven": true, "closes": null})"},
      {provenBare, "clearance 3.5 px (proven)", R"({"hitbox": 3.5, "atMost": 3.5, "proven": true, "closes": null})"},
      {ClearanceAnswer{}, "", "null"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ClearanceText(k.clearance), k.text);
    EXPECT_EQ(ClearanceJson(k.clearance), k.json);
  }
  struct HoldCase {
    HoldAnswer hold;
    const char* text;
    const char* json;
  };
  // {measured, frames (the way found), proven, atMost (proven)}
  const HoldCase holds[] = {
      {{true, 7, true, 7}, "longest hold 7 frames (proven)", R"({"frames": 7, "atMost": 7, "proven": true})"},
      {{true, 1, true, 1}, "longest hold 1 frame (proven)", R"({"frames": 1, "atMost": 1, "proven": true})"},
      {{true, 60, true, -1},
       "longest hold at least 60 frames (proven)",
       R"({"frames": 60, "atMost": null, "proven": true})"},
      {{true, 0, true, 0}, "longest hold none (proven)", R"({"frames": 0, "atMost": 0, "proven": true})"},
      {{true, 3, false, -1},
       "longest hold at least 3 frames (the way found)",
       R"({"frames": 3, "atMost": null, "proven": false})"},
      {{true, 0, false, -1}, "longest hold unknown", R"({"frames": 0, "atMost": null, "proven": false})"},
      {{true, 6, false, 25}, "longest hold 6 to 25 frames", R"({"frames": 6, "atMost": 25, "proven": false})"},
      {{true, 0, false, 25}, "longest hold at most 25 frames", R"({"frames": 0, "atMost": 25, "proven": false})"},
      {{true, 0, false, 1}, "longest hold at most 1 frame", R"({"frames": 0, "atMost": 1, "proven": false})"},
      {{true, 9, false, 9}, "longest hold 9 frames (proven)", R"({"frames": 9, "atMost": 9, "proven": true})"},
      // An upper bound of 0 proves that no hold gets through.
      {{true, 0, false, 0}, "longest hold none (proven)", R"({"frames": 0, "atMost": 0, "proven": true})"},
      {{true, 7, true, -1}, "longest hold 7 frames (proven)", R"({"frames": 7, "atMost": 7, "proven": true})"},
      {HoldAnswer{}, "", "null"},
  };
  for (const HoldCase& k : holds) {
    EXPECT_EQ(HoldText(k.hold), k.text);
    EXPECT_EQ(HoldJson(k.hold), k.json);
  }
}

TEST(BulletRecordTest, RecordedBulletsAreTheFeedsAndMemoryStaysWithinTheLimit) {
  // The gap ring: 337 bullets a frame, 253 more from frame 60. A limit of 30 of its frames
  // keeps frames 1 .. 30; the frames after them are run again from the source each time.
  for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{337 * 30}}) {
    Scripted ring{GapRing};
    BulletRecord record = StartBulletRecord(FeedOf(ring), limit);
    const BulletFeed feed = RecordedFeed(record);
    EXPECT_EQ(ProbeReach(feed, 80, ContactRadii{4.4375, 4.0}, nullptr).closedFrame, 60);
    EXPECT_EQ(ring.framesRun, 60);
    // Again, and further: the same answers, with the source run only past the record.
    const ClearanceAnswer c = MeasureClearance(feed, 80, 4.0);
    EXPECT_EQ(c.hitbox, 4.375) << limit;
    EXPECT_EQ(c.closesFrame, 60) << limit;
    EXPECT_LE(record.points.size(), limit);
    if (limit == (std::size_t{1} << 20)) {
      EXPECT_EQ(RecordedFrames(record), 80);
      EXPECT_EQ(ring.framesRun, 80);  // each frame simulated once
    } else {
      EXPECT_EQ(RecordedFrames(record), 30);
      EXPECT_GT(ring.framesRun, 80);  // frames past 30 run again
    }
  }
}

}  // namespace

// The bisection the searches push the lower bounds up with, over a made-up search that finds
// a way at every value up to `truth` (and, with `beyond`, a way that reaches that much further).
struct RaiseCase {
  const char* name;
  int low, high, truth, beyond, tries;  // tries: how many the time allows (-1: no limit)
  int expected;
};

TEST(RaiseBoundTest, TheLowerBoundRisesToWhatTheSearchReachesAndStaysBelowWhatItMisses) {
  const RaiseCase cases[] = {
      // 3 .. 61: tries 32 (found), 46, 39 (missed), 35, 37 (found), 38 (missed): 37.
      {"the truth inside the range", 3, 61, 37, 0, -1, 37},
      {"the truth at the top", 3, 61, 60, 0, -1, 60},
      {"nothing above the way's own", 3, 61, 3, 0, -1, 3},
      // 32 found, then 46 missed, then the time is out: 32.
      {"out of time after two tries", 3, 61, 37, 0, 2, 32},
      // 32 found reaching 36; then 48, 42, 39 missed, 37 found, 38 missed: 37.
      {"a way that reaches beyond the value tried", 3, 61, 37, 4, -1, 37},
      // A way may reach past the top of the range; the bound stays inside it.
      {"a way reaching past the top", 3, 61, 60, 100, -1, 60},
  };
  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(c.name);
    int tried = 0;
    const auto left = [&] { return c.tries < 0 || tried < c.tries ? 100.0 : 0.0; };
    const int got = RaiseBound(c.low, c.high, 0.5, left, [&](int value, double seconds) {
      EXPECT_GT(seconds, 0.0);
      ++tried;
      return value <= c.truth ? std::min(c.truth, value + c.beyond) : -1;
    });
    EXPECT_EQ(got, c.expected);
  }
}

namespace {

// The top of the range (high - 1) is a value the bisection must be able to reach, and a way
// that reaches past the range must not carry the bound out of it. The made-up search here
// finds a way at every value tried, reaching `reach` (or the value tried, if more).
TEST(RaiseBoundTest, AWayReachingTheTopOrPastTheRangeStopsTheBoundAtTheTop) {
  struct Case {
    const char* name;
    int low, high, reach;
    int expected, tries;
  } cases[] = {
      // 3 .. 61: the first try, 32, reaches 60 = 61 - 1: nothing is left between 60 and 61.
      {"a way reaching exactly the top", 3, 61, 60, 60, 1},
      // 32 reaches 1000, held to 60 by the range: one try.
      {"a way reaching far past the range", 3, 61, 1000, 60, 1},
      // 32 reaches 61, the first value out of the range: held to 60.
      {"a way reaching just past the range", 3, 61, 61, 60, 1},
      // 3 .. 5: 4 is tried and reaches 9, held to 4.
      {"a range of one value", 3, 5, 9, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int tried = 0;
    const int got = RaiseBound(c.low, c.high, 0.5, [] { return 100.0; }, [&](int value, double) {
      ++tried;
      return std::max(value, c.reach);
    });
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(tried, c.tries);
  }
}

}  // namespace
