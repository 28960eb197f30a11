// One pattern at one setting analysed into an answer, with no file written: the exact method
// while no bullet aims at the player, the search once one does. The command line, the rank
// curve and a folder's table all come through here.
#pragma once

#include <cstdint>

#include "analysis/answer/analysis_answer.h"
#include "progress/progress_line.h"
#include "options/options.h"

// Frames analysed when --frames is not given: the spirals', and the most of a barrage's
// first run (which ends where it restarts).
constexpr std::int64_t DefaultSpiralAnalysisFrames = 3600;
constexpr double DefaultBudgetSeconds = 60.0;

struct AnalysisRequest {
  bool heat = false;                    // the report picture's heat map
  ProgressLine* progress = nullptr;  // drawn while the frames run; may be null
  bool measures = true;                 // the clearance and the longest hold as well
  bool wayAtClearance = false;          // the way through at the clearance radius as well
  bool wayAtHold = false;               // a way through that keeps every input the hold long
};

// The frames the options ask about.
std::int64_t AnalysisFrames(const ProgramOptions& options);

// Analyses the pattern the options name (the spirals when none); the pattern file must
// already have been checked to load. Sets every field of the answer but `seconds`.
AnalysisAnswer AnalyzePattern(const ProgramOptions& options, const AnalysisRequest& request);

ContactRadii RadiiOf(const ProgramOptions& options);
