// --analyze with a folder or several files: every barrage analysed, one child process per
// job, a table on standard output in name order, and the same table as CSV and JSON.
#pragma once

#include <string>

#include "analysis/analysis_answer.h"
#include "options/options.h"

// Runs the table the options describe (their patternPaths name a library); returns the
// process exit code.
int RunBatchAnalysis(const ProgramOptions& options);

// One file's outcome as a child sends it back: the answer's figures (no per-frame data), or
// the reason it could not be read. Decode is false when the text is not such a record.
std::string EncodeBatchAnswer(const AnalysisAnswer& answer);
std::string EncodeBatchError(const std::string& error);
bool DecodeBatchOutcome(const std::string& text, AnalysisAnswer& answer, std::string& error, bool& failed);
