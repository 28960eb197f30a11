// The four keys, the speed floor and the five status lines, through the real frame loop.
#include "bullets/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bullets/bullet.h"
#include "core/frame_probe.h"
#include "display/frame_rate.h"
#include "platform/raster/images.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"

namespace {

// The lines' places and texts as code page 932 bytes.
struct Line {
  int x, y;
};
constexpr Line AngleAt{80, 0}, SpeedAt{80, 20}, CountAt{417, 0}, AngleHelpAt{80, 440}, SpeedHelpAt{80, 460};
const std::string AngleLabel = "\x94\xad\x8e\xcb\x8a\x70\x93\x78 ";  // 発射角度
const std::string SpeedLabel = "\x93\x47\x92\x65\x91\xac\x93\x78 ";  // 敵弾速度
std::string CountText(int n) {
  return "\x93\x47\x92\x65\x91\x8d\x90\x94 " + std::to_string(n) + "\x94\xad";
}  // 敵弾総数 n発
const std::string AngleHelp = "A\x81\xccZ\x82\xc5\x93\x47\x92\x65\x94\xad\x8e\xcb\x8a\x70\x93\x78\x95\xcf\x8d\x58";
const std::string SpeedHelp = "S\x81\xccX\x82\xc5\x93\x47\x92\x65\x91\xac\x93\x78\x95\xcf\x8d\x58";

constexpr int LineWidth = 200;  // wider than any of the five lines as drawn here
std::vector<ColorValue> LineArea(const std::vector<ColorValue>& frame, Line at) {
  std::vector<ColorValue> out;
  for (int y = at.y; y < at.y + 16; ++y)
    for (int x = at.x; x < std::min(at.x + LineWidth, ScreenWidth); ++x) out.push_back(frame[y * ScreenWidth + x]);
  return out;
}
std::vector<ColorValue> Expected(Line at, const std::string& text, ColorValue color) {
  FillFrame(FrameBlack);
  DrawText(at.x, at.y, text.c_str(), color, 0);
  return LineArea(SnapshotFrame(), at);
}

// Runs the program with `held` keys down for `frames` frames, then Escape; returns the last frame shown.
std::vector<ColorValue> RunHolding(std::vector<int> held, int frames, double* lowestSpeed = nullptr) {
  ResetHeadless();
  ResetImages();
  Headless.keyScript = [held, frames](int read, std::uint8_t* keys) {
    if (read >= frames)
      keys[KeyEscape] = 1;
    else
      for (int key : held) keys[key] = 1;
  };
  std::vector<ColorValue> last;
  Headless.onPresent = [&](int) {
    last = SnapshotFrame();
    if (lowestSpeed != nullptr) *lowestSpeed = std::min(*lowestSpeed, BulletSpeed);
  };
  EXPECT_EQ(RunProgram(), 0);
  return last;
}

TEST(ControlsTest, HeldKeysTuneTheSettingsOncePerFrame) {
  const struct {
    const char* name;
    std::vector<int> held;
    int frames;
    double angleStep, bulletSpeed;
    const char *angleShown, *speedShown;
  } cases[] = {
      {"no key", {}, 60, 0.3, 3.0, "0.300", "3.00"},
      {"A for 60 frames", {KeyA}, 60, 0.36, 3.0, "0.360", "3.00"},
      {"Z until negative", {KeyZ}, 400, -0.1, 3.0, "-0.100", "3.00"},
      {"A and Z together", {KeyA, KeyZ}, 100, 0.3, 3.0, "0.300", "3.00"},
      {"X past the floor", {KeyX}, 400, 0.3, 0.1, "0.300", "0.10"},
      {"S", {KeyS}, 100, 0.3, 4.0, "0.300", "4.00"},
      {"S and X together", {KeyS, KeyX}, 100, 0.3, 3.0, "0.300", "3.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double lowest = 1e9;
    const std::vector<ColorValue> shown = RunHolding(c.held, c.frames, &lowest);
    EXPECT_NEAR(AngleStep, c.angleStep, 1e-9);
    EXPECT_NEAR(BulletSpeed, c.bulletSpeed, 1e-9);
    EXPECT_GE(lowest, MinimumBulletSpeed);
    const ColorValue white = RgbColor(255, 255, 255);
    EXPECT_EQ(LineArea(shown, AngleAt), Expected(AngleAt, AngleLabel + c.angleShown, white)) << c.angleShown;
    EXPECT_EQ(LineArea(shown, SpeedAt), Expected(SpeedAt, SpeedLabel + c.speedShown, white)) << c.speedShown;
    EXPECT_EQ(LineArea(shown, AngleHelpAt), Expected(AngleHelpAt, AngleHelp, white));
    EXPECT_EQ(LineArea(shown, SpeedHelpAt), Expected(SpeedHelpAt, SpeedHelp, white));
  }
}

// The keys by their PC scan codes, written out rather than read from the code's constants:
// 0x1E (A) raises the angle step, 0x2C (Z) lowers it, 0x1F (S) raises the speed, 0x2D (X)
// lowers it; ten frames held move each by ten steps.
TEST(ControlsTest, EachScanCodeTunesItsOwnSettingInItsOwnDirection) {
  const struct {
    int code;
    double angleStep, bulletSpeed;
  } cases[] = {{0x1E, 0.31, 3.0}, {0x2C, 0.29, 3.0}, {0x1F, 0.3, 3.1}, {0x2D, 0.3, 2.9}, {0x10, 0.3, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    RunHolding({c.code}, 10);
    EXPECT_NEAR(AngleStep, c.angleStep, 1e-9);
    EXPECT_NEAR(BulletSpeed, c.bulletSpeed, 1e-9);
  }
}

TEST(ControlsTest, FloorHoldsExactlyAndTheChangeReachesTheNextFramesBullets) {
  ResetHeadless();
  Headless.keyScript = [](int read, std::uint8_t* keys) {
    keys[KeyX] = read < 300 ? 1 : 0;
    keys[KeyEscape] = read >= 302 ? 1 : 0;
  };
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(BulletSpeed, MinimumBulletSpeed);
  // The newest bullet was fired in frame 302 at the floor; one fired in the first frame still had 3.0.
  const BulletData* newest = BulletOf(ActiveList->previous);
  EXPECT_NEAR(std::hypot(newest->vx, newest->vy), 0.1, 1e-12);
}

TEST(ControlsTest, FirstFrameShowsTwoBulletsAndDrawsEveryLineInColourZero) {
  const std::vector<ColorValue> first = RunHolding({}, 1);
  EXPECT_EQ(LineArea(first, AngleAt), Expected(AngleAt, AngleLabel + "0.300", 0));
  EXPECT_EQ(LineArea(first, SpeedAt), Expected(SpeedAt, SpeedLabel + "3.00", 0));
  EXPECT_EQ(LineArea(first, CountAt), Expected(CountAt, CountText(2), 0));
  EXPECT_EQ(LineArea(first, AngleHelpAt), Expected(AngleHelpAt, AngleHelp, 0));
  EXPECT_EQ(LineArea(first, SpeedHelpAt), Expected(SpeedHelpAt, SpeedHelp, 0));
  int inkInColourZero = 0;
  for (ColorValue pixel : LineArea(first, AngleAt)) inkInColourZero += pixel == 0 ? 1 : 0;
  EXPECT_GT(inkInColourZero, 0) << "the text is drawn, in colour value 0 over the black frame";
}

TEST(ControlsTest, CountIncludesBulletsMarkedButNotYetReleased) {
  ResetHeadless();
  ResetProgramState();
  CreateTaskPool();
  SpawnFrameRateTask();
  SpawnBullet(0, 600.0, 240.0, 0.0, 0.0);
  RunTasks();  // the bullet is outside the box: marked, still counted
  ASSERT_EQ(LiveBulletCount, 1);
  ASSERT_TRUE(RunFrame());
  const std::vector<ColorValue> shown = SnapshotFrame();
  EXPECT_EQ(LineArea(shown, CountAt), Expected(CountAt, CountText(3), RgbColor(255, 255, 255)));
  EXPECT_EQ(LiveBulletCount, 2) << "released in the pass after the text was drawn";
}

}  // namespace
