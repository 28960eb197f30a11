// The analysis beside play: the sets moved backwards, the safe sets against the exact method
// run forwards from each position, the child process's answers, failures and cancels, the
// window's overlay pixels, and the answer's short words.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "analysis/answer/analysis_answer.h"
#include "analysis/beside/beside_work.h"
#include "analysis/measures/bullet_record.h"
#include "analysis/reach/safe_sets.h"
#include "analysis/run/pattern_feed.h"
#include "analysis_fixture.h"
#include "beside_fixture.h"
#include "beside/beside_state.h"
#include "beside/safe_overlay.h"
#include "core/frame_probe.h"

namespace {

// BackReach by its definition: p is in it when some step from p lands in `to`.
ReachSet BackReachByHand(const ReachSet& to) {
  ReachSet from;
  ClearReach(from);
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x)
      for (const PlayerStep& s : DistinctSteps) {
        int mx = x, my = y;
        MovePlayer(mx, my, InputForStep(s));
        if (InReach(to, mx, my)) {
          AddReach(from, x, y);
          break;
        }
      }
  return from;
}

TEST(BackReachTest, EqualsEveryStepTriedFromEveryPosition) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> points;
  } cases[] = {
      {"one point inside", {{300, 200}}},
      // Corners and edges: positions pushed past an edge land on it, so more lead there.
      {"the four corners", {{PlayerMinX, PlayerMinY}, {PlayerMaxX, PlayerMinY}, {PlayerMinX, PlayerMaxY}, {PlayerMaxX, PlayerMaxY}}},
      {"an edge's neighbours", {{PlayerMinX + 1, 250}, {PlayerMaxX - 2, 251}, {400, PlayerMinY + 3}, {401, PlayerMaxY - 1}}},
      // Across the 64-bit words of a row.
      {"word boundaries", {{PlayerMinX + 63, 150}, {PlayerMinX + 64, 151}, {PlayerMinX + 127, 152}, {PlayerMinX + 448, 153}}},
      {"scatter", {}},
  };
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i)
    cases[4].points.emplace_back(PlayerMinX + static_cast<int>(random() % ReachWidth),
                                 PlayerMinY + static_cast<int>(random() % ReachHeight));
  for (const Case& c : cases) {
    ReachSet to;
    ClearReach(to);
    for (const auto& [x, y] : c.points) AddReach(to, x, y);
    ReachSet got;
    BackReach(to, got);
    const ReachSet want = BackReachByHand(to);
    EXPECT_EQ(std::memcmp(got.rows, want.rows, sizeof got.rows), 0) << c.name;
  }
  // One point well inside: exactly the 17 positions a step away.
  ReachSet to;
  ClearReach(to);
  AddReach(to, 300, 200);
  ReachSet got;
  BackReach(to, got);
  EXPECT_EQ(ReachArea(got), 17);
  EXPECT_TRUE(InReach(got, 304, 200));
  EXPECT_TRUE(InReach(got, 297, 197));
  EXPECT_FALSE(InReach(got, 302, 201));
}

// A fan of nine shots down the field every 8 frames, then a pause and the restart: bullets
// that never depend on the player, so the exact method answers.
const std::string Fan = Pattern(R"(<action label="top"><repeat><times>12</times><action>
<fire><direction type="absolute">140</direction><speed>3</speed><bullet/></fire>
<repeat><times>8</times><action><fire><direction type="sequence">10</direction><speed>3</speed><bullet/></fire></action></repeat>
<wait>8</wait></action></repeat><wait>90</wait></action>)");

class BesideTest : public AnalysisTest {
 protected:
  void TearDown() override {
    StopBesideAnalysis();
    Beside = BesideAnalysis{};
    AnalysisTest::TearDown();
  }
};

TEST_F(BesideTest, SafeSetsHoldExactlyThePositionsFromWhichTheExactMethodGetsThrough) {
  const std::string path = Write("fan.xml", Fan);
  ProgramOptions options = OptionsFor(path, 150, 6.0, 4.0);
  const std::vector<ReachSet> safe = SafeSetsAt(options, 150);
  for (const std::int64_t t : {40, 75, 120}) {
    // The set reachable at t, from the start.
    PatternFeed feed;
    StartPatternFeed(feed, options, false);
    BulletRecord record = StartBulletRecord(PatternBulletFeed(feed));
    const BulletFeed recorded = RecordedFeed(record);
    ExactSettings upTo;
    upTo.frames = t;
    upTo.radii = RadiiOf(options);
    const auto reach = std::make_unique<ExactResult>(AnalyzeExact(recorded, upTo));
    ASSERT_TRUE(reach->dodgeable);
    int in = 0, out = 0;
    for (int y = PlayerMinY; y <= PlayerMaxY; y += 12) {
      for (int x = PlayerMinX; x <= PlayerMaxX; x += 12) {
        bool through = false;
        if (InReach(reach->lastOpen, x, y)) {
          // From (x, y) at frame t, frames t + 1 .. 150: the exact method decides.
          ASSERT_TRUE(recorded.rewind(recorded.context, t));
          ExactSettings rest;
          rest.frames = 150 - t;
          rest.radii = upTo.radii;
          rest.startX = x;
          rest.startY = y;
          through = AnalyzeExact(recorded, rest).dodgeable;
        }
        EXPECT_EQ(InReach(safe[static_cast<std::size_t>(t - 1)], x, y), through) << "frame " << t << " at " << x << ", " << y;
        (through ? in : out) += 1;
      }
    }
    // Both answers occur, or the check would prove little.
    EXPECT_GT(in, 20) << t;
    EXPECT_GT(out, 20) << t;
    StopPatternFeed(feed);
  }
}

