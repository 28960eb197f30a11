// The exact sets run forward only, to learn whether they reach the end at some setting:
// the question the measures' bisections ask over and over.
#pragma once

#include <cstdint>

#include "analysis/reach/exact_analysis.h"

enum class ProbeOutcome {
  Open,      // a position is left after the last frame (or the feed ended first)
  Closed,    // no position is left after `closedFrame`
  Unsettled  // the feed failed first (a shot aimed at the player): nothing is proven
};

// Told of each frame a run has done, of the frames it runs, so that a long measure can show
// progress (the same form as the exact method's and the search's); may be empty.
struct ProbeWatch {
  void (*frame)(void* context, std::int64_t done, std::int64_t total) = nullptr;
  void* context = nullptr;
};

struct ProbeResult {
  ProbeOutcome outcome = ProbeOutcome::Unsettled;
  std::int64_t closedFrame = 0;
};

// The sets from the start position over frames 1 .. frames of the feed (rewound to frame 0
// first). When they close, `lastOpen` (if not null) gets the last set that was not empty.
ProbeResult ProbeReach(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii, ReachSet* lastOpen,
                       const ProbeWatch& watch = {});
