// What V and T draw beside play, headless: V's second press shows the safe region at the
// clearance radius (against the sets at that radius made in the test) and names the radius,
// the third hides it; for aimed shots, the way at the clearance radius with its circle; past
// the frames analysed, V and T leave the field as it is and the line says why; and T's circle
// of the clearance radius on the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "analysis/beside/beside_work.h"
#include "analysis/measures/bullet_record.h"
#include "analysis/reach/safe_sets.h"
#include "analysis/run/pattern_feed.h"
#include "analysis_fixture.h"
#include "beside_fixture.h"
#include "barrage/barrage_controls.h"
#include "beside/beside_state.h"
#include "beside/safe_overlay.h"
#include "core/frame_probe.h"
#include "keylog/key_log.h"
#include "platform/headless/headless.h"

namespace {

// Rings of 24 shots, each turned by $rand: the exact method answers, its clearance well above
// the default 2 px hitbox, and one step above the clearance the set closes well past frame 60.
const std::string Rings = Pattern(R"(<action label="top"><repeat><times>14</times><action>
<fire><direction type="absolute">$rand*20</direction><speed>2.5</speed><bullet/></fire>
<repeat><times>23</times><action><fire><direction type="sequence">15</direction><speed>2.5</speed><bullet/></fire></action></repeat>
<wait>12</wait></action></repeat><wait>90</wait></action>)");
// Aimed shots among a fan of fixed ones: the search answers.
const std::string AimedFan = Pattern(R"(<action label="top"><repeat><times>10</times><action>
<fire><direction type="aim">0</direction><speed>2</speed><bullet/></fire>
<fire><direction type="absolute">150</direction><speed>3</speed><bullet/></fire>
<repeat><times>6</times><action><fire><direction type="sequence">10</direction><speed>3</speed><bullet/></fire></action></repeat>
<wait>10</wait></action></repeat><wait>60</wait></action>)");

std::string OneDecimal(double pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", pixels);
  return text;
}

class BesideOverlayTest : public HeldKeys<AnalysisTest> {
 protected:
  void TearDown() override {
    StopBesideAnalysis();
    Beside = BesideAnalysis{};
    HeldKeys::TearDown();
  }
  // The window's start-up with the analysis beside it, its keys those `held` names.
  void StartWindow(const std::string& path) {
    ReadHeldKeys();
    Beside.work = AnalyzeFirstRunBesidePlay;
    Start(path);
    Beside.waits = true;  // each answer in before the frame that asked goes on
  }
  static ProgramOptions CommandLineOptions(const std::string& path) {
    ProgramOptions options;
    options.patternPath = path;
    options.patternPaths = {path};
    return options;
  }
};

TEST_F(BesideOverlayTest, VsSecondPressShowsTheSafeRegionAtTheClearanceRadiusAndTheThirdHidesIt) {
  const std::string path = Write("rings.xml", Rings);
  // The command line's clearance over the same pattern and settings, and the sets at it and
  // at the given radius, made here before the window starts (they run the same barrage).
  const AnalysisAnswer cli = AnalyzePattern(OverFirstRun(CommandLineOptions(path)), AnalysisRequest{});
  ASSERT_TRUE(cli.clearance.measured);
  ASSERT_GT(cli.clearance.hitbox, 2.0);
  ProgramOptions atClearance = CommandLineOptions(path);
  atClearance.hitbox = cli.clearance.hitbox;
  const std::vector<ReachSet> safe = SafeSetsAt(atClearance, cli.frames);
  const std::vector<ReachSet> given = SafeSetsAt(CommandLineOptions(path), cli.frames);
  StartClean();
  StartWindow(path);
  Hold({}, 1);
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  ASSERT_TRUE(Beside.answer.exact);
  EXPECT_EQ(Beside.answer.clearance, cli.clearance.hitbox);

  Hold({KeyV}, 1);
  Hold({}, 1);
  EXPECT_NE(BesideLine().find("\x81\x45 V at 2 px"), std::string::npos) << BesideLine();
  Hold({KeyV}, 1);
  EXPECT_TRUE(Beside.atClearance);
  const std::string named = "\x81\x45 V at clearance " + OneDecimal(cli.clearance.hitbox) + " px";
  EXPECT_EQ(BesideLine().substr(BesideLine().size() - named.size()), named) << BesideLine();
  for (const std::int64_t n : {40, 90, 150}) {
    while (Barrage.frame < n) Hold({}, 1);
    const auto [mismatched, tinted] = CompareWithSet(safe[static_cast<std::size_t>(n - 1)], SafeTint(),
                                                     "frame " + std::to_string(n));
    EXPECT_EQ(mismatched, 0) << "frame " << n;
    // Some room is left at every frame; at 150 the corridor is down to a few positions.
    EXPECT_GT(tinted, 0) << "frame " << n;
    // The region at the clearance is narrower than at the given hitbox, or this shows little.
    int narrower = 0;
    for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
      for (int x = PlayerMinX; x <= PlayerMaxX; ++x)
        narrower += InReach(given[static_cast<std::size_t>(n - 1)], x, y) && !InReach(safe[static_cast<std::size_t>(n - 1)], x, y);
    EXPECT_GT(narrower, 1000) << "frame " << n;
  }
  Hold({KeyV}, 1);
  EXPECT_FALSE(Beside.overlay);
  const std::vector<ColorValue> hidden = SnapshotFrame();
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), SafeTint()), 0);
  EXPECT_EQ(BesideLine(), Beside.answer.line);
}