TEST_F(BesideTest, WindowOverlayDrawsTheFramesSafeSetAndTheAnswerInTheCommandLinesWords) {
  const std::string path = Write("fan.xml", Fan);
  Beside.work = AnalyzeFirstRunBesidePlay;
  Start(path);
  Beside.waits = true;  // the answer before the first frame, as a capture has it
  Beside.overlay = true;
  Frame();
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  // The command line's answer over the same pattern and settings.
  ProgramOptions options;
  options.patternPath = path;
  options.patternPaths = {path};
  const AnalysisAnswer cli = AnalyzePattern(OverFirstRun(options), AnalysisRequest{});
  EXPECT_EQ(Beside.answer.line, ShortAnswerText(cli));
  ASSERT_EQ(Beside.answer.frames, cli.frames);
  ASSERT_TRUE(Beside.answer.exact);
  const std::vector<ReachSet> safe = SafeSetsAt(options, cli.frames);

  StartClean();
  Beside.work = AnalyzeFirstRunBesidePlay;
  Start(path);
  Beside.waits = true;
  Beside.overlay = true;
  const ColorValue tint = SafeTint();
  for (const std::int64_t n : {30, 60, 130}) {
    while (Barrage.frame < n) Frame();
    const auto [mismatched, tinted] = CompareWithSet(safe[static_cast<std::size_t>(n - 1)], tint, "frame " + std::to_string(n));
    EXPECT_EQ(mismatched, 0) << "frame " << n;
    EXPECT_GT(tinted, 1000) << "frame " << n;
  }
  // V hides it: the frame after shows no tint.
  Beside.overlay = false;
  Frame();
  const std::vector<ColorValue> hidden = SnapshotFrame();
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), tint), 0);
}

// Work routines for the child's own paths.
bool Answers(const ProgramOptions& options, const BesideChannel& channel, BesideAnswer& answer, std::string&) {
  SendBesideProgress(channel, 7);
  answer.line = "answered " + options.patternPath;
  answer.path = {{1, 2}, {3, 4}};
  answer.safe = {{0, 5}, {5, 9}};
  answer.closesFrame = 455;
  return true;
}
bool Refuses(const ProgramOptions&, const BesideChannel&, BesideAnswer&, std::string& error) {
  error = "x.xml:3: not well-formed";
  return false;
}
// A failed assertion: abort, which no sanitizer turns into another end.
bool Crashes(const ProgramOptions&, const BesideChannel&, BesideAnswer&, std::string&) {
  std::abort();
}
// Two passes, the second 42 frames in, then nothing more: a run that never ends.
bool NeverEnds(const ProgramOptions&, const BesideChannel& channel, BesideAnswer&, std::string&) {
  for (std::int64_t f = 1; f <= 300; ++f) SendBesideProgress(channel, f);
  for (std::int64_t f = 1; f <= 42; ++f) SendBesideProgress(channel, f);
  for (;;) pause();
}

ProgramOptions Named(const std::string& name) {
  ProgramOptions o;
  o.patternPath = name;
  return o;
}

