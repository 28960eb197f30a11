// Creating, writing and discarding an analysis's output files.
#include "analysis/outputs/analysis_outputs.h"

#include <cstdio>

#include "options/options.h"

// Keeps an analysis's output files open from before the run until their bytes are ready.
// CreateAnalysisOutputs sets each `open` flag, WriteAnalysisOutput clears it just before the
// commit, and DiscardAnalysisOutputs acts only on flags still set, so a later failure leaves a
// committed output alone.
int AnalysisFailure(const std::string& message) {
  std::fprintf(stderr, "patternbed: %s\n", message.c_str());
  return UsageExitCode;
}

bool CreateAnalysisOutputs(std::span<AnalysisOutput> outputs, const std::vector<std::string>& read,
                           std::string& error) {
  for (AnalysisOutput& o : outputs) {
    if (o.path->empty()) continue;
    for (const std::string& path : read) {
      // Compared before CreateOutputFile gets the same path, so a pattern file is refused before
      // an output is made under its name.
      if (SameExistingFile(path, *o.path)) {
        DiscardAnalysisOutputs(outputs);
        error = "'" + *o.path + (read.size() == 1 ? "' is the pattern file" : "' is a pattern file") +
                " the analysis reads; write to another name";
        return false;
      }
    }
    if (!CreateOutputFile(*o.path, o.file, error)) {
      DiscardAnalysisOutputs(outputs);
      return false;
    }
    o.open = true;
  }
  return true;
}

bool WriteAnalysisOutput(AnalysisOutput& output, const std::string& bytes, std::string& error) {
  // A failed write returns with `open` still set, which lets DiscardAnalysisOutputs remove the
  // file afterwards.
  if (!WriteOutputFile(output.file, ImageBytes(bytes.begin(), bytes.end()), error)) return false;
  // A commit that fails removes its own temporary file.
  output.open = false;
  return CommitOutputFile(output.file, error);
}

void DiscardAnalysisOutputs(std::span<AnalysisOutput> outputs) {
  for (AnalysisOutput& o : outputs) {
    if (o.open) DiscardOutputFile(o.file);
    o.open = false;
  }
}
