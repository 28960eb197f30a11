// The entry routine: reads the command line and runs the spirals, a barrage, a capture or
// an analysis.
#include <cstdio>

#include "analysis/analysis_program.h"
#include "barrage/barrage_program.h"
#include "capture/capture.h"
#include "options/options.h"
#include "spirals/program.h"

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (parsed.verdict == OptionsVerdict::Help) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  if (parsed.verdict == OptionsVerdict::Error) {
    std::fprintf(stderr, "patternbed: %s\n\n%s", parsed.error.c_str(), UsageText);
    return UsageExitCode;
  }
  const ProgramOptions& options = parsed.options;
  if (options.analyze) return RunAnalysis(options);
  if (!options.capturePath.empty()) return RunCapture(options);
  if (!options.patternPath.empty()) return RunBarrageProgram(options);
  return RunProgram(SpiralSetupFrom(options));
}
