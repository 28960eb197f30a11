// The safe sets the window's overlay is checked against, made in the test from the pattern
// itself rather than taken from the analysis beside play, and the overlay's pixels against them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "analysis/measures/bullet_record.h"
#include "analysis/reach/reach_set.h"
#include "analysis/reach/safe_sets.h"
#include "analysis/run/analysis_run.h"
#include "analysis/run/pattern_feed.h"
#include "barrage/barrage_state.h"
#include "core/frame_probe.h"
#include "options/options.h"
#include "platform/platform.h"
#include "player/player.h"

// The safe sets of the pattern at these options' radii, frame f at index f - 1.
inline std::vector<ReachSet> SafeSetsAt(const ProgramOptions& options, std::int64_t frames) {
  std::vector<ReachSet> sets(static_cast<std::size_t>(frames));
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  BulletRecord record = StartBulletRecord(PatternBulletFeed(feed));
  ExactSettings settings;
  settings.radii = RadiiOf(options);
  const auto keep = [](void* context, std::int64_t frame, const ReachSet& set) {
    (*static_cast<std::vector<ReachSet>*>(context))[static_cast<std::size_t>(frame - 1)] = set;
  };
  EXPECT_TRUE(MakeSafeSets(RecordedFeed(record), frames, settings, keep, &sets));
  StopPatternFeed(feed);
  return sets;
}

// The positions of the box lit in `tint` on the frame against those in `set`, the player's
// square left out (the player is drawn over the field; headless draws no bullet sprite): how
// many differ (the first few reported by place, the count says the rest) and how many are lit.
inline std::pair<int, int> CompareWithSet(const ReachSet& set, ColorValue tint, const std::string& what) {
  const std::vector<ColorValue> pixels = SnapshotFrame();
  int tinted = 0, mismatched = 0;
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y) {
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x) {
      if (std::abs(x - Barrage.player.x) <= 16 && std::abs(y - Barrage.player.y) <= 16) continue;
      const ColorValue pixel = pixels[static_cast<std::size_t>(y * ScreenWidth + x)];
      const bool lit = pixel == tint;
      tinted += lit ? 1 : 0;
      if (lit != InReach(set, x, y) && ++mismatched <= 5)
        ADD_FAILURE() << what << " at " << x << ", " << y << ": " << std::hex << pixel;
    }
  }
  return {mismatched, tinted};
}
