// Reading the command line into ProgramOptions, refusing anything it cannot run.
#include "options/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

// Turns the argument list into one ProgramOptions plus a verdict, without opening or looking up
// any file. ParseOptions walks the arguments once, left to right, and hands each valued option to
// Parser::Option, which checks the value on its own and stores it. Only when the whole line has
// been read does Parser::Consistent judge how the options fit together, since an option's meaning
// can depend on one that comes later. The first refusal ends the work, and its message travels
// back in the same ParsedOptions as the options read so far. "Not given" is told by an empty
// string, a zero or an unset optional, so the value checks refuse input that would look the same
// as an absent option, such as an empty file name.
const char* const UsageText =
    "Usage: patternbed [OPTION]... [PATTERN.xml | FOLDER]...\n"
    "  or:  patternbed --capture OUT --frames N|A:B [OPTION]... [PATTERN.xml | FOLDER]...\n"
    "  or:  patternbed --analyze [OPTION]... [PATTERN.xml]\n"
    "A bullet-pattern test bed. With no PATTERN it runs two counter-rotating spirals;\n"
    "with a BulletML PATTERN it runs that barrage and reloads it whenever the file is saved.\n"
    "With a FOLDER (its .xml files and its subfolders') or several files it runs the first\n"
    "in name order, and Page Down / Page Up flip through them; with --capture and --frames N\n"
    "it writes a contact sheet of frame N of every one (at most 400).\n"
    "\n"
    "Options:\n"
    "  --sheet FILE          sprite sheet PNG (default: gliv.png in the working directory;\n"
    "                        but for the spirals' window, else the project's installed one)\n"
    "  --angle-step X        the spirals' starting angle step in radians a frame (default 0.3)\n"
    "  --speed Y             the spirals' starting bullet speed in pixels a frame, >= 0.1 (default 3.0)\n"
    "  --seed N              the barrage's $rand seed, 0 to 4294967295 (default 1)\n"
    "  --rank R              the barrage's starting $rank, 0 to 1 (default 0.5)\n"
    "  --speed-scale Y       the barrage's starting bullet-speed scale, 0.1 to 100 (default 1.00)\n"
    "  --capture OUT         write frames to OUT without opening a window (.png; .webp or\n"
    "                        .mp4 for an animation), at a simulated 60 Hz\n"
    "  --frames N            with --capture: write frame N (counted from 1) as a still\n"
    "  --frames A:B          with --capture: write frames A to B as a 60 fps animation\n"
    "  --keys FILE           replay held keys, lines of \"FRAME KEY down|up\" (keys: a z s x r\n"
    "                        space period left right up down shift pageup pagedown\n"
    "                        backspace bracketleft bracketright tab): in capture, or in\n"
    "                        the window as if typed (Esc still quits; an arrow or Shift\n"
    "                        takes over; after the log's last line the keyboard plays)\n"
    "  --record FILE         in the window: write the keys played to FILE as such a log\n"
    "                        when the program ends (replay it with --capture ... --keys FILE)\n"
    "  --player              the spirals with the player (a barrage always has it)\n"
    "  --hitbox R            the player's hitbox radius in pixels, 0 to 100 (default 2)\n"
    "  --bullet-radius R     every bullet's radius in pixels, 0 to 100 (default 4)\n"
    "  --analyze             decide whether the pattern (or the spirals) can be survived\n"
    "                        without a hit, and find a way through; no window\n"
    "  --frames N            with --analyze: frames 1 to N, up to 36000 (default: the longer\n"
    "                        of a barrage's first run and 3600 (a minute), at most 36000;\n"
    "                        3600 for the spirals)\n"
    "  --frames N            in a barrage window (or the spirals with --player): the analysis\n"
    "                        beside play covers frames 1 to N, up to 36000 (default as above)\n"
    "  --budget SECONDS      with --analyze: the whole search time when bullets aim at the\n"
    "                        player, the verdict's and the measures' (default 60)\n"
    "  --witness FILE        with --analyze: write the way through as a key log for --keys\n"
    "  --witness-at WHICH    with --witness: 'given' (default) the way at the given radii,\n"
    "                        'clearance' the way at the clearance radius (use --hitbox R\n"
    "                        with that radius to replay it), 'hold' a way that keeps every\n"
    "                        input at least the longest hold's lower bound\n"
    "  --json FILE           with --analyze: the verdict and, per frame, the reachable area\n"
    "                        and the bullet count\n"
    "  --report FILE.png     with --analyze: a picture of the field, the way through or where\n"
    "                        it closed, and the area and bullets against the frame\n"
    "  --ranks A:B:STEP      with --analyze and one pattern: analyse ranks A, A+STEP, ... B\n"
    "                        (0 <= A <= B <= 1, at most 101 ranks) instead of --rank, and\n"
    "                        report the lowest rank that is no longer dodgeable\n"
    "  --analyze FOLDER      (or several files) analyse every barrage, one per job, and\n"
    "                        print a table; --witness, --report and --ranks take one pattern\n"
    "  --jobs N              with --analyze: files analysed at once, 1 to 256 (default: one\n"
    "                        per core)\n"
    "  --csv FILE            with --analyze and a folder: the table as CSV\n"
    "  --from FRAME          a barrage window (or the spirals with --player) starts at FRAME,\n"
    "                        played unseen up to it as a capture plays it (with --keys,\n"
    "                        the log's keys)\n"
    "  --no-analysis         a barrage window (or the spirals with --player): run no analysis\n"
    "                        beside play (by default one runs in a child process whenever\n"
    "                        the pattern or a setting changes, its answer under the status;\n"
    "                        a capture runs none unless --overlay)\n"
    "  --overlay [RADIUS]    with --capture: draw the analysis's safe region under the\n"
    "                        bullets, as V does in the window, at RADIUS: given (the\n"
    "                        hitbox, the default) or clearance (as V's second press)\n"
    "  --scale N             the window N times larger, 1 to 4 (default 1), each pixel an\n"
    "                        N x N block, or the largest scale that fits the screen;\n"
    "                        Alt+Enter or F11 toggles full screen\n"
    "  --pad-map FILE        game-controller mappings to add, lines in SDL's mapping form\n"
    "                        (GUID,NAME,a:b0,...), for pads SDL does not know\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the program's version and exit\n"
    "\n"
    // The keys and exit codes are laid out as the options are (a tag at column 2, the text at
    // column 24), as the manual page is made from this text and reads each such line as an entry.
    "Keys in the window, by their place on the keyboard (A/Z/S/X sit alike on any layout):\n"
    "  A / Z                 spirals: angle step +/-0.001 radians a frame while held;\n"
    "                        barrage: rank +/-0.01 a frame, within 0 to 1\n"
    "  S / X                 spirals: bullet speed +/-0.01 a frame, not below 0.1;\n"
    "                        barrage: bullet-speed scale +/-0.01 a frame, not below 0.1\n"
    "  arrows                move the player 4 px a frame (3+3 diagonally)\n"
    "  Shift                 with the arrows: 2 px a frame (1+1), the hitbox shown\n"
    "  R                     barrage: restart from its first frame\n"
    "  Space                 barrage: pause and resume\n"
    "  .                     barrage: one frame while paused\n"
    "  Page Down / Page Up   barrage: the next / previous file of a folder or files named\n"
    "  Backspace             barrage, --player: rewind at 60 frames a second while held\n"
    "  [ / ]                 barrage, --player: jump 5 s back / forward\n"
    "  Tab                   barrage, --player: full, half and quarter speed in turn\n"
    "  W                     barrage, --player: play the analysis's way through from frame 1\n"
    "                        as a replay (an arrow or Shift takes over); again: stop it\n"
    "  T                     barrage, --player: jump to 1 s before the tightest moment, on\n"
    "                        the way at the clearance radius, paused, its last region marked\n"
    "                        and the clearance radius circled on the player\n"
    "  V                     barrage, --player: show the safe region (the search: the way's\n"
    "                        next second) under the bullets; again: at the clearance radius\n"
    "                        (the search: the way at it, circled); a third time: hide it\n"
    "  Alt+Enter / F11       barrage, --player, --scale: full screen and back, at the\n"
    "                        largest whole scale that fits\n"
    "  Esc                   quit\n"
    "A game controller stands for keys: the d-pad and the left stick the arrows, A (south)\n"
    "Shift, Start Space, B (east) ., X (west) Backspace, the shoulders [ and ], Y (north)\n"
    "Tab, Back R; so key logs, replays and captures are the same from a pad as from keys.\n"
    "\n"
    "Exit status:\n"
    "  0                     a normal end; with --analyze: dodgeable\n"
    "  1                     with --analyze: proven undodgeable\n"
    "  2                     a bad command line, a failed capture, or a key log that cannot\n"
    "                        be read or written; with --analyze, a file that cannot be read\n"
    "                        or written\n"
    "  3                     with --analyze: no way found within the budget\n"
    "  255                   the window could not be opened, or another spirals window is\n"
    "                        running\n"
    "With a folder or --ranks, --analyze exits 2 if any file could not be read, else 1 if any\n"
    "answer is proven undodgeable, else 3 if any is unsettled, else 0.\n";

