// The files an analysis writes, named on the command line: each created before the run,
// so that a path that cannot be written fails at once, and written whole at the end or
// not at all.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/imagefile/image_file.h"

struct AnalysisOutput {
  const std::string* path;  // empty: not asked for
  OutputFile file;
  bool open = false;
};

// Prints "patternbed: MESSAGE" and returns the usage exit code.
int AnalysisFailure(const std::string& message);

// Creates every output asked for. One that is a file the analysis reads (`read`) is
// refused; on any failure the outputs made so far are removed and false is returned with
// the reason.
bool CreateAnalysisOutputs(std::span<AnalysisOutput> outputs, const std::vector<std::string>& read, std::string& error);

// Writes the bytes whole and puts the file in its place; false with the reason.
bool WriteAnalysisOutput(AnalysisOutput& output, const std::string& bytes, std::string& error);

// Removes every output still open, after a failure.
void DiscardAnalysisOutputs(std::span<AnalysisOutput> outputs);
