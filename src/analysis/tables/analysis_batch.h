// --analyze with a folder or several files: every barrage analysed, one child process per
// job, a table on standard output in name order, and the same table as CSV and JSON.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/answer/analysis_answer.h"
#include "library/pattern_library.h"
#include "options/options.h"

// One file's row.
struct BatchRow {
  bool finished = false;
  bool failed = false;  // the file could not be read, or its analysis did not end normally
  std::string error;    // then: "FILE:LINE: reason", or what ended the analysis
  AnalysisAnswer answer;  // the figures only, no per-frame data
  long peakKilobytes = 0; // the job's largest resident size
};

// A file's row on the terminal (its name, then the answer's cells, or "error" and the reason)
// and in the CSV (every column, the reason in the last).
std::vector<std::string> BatchRowCells(const std::string& name, const BatchRow& row);
std::vector<std::string> BatchCsvCells(const std::string& name, const BatchRow& row);

// Analyses every file of the library at the options' settings, `jobs` child processes at
// once; finished(i) is called as row i comes in. Returns 0, or the signal that interrupted
// the run (every child then ended).
int AnalyzeLibrary(const ProgramOptions& options, const PatternLibrary& library, int jobs, std::vector<BatchRow>& rows,
                   const std::function<void(std::size_t)>& finished);

// Runs the table the options describe (their patternPaths name a library); returns the
// process exit code.
int RunBatchAnalysis(const ProgramOptions& options);

// One file's outcome as a child sends it back: the answer's figures (no per-frame data), or
// the reason it could not be read. Decode is false when the text is not such a record.
std::string EncodeBatchAnswer(const AnalysisAnswer& answer);
std::string EncodeBatchError(const std::string& error);
bool DecodeBatchOutcome(const std::string& text, AnalysisAnswer& answer, std::string& error, bool& failed);
