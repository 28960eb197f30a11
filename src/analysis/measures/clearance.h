// The clearance: the largest hitbox radius, in steps of 1/16 px from 0 to 100 (the largest
// hitbox --hitbox takes, so that a way at the clearance replays), with which a pattern is
// still dodgeable at a given bullet radius. A larger hitbox is hit wherever a
// smaller one is, so the exact verdict is monotone in the radius and a bisection over it
// is exact. Where bullets aim at the player, the clearance of the way the search found.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/answer/analysis_answer.h"
#include "analysis/measures/reach_probe.h"
#include "analysis/reach/exact_analysis.h"

constexpr int ClearanceStepsPerPixel = 16;
constexpr int MaxClearanceSteps = 100 * ClearanceStepsPerPixel;

// The exact clearance over a feed whose bullets do not depend on the player (rewound for
// each radius tried). One step above it, `closesFrame` is the frame the set closes in and
// the region is the last set left before it, by its centroid and bounding box. Proven
// unless the feed failed first, in which case nothing is claimed (hitbox -1, unproven).
// `knownOpen`: a hitbox already known to get through (the verdict's own), so that the
// bisection starts above it; negative when none is known.
ClearanceAnswer MeasureClearance(const BulletFeed& feed, std::int64_t frames, double bulletRadius,
                                 double knownOpen = -1.0, const ProbeWatch& watch = {});

// The closest any bullet came to a way through, frame by frame.
struct WayApproach {
  double distanceSquared = std::numeric_limits<double>::infinity();
  double dx = 0.0;  // that bullet's centre less the player's
  double dy = 0.0;
  std::int64_t frame = 0;  // 0 while no bullet was seen
  int x = 0;               // where the player stood then
  int y = 0;
};

// Takes in the bullets of `frame` against the player at (x, y).
void AddApproach(WayApproach& approach, std::int64_t frame, int x, int y, const std::vector<BulletPoint>& bullets);

// The clearance of a way that took no hit: the largest radius at which its closest bullet
// still does not hit, as "at least" (a search's way proves nothing beyond itself). A way
// with no bullet near it is at the top. Its tightest point is where that bullet came closest.
ClearanceAnswer ClearanceOfWay(const WayApproach& approach, double bulletRadius);
