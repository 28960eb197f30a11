// --analyze: whether the pattern can be survived without a hit, the way through, and the
// report, without a window.
#pragma once

#include "options/options.h"

// Runs the analysis the options describe; returns the process exit code.
int RunAnalysis(const ProgramOptions& options);
