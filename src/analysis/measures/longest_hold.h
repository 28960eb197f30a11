// The longest hold: the largest H from 1 to 60 such that a player who keeps each input at
// least H frames still gets through. An input is one of the 17 distinct moves (Shift with no
// arrow is standing still); the first counts from frame 1, the last may be cut short by the
// end, and clamping at the box's edge does not change the input. A longer hold allows fewer
// sequences, so the exact verdict is monotone in H and a bisection over it is exact.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/answer/analysis_answer.h"
#include "analysis/measures/reach_probe.h"
#include "analysis/reach/exact_analysis.h"

constexpr int MaxHold = 60;

// Whether a player keeping each input at least `hold` frames gets through frames 1 ..
// frames of the feed (rewound to frame 0 first) at these radii.
ProbeResult ProbeHold(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii, int hold,
                      const ProbeWatch& watch = {});

// The exact longest hold over a feed whose bullets do not depend on the player: 0 when not
// even a hold of 1 (the plain verdict) gets through. Unproven when the feed failed first.
HoldAnswer MeasureHold(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii,
                       const ProbeWatch& watch = {});

// The hold of one way: its shortest input, the last one aside, at most MaxHold; as "at
// least" (a search's way proves nothing beyond itself).
HoldAnswer HoldOfWay(const std::vector<PlayerStep>& steps);
