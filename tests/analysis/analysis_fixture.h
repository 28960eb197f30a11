// Running the analysis over a real barrage headless, and play over the same barrage: pattern
// files written to a scratch folder, the answer AnalyzePattern gives, and the hits play takes
// replaying a way through from frame 1.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/beside/beside_work.h"
#include "analysis/run/analysis_run.h"
#include "analysis/run/pattern_feed.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "bulletml/barrage_fixture.h"
#include "display/frame_rate.h"
#include "player/player.h"

// Whether this test program is built with the sanitizers, some thirty times slower (the
// programs with timed searches are told so by the build): tests whose answers need a timed
// search through a real barrage are left to the release build.
#ifdef PATTERNBED_SANITIZED
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// A second top action, "top2", fires one shot a frame from the emitter (320, 140) aimed
// straight away from the player, who is always below it: each flies up at 3 px a frame and
// leaves at once, never near the player, so the search answers. Being the other runner's, it
// touches none of the first top action's sequence.
inline constexpr const char* AimedAway = R"(<action label="top2"><repeat><times>1000</times><action>
<fire><direction type="aim">180</direction><speed>3</speed><bullet/></fire><wait>1</wait></action></repeat></action>)";

// A fire element, from the emitter, of the bullet labelled `label` at the speed that carries
// it to the place (dx, dy) px from the emitter in its first move: the absolute direction in
// degrees clockwise from up, and the distance.
inline std::string FireToPlace(double dx, double dy, const char* label) {
  const double direction = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
  char fire[256];
  std::snprintf(fire, sizeof fire,
                "<fire><direction type=\"absolute\">%.9f</direction><speed>%.9f</speed><bulletRef label=\"%s\"/></fire>",
                direction < 0 ? direction + 360.0 : direction, std::hypot(dx, dy), label);
  return fire;
}

// The lengths of the runs of one move in a way, in order (Shift alone stands still).
inline std::vector<int> Runs(const std::vector<PlayerInput>& inputs) {
  std::vector<int> runs;
  for (std::size_t t = 0; t < inputs.size(); ++t) {
    if (t > 0 && StepFor(inputs[t]).dx == StepFor(inputs[t - 1]).dx && StepFor(inputs[t]).dy == StepFor(inputs[t - 1]).dy) {
      runs.back() += 1;
    } else {
      runs.push_back(1);
    }
  }
  return runs;
}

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

  // The answer at a hitbox of 2 px and bullets of 4 px over frames 1 .. frames, the search given
  // 20 s, more than it needs, so that a loaded machine does not cut it short; fails the test
  // when the pattern does not load.
  static AnalysisAnswer Measured(const std::string& path, std::int64_t frames) {
    ProgramOptions options = OptionsFor(path, frames, 2.0, 4.0);
    options.budgetSeconds = 20.0;
    std::string error;
    EXPECT_TRUE(CheckPatternFile(path, error)) << error;
    return AnalyzePattern(options, AnalysisRequest{});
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

// A barrage's first run, the player standing: frames 1 up to the frame it restarts in (where
// the first way could restart, when that may differ), at most 36,000.
inline std::int64_t FirstRunFrames(const ProgramOptions& options) {
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  const BulletFeed run = PatternBulletFeed(feed);
  std::vector<BulletPoint> bullets;
  while (feed.frame < MaxAnalysisFrames && run.next(run.context, bullets) == FeedFrame) bullets.clear();
  const std::int64_t frames = feed.frame;
  StopPatternFeed(feed);
  return frames;
}

// The options over the barrage's first run rather than the default minute: tests of what is
// done with an answer need no more, at a fraction of the cost.
inline ProgramOptions OverFirstRun(const ProgramOptions& options) {
  ProgramOptions shorter = options;
  if (shorter.lastFrame == 0 && !shorter.patternPath.empty()) shorter.lastFrame = FirstRunFrames(options);
  return shorter;
}

// The analysis beside play as the window runs it, over the barrage's first run.
inline bool AnalyzeFirstRunBesidePlay(const ProgramOptions& options, const BesideChannel& channel,
                                      BesideAnswer& answer, std::string& error) {
  std::string loads;
  if (options.patternPath.empty() || !CheckPatternFile(options.patternPath, loads))
    return AnalyzeBesidePlay(options, channel, answer, error);
  return AnalyzeBesidePlay(OverFirstRun(options), channel, answer, error);
}