// A child that has gone and was reaped: no such process, and nothing left to wait for.
void ExpectGone(pid_t pid) {
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(BesideTest, ChildAnswersFailsAndIsCancelledWithoutLeavingAProcess) {
  struct Case {
    const char* name;
    BesideWork work;
    BesidePhase phase;
    std::string line;
  } cases[] = {
      {"answers", Answers, BesidePhase::Answered, "answered a.xml"},
      {"refuses", Refuses, BesidePhase::Failed, "analysis failed: x.xml:3: not well-formed"},
      {"crashes", Crashes, BesidePhase::Failed, "analysis failed: killed by signal 6 (Aborted)"},
  };
  for (const Case& c : cases) {
    Beside = BesideAnalysis{};
    Beside.work = c.work;
    AskBesideAnalysis(Named("a.xml"), false, true);
    const pid_t pid = Beside.child.pid;
    ASSERT_GT(pid, 0) << c.name;
    FinishBesideAnalysis();
    EXPECT_EQ(Beside.phase, c.phase) << c.name;
    EXPECT_EQ(BesideLine(), c.line) << c.name;
    ExpectGone(pid);
  }
  // The answer came through whole.
  Beside = BesideAnalysis{};
  Beside.work = Answers;
  AskBesideAnalysis(Named("a.xml"), false, true);
  FinishBesideAnalysis();
  EXPECT_EQ(Beside.answer.closesFrame, 455);
  ASSERT_EQ(Beside.answer.path.size(), 2u);
  EXPECT_EQ(Beside.answer.path[1].y, 4);
  ASSERT_EQ(Beside.answer.safe.size(), 2u);
  EXPECT_EQ(Beside.answer.safe[1].offset, 5);

  // A changed setting cancels the run that never ends, once it has stood still; the same
  // settings asked again change nothing.
  Beside = BesideAnalysis{};
  Beside.work = NeverEnds;
  AskBesideAnalysis(Named("slow.xml"), false, true);
  const pid_t slow = Beside.child.pid;
  // The child sends a pass's frames at most ten times a second, but each pass's start at once:
  // the second pass shows, at its first frame at least.
  for (int i = 0; i < 500 && Beside.pass != 2; ++i) {
    StepBesideAnalysis();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(BesideLine().rfind("analysing: pass 2, frame ", 0), 0u) << BesideLine();
  AskBesideAnalysis(Named("slow.xml"), false, false);
  EXPECT_EQ(Beside.child.pid, slow);
  Beside.work = Answers;
  AskBesideAnalysis(Named("b.xml"), false, false);
  ExpectGone(slow);
  EXPECT_EQ(Beside.phase, BesidePhase::Settling);
  for (std::int64_t i = 0; i < BesideSettleFrames - 1; ++i) StepBesideAnalysis();
  EXPECT_EQ(Beside.phase, BesidePhase::Settling);
  StepBesideAnalysis();
  EXPECT_EQ(Beside.phase, BesidePhase::Running);
  FinishBesideAnalysis();
  EXPECT_EQ(BesideLine(), "answered b.xml");

  // Quitting ends a run that never ends.
  Beside.work = NeverEnds;
  AskBesideAnalysis(Named("c.xml"), false, true);
  const pid_t last = Beside.child.pid;
  StopBesideAnalysis();
  ExpectGone(last);
  EXPECT_EQ(BesideLine(), "");
}

TEST(ShortAnswerTextTest, TheCommandLinesAnswerInAFewWords) {
  // Code page 932: the middle dot, "at least" and "at most". The seconds covered head the
  // line at 60 frames a second: 3600 frames are 60 s, 9960 are 166 s, 300 are 5 s and 337
  // are 5.62 s, 5.6 to a tenth.
  const std::string dot = " \x81\x45 ", least = "\x81\x86 ", most = "\x81\x85 ";
  AnalysisAnswer exact;
  exact.verdict = Verdict::Dodgeable;
  exact.clearance = ClearanceAnswer{true, 16.5625, false, true, 16.5625};
  exact.hold = HoldAnswer{true, 60, true, 60};
  exact.frames = 3600;
  AnalysisAnswer top = exact;
  top.clearance = ClearanceAnswer{true, 100.0, true, true, -1.0};
  AnalysisAnswer bracket = exact;
  bracket.clearance = ClearanceAnswer{true, 9.5, false, false, 16.3125};
  bracket.hold = HoldAnswer{true, 5, false, 25};
  AnalysisAnswer searched = exact;
  searched.clearance = ClearanceAnswer{true, 12.0, false, false, -1.0};
  searched.hold = HoldAnswer{true, 8, false, -1};
  searched.frames = 9960;
  AnalysisAnswer notFound;
  notFound.verdict = Verdict::NotFound;
  notFound.clearance = ClearanceAnswer{true, -1.0, false, false, 20.25};
  notFound.hold = HoldAnswer{true, 0, false, 12};
  notFound.frames = 300;
  AnalysisAnswer closed;
  closed.verdict = Verdict::Undodgeable;
  closed.closedFrame = 337;
  closed.frames = 337;
  AnalysisAnswer once = exact;
  once.hold = HoldAnswer{true, 1, true, 1};
  struct Case {
    const AnalysisAnswer& answer;
    std::string text;
  } cases[] = {
      {exact, "60 s: dodgeable" + dot + "clearance 16.6 px" + dot + "hold " + least + "60 frames"},
      {top, "60 s: dodgeable" + dot + "clearance " + least + "100 px" + dot + "hold " + least + "60 frames"},
      {bracket, "60 s: dodgeable" + dot + "clearance 9.5-16.3 px" + dot + "hold 5-25 frames"},
      {searched, "166 s: dodgeable" + dot + "clearance " + least + "12 px" + dot + "hold " + least + "8 frames"},
      {notFound, "5 s: no way found" + dot + "clearance " + most + "20.2 px" + dot + "hold " + most + "12 frames"},
      {closed, "5.6 s: undodgeable at frame 337"},
      {once, "60 s: dodgeable" + dot + "clearance 16.6 px" + dot + "hold 1 frame"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortAnswerText(c.answer), c.text);
}

}  // namespace
