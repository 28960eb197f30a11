// Placeholder until capture is built: refuses with the usage exit code.
#include "capture/capture.h"

#include <cstdio>

int RunCapture(const ProgramOptions&) {
  std::fputs("patternbed: --capture is not available in this build\n", stderr);
  return UsageExitCode;
}
