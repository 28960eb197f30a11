// The analysis beside play asked again: each setting it depends on, changed alone, cancels a
// running analysis and no other change does; a change while the settings settle starts the
// wait again, so holding a key starts no child; the overlay reads each answer's own sets; and
// an undodgeable pattern's safe sets run up to the frame before the field closes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/beside/beside_work.h"
#include "analysis_fixture.h"
#include "barrage/barrage_controls.h"
#include "beside/beside_state.h"
#include "beside/safe_overlay.h"
#include "core/frame_probe.h"
#include "platform/headless/headless.h"
#include "spirals/program.h"

namespace {

// A run that never ends until it is killed.
bool Sleeps(const ProgramOptions&, const BesideChannel&, BesideAnswer&, std::string&) {
  for (;;) pause();
}

// A run that answers nothing at once.
bool Refuses(const ProgramOptions&, const BesideChannel&, BesideAnswer&, std::string& error) {
  error = "refused";
  return false;
}

// A child that has gone and was reaped.
bool Gone(pid_t pid) { return kill(pid, 0) == -1 && waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

class BesideSettingsTest : public AnalysisTest {
 protected:
  void TearDown() override {
    StopBesideAnalysis();
    Beside = BesideAnalysis{};
    Headless.keyScript = nullptr;
    AnalysisTest::TearDown();
  }
};

ProgramOptions Base() {
  ProgramOptions o;
  o.patternPath = "a.xml";
  o.patternPaths = {"a.xml"};
  o.seed = 7;
  o.rank = 0.5;
  o.speedScale = 1.0;
  o.hitbox = 2.0;
  o.bulletRadius = 4.0;
  o.angleStep = 0.3;
  o.speed = 2.0;
  o.budgetSeconds = 60.0;
  return o;
}

TEST_F(BesideSettingsTest, EachSettingTheAnalysisDependsOnCancelsARunningOneAndNoOtherChangeDoes) {
  struct Case {
    const char* name;
    std::function<void(ProgramOptions&)> change;
    bool same;  // the analysis asked is the one running
  } cases[] = {
      {"nothing changed", [](ProgramOptions&) {}, true},
      {"the pattern", [](ProgramOptions& o) { o.patternPath = "b.xml"; }, false},
      {"the seed", [](ProgramOptions& o) { o.seed = 8; }, false},
      {"the rank", [](ProgramOptions& o) { o.rank = 0.51; }, false},
      {"the speed scale", [](ProgramOptions& o) { o.speedScale = 1.01; }, false},
      {"the hitbox", [](ProgramOptions& o) { o.hitbox = 2.0625; }, false},
      {"the bullet radius", [](ProgramOptions& o) { o.bulletRadius = 3.5; }, false},
      {"the spirals' angle step", [](ProgramOptions& o) { o.angleStep = 0.301; }, false},
      {"the spirals' speed", [](ProgramOptions& o) { o.speed = 2.01; }, false},
      {"the search's budget", [](ProgramOptions& o) { o.budgetSeconds = 30.0; }, false},
      // Only how the window shows things.
      {"the sheet", [](ProgramOptions& o) { o.sheetPath = "other.png"; }, true},
      {"the window's scale", [](ProgramOptions& o) { o.scale = 2; }, true},
      {"the overlay", [](ProgramOptions& o) { o.overlay = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOptions changed = Base();
    c.change(changed);
    EXPECT_EQ(SameAnalysisSettings(Base(), changed), c.same);
    EXPECT_EQ(SameAnalysisSettings(changed, Base()), c.same);
    // The same through the window's asking: a running child is left alone, or ended at once.
    Beside = BesideAnalysis{};
    Beside.work = Sleeps;
    AskBesideAnalysis(Base(), false, true);
    const pid_t running = Beside.child.pid;
    ASSERT_GT(running, 0);
    AskBesideAnalysis(changed, false, false);
    if (c.same) {
      EXPECT_EQ(Beside.phase, BesidePhase::Running);
      EXPECT_EQ(Beside.child.pid, running);
    } else {
      EXPECT_EQ(Beside.phase, BesidePhase::Settling);
      EXPECT_TRUE(Gone(running)) << "the run of the old settings was cancelled";
    }
    StopBesideAnalysis();
  }
}

TEST_F(BesideSettingsTest, AChangeWhileTheSettingsSettleStartsTheWaitAgain) {
  Beside.work = Sleeps;
  // Asked at frame 0; another change 10 frames on; the child starts 20 frames after that one.
  AskBesideAnalysis(Base(), false, false);
  for (int i = 0; i < 10; ++i) StepBesideAnalysis();
  ProgramOptions changed = Base();
  changed.speedScale = 1.5;
  AskBesideAnalysis(changed, false, false);
  for (int i = 0; i < 19; ++i) {
    StepBesideAnalysis();
    ASSERT_EQ(Beside.phase, BesidePhase::Settling) << "step " << i + 1 << " after the second change";
  }
  StepBesideAnalysis();
  EXPECT_EQ(Beside.phase, BesidePhase::Running) << "20 steps after the second change";
  EXPECT_EQ(Beside.asked.speedScale, 1.5);
}

TEST_F(BesideSettingsTest, HoldingSStartsNoChildAndOneStartsTwentyFramesAfterItsRelease) {
  // A plain fan; its own analysis starts at once on the load.
  const std::string path = Write("fan.xml", Pattern(R"(<action label="top"><repeat><times>100</times><action>
<fire><direction type="absolute">140</direction><speed>3</speed><bullet/></fire><wait>8</wait></action></repeat></action>)"));
  Beside.work = Sleeps;
  Start(path);
  // S held for loop frames 2 to 301: the speed scale changes each frame (1 + 300 x 0.01 = 4).
  Headless.keyScript = [](int read, std::uint8_t* keys) {
    if (read >= 1 && read <= 300) keys[0x1F] = 1;  // S
  };
  std::set<pid_t> started;
  std::vector<int> framesStarted;
  for (int frame = 1; frame <= 330; ++frame) {
    Frame();
    if (Beside.phase == BesidePhase::Running && started.insert(Beside.child.pid).second) framesStarted.push_back(frame);
  }
  // Frame 1: the load's own run; frame 2 cancels it; the last change is in frame 301, so the
  // next child starts 20 frames on, in frame 321, and none in between.
  ASSERT_EQ(framesStarted.size(), 2u) << "children started while S was held";
  EXPECT_EQ(framesStarted[0], 1);
  EXPECT_EQ(framesStarted[1], 321);
  EXPECT_NEAR(Beside.asked.speedScale.value_or(0.0), 4.0, 1e-9);
}

// A stand-in run whose answer has one safe set, frame 1's, holding the single position `x`, 200.
template <int X>
bool OnePoint(const ProgramOptions&, const BesideChannel& channel, BesideAnswer& answer, std::string&) {
  std::vector<std::uint64_t> rows(SafeSetBytes / sizeof(std::uint64_t), 0);
  const int bit = X - PlayerMinX;
  rows[static_cast<std::size_t>(200 - PlayerMinY) * SafeRowWords + bit / 64] |= std::uint64_t{1} << (bit % 64);
  std::string packed;
  if (!PackSafeSet(rows.data(), packed)) return false;
  if (pwrite(channel.sets, packed.data(), packed.size(), 0) != static_cast<ssize_t>(packed.size())) return false;
  answer.line = "one point";
  answer.exact = true;
  answer.safe = {SafeSetPlace{0, static_cast<std::int64_t>(packed.size())}};
  return true;
}

bool InSet(const std::uint64_t* rows, int x, int y) {
  const int bit = x - PlayerMinX;
  return ((rows[static_cast<std::size_t>(y - PlayerMinY) * SafeRowWords + bit / 64] >> (bit % 64)) & 1u) != 0;
}

TEST_F(BesideSettingsTest, TheOverlayReadsEachAnswersOwnSetAtAFrameAlreadyRead) {
  const struct {
    BesideWork work;
    const char* pattern;
    int x;
  } answers[] = {{OnePoint<150>, "a.xml", 150}, {OnePoint<400>, "b.xml", 400}, {OnePoint<150>, "c.xml", 150}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.pattern);
    Beside.work = a.work;
    ProgramOptions options = Base();
    options.patternPath = a.pattern;
    AskBesideAnalysis(options, false, true);
    FinishBesideAnalysis();
    ASSERT_TRUE(BesideAnswered()) << Beside.failure;
    for (int read = 0; read < 2; ++read) {
      const std::uint64_t* rows = ReadSafeSet(1);
      ASSERT_NE(rows, nullptr);
      EXPECT_TRUE(InSet(rows, a.x, 200));
      EXPECT_FALSE(InSet(rows, a.x == 150 ? 400 : 150, 200)) << "the set of the answer before";
    }
  }
}

// One ring of 360 shots 1 degree apart leaving (320, 140) at 3 px a frame: its radius is 3t
// after frame t, and it is a band no move crosses (its bullets at most 6 px apart inside the
// box, a gap of at most 2.99 px beside a bullet, under the 6 px of hitbox 2 and bullets of 4).
// The last place it reaches is a bottom corner, (88, 392) or (552, 392), 342.5 px away: at
// frame 112 the ring is 6.5 px from it, clear whatever the angle; at frame 113 it is 3.5 px
// from it, with a bullet at most 2.99 to the side (3.5^2 + 2.99^2 < 36): hit. So the field
// closes in frame 113, and the safe sets are those of frames 1 .. 112.
const std::string FastRing = Pattern(R"(<action label="top">
<fire><direction type="absolute">0</direction><speed>3</speed><bullet/></fire>
<repeat><times>359</times><action><fire><direction type="sequence">1</direction><speed>3</speed><bullet/></fire></action></repeat>
<wait>400</wait></action>)");

TEST_F(BesideSettingsTest, AnUndodgeablePatternsOverlayShowsTheSafeSetsUpToTheFrameBeforeItCloses) {
  const std::string path = Write("ring.xml", FastRing);
  Beside.work = AnalyzeFirstRunBesidePlay;
  Start(path);
  Beside.waits = true;
  Beside.overlay = true;
  Frame();
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  ASSERT_TRUE(Beside.answer.exact);
  EXPECT_EQ(Beside.answer.line, "1.9 s: undodgeable at frame 113");  // 113 / 60 = 1.88 s
  EXPECT_EQ(Beside.answer.safe.size(), 112u);
  // Frame 1: the player has had one step from the start, and from there a corner is reached in
  // time (232 px across and 32 down in 112 frames). Frame 112: the corners, and no more.
  const std::uint64_t* first = ReadSafeSet(1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(InSet(first, 320, 360)) << "standing still in frame 1 leaves time to reach a corner";
  const std::uint64_t* last = ReadSafeSet(112);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(InSet(last, 88, 392) || InSet(last, 552, 392)) << "a bottom corner is safe in frame 112";
  EXPECT_FALSE(InSet(last, 320, 360));
  // And the window draws them: frames 1 and 112 tinted, beside the player.
  const ColorValue tint = SafeTint();
  for (const std::int64_t n : {1, 112}) {
    while (Barrage.frame < n) Frame();
    const std::vector<ColorValue> pixels = SnapshotFrame();
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), tint), 0) << "frame " << n;
  }
}

// A window's --frames is the span of every analysis it asks (here 600 frames); a capture's
// names the frame it writes (here 30), and its overlay's analysis keeps the default span (0).
TEST_F(BesideSettingsTest, AWindowsFramesAreTheSpanOfItsAnalysesAndACapturesAreNot) {
  const std::string pattern = Write("s.xml", Pattern("<action label=\"top\"><fire><speed>1</speed><bullet/></fire>"
                                                    "<wait>100</wait></action>"));
  const auto spanAsked = [](const std::function<void()>& run) {
    Beside = BesideAnalysis{};
    Beside.work = Refuses;
    std::int64_t asked = -1;
    Headless.keyScript = [](int n, std::uint8_t* keys) { keys[KeyEscape] = n >= 40 ? 1 : 0; };
    Headless.onPresent = [&](int) {
      if (Beside.phase != BesidePhase::Off) asked = Beside.asked.lastFrame;
    };
    run();
    StopBesideAnalysis();
    Headless.keyScript = nullptr;
    Headless.onPresent = nullptr;
    return asked;
  };
  struct Case {
    const char* what;
    bool barrage;
    bool capture;
    std::int64_t span;
  };
  for (const Case& c : {Case{"barrage window", true, false, 600}, Case{"barrage capture", true, true, 0},
                        Case{"spirals window", false, false, 600}, Case{"spirals capture", false, true, 0}}) {
    ProgramOptions options;
    if (c.barrage) {
      options.patternPath = pattern;
      options.patternPaths = {pattern};
    } else {
      options.player = true;
    }
    options.lastFrame = c.capture ? 30 : 600;
    if (c.capture) {
      options.capturePath = (folder / "c.png").string();
      options.firstFrame = 30;
      options.overlay = true;
    }
    StartClean();
    const std::int64_t asked = spanAsked([&] {
      EXPECT_EQ(c.barrage ? RunBarrageProgram(options) : RunProgram(SpiralSetupFrom(options)), 0) << c.what;
    });
    EXPECT_EQ(asked, c.span) << c.what;
  }
}

}  // namespace
