// Placeholder until the barrage program is built: refuses with the usage exit code.
#include "barrage/barrage_program.h"

#include <cstdio>

int RunBarrageProgram(const ProgramOptions&) {
  std::fputs("patternbed: pattern files are not available in this build\n", stderr);
  return UsageExitCode;
}
