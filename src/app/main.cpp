// The entry routine: reads the command line and runs the spirals, a barrage, a capture or
// an analysis.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_program.h"
#include "analysis/beside/beside_work.h"
#include "barrage/barrage_program.h"
#include "beside/beside_state.h"
#include "capture/capture.h"
#include "keylog/key_session.h"
#include "options/options.h"
#include "options/sheet_search.h"
#include "platform/platform.h"
#include "spirals/program.h"

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (parsed.verdict == OptionsVerdict::Help) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  if (parsed.verdict == OptionsVerdict::Version) {
    std::printf("patternbed %s (%s)\n", PATTERNBED_RELEASE, PATTERNBED_VERSION);
    return 0;
  }
  if (parsed.verdict == OptionsVerdict::Error) {
    std::fprintf(stderr, "patternbed: %s\n\n%s", parsed.error.c_str(), UsageText);
    return UsageExitCode;
  }
  ProgramOptions options = parsed.options;
  // The analysis draws no bullet, but a sheet it was given that cannot be used is still a
  // mistake on the command line, as it is for a capture.
  if (options.analyze && !options.sheetPath.empty() && !SheetDrawable(options.sheetPath)) {
    std::fprintf(stderr, "patternbed: the sprite sheet '%s' is not a PNG of at least %d x %d pixels that can be read\n",
                 options.sheetPath.c_str(), SheetTileSize, SheetTileSize);
    return UsageExitCode;
  }
  if (options.analyze) return RunAnalysis(options);
  // Everything but the built-in spirals' window finds the project's sheet when none is given
  // and none is in the working directory; the spirals' window keeps its own rule.
  const bool spiralsWindow = options.patternPath.empty() && options.capturePath.empty();
  if (!spiralsWindow) {
    const std::vector<std::string> places = ProjectSheetPlaces();
    const SheetChoice choice = ChooseSheet(options.sheetPath, places);
    options.sheetNote = SheetNote(choice, places);
    if (choice.source != SheetSource::None) options.sheetPath = choice.path;
  }
  // A window (or a capture's --overlay) runs the analysis beside play through this routine.
  Beside.work = AnalyzeBesidePlay;
  if (!options.capturePath.empty()) return RunCapture(options);
  // The keys to replay and the recording's path are checked before the window opens.
  std::string error;
  const std::string sheet = options.sheetPath.empty() ? "gliv.png" : options.sheetPath;
  if (!StartKeySession(options.keysPath, options.recordPath, {options.patternPath, sheet}, error)) {
    std::fprintf(stderr, "patternbed: %s\n", error.c_str());
    return UsageExitCode;
  }
  // The window's size and the pad mappings, refused before any window opens. The built-in
  // spirals keep their fixed window unless played (--player) or made larger (--scale).
  const bool builtIn = options.patternPath.empty() && !options.player && options.scale == 1;
  SelectWindowScale(options.scale, !builtIn);
  if (!options.padMapPath.empty()) {
    char reason[512];
    if (LoadPadMappings(options.padMapPath.c_str(), reason, sizeof reason) != 0) {
      std::fprintf(stderr, "patternbed: %s\n", reason);
      return UsageExitCode;
    }
  }
  const int status = options.patternPath.empty() ? RunProgram(SpiralSetupFrom(options)) : RunBarrageProgram(options);
  // However the loop ended (Escape, a closed window, Ctrl+C, SIGTERM), the session is written.
  if (status == 0 && Session.recording) {
    if (!EndKeySession(error)) {
      std::fprintf(stderr, "patternbed: %s\n", error.c_str());
      return UsageExitCode;
    }
    std::fprintf(stderr, "patternbed: recorded %lld frames to %s\n", static_cast<long long>(Session.recorded.frames),
                 options.recordPath.c_str());
  }
  return status;
}
