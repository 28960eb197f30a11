// The analysis the window runs beside play, in its child process: the command line's
// analysis of the pattern and settings the window runs, its ways as key logs, and, when the
// exact method answered, the safe set of every frame written to the sets file.
#pragma once

#include <string>

#include "beside/beside_child.h"
#include "options/options.h"

// A BesideWork routine: `options` name the pattern (or the spirals) and the settings as the
// command line's --analyze would take them.
bool AnalyzeBesidePlay(const ProgramOptions& options, const BesideChannel& channel, BesideAnswer& answer,
                       std::string& error);
