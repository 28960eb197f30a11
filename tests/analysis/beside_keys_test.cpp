// The analysis beside play in the barrage loop, headless: W replays the way from frame 1 as a
// fresh window given the command line's witness does, T stands at the tightest moment less a
// second, paused, a saved file's analysis replaces the one running, a broken file runs none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "analysis/beside/beside_work.h"
#include "analysis/outputs/witness_log.h"
#include "analysis_fixture.h"
#include "barrage/barrage_controls.h"
#include "barrage/pattern_watch.h"
#include "beside/beside_keys.h"
#include "beside/beside_state.h"
#include "bullets/controls.h"
#include "beside/safe_overlay.h"
#include "core/frame_probe.h"
#include "keylog/key_session.h"
#include "platform/headless/headless.h"
#include "practice/practice_session.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"

namespace {

// Aimed shots among a fan of fixed ones: the search answers, and where the player goes
// changes the bullets, so a replay one frame out of step shows.
const std::string AimedFan = Pattern(R"(<action label="top"><repeat><times>10</times><action>
<fire><direction type="aim">0</direction><speed>2</speed><bullet/></fire>
<fire><direction type="absolute">150</direction><speed>3</speed><bullet/></fire>
<repeat><times>6</times><action><fire><direction type="sequence">10</direction><speed>3</speed><bullet/></fire></action></repeat>
<wait>10</wait></action></repeat><wait>60</wait></action>)");

// Rings of 24 shots, each turned by $rand: the exact method answers, and one step above the
// clearance the set closes well past frame 60.
const std::string Rings = Pattern(R"(<action label="top"><repeat><times>14</times><action>
<fire><direction type="absolute">$rand*20</direction><speed>2.5</speed><bullet/></fire>
<repeat><times>23</times><action><fire><direction type="sequence">15</direction><speed>2.5</speed><bullet/></fire></action></repeat>
<wait>12</wait></action></repeat><wait>90</wait></action>)");
// A plain fan, for the tests that only need a pattern that loads.
const std::string Fan = Pattern(R"(<action label="top"><repeat><times>12</times><action>
<fire><direction type="absolute">140</direction><speed>3</speed><bullet/></fire>
<wait>8</wait></action></repeat><wait>90</wait></action>)");

constexpr int KeyRightArrow = 0xCD;

// What a frame shows and what the next depends on.
struct Moment {
  std::int64_t shown, frame, hits, grazes;
  int x, y;
  bool paused;
  std::vector<double> bullets;
  std::vector<ColorValue> pixels;  // but the frame rate's cells
  bool operator==(const Moment&) const = default;
};

Moment Now() {
  Moment m{Barrage.playedFrames, Barrage.frame, Barrage.player.hits, Barrage.player.grazes, Barrage.player.x, Barrage.player.y,
           Barrage.paused, {}, SnapshotFrame()};
  m.bullets = BulletPlaces();
  BlankMeterLine(m.pixels);
  BlankReplayStatusRow(m.pixels);
  return m;
}

class BesideKeysTest : public HeldKeys<AnalysisTest> {
 protected:
  void TearDown() override {
    StopBesideAnalysis();
    Beside = BesideAnalysis{};
    Session = KeySession{};
    HeldKeys::TearDown();
  }
  // The window's start-up with the analysis beside it; `waits` has each answer in before
  // the frame that asked goes on.
  void StartWindow(const std::string& path, bool waits) {
    Beside.work = AnalyzeFirstRunBesidePlay;
    Start(path);
    Beside.waits = waits;
  }
  // The answer the command line gives over the file at the window's settings.
  static AnalysisAnswer CommandLine(const std::string& path) {
    ProgramOptions options;
    options.patternPath = path;
    options.patternPaths = {path};
    AnalysisRequest request;
    request.wayAtClearance = true;
    return AnalyzePattern(OverFirstRun(options), request);
  }
};

// The first window's answer, handed to the fresh one: a search on a time budget may find
// another way (and other measures) on a loaded machine, and W must be compared with its own.
BesideAnswer FirstAnswer;
bool GiveFirstAnswer(const ProgramOptions&, const BesideChannel&, BesideAnswer& answer, std::string&) {
  answer = FirstAnswer;
  return true;
}

TEST_F(BesideKeysTest, WayKeyPlaysTheWitnessAsAFreshWindowWithItsKeyLogWould) {
  const std::string path = Write("aimed.xml", AimedFan);

  // A session 150 frames in, moved away from the start and hit standing still: then W, then
  // 90 frames, which count from none again.
  StartWindow(path, true);
  Hold({KeyRightArrow}, 10);
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  ASSERT_FALSE(Beside.answer.exact) << "shots aim: the search answers";
  ASSERT_FALSE(Beside.answer.wayLog.empty());
  FirstAnswer = Beside.answer;
  const std::string witness = Write("way.keys", Beside.answer.wayLog);
  Hold({}, 140);
  ASSERT_GT(Barrage.player.hits + Barrage.player.grazes, 0) << "the session before W counted something";
  Hold({KeyW}, 1);
  EXPECT_EQ(Barrage.playedFrames, 0);
  EXPECT_TRUE(Session.replaying);
  Hold({}, 90);
  const Moment played = Now();
  EXPECT_EQ(played.shown, 90);
  EXPECT_EQ(played.hits, 0) << "the way takes no hit";
  // W again stops the replay: the keyboard plays on from where the way stood.
  Hold({KeyW}, 1);
  EXPECT_FALSE(Session.replaying);

  // A fresh window given the witness with --keys, 90 frames.
  StopBesideAnalysis();
  StartClean();
  held.clear();
  read = 0;
  Headless.keyScript = [](int, std::uint8_t*) {};
  std::string error;
  ASSERT_TRUE(StartKeySession(witness, "", {}, error)) << error;
  Beside.work = GiveFirstAnswer;
  Start(path);
  Beside.waits = true;
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_EQ(Now(), played);
}

TEST_F(BesideKeysTest, WaysEndGivesTheKeyboardBackAtOnce) {
  const std::string path = Write("aimed.xml", AimedFan);
  StartWindow(path, true);
  Hold({}, 1);
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  const std::int64_t frames = static_cast<std::int64_t>(Beside.answer.path.size()) - 1;
  ASSERT_GT(frames, 100);
  Hold({KeyW}, 1);
  EXPECT_EQ(ReplayStatus(), "way 0/" + std::to_string(frames));
  Hold({}, static_cast<int>(frames));
  EXPECT_EQ(ReplayStatus(), "way " + std::to_string(frames) + "/" + std::to_string(frames));
  EXPECT_EQ(Barrage.player.hits, 0) << "the way takes no hit";
  Hold({KeySpace, KeyA}, 1);
  EXPECT_TRUE(Barrage.paused);
  EXPECT_NEAR(Barrage.rank, 0.51, 1e-9);
  EXPECT_EQ(ReplayStatus(), "way ended at frame " + std::to_string(frames) + ", the keyboard plays");
  // W once more plays the way again from frame 0.
  Hold({}, 1);
  Hold({KeyW}, 1);
  EXPECT_TRUE(Session.replaying);
  EXPECT_EQ(Barrage.playedFrames, 0);
}

TEST_F(BesideKeysTest, TightKeyStandsPausedOnTheClearanceWaySecondBeforeTheSetCloses) {
  const std::string path = Write("rings.xml", Rings);
  const AnalysisAnswer cli = CommandLine(path);
  ASSERT_EQ(cli.method, Method::Exact);
  ASSERT_TRUE(cli.clearanceWay);
  const std::int64_t closes = cli.clearance.closesFrame;
  ASSERT_GT(closes, 60);
  // Where the way at the clearance radius stands at closes - 60, moved by hand.
  int x = PlayerStartX, y = PlayerStartY;
  for (std::int64_t f = 0; f < closes - 60; ++f) MovePlayer(x, y, cli.clearanceInputs[static_cast<std::size_t>(f)]);

  StartWindow(path, true);
  Hold({KeyRightArrow}, 30);
  Hold({KeyT}, 1);
  EXPECT_EQ(Barrage.playedFrames, closes - 60);
  EXPECT_EQ(Barrage.frame, closes - 60);
  EXPECT_TRUE(Barrage.paused);
  EXPECT_EQ(Barrage.player.x, x);
  EXPECT_EQ(Barrage.player.y, y);
  EXPECT_FALSE(Session.replaying) << "from here the keyboard plays";
  // The mark stays while paused and goes when play resumes.
  Hold({}, 5);
  const std::vector<ColorValue> marked = SnapshotFrame();
  EXPECT_GT(std::count(marked.begin(), marked.end(), TightMark()), 20);
  EXPECT_EQ(Barrage.frame, closes - 60);
  Hold({KeySpace}, 1);
  Hold({}, 1);
  const std::vector<ColorValue> resumed = SnapshotFrame();
  EXPECT_EQ(std::count(resumed.begin(), resumed.end(), TightMark()), 0);
}

// The bullet tasks in the list: those that run and those ended but not yet released, which
// the count holds until the pass that releases them.
int CountedBullets() {
  int n = 0;
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) n += t->update == UpdateBarrageBullet || t->update == ReleaseTask;
  return n;
}

