// The positions from which a way still goes on: for each frame, those positions reachable
// then from which some sequence of moves takes no hit up to the last frame analysed. The
// window's overlay shows them, so they are exact, as the reachable sets are.
#pragma once

#include <cstdint>

#include "analysis/reach/exact_analysis.h"
#include "analysis/reach/reach_set.h"

// Frames whose reachable sets are kept at once while the safe sets are made backwards; the
// others are recomputed from the nearest kept one.
constexpr std::int64_t SafeSetBlockFrames = 256;

// Runs the feed from its frame 1 to `lastFrame` (the last frame with a position left) and
// calls visit(context, frame, set) once for each frame from `lastFrame` down to 1, `set`
// being S(frame) = R(frame) with BackReach(S(frame + 1)), S(lastFrame) = R(lastFrame).
// False when the feed failed or ended before `lastFrame`, or a frame's set came out empty.
bool MakeSafeSets(const BulletFeed& feed, std::int64_t lastFrame, const ExactSettings& settings,
                  void (*visit)(void* context, std::int64_t frame, const ReachSet& set), void* context);
