// The barrage program: a BulletML pattern file run live in the window.
#pragma once

#include "shell/options.h"

// Runs options.patternPath in the window until Escape or a closed window; returns the exit code.
int RunBarrageProgram(const ProgramOptions& options);
