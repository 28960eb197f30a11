// Running the analysis over a real barrage headless, and play over the same barrage: pattern
// files written to a scratch folder, the answer AnalyzePattern gives, and the hits play takes
// replaying a way through from frame 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/run/analysis_run.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "bulletml/barrage_fixture.h"
#include "display/frame_rate.h"

class AnalysisTest : public BarrageTest {
 protected:
  // Options for the pattern at `path` over frames 1 .. frames, at the given radii.
  static ProgramOptions OptionsFor(const std::string& path, std::int64_t frames, double hitbox, double bullet) {
    ProgramOptions options;
    options.patternPath = path;
    options.lastFrame = frames;
    options.hitbox = hitbox;
    options.bulletRadius = bullet;
    return options;
  }

  // The analysis as the command line runs it, without files; fails the test when the
  // pattern does not load.
  static AnalysisAnswer Analyze(const ProgramOptions& options) {
    std::string error;
    EXPECT_TRUE(options.patternPath.empty() || CheckPatternFile(options.patternPath, error)) << error;
    return AnalyzePattern(options, AnalysisRequest{});
  }

  // The hits play takes over a barrage when the player moves by `inputs` from frame 1: the
  // program's own start-up and played frame, hit by play's own test.
  static std::int64_t HitsInPlay(const ProgramOptions& options, const std::vector<PlayerInput>& inputs) {
    StartClean();
    CreateTaskPool();
    SpawnFrameRateTask();
    StartBarrage(options);
    for (const PlayerInput& input : inputs) AdvancePlayedFrame(input);
    const std::int64_t hits = Barrage.player.hits;
    ClearBarrageTasks();
    return hits;
  }
};

// The frames a test that runs a noiz2sa barrage may run: PATTERNBED_NOIZ2SA_FRAMES, set in
// the sanitizer stage, caps `frames`.
inline std::int64_t CorpusFrames(std::int64_t frames) {
  if (const char* set = std::getenv("PATTERNBED_NOIZ2SA_FRAMES"); set != nullptr) {
    const long long cap = std::atoll(set);
    if (cap > 0 && cap < frames) return cap;
  }
  return frames;
}

inline const char* const Noiz2saFolder = "/usr/share/games/noiz2sa";