// An answer made by hand, for the rockets barrage, whose tightest moment lies past its first
// restart: T needs no analysis to jump there.
BesideAnswer HandAnswer;
bool GiveHandAnswer(const ProgramOptions&, const BesideChannel&, BesideAnswer& answer, std::string&) {
  answer = HandAnswer;
  return true;
}

TEST_F(BesideKeysTest, TightsPausedFrameCountsTheBulletsItsPlayedFrameCounted) {
  const std::string path = std::string(Noiz2saFolder) + "/boss/[Progear]_round_5_middle_boss_rockets.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "noiz2sa-data is not installed";
  // The window test's frame: the tightest at the clearance radius, 2,438, less 60 frames.
  const std::int64_t shown = CorpusFrames(2378);
  // Right for 10 frames, then standing: a way T replays, hits or none.
  std::vector<PlayerInput> inputs(static_cast<std::size_t>(shown + 60), PlayerInput{});
  for (int f = 0; f < 10; ++f) inputs[static_cast<std::size_t>(f)].right = true;
  HandAnswer = BesideAnswer{};
  HandAnswer.line = "by hand";
  HandAnswer.exact = true;
  HandAnswer.frames = shown + 60;
  HandAnswer.closesFrame = shown + 60;
  HandAnswer.clearanceLog = WitnessKeyLog(inputs);
  const std::string log = Write("clearance.keys", HandAnswer.clearanceLog);

  // A straight play of the log, as capture plays it: the frame's count is the bullets listed
  // before its pass (run and ended alike), and the pass changes it here (the test would not
  // tell a count drawn after the pass from one drawn before otherwise).
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  for (std::int64_t f = 1; f < shown; ++f) Frame();
  const int beforePass = CountedBullets();
  Frame();
  ASSERT_EQ(Barrage.playedFrames, shown);
  EXPECT_EQ(LiveBulletCount, CountedBullets()) << "counted on the straight path";
  EXPECT_EQ(Barrage.shownBullets, beforePass);
  if (shown == 2378) {
    ASSERT_NE(CountedBullets(), beforePass) << "frame 2378's pass changes the count";
  }
  const std::vector<ColorValue> straight = CountCells();

  // The window, 30 frames into a session, then T: paused at that frame, it says what the
  // straight play's frame said, however long it stands.
  const auto script = Headless.keyScript;
  StartClean();
  Headless.keyScript = script;
  Session = KeySession{};
  Beside.work = GiveHandAnswer;
  Start(path);
  Beside.waits = true;
  Hold({KeyRightArrow}, 30);
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  Hold({KeyT}, 1);
  ASSERT_EQ(Barrage.playedFrames, shown);
  ASSERT_TRUE(Barrage.paused);
  EXPECT_EQ(LiveBulletCount, CountedBullets()) << "counted on T's path";
  EXPECT_EQ(Barrage.shownBullets, beforePass);
  EXPECT_TRUE(CountCells() == straight) << "T's own frame";
  Hold({}, 3);
  EXPECT_EQ(Barrage.shownBullets, beforePass);
  EXPECT_TRUE(CountCells() == straight) << "paused after T";
}

