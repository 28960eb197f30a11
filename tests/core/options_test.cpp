// The command line: what each accepted form sets, and each refused one with its reason.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "options/options.h"
#include "spirals/program.h"

namespace {

// Puts a program name in front, as main's argv has, so the words under test start at index 1. The
// pointers borrow from the by-value parameter and are good only until this returns. Unlike main's
// argv the array has no null at its end, so ParseOptions has to go by the count.
ParsedOptions Parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"patternbed"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// The built-in values are read through SpiralSetupFrom because angleStep and speed are optional in
// the parsed options; the setup is where a setting that was not given gets its default.
TEST(Options, NoArgumentIsTheBuiltInProgramWithItsOwnSettings) {
  const ParsedOptions parsed = Parse({});
  ASSERT_EQ(parsed.verdict, OptionsVerdict::Run);
  const SpiralSetup setup = SpiralSetupFrom(parsed.options);
  EXPECT_EQ(setup.sheetPath, "gliv.png");
  EXPECT_EQ(setup.angleStep, 0.3);
  EXPECT_EQ(setup.bulletSpeed, 3.0);
  EXPECT_TRUE(parsed.options.capturePath.empty());
  EXPECT_TRUE(parsed.options.patternPath.empty());
}

// Each block parses afresh, so no setting carries over from the one before. The verdict is
// asserted before the fields are read: after a refusal an optional may be empty, and dereferencing
// it would be undefined.
TEST(Options, AcceptedFormsSetWhatTheySay) {
  // Mixes the two spellings of a value, the next word and the part after '='. The word after
  // --angle-step is taken as its value although it starts with a dash. 0.1 is accepted for
  // --speed, while 0.09 is among the refused forms below.
  ParsedOptions p = Parse({"--capture", "out.png", "--frames=120", "--angle-step", "-0.25", "--speed=0.1",
                           "--sheet", "s.png", "--keys", "k.txt"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.capturePath, "out.png");
  // A single number names one frame, so both ends of the span become 120.
  EXPECT_EQ(p.options.firstFrame, 120);
  EXPECT_EQ(p.options.lastFrame, 120);
  EXPECT_FALSE(p.options.animation);
  EXPECT_EQ(*p.options.angleStep, -0.25);
  EXPECT_EQ(*p.options.speed, 0.1);
  EXPECT_EQ(SpiralSetupFrom(p.options).sheetPath, "s.png");
  EXPECT_EQ(p.options.keysPath, "k.txt");

  // 4294967295 is the largest 32-bit seed; one more is refused below. After "--" a word is a file
  // name even with a leading dash, whereas "-x" without it is an unknown option.
  p = Parse({"--seed", "4294967295", "--rank=0", "--speed-scale", "2.5", "--capture", "a.webp", "--frames", "3:3",
             "--", "-odd.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(*p.options.seed, 4294967295u);
  EXPECT_EQ(*p.options.rank, 0.0);
  EXPECT_EQ(*p.options.speedScale, 2.5);
  EXPECT_EQ(p.options.firstFrame, 3);
  EXPECT_EQ(p.options.lastFrame, 3);
  // 3:3 covers one frame just as --frames=120 does above, yet this capture is an animation and
  // that one is not. The two differ both in the file's extension and in the form of the span.
  EXPECT_TRUE(p.options.animation);
  EXPECT_EQ(p.options.patternPath, "-odd.xml");
  EXPECT_EQ(p.options.patternPaths, std::vector<std::string>{"-odd.xml"});

  // The analysis beside play: off in a window, drawn over a capture; --no-analysis is
  // allowed with a capture, which runs none anyway.
  p = Parse({"--no-analysis", "a.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_TRUE(p.options.noAnalysis);
  EXPECT_FALSE(p.options.overlay);
  // There is no pattern file here, so it is --player that makes the overlay acceptable. The same
  // words without --player are in the refused list.
  p = Parse({"--player", "--capture", "o.png", "--frames", "9", "--overlay"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_TRUE(p.options.overlay);
  EXPECT_FALSE(p.options.noAnalysis);
  EXPECT_TRUE(SpiralSetupFrom(p.options).overlay);
  EXPECT_FALSE(p.options.overlayClearance) << "plain --overlay is at the given radius";
  EXPECT_EQ(Parse({"--no-analysis", "--capture", "o.png", "--frames", "9", "a.xml"}).verdict, OptionsVerdict::Run);
  // --overlay's radius: the next word when it is one of its two, or after '='; a file named
  // next is the pattern.
  for (const auto& [words, clearance] : std::vector<std::pair<std::vector<std::string>, bool>>{
           {{"--overlay", "clearance", "a.xml"}, true},
           {{"--overlay=clearance", "a.xml"}, true},
           {{"--overlay", "given", "a.xml"}, false},
           {{"--overlay=given", "a.xml"}, false},
           {{"--overlay", "a.xml"}, false}}) {
    // The capture words go first so that the overlay words end the line exactly as listed, with
    // whatever follows --overlay still next to it.
    std::vector<std::string> all = {"--capture", "o.png", "--frames", "9"};
    all.insert(all.end(), words.begin(), words.end());
    p = Parse(all);
    ASSERT_EQ(p.verdict, OptionsVerdict::Run) << words[0] << ": " << p.error;
    EXPECT_TRUE(p.options.overlay) << words[0];
    EXPECT_EQ(p.options.overlayClearance, clearance) << words[0];
    // Shows whether the radius word was consumed. Had "clearance" been left over as a file name,
    // it would have come first and become patternPath in place of a.xml.
    EXPECT_EQ(p.options.patternPath, "a.xml") << words[0];
    EXPECT_EQ(SpiralSetupFrom(p.options).overlayClearance, clearance);
  }

  // The window's size and the pads' mappings.
  p = Parse({"--scale", "3", "--pad-map=pads.txt", "a.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.scale, 3);
  EXPECT_EQ(p.options.padMapPath, "pads.txt");
  // 1 and 4 are also the ends of the accepted range: 0 and 5 are both refused below.
  EXPECT_EQ(Parse({}).options.scale, 1);
  EXPECT_EQ(Parse({"--scale=4"}).options.scale, 4);

  // A library: several files or folders, kept in the order named; the first is patternPath.
  p = Parse({"b.xml", "--rank", "1", "lib/", "a.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.patternPath, "b.xml");
  EXPECT_EQ(p.options.patternPaths, (std::vector<std::string>{"b.xml", "lib/", "a.xml"}));

  // The player's options, and the key logs in the window.
  p = Parse({"--player", "--hitbox", "0", "--bullet-radius=100", "--record", "r.txt", "--keys", "k.txt"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_TRUE(p.options.player);
  EXPECT_EQ(*p.options.hitbox, 0.0);
  EXPECT_EQ(*p.options.bulletRadius, 100.0);
  EXPECT_EQ(p.options.recordPath, "r.txt");
  EXPECT_EQ(p.options.keysPath, "k.txt");
  EXPECT_TRUE(p.options.capturePath.empty());
  // A pattern file is enough for --hitbox; --player is not required and is not switched on by it.
  // The radius that was not named stays empty, which keeps "not given" distinct from a given 0.
  p = Parse({"a.xml", "--hitbox=2.5"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_FALSE(p.options.player);
  EXPECT_EQ(*p.options.hitbox, 2.5);
  EXPECT_FALSE(p.options.bulletRadius.has_value());
  EXPECT_FALSE(Parse({}).options.player);

  // A barrage window started at a frame, with or without a log to replay up to it.
  p = Parse({"--from", "10000000", "--keys", "k.txt", "a.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.fromFrame, 10000000);
  EXPECT_EQ(Parse({"--from=1", "a.xml"}).options.fromFrame, 1);
  // 0 can stand for "not given" because --from 0 is itself refused.
  EXPECT_EQ(Parse({"a.xml"}).options.fromFrame, 0);
  // The spirals are a practice session only with --player.
  p = Parse({"--player", "--from", "250"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.fromFrame, 250);

  // The analysis and its outputs; --frames N without --capture, and the radii, go with it.
  p = Parse({"--analyze", "--frames", "36000", "--budget=2.5", "--witness", "w.keys", "--json", "a.json", "--report",
             "a.png", "--hitbox", "1", "a.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_TRUE(p.options.analyze);
  EXPECT_EQ(p.options.lastFrame, 36000);
  EXPECT_EQ(*p.options.budgetSeconds, 2.5);
  EXPECT_EQ(p.options.witnessPath, "w.keys");
  EXPECT_EQ(p.options.jsonPath, "a.json");
  EXPECT_EQ(p.options.reportPath, "a.png");
  EXPECT_EQ(*p.options.hitbox, 1.0);
  EXPECT_FALSE(p.options.witnessAtClearance);  // the way at the given radii unless asked
  // The choice is held in two flags, witnessAtClearance and witnessAtHold. "given" leaves the
  // first unset, and "clearance" and "hold" each set their own flag without the other.
  EXPECT_TRUE(Parse({"--analyze", "--witness", "w.keys", "--witness-at", "clearance"}).options.witnessAtClearance);
  EXPECT_FALSE(Parse({"--analyze", "--witness", "w.keys", "--witness-at=given"}).options.witnessAtClearance);
  const ParsedOptions hold = Parse({"--analyze", "--witness", "w.keys", "--witness-at", "hold"});
  EXPECT_TRUE(hold.options.witnessAtHold);
  EXPECT_FALSE(hold.options.witnessAtClearance);
  EXPECT_FALSE(Parse({"--analyze", "--witness", "w.keys", "--witness-at", "clearance"}).options.witnessAtHold);
  // Without a pattern file the analysis is of the built-in spirals, so their --angle-step is
  // allowed here, while --seed is refused for want of a file.
  p = Parse({"--analyze", "--angle-step", "0.1"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  // 0 cannot clash with a length the user typed, since --frames starts at 1.
  EXPECT_EQ(p.options.lastFrame, 0);  // the default length
  EXPECT_FALSE(Parse({}).options.analyze);

  // A rank curve: the ranks a range holds, counted by hand. 0:1:0.1 is eleven ranks even
  // though 1 / 0.1 comes out just under 10 in doubles, and its fourth rank is 0.3, not
  // 0.30000000000000004; 0.2:0.35:0.1 stops at 0.3, the last step that stays inside.
  struct RangeCase {
    const char* text;
    int count;
    // The rank expected at index count - 1. It can lie below the range's upper end: 0.2:0.35:0.1
    // holds 0.2 and 0.3, because 0.4 would pass 0.35.
    double last;
  };
  // The edge cases are a range of a single point, which still holds one rank, and a step wider
  // than the range: 0:1:2 yields 0 and then stops, as 2 is outside.
  for (const RangeCase& c : {RangeCase{"0:1:0.1", 11, 1.0}, RangeCase{"0.5:0.5:0.1", 1, 0.5},
                             RangeCase{"0.2:0.35:0.1", 2, 0.3}, RangeCase{"0:1:0.01", 101, 1.0},
                             RangeCase{"0:1:2", 1, 0.0}}) {
    p = Parse({"--analyze", "--ranks", c.text, "a.xml"});
    ASSERT_EQ(p.verdict, OptionsVerdict::Run) << c.text << ": " << p.error;
    ASSERT_TRUE(p.options.ranks.has_value());
    // 101 is the largest count accepted. A step of 0.0099 fits 101 times into 0 to 1, which makes
    // 102 ranks with the starting one, and is refused below.
    EXPECT_EQ(p.options.ranks->count, c.count) << c.text;
    // Compared exactly, with no tolerance, so RankAt has to give the double nearest the decimal
    // value; the error left by adding up steps would fail here.
    EXPECT_EQ(RankAt(*p.options.ranks, c.count - 1), c.last) << c.text;
  }
  p = Parse({"--analyze", "--ranks=0:1:0.1", "a.xml"});
  // Indices start at 0, so 3 is the fourth rank.
  EXPECT_EQ(RankAt(*p.options.ranks, 3), 0.3);
  EXPECT_EQ(RankAt(*p.options.ranks, 0), 0.0);
  // A folder's table: several files, the jobs, the CSV.
  p = Parse({"--analyze", "--jobs", "2", "--csv", "t.csv", "--json", "t.json", "a.xml", "b.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.jobs, 2);
  EXPECT_EQ(p.options.csvPath, "t.csv");
  EXPECT_EQ(p.options.patternPaths, (std::vector<std::string>{"a.xml", "b.xml"}));
  // 0 is free to mean the default because --jobs 0 is refused on the command line.
  EXPECT_EQ(Parse({"--analyze", "a.xml"}).options.jobs, 0);  // 0: one per core
  EXPECT_EQ(Parse({"--analyze", "--jobs", "256", "a.xml"}).options.jobs, 256);

  // In a window --frames N is the span of the analysis beside play: 36000 is its last allowed.
  p = Parse({"--frames", "600", "a.xml"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.lastFrame, 600);
  p = Parse({"--player", "--frames", "36000"});
  ASSERT_EQ(p.verdict, OptionsVerdict::Run) << p.error;
  EXPECT_EQ(p.options.lastFrame, 36000);

  EXPECT_EQ(Parse({"--speed", "3", "-h"}).verdict, OptionsVerdict::Help);
  EXPECT_EQ(Parse({"--help"}).verdict, OptionsVerdict::Help);
  EXPECT_EQ(Parse({"--version"}).verdict, OptionsVerdict::Version);
  // --speed with a pattern file is refused when it stands without --version, so the request for
  // the version has to win over the checks on which options go together.
  EXPECT_EQ(Parse({"--speed", "3", "--version", "a.xml"}).verdict, OptionsVerdict::Version);
  // A value attached to a flag that takes none is an error, even for --version.
  EXPECT_EQ(Parse({"--version=1"}).verdict, OptionsVerdict::Error);
}

TEST(Options, HelpNamesTheTableAndCurveOptions) {
  const std::string help = UsageText;
  for (const char* shown : {"--ranks A:B:STEP", "--jobs N", "--csv FILE", "--analyze FOLDER"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown;
  }
  // The exit codes of a table, worst first.
  EXPECT_NE(help.find("exits 2 if any file could not be read, else 1 if any\nanswer is proven undodgeable, else 3"),
            std::string::npos);
}

TEST(Options, RefusedFormsNameTheirFault) {
  // One refused command line and a piece of the message it must produce. Matching a piece leaves
  // the rest of the wording free to change while still telling one reason for refusal from
  // another.
  struct Case {
    std::vector<std::string> words;
    const char* says;
  };
  // Many numeric cases sit just past a limit: 0.09 below a speed of 0.1, 1.01 above a rank of 1,
  // 36001 above 36000 frames. Others are not usable numbers at all, such as nan, an overflowing
  // 1e999 or a trailing letter in 0.3x. In {"--from", "a.xml"} the file name is taken as the value
  // and quoted as a bad one, unlike --overlay, which leaves a file name alone.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--speed"}, "'--speed' needs a value"},
      {{"--speed", "0.09"}, "'0.09' for --speed"},
      {{"--speed", "nan"}, "'nan' for --speed"},
      {{"--angle-step", "1e999"}, "'1e999' for --angle-step"},
      {{"--angle-step", "0.3x"}, "'0.3x' for --angle-step"},
      {{"a.xml", "--rank", "1.01"}, "'1.01' for --rank"},
      {{"a.xml", "--speed-scale", "0.0999"}, "'0.0999' for --speed-scale"},
      {{"a.xml", "--seed", "4294967296"}, "'4294967296' for --seed"},
      {{"a.xml", "--seed", "-1"}, "'-1' for --seed"},
      {{"--capture", "o.png"}, "needs --frames"},
      {{"--frames", "3"}, "--frames needs --capture, --analyze, or a window with the analysis"},
      {{"--frames", "3", "--no-analysis", "a.xml"}, "--frames needs --capture"},
      {{"--frames", "1:10", "a.xml"}, "--frames in a window is the analysis's span: --frames N, 1 to 36000"},
      {{"--frames", "36001", "--player"}, "--frames in a window is the analysis's span"},
      {{"--capture", "o.png", "--frames", "3", "--record", "r.txt"}, "--record writes what is played in the window"},
      {{"--record"}, "'--record' needs a value"},
      {{"--record="}, "--record needs a file name"},
      {{"--hitbox", "1"}, "need the player"},
      {{"--bullet-radius", "1"}, "need the player"},
      {{"--player", "--hitbox", "-0.5"}, "'-0.5' for --hitbox (0 to 100)"},
      {{"--player", "--hitbox", "100.5"}, "'100.5' for --hitbox"},
      {{"a.xml", "--bullet-radius", "inf"}, "'inf' for --bullet-radius"},
      {{"--player=1"}, "--player takes no value"},
      {{"--capture", "o.png", "--frames", "0"}, "'0' for --frames"},
      {{"--capture", "o.png", "--frames", "10000001"}, "'10000001' for --frames"},
      {{"--capture", "o.png", "--frames", "5:4"}, "runs backwards"},
      {{"--capture", "o.png", "--frames", "1:"}, "'1:'"},
      {{"--capture", "o.png", "--frames", "1:36001"}, "longer than 36000"},
      {{"a.xml", "--speed", "2"}, "built-in spirals"},
      {{"--seed", "2"}, "need a pattern file"},
      {{""}, "empty"},
      {{"--analyze", "--frames", "36001"}, "1 to 36000"},
      {{"--analyze", "--frames", "1:10"}, "--analyze takes --frames N"},
      {{"--analyze", "--capture", "o.png", "--frames", "1"}, "separate runs"},
      {{"--analyze", "--keys", "k.txt"}, "finds the moves itself"},
      {{"--analyze", "--record", "r.txt"}, "--record writes what is played in the window"},
      {{"--analyze", "--witness", "w.keys", "a.xml", "b.xml"}, "--witness, --report and --ranks take one pattern"},
      {{"--analyze", "--report", "r.png", "a.xml", "b.xml"}, "--witness, --report and --ranks take one pattern"},
      {{"--analyze", "--ranks", "0:1:0.5", "a.xml", "b.xml"}, "--witness, --report and --ranks take one pattern"},
      {{"--analyze", "--ranks", "1:0:0.1", "a.xml"}, "'1:0:0.1' for --ranks is empty"},
      {{"--analyze", "--ranks", "0:1.5:0.1", "a.xml"}, "'0:1.5:0.1' for --ranks leaves 0 to 1"},
      {{"--analyze", "--ranks", "-0.1:1:0.1", "a.xml"}, "leaves 0 to 1"},
      {{"--analyze", "--ranks", "0:1", "a.xml"}, "invalid rank range '0:1' for --ranks"},
      {{"--analyze", "--ranks", "0:1:0.1:2", "a.xml"}, "invalid rank range"},
      {{"--analyze", "--ranks", "0:x:0.1", "a.xml"}, "invalid rank range"},
      {{"--analyze", "--ranks", "::", "a.xml"}, "invalid rank range"},
      {{"--analyze", "--ranks", "0:1:0", "a.xml"}, "invalid step"},
      {{"--analyze", "--ranks", "0:1:-0.1", "a.xml"}, "invalid step"},
      {{"--analyze", "--ranks", "0:1:nan", "a.xml"}, "invalid rank range"},
      {{"--analyze", "--ranks", "0:1:0.0099", "a.xml"}, "more than 101 ranks"},
      {{"--analyze", "--ranks", "0:1:0.1"}, "--ranks needs a pattern file"},
      {{"--analyze", "--ranks", "0:1:0.1", "--rank", "0.5", "a.xml"}, "not both"},
      {{"--ranks", "0:1:0.1", "a.xml"}, "need --analyze"},
      {{"--analyze", "--ranks", "0:1:0.1", "--witness", "w.keys", "a.xml"}, "give --rank R rather than --ranks"},
      {{"--jobs", "2", "a.xml"}, "need --analyze"},
      {{"--csv", "t.csv", "a.xml"}, "need --analyze"},
      {{"--analyze", "--jobs", "0", "a.xml"}, "'0' for --jobs (1 to 256)"},
      {{"--analyze", "--jobs", "257", "a.xml"}, "'257' for --jobs"},
      {{"--analyze", "--jobs", "two", "a.xml"}, "'two' for --jobs"},
      {{"--analyze", "--jobs", "-1", "a.xml"}, "'-1' for --jobs"},
      {{"--analyze", "--csv=", "a.xml"}, "--csv needs a file name"},
      {{"--analyze", "--csv", "x", "--json", "x", "a.xml", "b.xml"}, "name the same file 'x'"},
      {{"--analyze", "--budget", "-1"}, "'-1' for --budget"},
      {{"--analyze", "--witness", "x", "--json", "x"}, "name the same file 'x'"},
      {{"--analyze", "--seed", "2"}, "need a pattern file"},
      {{"--analyze=yes"}, "--analyze takes no value"},
      {{"--witness", "w.keys"}, "need --analyze"},
      {{"--analyze", "--witness", "w.keys", "--witness-at", "tightest"}, "'tightest' for --witness-at"},
      {{"--analyze", "--witness-at", "clearance"}, "--witness-at needs --witness"},
      {{"--analyze", "--witness-at", "hold"}, "--witness-at needs --witness"},
      {{"--witness-at", "clearance"}, "--witness-at needs --analyze"},
      {{"a.xml", "--budget", "5"}, "need --analyze"},
      {{"--from", "0", "a.xml"}, "'0' for --from (1 to 10000000)"},
      {{"--from", "10000001", "a.xml"}, "'10000001' for --from"},
      {{"--from", "-5", "a.xml"}, "'-5' for --from"},
      {{"--from", "a.xml"}, "'a.xml' for --from"},
      {{"--from", "9"}, "--from starts a barrage window"},
      {{"--from", "9", "--capture", "o.png", "--frames", "9", "a.xml"}, "a capture takes --frames"},
      {{"--from", "9", "--analyze", "a.xml"}, "--from starts a barrage window"},
      {{"--no-analysis"}, "--no-analysis turns off the analysis beside play"},
      {{"--scale", "0"}, "invalid value '0' for --scale (1 to 4)"},
      {{"--scale", "5"}, "invalid value '5' for --scale (1 to 4)"},
      {{"--scale", "2.5"}, "invalid value '2.5' for --scale"},
      {{"--scale"}, "option '--scale' needs a value"},
      {{"--pad-map="}, "--pad-map needs a file name"},
      {{"--scale", "2", "--capture", "o.png", "--frames", "9"}, "--scale and --pad-map are the window's"},
      {{"--pad-map", "p.txt", "--analyze", "a.xml"}, "--scale and --pad-map are the window's"},
      {{"--no-analysis", "--analyze", "a.xml"}, "--no-analysis turns off the analysis beside play"},
      {{"--no-analysis=1", "a.xml"}, "--no-analysis takes no value"},
      {{"--overlay", "a.xml"}, "--overlay draws the safe region in a capture"},
      {{"--overlay", "--capture", "o.png", "--frames", "9"}, "--overlay draws the safe region in a capture"},
      {{"--overlay", "--no-analysis", "--capture", "o.png", "--frames", "9", "a.xml"}, "--no-analysis runs none"},
      {{"--overlay=wide", "--capture", "o.png", "--frames", "9", "a.xml"}, "--overlay takes given or clearance, not 'wide'"},
      {{"--overlay=", "--capture", "o.png", "--frames", "9", "a.xml"}, "--overlay takes given or clearance, not ''"},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = Parse(c.words);
    std::string line;
    // Brackets keep the word boundaries visible in a failure report; the case of a single empty
    // word prints as [] instead of nothing.
    for (const std::string& w : c.words) line += "[" + w + "]";
    // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the line built
    // above tells which one it was.
    EXPECT_EQ(p.verdict, OptionsVerdict::Error) << line;
    // Checked apart from the verdict, because a command line refused for the wrong reason would
    // pass the check above.
    EXPECT_NE(p.error.find(c.says), std::string::npos) << line << " said: " << p.error;
  }
  // The longest animation allowed is still accepted.
  EXPECT_EQ(Parse({"--capture", "o.webp", "--frames", "1:36000"}).verdict, OptionsVerdict::Run);
}

}  // namespace