namespace {

// A whole argument as a finite double, or nothing.
std::optional<double> ParseDouble(std::string_view text) {
  // Empty text must be turned away here: strtod on "" stops at the start, which is also the end,
  // so the test below would accept it as 0.
  if (text.empty() || text.size() > 64) return std::nullopt;
  // strtod needs a terminating null, which a string_view cut out of a longer argument does not
  // promise; for "A:B:STEP" the piece A is followed by a colon.
  const std::string copy(text);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // Each test catches something the others miss: "3x" stops before the end, "1e999" is read whole
  // but overflows with ERANGE, and "inf" or "nan" are read whole without an error. Callers can
  // therefore compare the result with their limits without thinking of NaN.
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A whole argument as a decimal integer in [low, high], or nothing.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t low, std::int64_t high) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    // Digits alone pass, so "-1", "+5", " 7" and "0x10" are refused whatever the limits are, while
    // leading zeros do no harm: "007" gives 7.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Collects the outcome while the arguments are read. The member functions that return bool share
// one convention: true means go on, false means that Fail has already put the verdict and the
// message into result, so a caller only has to stop and return it.
struct Parser {
  ParsedOptions result;

  // Returns false in every case, so that a check can refuse and leave in one statement, "return
  // Fail(...)". The options stored so far stay in result; the verdict is what tells a caller not
  // to run them.
  bool Fail(std::string message) {
    result.verdict = OptionsVerdict::Error;
    result.error = std::move(message);
    return false;
  }

