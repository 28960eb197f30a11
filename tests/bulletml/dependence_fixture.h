// Reading which bullets are called dependent on the player, each told apart by its speed.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "barrage/barrage_tasks.h"

// Each bullet whose speed is a key of `dependent` is dependent as its value says, and each
// such speed stands on the field exactly once after `frames` frames; other bullets are passed.
inline void ExpectDependentBySpeed(const std::vector<const BarrageBulletData*>& bullets,
                                   const std::map<double, bool>& dependent, int frames) {
  std::map<double, int> seen;
  for (const BarrageBulletData* b : bullets) {
    // Sums such as 0.3 + 0.01 need not come out as the literal 0.31.
    auto expected = dependent.lower_bound(b->mover.speed - 1e-9);
    if (expected == dependent.end() || expected->first > b->mover.speed + 1e-9) continue;
    seen[expected->first] += 1;
    EXPECT_EQ(b->mover.dependent, expected->second)
        << "the bullet of speed " << b->mover.speed << " should be " << (expected->second ? "dependent" : "fixed");
  }
  for (const auto& [speed, isDependent] : dependent)
    EXPECT_EQ(seen[speed], 1) << "one bullet of speed " << speed << " on the field after " << frames << " frames";
}
