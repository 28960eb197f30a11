// Small worlds written for a test and steered by the search: the world as it is now, its
// saved copies by number, and the hits a way takes replayed from the start in a fresh one.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "analysis/reach/exact_analysis.h"
#include "analysis/search/way_search.h"

template <typename World>
struct Saved {
  std::vector<World> slots;
  World now;
};

template <typename World>
void Save(void* context, int slot) {
  Saved<World>& s = *static_cast<Saved<World>*>(context);
  if (static_cast<int>(s.slots.size()) <= slot) s.slots.resize(static_cast<std::size_t>(slot) + 1);
  s.slots[static_cast<std::size_t>(slot)] = s.now;
}

template <typename World>
void Restore(void* context, int slot) {
  Saved<World>& s = *static_cast<Saved<World>*>(context);
  s.now = s.slots[static_cast<std::size_t>(slot)];
}

// Hits taken replaying the steps from `start` in a fresh world whose frames `step` runs.
template <typename World>
int HitsReplayingBy(int (*step)(void*, const PlayerInput&, std::vector<BulletPoint>&, bool&),
                    const std::vector<PlayerStep>& steps, const World& start) {
  Saved<World> replay{{}, start};
  std::vector<BulletPoint> bullets;
  int hits = 0;
  for (const PlayerStep& s : steps) {
    bool hit = false;
    EXPECT_EQ(step(&replay, InputForStep(s), bullets, hit), FeedFrame);
    hits += hit ? 1 : 0;
  }
  return hits;
}
