// The command line: what the user asked for, read and checked before anything starts.
// With no argument the program is the built-in spiral pattern in a window, as ever.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Frames are counted from 1, the first frame the loop draws.
constexpr std::int64_t MaxCaptureFrame = 10'000'000;
// The longest animation one capture may write, so that its memory stays bounded.
constexpr std::int64_t MaxAnimationFrames = 36'000;
// The largest hitbox or bullet radius, in pixels: a third of the field's height.
constexpr double MaxContactRadius = 100.0;

// --ranks A:B:STEP: the ranks A, A + STEP, ... up to B, each analysed in turn.
struct RankRange {
  double from = 0.0;
  double to = 0.0;
  double step = 0.0;
  int count = 0;  // how many ranks the range holds, at least 1
};
// The rank `index` (0 to count - 1) of the range, rounded to 1e-9 so that 0.1 steps do not
// drift (0 + 3 * 0.1 is 0.30000000000000004 otherwise).
double RankAt(const RankRange& range, int index);
// The most ranks one curve may take (0:1:0.01), so that its time stays bounded.
constexpr int MaxRanks = 101;
// The most jobs --jobs accepts.
constexpr int MaxJobs = 256;

struct ProgramOptions {
  std::string patternPath;  // a BulletML file (the first named); empty runs the built-in spirals
  std::vector<std::string> patternPaths;  // every pattern file or folder named, in order
  std::string sheetPath;    // empty: "gliv.png" in the working directory
  // Set by the entry when it looked for the project's sheet: which sheet is used, or that none
  // was found (sheetPath then empty); said once the run starts, after its other checks.
  std::string sheetNote;

  // Capture without a window: empty capturePath means the window.
  std::string capturePath;
  std::int64_t firstFrame = 0;  // a still writes lastFrame only; an animation firstFrame..lastFrame
  std::int64_t lastFrame = 0;
  bool animation = false;  // --frames A:B rather than --frames N
  std::string keysPath;    // held keys to replay, "FRAME KEY down|up" a line, in capture or the window
  std::string recordPath;  // the window's keys written as such a log when the program ends
  std::int64_t fromFrame = 0;  // --from: a barrage window starts at this frame; 0 at the first
  bool noAnalysis = false;     // --no-analysis: the window runs no analysis beside play
  bool overlay = false;        // --overlay: a capture draws the analysis's safe region, as V does
  bool overlayClearance = false;  // --overlay clearance: at the clearance radius, as V's second press
  int scale = 1;               // --scale: the window is this many times larger (1 to 4)
  std::string padMapPath;      // --pad-map: more game-controller mappings, in SDL's form

  // The player: always in a barrage, in the spirals only with --player; radii in pixels,
  // unset means the defaults (hitbox 2, bullets 4).
  bool player = false;
  std::optional<double> hitbox;
  std::optional<double> bulletRadius;

  // The spirals' starting values; unset means the built-in ones.
  std::optional<double> angleStep;
  std::optional<double> speed;

  // The barrage's; unset means the defaults.
  std::optional<std::uint32_t> seed;
  std::optional<double> rank;
  std::optional<double> speedScale;

  // --analyze: whether the pattern can be survived, without a window. --frames N sets the
  // frames analysed (lastFrame); 0 leaves the default.
  bool analyze = false;
  std::optional<double> budgetSeconds;  // the search's time, for bullets that aim
  std::string witnessPath;              // the way through, as a key log
  bool witnessAtClearance = false;      // --witness-at clearance: the way at the clearance radius
  bool witnessAtHold = false;           // --witness-at hold: a way that keeps each input the hold long
  std::string jsonPath;
  std::string reportPath;               // the picture, a PNG
  std::optional<RankRange> ranks;       // --ranks: each rank in turn
  int jobs = 0;                         // a folder's files at once; 0: one per core
  std::string csvPath;                  // a folder's table as CSV
};

// Why the options cannot run as a table of several files (a folder or more than one file
// named), in one line; empty when they can.
std::string TableRefusal(const ProgramOptions& options);

// The most frames one analysis may take, so that its memory stays bounded.
constexpr std::int64_t MaxAnalysisFrames = 36'000;

enum class OptionsVerdict {
  Run,   // options hold what to run
  Help,     // print UsageText to standard output and exit 0
  Version,  // print the program's version to standard output and exit 0
  Error  // print the error (and UsageText) to standard error and exit 2
};

struct ParsedOptions {
  OptionsVerdict verdict = OptionsVerdict::Run;
  ProgramOptions options;
  std::string error;  // one line, without the program name, when verdict is Error
};

// Reads argv[1..argc-1]. Options take their value as the next argument or after "=";
// "--" ends the options; at most one pattern file may be named.
ParsedOptions ParseOptions(int argc, const char* const* argv);

// The --help text: every option and every key of both patterns.
extern const char* const UsageText;

// The exit code of a command line the program refuses.
constexpr int UsageExitCode = 2;