// A stand-in analysis that answers with the pattern file's first comment, a while after it
// started: long enough for a save to land during it.
bool SlowReader(const ProgramOptions& options, const BesideChannel&, BesideAnswer& answer, std::string&) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ifstream file(options.patternPath);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  const std::size_t at = all.find("<!--");
  answer.line = at == std::string::npos ? "none" : all.substr(at + 4, 5);
  return true;
}

TEST_F(BesideKeysTest, ASaveDuringAnAnalysisCancelsItAndTheNewFilesAnswerShows) {
  const std::string path = Write("fan.xml", Fan + "<!--first-->");
  Beside.work = SlowReader;
  Start(path);
  Hold({}, 1);
  ASSERT_EQ(Beside.phase, BesidePhase::Running);
  const pid_t first = Beside.child.pid;
  Write("fan.xml", Fan + "<!--again-->");
  for (int i = 0; i < 4 * WatchPollFrames && Beside.child.pid == first; ++i) Hold({}, 1);
  EXPECT_NE(Beside.child.pid, first) << "the save started a new run";
  EXPECT_EQ(kill(first, 0), -1) << "the first run was ended";
  for (int i = 0; i < 3000 && Beside.phase == BesidePhase::Running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Hold({}, 1);
  }
  EXPECT_EQ(BesideLine(), "again");
}

// An analysis that dies: a failed assertion in the child.
bool Dies(const ProgramOptions&, const BesideChannel&, BesideAnswer&, std::string&) { std::abort(); }