  // Stores a number in [low, high], both ends included, and leaves out untouched when it refuses.
  // An infinite limit stands for no limit, which works because ParseDouble returns finite values
  // only. The message follows the limits: --rank shows "(0 to 1)", --speed, with no upper limit,
  // "(at least 0.1)", and --angle-step, with no limit at all, shows no range.
  bool Real(std::string_view name, std::string_view text, double low, double high, std::optional<double>& out) {
    const std::optional<double> value = ParseDouble(text);
    if (!value || *value < low || *value > high) {
      std::string range = std::isinf(high) ? " (at least " + FormatNumber(low) + ")"
                                           : " (" + FormatNumber(low) + " to " + FormatNumber(high) + ")";
      if (std::isinf(low)) range = "";
      return Fail("invalid value '" + std::string(text) + "' for " + std::string(name) + range);
    }
    out = *value;
    return true;
  }

  // Prints a limit as a person would type it: %g drops trailing zeros, so 100.0 becomes "100" and
  // 0.1 stays "0.1", where std::to_string would give "0.100000". Its six significant digits keep
  // the text well inside the buffer.
  static std::string FormatNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
  }

  // Reads N or A:B. Only the limits that hold for every use are checked here; whether a range is
  // allowed, and the smaller limit for an analysis, depend on --capture and --analyze, which may
  // come later on the line, so Consistent and ConsistentAnalysis check those.
  bool Frames(std::string_view text) {
    ProgramOptions& o = result.options;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      // The lower limit of 1 keeps lastFrame == 0 free to mean that --frames was not given, which
      // the later checks rely on.
      const std::optional<std::int64_t> n = ParseInteger(text, 1, MaxCaptureFrame);
      // The limits in these messages and in UsageText are typed out by hand, so a change to
      // MaxCaptureFrame or another constant has to be carried into the texts as well.
      if (!n) return Fail("invalid frame '" + std::string(text) + "' for --frames (1 to 10000000)");
      o.firstFrame = o.lastFrame = *n;
      // Written even though false is the default: when --frames is given twice the later one wins,
      // and an earlier A:B would otherwise leave its mark.
      o.animation = false;
      return true;
    }
    const std::optional<std::int64_t> a = ParseInteger(text.substr(0, colon), 1, MaxCaptureFrame);
    // Everything after the first colon has to be one integer, so "1:2:3" fails on "2:3", and an
    // open end such as "5:" or ":5" fails on its empty half.
    const std::optional<std::int64_t> b = ParseInteger(text.substr(colon + 1), 1, MaxCaptureFrame);
    if (!a || !b) return Fail("invalid frame range '" + std::string(text) + "' for --frames (A:B, 1 <= A <= B)");
    if (*a > *b) return Fail("frame range '" + std::string(text) + "' runs backwards (A:B needs A <= B)");
    // Both ends count, hence the + 1: 1:36000 is exactly 36000 frames and passes, 1:36001 is
    // refused. A range of one frame, 5:5, is still an animation.
    if (*b - *a + 1 > MaxAnimationFrames) {
      return Fail("frame range '" + std::string(text) + "' is longer than 36000 frames");
    }
    o.firstFrame = *a;
    o.lastFrame = *b;
    o.animation = true;
    return true;
  }

  // Reads A:B:STEP and works out how many ranks it holds, so that later code can count with whole
  // numbers and ask RankAt for each rank instead of adding up steps. The checks run from form to
  // limits to order to step, and the division comes after all of them because it needs a step
  // above zero.
  bool Ranks(std::string_view text) {
    const std::string shown = "'" + std::string(text) + "'";
    const std::size_t first = text.find(':');
    // Without a first colon the second search must not run: npos + 1 wraps to 0 and would start
    // again at the front of the text.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    // Exactly two colons are accepted. For "0:1:0.1" they stand at 1 and 3, so the pieces below
    // are "0", the single character at 2, and everything from 4 on.
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
      return Fail("invalid rank range " + shown + " for --ranks (A:B:STEP, e.g. 0:1:0.1)");
    }
    const std::optional<double> a = ParseDouble(text.substr(0, first));
    const std::optional<double> b = ParseDouble(text.substr(first + 1, second - first - 1));
    const std::optional<double> step = ParseDouble(text.substr(second + 1));
    if (!a || !b || !step) return Fail("invalid rank range " + shown + " for --ranks (A:B:STEP, e.g. 0:1:0.1)");
    if (*a < 0.0 || *a > 1.0 || *b < 0.0 || *b > 1.0) {
      return Fail("rank range " + shown + " for --ranks leaves 0 to 1");
    }
    if (*a > *b) return Fail("rank range " + shown + " for --ranks is empty (A:B:STEP needs A <= B)");
    if (*step <= 0.0) return Fail("invalid step in rank range " + shown + " for --ranks (STEP > 0)");
    // A little slack so that 0:1:0.1 ends at 1 despite 1 / 0.1 being 9.999999999999998.
    const double steps = std::floor((*b - *a) / *step + 1e-9);
    // Compared as a double, before the cast below: a tiny step such as 1e-300 makes a quotient no
    // int can hold, and converting that would be undefined. 0:1:0.01 gives 100 steps and 101
    // ranks, the most allowed; 0:1:0.005 gives 201 and is refused.
    if (steps + 1 > MaxRanks) return Fail("rank range " + shown + " for --ranks holds more than 101 ranks");
    // The count includes both ends, so A equal to B gives one rank. B is kept as typed even when
    // no step lands on it: 0:1:0.3 has 3 whole steps and so 4 ranks, 0, 0.3, 0.6 and 0.9. For
    // 0:0.3:0.1 the quotient is 2.9999999999999996, which the slack lifts past 3, so 0.3 is kept
    // as the fourth rank.
    result.options.ranks = RankRange{*a, *b, *step, static_cast<int>(steps) + 1};
    return true;
  }

  // One option with its value; false when it was refused.
  bool Option(std::string_view name, std::string_view value) {
    ProgramOptions& o = result.options;
    if (name == "--sheet") {
      // An empty name is refused for each file option, because an empty path in ProgramOptions
      // means that the option was not given; "--sheet=" would otherwise be ignored without a word.
      if (value.empty()) return Fail("--sheet needs a file name");
      o.sheetPath = value;
    } else if (name == "--capture") {
      if (value.empty()) return Fail("--capture needs a file name");
      o.capturePath = value;
    } else if (name == "--keys") {
      if (value.empty()) return Fail("--keys needs a file name");
      o.keysPath = value;
    } else if (name == "--frames") {
      return Frames(value);
    } else if (name == "--angle-step") {
      // Any finite step is accepted, negative ones too. The infinite limits also tell Real to
      // leave the range out of its message.
      return Real(name, value, -HUGE_VAL, HUGE_VAL, o.angleStep);
    } else if (name == "--speed") {
      return Real(name, value, 0.1, HUGE_VAL, o.speed);
    } else if (name == "--rank") {
      return Real(name, value, 0.0, 1.0, o.rank);
    } else if (name == "--speed-scale") {
      return Real(name, value, 0.1, 100.0, o.speedScale);
    } else if (name == "--budget") {
      return Real(name, value, 0.0, 86400.0, o.budgetSeconds);
    } else if (name == "--ranks") {
      return Ranks(value);
    } else if (name == "--jobs") {
      // Starting at 1 leaves 0 to mean one job per core, and lets Consistent see from a nonzero
      // value that --jobs was given.
      const std::optional<std::int64_t> jobs = ParseInteger(value, 1, MaxJobs);
      if (!jobs) return Fail("invalid value '" + std::string(value) + "' for --jobs (1 to 256)");
      o.jobs = static_cast<int>(*jobs);
    } else if (name == "--csv") {
      if (value.empty()) return Fail("--csv needs a file name");
      o.csvPath = value;
    } else if (name == "--witness" || name == "--json" || name == "--report") {
      // These three share one check and differ only in the path they fill; the chain of conditions
      // below picks the member to assign to, with --report as the last case.
      if (value.empty()) return Fail(std::string(name) + " needs a file name");
      (name == "--witness" ? o.witnessPath : name == "--json" ? o.jsonPath : o.reportPath) = value;
    } else if (name == "--witness-at") {
      if (value != "clearance" && value != "given" && value != "hold") {
        return Fail("invalid value '" + std::string(value) + "' for --witness-at (clearance, hold or given)");
      }
      // Both flags are set from the same word, so a later --witness-at replaces an earlier one
      // completely. "given" clears both, which is the same state as not using the option.
      o.witnessAtClearance = value == "clearance";
      o.witnessAtHold = value == "hold";
    } else if (name == "--scale") {
      const std::optional<std::int64_t> scale = ParseInteger(value, 1, 4);
      if (!scale) return Fail("invalid value '" + std::string(value) + "' for --scale (1 to 4)");
      o.scale = static_cast<int>(*scale);
    } else if (name == "--pad-map") {
      if (value.empty()) return Fail("--pad-map needs a file name");
      o.padMapPath = value;
    } else if (name == "--record") {
      if (value.empty()) return Fail("--record needs a file name");
      o.recordPath = value;
    } else if (name == "--from") {
      const std::optional<std::int64_t> frame = ParseInteger(value, 1, MaxCaptureFrame);
      if (!frame) return Fail("invalid frame '" + std::string(value) + "' for --from (1 to 10000000)");
      o.fromFrame = *frame;
    } else if (name == "--hitbox") {
      return Real(name, value, 0.0, MaxContactRadius, o.hitbox);
    } else if (name == "--bullet-radius") {
      return Real(name, value, 0.0, MaxContactRadius, o.bulletRadius);
    } else if (name == "--seed") {
      // The upper limit is the largest 32-bit unsigned value, so the cast below loses nothing. The
      // number is read as 64 bits because a 32-bit signed integer could not hold the upper half of
      // the seeds.
      const std::optional<std::int64_t> seed = ParseInteger(value, 0, 4294967295);
      if (!seed) return Fail("invalid value '" + std::string(value) + "' for --seed (0 to 4294967295)");
      o.seed = static_cast<std::uint32_t>(*seed);
    }
    // A name that matches no branch also ends here and counts as accepted. ParseOptions lets
    // through only what TakesValue lists, so a new valued option needs an entry there, a branch
    // here and its lines in UsageText.
    return true;
  }

  // The combinations that make no sense with --analyze.
  bool ConsistentAnalysis();

  // The combinations that make no sense, found after every argument was read.
  bool Consistent() {
    // The checks run in order and the first that fails gives the message. Those above the call to
    // ConsistentAnalysis apply to every kind of run, so they must hold for an analysis too; those
    // below it can take for granted that --analyze is absent.
    const ProgramOptions& o = result.options;
    const bool capture = !o.capturePath.empty();
    if (o.fromFrame != 0 && (o.analyze || capture || (o.patternPath.empty() && !o.player))) {
      return Fail("--from starts a barrage window (or the spirals with --player) at a frame (a capture takes --frames)");
    }
    // True when there is a player on the field: a pattern file always brings one, the spirals only
    // with --player. The analysis beside play and the overlay both depend on it.
    const bool played = !o.patternPath.empty() || o.player;
    // A capture runs no analysis without --overlay, so there --no-analysis changes nothing:
    // a window and the capture compared with it can be given the same arguments.
    if (o.noAnalysis && (o.analyze || !played)) {
      return Fail("--no-analysis turns off the analysis beside play in a barrage window (or the spirals with --player)");
    }
    if (o.noAnalysis && o.overlay) return Fail("--overlay draws the analysis's safe region; --no-analysis runs none");
    if (o.overlay && (!capture || !played)) {
      return Fail("--overlay draws the safe region in a capture of a barrage (or the spirals with --player)");
    }
    // The test is on the value, not on whether the option was typed, so "--scale 1" beside
    // --capture passes: it asks for nothing a capture lacks.
    if ((o.scale != 1 || !o.padMapPath.empty()) && (o.analyze || capture)) {
      return Fail("--scale and --pad-map are the window's; a capture and an analysis open none");
    }
    // From here an analysis has its own rules. It must leave before the next checks, which refuse
    // --budget, --witness, --ranks and the like as options that need --analyze.
    if (o.analyze) return ConsistentAnalysis();
    // For the optional members this asks whether a value is present, not whether it is nonzero, so
    // "--budget 0" also counts as given. The same holds for --seed, --rank and the radii further
    // down.
    if (o.budgetSeconds || !o.witnessPath.empty() || !o.jsonPath.empty() || !o.reportPath.empty()) {
      return Fail("--budget, --witness, --json and --report need --analyze");
    }
    if (o.ranks || o.jobs != 0 || !o.csvPath.empty()) return Fail("--ranks, --jobs and --csv need --analyze");
    if (o.witnessAtClearance || o.witnessAtHold) {
      return Fail("--witness-at needs --analyze");
    }
    // Every frame number accepted by Frames is at least 1, so 0 can only mean that --frames is
    // missing, and a capture has no default to fall back on.
    if (capture && o.lastFrame == 0) return Fail("--capture needs --frames N or --frames A:B");
    // In a window --frames N is the span of the analysis beside play, as with --analyze.
    if (!capture && o.lastFrame != 0) {
      if (!played || o.noAnalysis) {
        return Fail("--frames needs --capture, --analyze, or a window with the analysis beside play");
      }
      // Frames accepts numbers up to 10000000 and ranges, as a capture may need them; the analysis
      // counts from frame 1, so here a range is refused, and so is a single number above 36000.
      if (o.animation || o.lastFrame > MaxAnalysisFrames) {
        return Fail("--frames in a window is the analysis's span: --frames N, 1 to 36000");
      }
    }
    if (capture && !o.recordPath.empty()) {
      return Fail("--record writes what is played in the window; a capture replays --keys");
    }
    const bool barrage = !o.patternPath.empty();
    if (barrage && (o.angleStep || o.speed)) {
      return Fail("--angle-step and --speed set the built-in spirals, not a pattern file");
    }
    if (!barrage && (o.seed || o.rank || o.speedScale)) {
      return Fail("--seed, --rank and --speed-scale need a pattern file");
    }
    // A pattern file always has the player, so only the bare spirals can be without one; there a
    // hitbox or bullet radius would have nothing to act on.
    if (!barrage && !o.player && (o.hitbox || o.bulletRadius)) {
      return Fail("--hitbox and --bullet-radius need the player: a pattern file or --player");
    }
    return true;
  }
};

