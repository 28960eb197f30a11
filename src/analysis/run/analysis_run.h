// One pattern at one setting analysed into an answer, with no file written: the exact method
// while no bullet aims at the player, the search once one does. The command line, the rank
// curve and a folder's table all come through here.
#pragma once

#include <cstdint>

#include "analysis/answer/analysis_answer.h"
#include "progress/progress_line.h"
#include "options/options.h"

// Frames analysed when --frames is not given: the spirals', and the least of a barrage's
// (the longer of its first run and a minute, at most MaxAnalysisFrames).
constexpr std::int64_t DefaultSpiralAnalysisFrames = 3600;
constexpr std::int64_t MinimumAnalysisFrames = 3600;
constexpr double DefaultBudgetSeconds = 60.0;

struct AnalysisRequest {
  bool heat = false;                    // the report picture's heat map
  ProgressLine* progress = nullptr;  // drawn while the frames run; may be null
  bool measures = true;                 // the clearance and the longest hold as well
  bool wayAtClearance = false;          // the way through at the clearance radius as well
  bool wayAtHold = false;               // a way through that keeps every input the hold long
};

// The frames the options ask about (the most, for a barrage whose first run is the span).
std::int64_t AnalysisFrames(const ProgramOptions& options);

// The options with the span the analysis covers when --frames is not given: the spirals'
// 3,600 frames; a barrage whose first run (up to the restart every way shares) is shorter than
// a minute, a minute on through its restarts as --frames plays them; otherwise unchanged (its
// first run, at most MaxAnalysisFrames). Runs the barrage standing, at most a minute, to see.
ProgramOptions WithAnalysisSpan(const ProgramOptions& options);

// Analyses the pattern the options name (the spirals when none); the pattern file must
// already have been checked to load. Sets every field of the answer but `seconds`.
AnalysisAnswer AnalyzePattern(const ProgramOptions& options, const AnalysisRequest& request);

ContactRadii RadiiOf(const ProgramOptions& options);
