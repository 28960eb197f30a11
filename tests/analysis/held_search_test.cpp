// The search that holds every input at least H frames, over corridors of fixed walls whose
// longest hold is worked out by hand, with and without shots aimed straight away from the
// player; the held plan read back from the layered sets; the plans given to a try kept to the
// hold; and the hold's bisection, which starts from a proven upper bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/measures/longest_hold.h"
#include "analysis/measures/raise_bound.h"
#include "analysis/reach/exact_analysis.h"
#include "analysis/reach/held_sets.h"
#include "analysis/search/way_search.h"
#include "analysis/steered_world_fixture.h"

namespace {

// A corridor one row high that zigzags: the row starts at y 360 and moves 4 px a frame, up
// for `first` frames, then down and up `hold` frames each, `turns` times, then up to the end
// for `last` frames. Rows of bullets 1 px apart over every column lie 6.5 px above and
// below it: at the default radii (sum 6) a position 1 row off is 5.5 from a bullet straight
// above or below it, so only the corridor's row is safe. Only quick Up and quick Down move
// 4 px up or down, so every stretch forces its input: the runs are the stretches, and the
// longest hold is the shortest stretch but the last, `hold` when `first` is longer.
struct Zigzag {
  int first = 0;
  int hold = 0;
  int turns = 0;
  int last = 0;
  std::int64_t Frames() const { return first + static_cast<std::int64_t>(hold) * turns + last; }
  double RowAt(std::int64_t t) const {
    double y = 360.0;
    const auto move = [&](std::int64_t frames, double step) {
      const std::int64_t n = std::min(t, frames);
      y += step * static_cast<double>(n);
      t -= n;
    };
    move(first, -4.0);
    for (int k = 0; k < turns; ++k) move(hold, k % 2 == 0 ? 4.0 : -4.0);
    move(last, turns % 2 == 1 ? -4.0 : 4.0);  // back the other way from the stretch before
    return y;
  }
};

void Walls(const Zigzag& z, std::int64_t t, std::vector<BulletPoint>& out) {
  const double y = z.RowAt(t);
  for (int x = PlayerMinX; x <= PlayerMaxX; ++x) {
    out.push_back({static_cast<double>(x), y - 6.5});
    out.push_back({static_cast<double>(x), y + 6.5});
  }
}

// The walls alone as a feed, for the exact hold.
struct WallFeed {
  Zigzag z;
  std::int64_t frame = 0;
};

int WallNext(void* context, std::vector<BulletPoint>& out) {
  auto* w = static_cast<WallFeed*>(context);
  if (w->frame >= w->z.Frames()) return FeedEnd;
  w->frame += 1;
  out.clear();
  Walls(w->z, w->frame, out);
  return FeedFrame;
}

bool WallRewind(void* context, std::int64_t frame) {
  static_cast<WallFeed*>(context)->frame = frame;
  return true;
}

// The walls, and with `aimed` a shot a frame from (320, 60), above the box, aimed straight
// away from the player (who is always below it): each flies up at 3 px a frame and never
// comes near.
struct World {
  Zigzag z;
  bool aimed = false;
  std::int64_t frame = 0;
  int x = PlayerStartX;
  int y = PlayerStartY;
  std::vector<BulletPoint> shots, speeds;
};

int Step(void* context, const PlayerInput& input, std::vector<BulletPoint>& bullets, bool& hit) {
  World& w = static_cast<Saved<World>*>(context)->now;
  if (w.frame >= w.z.Frames()) return FeedEnd;
  w.frame += 1;
  MovePlayer(w.x, w.y, input);
  if (w.aimed) {
    const double dx = w.x - 320.0, dy = w.y - 60.0, d = std::hypot(dx, dy);
    w.shots.push_back({320.0, 60.0});
    w.speeds.push_back({-3.0 * dx / d, -3.0 * dy / d});
  }
  bullets.clear();
  Walls(w.z, w.frame, bullets);
  for (std::size_t i = 0; i < w.shots.size(); ++i) {
    w.shots[i].x += w.speeds[i].x;
    w.shots[i].y += w.speeds[i].y;
    bullets.push_back(w.shots[i]);
  }
  hit = false;
  for (const BulletPoint& b : bullets) hit = hit || ContactOf(b.x - w.x, b.y - w.y, ContactRadii{}) == Contact::Hit;
  return FeedFrame;
}

// Hits taken replaying the steps from the start in a fresh world.
int HitsReplaying(const std::vector<PlayerStep>& steps, const World& start) { return HitsReplayingBy(Step, steps, start); }

SearchResult Search(const World& start, int hold, double seconds) {
  Saved<World> world{{}, start};
  SearchSettings settings;
  settings.frames = start.z.Frames();
  settings.budgetSeconds = seconds;
  settings.minHold = hold;
  settings.heldPlans = true;  // the walls are fixed bullets whose exact hold is below the top
  return SearchWayThrough(SteeredWorld{&world, Step, Save<World>, Restore<World>}, settings);
}

TEST(HeldSearchTest, ZigzagCorridorsAreThreadedAtTheirHandWorkedHold) {
  // Turns come `first` = H + 3 frames in and every H frames after: never at a multiple of H,
  // so a way that may change input only there cannot follow them.
  for (const int hold : {8, 12, 20, 30, 40}) {
    const Zigzag z{hold + 3, hold, 3, 10};
    SCOPED_TRACE("hold " + std::to_string(hold));
    // The exact hold over the walls: H, and a hold of H + 1 closes in the first frame after
    // the first stretch of H (the player still going down, 8 px off the row): H + 3 + H + 1.
    WallFeed walls{z};
    const BulletFeed feed{&walls, WallNext, WallRewind};
    const HoldAnswer exact = MeasureHold(feed, z.Frames(), ContactRadii{});
    EXPECT_TRUE(exact.proven);
    EXPECT_EQ(exact.frames, hold);
    const ProbeResult longer = ProbeHold(feed, z.Frames(), ContactRadii{}, hold + 1);
    EXPECT_EQ(longer.outcome, ProbeOutcome::Closed);
    EXPECT_EQ(longer.closedFrame, 2 * hold + 4);
    for (const bool aimed : {false, true}) {
      SCOPED_TRACE(aimed ? "with shots aimed away" : "walls alone");
      World start;
      start.z = z;
      start.aimed = aimed;
      // The bisection from the upper bound, the walls' exact hold: the search held that long.
      const SearchResult way = Search(start, exact.frames, 30);
      ASSERT_TRUE(way.found);
      ASSERT_EQ(static_cast<std::int64_t>(way.steps.size()), z.Frames());
      EXPECT_EQ(HitsReplaying(way.steps, start), 0);
      // Its hold: the shortest input but the last; every input but the last at least it.
      const HoldAnswer own = HoldOfWay(way.steps);
      EXPECT_GE(own.frames, hold - 2);
      EXPECT_LE(own.frames, hold) << "no way holds longer than the walls allow";
      std::size_t begun = 0;
      for (std::size_t t = 1; t <= way.steps.size(); ++t) {
        const bool ends = t == way.steps.size() || way.steps[t].dx != way.steps[begun].dx ||
                          way.steps[t].dy != way.steps[begun].dy;
        if (!ends) continue;
        if (t != way.steps.size()) {
          EXPECT_GE(t - begun, static_cast<std::size_t>(own.frames)) << "from " << begun + 1;
        }
        begun = t;
      }
    }
  }
}

// The walls' frames as the search sees them.
std::vector<std::vector<BulletPoint>> WallFrames(const Zigzag& z) {
  std::vector<std::vector<BulletPoint>> frames(static_cast<std::size_t>(z.Frames()));
  for (std::int64_t t = 1; t <= z.Frames(); ++t) Walls(z, t, frames[static_cast<std::size_t>(t - 1)]);
  return frames;
}

TEST(HeldSearchTest, AHeldPlanChangesInputOnlyOnceItHasLastedTheHold) {
  // Stretches of 13 up, 9 down, 6 up (the last): the longest hold is 9.
  const Zigzag z{13, 9, 1, 6};
  const auto frames = WallFrames(z);
  struct Case {
    int hold;
    int startInput;  // -1: free at frame 0
    int startKept;
    std::size_t frames;  // frames the plan lasts: all 28, or up to the frame it closes
  };
  const Case cases[] = {
      {9, -1, 0, 28},
      // At 10 the second stretch cannot end after 9 frames: closes in frame 13 + 9 + 1.
      {10, -1, 0, 22},
      // Up kept 4 frames before frame 1 counts towards the hold: 4 + 13 = 17 frames, so a
      // hold of 17 lets it change to Down at frame 14 (and closes after the 9 down, as 10
      // does); 18 does not (closes in frame 14).
      {17, 3, 4, 22},
      {18, 3, 4, 13},
      {9, 3, 4, 28},
      // Kept 4 frames of a hold of 9, Up must go on 5 frames more: the stretch allows it.
      // Down kept 4 frames: it must go on 5 frames, and the row goes up at once.
      {9, 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("hold " + std::to_string(c.hold) + ", start input " + std::to_string(c.startInput));
    HeldPlanSettings settings;
    settings.hold = c.hold;
    settings.startInput = c.startInput;
    settings.startKept = c.startKept;
    settings.blockFrames = 5;  // several blocks read back, one cut short
    HeldPlanSpace space;
    const std::vector<PlayerStep> plan = PlanHeldWay(frames, settings, space);
    EXPECT_EQ(plan.size(), c.frames);
    // Replayed: no hit, and every run but the last at least the hold (the first counting
    // the frames kept before).
    int x = PlayerStartX, y = PlayerStartY;
    for (std::size_t t = 0; t < plan.size(); ++t) {
      MovePlayer(x, y, InputForStep(plan[t]));
      for (const BulletPoint& b : frames[t]) ASSERT_NE(ContactOf(b.x - x, b.y - y, ContactRadii{}), Contact::Hit) << t;
    }
    int run = c.startInput >= 0 && !plan.empty() && plan[0].dx == DistinctSteps[c.startInput].dx &&
                      plan[0].dy == DistinctSteps[c.startInput].dy
                  ? c.startKept
                  : 0;
    for (std::size_t t = 0; t < plan.size(); ++t) {
      run += 1;
      const bool ends = t + 1 == plan.size() || plan[t + 1].dx != plan[t].dx || plan[t + 1].dy != plan[t].dy;
      if (!ends) continue;
      if (t + 1 != plan.size()) {
        EXPECT_GE(run, c.hold) << "the run ending in frame " << t + 1;
      }
      run = 0;
    }
  }
  // The starts above: index 3 is quick Up, 4 quick Down.
  EXPECT_EQ(DistinctSteps[3].dy, -4);
  EXPECT_EQ(DistinctSteps[4].dy, 4);
}

// The hold's bisection over a made-up search that finds a way at every hold up to `truth`.
TEST(HeldSearchTest, TheHoldsBisectionStartsFromTheProvenUpperBound) {
  struct Case {
    const char* name;
    int low, atMost, truth;
    std::vector<int> tried;  // the holds searched at, in order
    int expected;
  };
  const Case cases[] = {
      {"a way at the upper bound proves it in one try", 3, 25, 25, {25}, 25},
      // 25 missed; then 3 .. 25 as the plain bisection: 14, 19 (found), 22 (missed), 20, 21 (missed).
      {"missed there, the bisection goes on below it", 3, 25, 20, {25, 14, 19, 22, 20, 21}, 20},
      // No upper bound: the plain bisection up to 60, 60 not yet found: 3 .. 61 tries 32 first.
      {"no upper bound", 3, -1, 60, {32, 46, 53, 57, 59, 60}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> tried;
    const int got = RaiseHoldBound(c.low, c.atMost, MaxHold, 0.5, [] { return 100.0; }, [&](int value, double seconds) {
      EXPECT_GT(seconds, 0.0);
      tried.push_back(value);
      return value <= c.truth ? value : -1;
    });
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(tried, c.tried);
  }
}

// Steps written as letters: L R U D quick left, right, up, down.
std::vector<PlayerStep> StepsOf(const std::string& letters) {
  std::vector<PlayerStep> steps;
  for (const char c : letters) steps.push_back(c == 'L' ? PlayerStep{-4, 0} : c == 'R' ? PlayerStep{4, 0} : c == 'U' ? PlayerStep{0, -4} : PlayerStep{0, 4});
  return steps;
}

TEST(HeldSearchTest, StraightRunsAndPaddingChangeInputOnlyOnceItHasLastedTheHold) {
  // A plan given to a try from a way that keeps an input: a straight run, a plan padded with
  // its last step, a plan cut into blocks. Each change comes only once the input kept has
  // lasted the hold, counting the frames the way had kept it; a plan that already does is
  // left as it is. Inputs: 1 quick Left, 2 quick Right.
  const struct {
    int hold, input, frames;
    const char* plan;
    const char* held;
  } cases[] = {
      // Free at the start: Right begins at once and lasts 4 before Left may begin.
      {4, -1, 0, "RRLLLLL", "RRRRLLL"},
      {4, -1, 0, "ULLLLR", "UUUULL"},
      // Right kept 3 frames: a straight run up waits 1 frame; kept 4, it begins at once.
      {4, 2, 3, "UUUUU", "RUUUU"},
      {4, 2, 4, "UUUUU", "UUUUU"},
      // Kept 1 frame of a hold of 6: 5 frames more, the whole plan if it is shorter.
      {6, 2, 1, "LLLLLLLL", "RRRRRLLL"},
      {6, 2, 1, "LLL", "RRR"},
      // Already held: left as it is.
      {4, 1, 4, "RRRRUUUUD", "RRRRUUUUD"},
      // A hold of 1 holds nothing.
      {1, 2, 0, "LRUD", "LRUD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.plan) + " at a hold of " + std::to_string(c.hold) + " from input " +
                 std::to_string(c.input) + " kept " + std::to_string(c.frames));
    std::vector<PlayerStep> plan = StepsOf(c.plan);
    KeepHeld(plan, c.hold, c.input, c.frames);
    const std::vector<PlayerStep> expected = StepsOf(c.held);
    ASSERT_EQ(plan.size(), expected.size());
    for (std::size_t t = 0; t < plan.size(); ++t) {
      EXPECT_EQ(plan[t].dx, expected[t].dx) << "frame " << t + 1;
      EXPECT_EQ(plan[t].dy, expected[t].dy) << "frame " << t + 1;
    }
  }
  EXPECT_EQ(DistinctSteps[1].dx, -4);
  EXPECT_EQ(DistinctSteps[2].dx, 4);
}

}  // namespace
