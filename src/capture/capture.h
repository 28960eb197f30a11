// Capture: frames written to an image file without a window, at a simulated 60 Hz.
#pragma once

#include "options/options.h"

// Runs the capture the options describe; returns the process exit code.
int RunCapture(const ProgramOptions& options);
