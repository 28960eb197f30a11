// --analyze: whether the pattern can be survived without a hit, the way through, and the
// report, without a window.
#pragma once

#include "options/options.h"

// Exit codes a build can use.
constexpr int AnalysisDodgeable = 0;
constexpr int AnalysisUndodgeable = 1;
constexpr int AnalysisNotFound = 3;

// Runs the analysis the options describe; returns the process exit code.
int RunAnalysis(const ProgramOptions& options);
