// The search over a small world written for the test: an emitter at (320, 140) that fires a
// shot aimed at the player every 2 frames, 8 px a frame. Standing still is hit; the search
// must find a way that the world itself, replayed, finds no hit on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/reach/exact_analysis.h"
#include "analysis/search/way_search.h"
#include "analysis/steered_world_fixture.h"

namespace {

struct Shot {
  double x, y, vx, vy;
};

struct AimedStream {
  std::int64_t frame = 0;
  int x = PlayerStartX;
  int y = PlayerStartY;
  std::vector<Shot> shots;
  std::int64_t end = 400;  // the run ends after this frame
  int interval = 2;
};

// One frame as a barrage runs it: the player moves, shots fire at its new centre and move
// in the frame they are fired, then the hit test.
int Step(void* context, const PlayerInput& input, std::vector<BulletPoint>& bullets, bool& hit) {
  AimedStream& w = static_cast<Saved<AimedStream>*>(context)->now;
  if (w.frame >= w.end) return FeedEnd;
  w.frame += 1;
  MovePlayer(w.x, w.y, input);
  if (w.frame % w.interval == 1) {
    const double dx = w.x - 320.0, dy = w.y - 140.0, d = std::hypot(dx, dy);
    w.shots.push_back({320.0, 140.0, 8.0 * dx / d, 8.0 * dy / d});
  }
  bullets.clear();
  hit = false;
  for (Shot& s : w.shots) {
    s.x += s.vx;
    s.y += s.vy;
    bullets.push_back({s.x, s.y});
    hit = hit || ContactOf(s.x - w.x, s.y - w.y, ContactRadii{}) == Contact::Hit;
  }
  return FeedFrame;
}

// Hits taken replaying the inputs from the start in a fresh world.
int HitsReplaying(const std::vector<PlayerStep>& steps, AimedStream start) { return HitsReplayingBy(Step, steps, start); }

// The search over a fresh aimed-stream world whose frames are run by `step`.
SearchResult Search(int (*step)(void*, const PlayerInput&, std::vector<BulletPoint>&, bool&), std::int64_t frames,
                    double budgetSeconds) {
  Saved<AimedStream> world;
  SearchSettings settings;
  settings.frames = frames;
  settings.budgetSeconds = budgetSeconds;
  return SearchWayThrough(SteeredWorld{&world, step, Save<AimedStream>, Restore<AimedStream>}, settings);
}

TEST(WaySearchTest, StandingStillInAnAimedStreamIsHit) {
  EXPECT_GT(HitsReplaying(std::vector<PlayerStep>(100, PlayerStep{0, 0}), AimedStream{}), 0);
}

TEST(WaySearchTest, AWayThroughAnAimedStreamMovesAndTakesNoHit) {
  // The world ends after frame 400: the way is that long.
  const SearchResult result = Search(Step, 1000, 60);
  ASSERT_TRUE(result.found);
  EXPECT_EQ(result.frames, 400);
  ASSERT_EQ(result.steps.size(), 400u);
  ASSERT_EQ(result.path.size(), 401u);
  EXPECT_EQ(HitsReplaying(result.steps, AimedStream{}), 0);
  int x = PlayerStartX, y = PlayerStartY;
  for (std::size_t t = 0; t < result.steps.size(); ++t) {
    MovePlayer(x, y, InputForStep(result.steps[t]));
    EXPECT_EQ(result.path[t + 1].dx, x);
    EXPECT_EQ(result.path[t + 1].dy, y);
  }
  EXPECT_NE(result.path.back().dx, PlayerStartX);
}

TEST(WaySearchTest, AWayWithAMinimumHoldKeepsEveryInputButTheLastThatLong) {
  // Free plans cut into blocks, and with some plans made over held inputs.
  for (const bool heldPlans : {false, true})
  for (const int hold : {5, 12}) {
    SCOPED_TRACE(heldPlans ? "plans over held inputs" : "plans cut into blocks");
    Saved<AimedStream> world;
    SearchSettings settings;
    settings.frames = 400;
    settings.budgetSeconds = 60;
    settings.minHold = hold;
    settings.heldPlans = heldPlans;
    const SearchResult result = SearchWayThrough(SteeredWorld{&world, Step, Save<AimedStream>, Restore<AimedStream>}, settings);
    ASSERT_TRUE(result.found) << "hold " << hold;
    EXPECT_EQ(HitsReplaying(result.steps, AimedStream{}), 0) << "hold " << hold;
    // Runs of one step: each but the last at least `hold` frames long.
    std::size_t begun = 0;
    for (std::size_t t = 1; t <= result.steps.size(); ++t) {
      const bool ends = t == result.steps.size() || result.steps[t].dx != result.steps[begun].dx ||
                        result.steps[t].dy != result.steps[begun].dy;
      if (!ends) continue;
      if (t != result.steps.size()) {
        EXPECT_GE(t - begun, static_cast<std::size_t>(hold)) << "the run from frame " << begun + 1;
      }
      begun = t;
    }
  }
}

TEST(WaySearchTest, NoTimeMeansNoWayAndNoClaim) {
  const SearchResult result = Search(Step, 400, 0);
  EXPECT_FALSE(result.found);
  EXPECT_TRUE(result.steps.empty());
}

// A world in which every frame's test hits, whatever the move.
int AlwaysHit(void* context, const PlayerInput& input, std::vector<BulletPoint>& bullets, bool& hit) {
  const int got = Step(context, input, bullets, hit);
  hit = true;
  return got;
}

TEST(WaySearchTest, AWorldThatAlwaysHitsIsNeverClaimedDodgeable) {
  const SearchResult result = Search(AlwaysHit, 200, 1);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.reached, 0);
  EXPECT_TRUE(result.steps.empty());
}

}  // namespace
