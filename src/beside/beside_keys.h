// The analysis keys, read alike by both window loops: W plays the way through, T jumps to
// the tightest moment, V shows or hides the safe region.
#pragma once

#include <cstdint>

#include "options/options.h"
#include "platform/platform.h"

// What W and T asked of this loop frame (each as it went down).
struct AnalysisKeyPresses {
  bool way = false;
  bool tight = false;
};

// Reads W, T and V against the last loop frame's keys, kept in `previous`; V, as it goes
// down, shows the safe region at the given radius, then at the clearance radius, then hides it.
AnalysisKeyPresses ReadAnalysisKeys(const std::uint8_t keys[KeyStateCount], std::uint8_t previous[3]);

// Whether the answer in is for what runs (`running`, as the command line would be asked it)
// and holds a way through (W), or a tightest moment with the way at the clearance radius (T).
bool WayReady(const ProgramOptions& running);
bool TightReady(const ProgramOptions& running);
// The frames of the answer's way through, W's replay: it stands still after its last key.
std::int64_t WayFrames();