// The rules for --analyze, reached only through Consistent, so --from, --no-analysis, --scale and
// --pad-map have been refused already. It also repeats the checks that tie options to the spirals
// or to a pattern file, because Consistent returns from here without reaching its own.
bool Parser::ConsistentAnalysis() {
  const ProgramOptions& o = result.options;
  if (!o.capturePath.empty()) return Fail("--analyze and --capture are separate runs; use one at a time");
  if (!o.keysPath.empty()) return Fail("--analyze finds the moves itself; --keys replays them in a capture");
  if (!o.recordPath.empty()) return Fail("--record writes what is played in the window, not an analysis");
  // Counts the names typed, not the files behind them. A single folder is one name and passes
  // here, as nothing in the parser looks at the disk; TableRefusal is public so that the same rule
  // and wording can serve once a folder has been recognised.
  if (o.patternPaths.size() > 1) {
    const std::string refusal = TableRefusal(o);
    if (!refusal.empty()) return Fail(refusal);
  }
  // A lastFrame of 0 passes and leaves the length to the default.
  if (o.animation || o.lastFrame > MaxAnalysisFrames) {
    return Fail("--analyze takes --frames N, 1 to 36000");
  }
  const bool barrage = !o.patternPath.empty();
  if (barrage && (o.angleStep || o.speed)) {
    return Fail("--angle-step and --speed set the built-in spirals, not a pattern file");
  }
  if (!barrage && (o.seed || o.rank || o.speedScale)) return Fail("--seed, --rank and --speed-scale need a pattern file");
  if (!barrage && o.ranks) return Fail("--ranks needs a pattern file");
  // Both are optionals, so "--rank 0" beside --ranks is a conflict too, although its value is
  // zero.
  if (o.ranks && o.rank) return Fail("--rank and --ranks: give one rank or a range, not both");
  if (o.ranks && !o.witnessPath.empty()) {
    return Fail("--witness writes one rank's way through; give --rank R rather than --ranks");
  }
  if ((o.witnessAtClearance || o.witnessAtHold) && o.witnessPath.empty()) return Fail("--witness-at needs --witness FILE");
  // Two outputs on one name would leave only the last one written.
  const std::string* outputs[] = {&o.witnessPath, &o.jsonPath, &o.reportPath, &o.csvPath};
  // Compares each pair once, six in all for the four paths. Empty paths are skipped, since outputs
  // that were not asked for are all equal to one another; testing one side is enough, because an
  // equal partner is then not empty either.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (!outputs[i]->empty() && *outputs[i] == *outputs[j]) {
        return Fail("--witness, --json, --report and --csv name the same file '" + *outputs[i] + "'");
      }
  return true;
}