TEST_F(BesideOverlayTest, ForAimedShotsVsSecondPressShowsTheWayAtTheClearanceRadiusWithItsCircle) {
  const std::string path = Write("aimed.xml", AimedFan);
  StartWindow(path);
  Hold({}, 1);
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  ASSERT_FALSE(Beside.answer.exact) << "shots aim: the search answers";
  ASSERT_GE(Beside.answer.clearance, 3.0);
  const std::vector<BesidePoint> way = Beside.answer.clearancePath;
  ASSERT_GT(way.size(), 100u);
  Hold({KeyV}, 1);
  Hold({}, 1);
  Hold({KeyV}, 1);
  while (Barrage.frame < 80) Hold({}, 1);
  // The circle's four points on the axes, the clearance radius (rounded) from where the way stands.
  const BesidePoint at = way[static_cast<std::size_t>(Barrage.frame)];
  // The search's clearance depends on how far its timed bisection got, so the circle may reach
  // past the field's border, where nothing is drawn, or under a bullet, which is drawn over it:
  // of the points inside the field, all but one must be on the circle.
  const int r = static_cast<int>(std::lround(Beside.answer.clearance));
  int inside = 0, onCircle = 0;
  for (const auto& [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}}) {
    const int x = at.x + dx, y = at.y + dy;
    if (x <= 80 || x >= 560 || y <= 80 || y >= 400) continue;
    inside += 1;
    if (PixelAt(x, y) == WayTint()) onCircle += 1;
  }
  ASSERT_GE(inside, 2) << "clearance " << Beside.answer.clearance << " from " << at.x << ", " << at.y;
  EXPECT_GE(onCircle, inside - 1) << "clearance " << Beside.answer.clearance << " from " << at.x << ", " << at.y;
  const int outside = at.x + r + 2 < 560 ? at.x + r + 2 : at.x - r - 2;
  EXPECT_NE(PixelAt(outside, at.y), WayTint()) << "a circle of that radius, no wider";
}

// One window on the rings for both, as each costs a whole analysis.
TEST_F(BesideOverlayTest, PastTheFramesAnalysedVAndTLeaveTheFieldAndInsideTCirclesTheClearanceOnThePlayer) {
  const std::string path = Write("rings.xml", Rings);
  StartWindow(path);
  Hold({}, 1);
  ASSERT_TRUE(BesideAnswered()) << Beside.failure;
  const std::int64_t frames = Beside.answer.frames;
  // 14 rings 12 frames apart, then 90 frames' wait: the top action, started in frame 1, ends
  // in frame 1 + 14 * 12 + 90 = 259 and starts again 60 frames later, in 319. The analysis
  // here covers the first run, frames 1 to 318: 318 / 60 = 5.3 s.
  ASSERT_EQ(frames, 318);
  Hold({KeyV}, 1);
  while (Barrage.frame < frames) Hold({}, 1);
  const std::vector<ColorValue> last = SnapshotFrame();
  EXPECT_GT(std::count(last.begin(), last.end(), SafeTint()), 0) << "the last frame analysed has its region";
  Hold({}, 1);
  ASSERT_EQ(Barrage.frame, frames + 1);
  const std::vector<ColorValue> past = SnapshotFrame();
  EXPECT_EQ(std::count(past.begin(), past.end(), SafeTint()), 0) << "nothing drawn past the frames analysed";
  EXPECT_EQ(BesideLine(), "past the 5.3 s analysed \x81\x45 V at 2 px");
  // T, there, neither jumps nor marks: the session plays on, and the line says why.
  Hold({KeyV}, 1);
  Hold({}, 1);
  Hold({KeyV}, 1);
  ASSERT_FALSE(Beside.overlay);
  EXPECT_EQ(BesideLine(), Beside.answer.line);
  const std::int64_t before = Barrage.playedFrames;
  Hold({KeyT}, 1);
  EXPECT_EQ(Barrage.playedFrames, before + 1);
  EXPECT_FALSE(Barrage.paused);
  const std::vector<ColorValue> afterT = SnapshotFrame();
  EXPECT_EQ(std::count(afterT.begin(), afterT.end(), TightMark()), 0);
  EXPECT_EQ(BesideLine(), "past the 5.3 s analysed");
  // Back inside the frames analysed (R), T jumps again.
  Hold({KeyR}, 1);
  EXPECT_EQ(BesideLine(), Beside.answer.line);
  Hold({KeyT}, 1);
  EXPECT_TRUE(Barrage.paused);
  EXPECT_EQ(Barrage.frame, Beside.answer.closesFrame - 60);
  // Beside the region's mark, a circle of the clearance radius on the player: its four points
  // on the axes, that radius (rounded) from the player's centre.
  const int r = static_cast<int>(std::lround(Beside.answer.clearance));
  ASSERT_GT(r, 9) << "wider than the player's own ring";
  int onCircle = 0;
  for (const auto& [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}}) {
    const int x = Barrage.player.x + dx, y = Barrage.player.y + dy;
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) continue;
    EXPECT_EQ(PixelAt(x, y), TightMark()) << dx << ", " << dy;
    onCircle += 1;
  }
  EXPECT_GE(onCircle, 2);
  // A step while paused leaves T's frame: the marks go with it.
  Hold({KeyPeriod}, 1);
  Hold({}, 1);
  const std::vector<ColorValue> stepped = SnapshotFrame();
  EXPECT_EQ(std::count(stepped.begin(), stepped.end(), TightMark()), 0);
}

}  // namespace