TEST_F(BesideKeysTest, AnAnalysisThatCrashesCostsPlayNothingAndTheLineSaysSo) {
  const std::string path = Write("fan.xml", Fan);
  Beside.work = Dies;
  Start(path);
  Hold({}, 1);
  for (int i = 0; i < 3000 && Beside.phase == BesidePhase::Running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Hold({}, 1);
  }
  EXPECT_EQ(BesideLine(), "analysis failed: killed by signal 6 (Aborted)");
  // Play goes on: 40 more frames, the player moved by the keys.
  const std::int64_t frame = Barrage.frame;
  Hold({KeyRightArrow}, 40);
  EXPECT_EQ(Barrage.frame, frame + 40);
  EXPECT_EQ(Barrage.player.x, PlayerStartX + 40 * 4);
}

TEST_F(BesideKeysTest, ABrokenFileRunsNoAnalysisAndItsErrorStays) {
  const std::string path = Write("broken.xml", "<bulletml><action label=\"top\">");
  Beside.work = SlowReader;
  Start(path);
  Hold({}, 30);
  EXPECT_EQ(Beside.phase, BesidePhase::Off);
  EXPECT_EQ(Beside.child.pid, -1);
  EXPECT_NE(ShownError, "");
  EXPECT_EQ(BesideLine(), "");
}

// The spirals with --player: the answer waited for (a capture's way, so that W finds it on
// the frame it is pressed), one loop frame per list of keys, then Escape. The last present.
struct SpiralMoment {
  std::int64_t frame;
  int x, y;
  std::int64_t hits;
  double left, right;
  std::vector<ColorValue> pixels;  // but the frame rate's cells
  bool operator==(const SpiralMoment&) const = default;
};

// The spirals' analysis over their first 400 frames rather than 3,600: enough for W's 80, and
// a tenth of the time (the sanitizers' build runs it some thirty times slower).
constexpr std::int64_t SpiralFrames = 400;
bool AnalyzeShortSpirals(const ProgramOptions& options, const BesideChannel& channel, BesideAnswer& answer,
                         std::string& error) {
  ProgramOptions shorter = options;
  shorter.lastFrame = SpiralFrames;
  return AnalyzeBesidePlay(shorter, channel, answer, error);
}

SpiralMoment PlaySpiralsWithAnalysis(const std::vector<std::vector<int>>& keys) {
  Headless.keyScript = [&keys](int n, std::uint8_t* state) {
    if (n >= static_cast<int>(keys.size())) {
      state[KeyEscape] = 1;
      return;
    }
    for (const int key : keys[static_cast<std::size_t>(n)]) state[key] = 1;
  };
  SpiralMoment last{};
  Headless.onPresent = [&](int) {
    last = SpiralMoment{Practice.frame, SpiralPlayer.x, SpiralPlayer.y, SpiralPlayer.hits, LeftAngle, RightAngle,
                        SnapshotFrame()};
    BlankMeterLine(last.pixels);
    BlankReplayStatusRow(last.pixels);
  };
  Beside.work = AnalyzeShortSpirals;
  SpiralSetup setup;
  setup.player = true;
  setup.presenting = false;
  setup.overlay = true;
  EXPECT_EQ(RunProgram(setup), 0);
  Headless.keyScript = nullptr;
  Headless.onPresent = nullptr;
  return last;
}

TEST_F(BesideKeysTest, SpiralsWayKeyPlaysTheWitnessFromFrameOneToo) {
  ProgramOptions options;
  options.player = true;
  options.lastFrame = SpiralFrames;
  const AnalysisAnswer cli = AnalyzePattern(options, AnalysisRequest{});
  ASSERT_EQ(cli.verdict, Verdict::Dodgeable);
  const std::string witness = Write("way.keys", WitnessKeyLog(cli.inputs));
  // 40 frames with Right held (the arms turn on meanwhile), W, then 80 frames.
  std::vector<std::vector<int>> keys(40, std::vector<int>{KeyRightArrow});
  keys.push_back({KeyW});
  keys.resize(keys.size() + 80);
  StartClean();
  const SpiralMoment played = PlaySpiralsWithAnalysis(keys);
  EXPECT_EQ(played.frame, 80);
  EXPECT_EQ(played.hits, 0);
  // A fresh window given the witness with --keys.
  StartClean();
  std::string error;
  ASSERT_TRUE(StartKeySession(witness, "", {}, error)) << error;
  const SpiralMoment fresh = PlaySpiralsWithAnalysis(std::vector<std::vector<int>>(80));
  EXPECT_EQ(fresh.frame, 80);
  EXPECT_EQ(fresh, played);
}

}  // namespace