// Tells whether a name is an option that needs a value. ParseOptions asks before it takes the next
// argument, so an unknown option is reported by name and does not swallow what follows. Names must
// match in full: "--seeds" or a shortened "--cap" is unknown.
bool TakesValue(std::string_view name) {
  for (const char* known : {"--sheet", "--angle-step", "--speed", "--seed", "--rank", "--speed-scale", "--capture",
                            "--frames", "--keys", "--record", "--hitbox", "--bullet-radius", "--budget", "--witness",
                            "--witness-at", "--json", "--report", "--ranks", "--jobs", "--csv", "--from", "--scale",
                            "--pad-map"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

// Multiplies by the index instead of adding the step repeatedly, so errors do not build up along
// the range. For 0:1:0.1 and index 7 the product is 0.7000000000000001; scaled by 1e9, rounded to
// 700000000 and divided again it gives the double nearest to 0.7, the same value as a typed
// "--rank 0.7".
double RankAt(const RankRange& range, int index) {
  return std::round((range.from + range.step * index) * 1e9) / 1e9;
}

// Gives the reason as text instead of only a yes or no, so that each caller reports it in the same
// words. --json and --csv are not refused, as a table can be written to them.
std::string TableRefusal(const ProgramOptions& options) {
  // A way through and a picture are one pattern's, and a rank curve is one pattern's table.
  if (!options.witnessPath.empty() || !options.reportPath.empty() || options.ranks) {
    return "with a folder or several files --analyze writes a table; --witness, --report and --ranks take one "
           "pattern file";
  }
  return "";
}

ParsedOptions ParseOptions(int argc, const char* const* argv) {
  Parser parser;
  // Set by "--" and never cleared: from then on every argument is a pattern name, which is how a
  // file whose name begins with a dash can be given.
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The order matters: the test for an empty argument stands before argument[0] is read. A lone
    // "-" is taken as a pattern name like any other.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (argument.empty()) {
        // An empty name cannot be stored, because an empty patternPath means the built-in spirals;
        // a script with an unset variable would then run them in place of its file.
        parser.Fail("the pattern file name is empty");
        return parser.result;
      }
      // Only the first name goes into patternPath, so this has to be tested before the name is
      // added to the list on the next line.
      if (parser.result.options.patternPaths.empty()) parser.result.options.patternPath = argument;
      parser.result.options.patternPaths.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--analyze") {
      parser.result.options.analyze = true;
      continue;
    }
    if (argument == "--player") {
      parser.result.options.player = true;
      continue;
    }
    if (argument == "--no-analysis") {
      parser.result.options.noAnalysis = true;
      continue;
    }
    if (argument == "--overlay") {
      // The value is optional, so only the two exact words are taken from the next argument. In
      // "--overlay boss.xml" the file stays in place and is read as the pattern on the next turn
      // of the loop.
      parser.result.options.overlay = true;
      // Its choice is the next argument when that is one of its two words; else the given radius.
      if (i + 1 < argc && (std::string_view(argv[i + 1]) == "given" || std::string_view(argv[i + 1]) == "clearance"))
        parser.result.options.overlayClearance = std::string_view(argv[++i]) == "clearance";
      continue;
    }
    if (argument.substr(0, 10) == "--overlay=") {
      const std::string_view choice = argument.substr(10);
      // With "=" the word can only be meant for --overlay, so anything but the two choices is an
      // error here, whereas after a space it might be a pattern file.
      if (choice != "given" && choice != "clearance") {
        parser.Fail("--overlay takes given or clearance, not '" + std::string(choice) + "'");
        return parser.result;
      }
      parser.result.options.overlay = true;
      parser.result.options.overlayClearance = choice == "clearance";
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      // Returns at once, so later arguments are not read and Consistent does not run: "--capture
      // out.png --help" shows the help although --frames is missing. An error further left has
      // already ended the loop and wins over the help.
      parser.result.verdict = OptionsVerdict::Help;
      return parser.result;
    }
    if (argument == "--version") {
      parser.result.verdict = OptionsVerdict::Version;
      return parser.result;
    }
    const std::size_t equals = argument.find('=');
    // Without "=" equals is npos and the name is the whole argument. Only the first "=" splits, so
    // "--capture=a=b.png" gives the file name "a=b.png".
    const std::string_view name = argument.substr(0, equals);
    // The plain forms of these flags were handled above, so one that arrives here carries "=" and
    // a value it cannot use.
    if (name == "--player" || name == "--analyze" || name == "--no-analysis" || name == "--version") {
      parser.Fail(std::string(name) + " takes no value");
      return parser.result;
    }
    if (!TakesValue(name)) {
      parser.Fail("unknown option '" + std::string(name) + "'");
      return parser.result;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it begins with, which lets "--angle-step -0.3" work.
      // Moving i forward keeps the loop from reading the value again as an argument of its own.
      value = argv[++i];
    } else {
      parser.Fail("option '" + std::string(name) + "' needs a value");
      return parser.result;
    }
    if (!parser.Option(name, value)) return parser.result;
  }
  // The returned bool is not needed: a refusal is already recorded in result, and otherwise the
  // verdict keeps its initial value, Run.
  parser.Consistent();
  return parser.result;
}
