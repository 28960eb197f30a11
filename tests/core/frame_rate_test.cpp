// The meter's 50-frame window, its text, HudColor and the field border.
#include "display/frame_rate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bullets/bullet.h"
#include "core/frame_probe.h"
#include "platform/raster/images.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"

namespace {

constexpr ColorValue White = 0xFFFFFFFFu;

class FrameRateTest : public ::testing::Test {
 protected:
  // StartClean leaves an empty pool, so the meter becomes the first task and ActiveList->next
  // reaches it. Tests also call this between cases to restart the 50-pass count.
  void SetUp() override {
    StartClean();
    SpawnFrameRateTask();
  }
  // One pass with the clock at `now`.
  static void PassAt(std::int32_t now) {
    // The clock must be set before the tasks run, because the meter takes its time during the
    // pass; clearing the frame first leaves just this pass's drawing to inspect.
    Headless.clock = now;
    FillFrame(FrameBlack);
    RunTasks();
  }
  static std::vector<ColorValue> RateArea() { return Region(417, 20, ScreenWidth, 36); }
  static std::vector<ColorValue> ExpectedRateText(const char* text) {
    FillFrame(FrameBlack);
    DrawText(417, 20, text, White, 0);
    return RateArea();
  }
};

TEST_F(FrameRateTest, RateIsFiftyFramesOverTheFortyNineFrameSpan) {
  // The span is divided by 50 although it holds 49 intervals: 800 / 50 = 16 ms gives 62.5. A zero
  // span divides by zero in floating point, which yields infinity and the text "inf".
  const struct {
    std::int32_t spanMs;
    double rate;
    const char* shown;
  } cases[] = {{800, 62.5, "FPS 62.5"}, {817, 1000.0 / (817 / 50.0), "FPS 61.2"}, {0, INFINITY, "FPS inf"}};
  for (const auto& c : cases) {
    SetUp();
    const std::int32_t start = 5000;
    for (int pass = 1; pass <= 49; ++pass) {
      // Integer division spreads the passes: for 800 ms, pass 49 falls at 48 * 800 / 49 = 783 ms,
      // and the fiftieth is then placed exactly at the end.
      PassAt(start + (pass - 1) * c.spanMs / 49);
      EXPECT_EQ(CountPixels(417, 20, ScreenWidth, 36, FrameBlack), (ScreenWidth - 417) * 16)
          << "nothing shown in pass " << pass;
    }
    PassAt(start + c.spanMs);
    // Copied out now, since ExpectedRateText draws over the same frame.
    const std::vector<ColorValue> shown = RateArea();
    EXPECT_EQ(FrameRateOf(ActiveList->next)->rate, c.rate) << c.shown;
    EXPECT_EQ(shown, ExpectedRateText(c.shown)) << "expected the text " << c.shown;
    EXPECT_GT(CountPixels(417, 20, ScreenWidth, 36, White), 0) << c.shown;
  }
}

TEST_F(FrameRateTest, NextWindowStartsOnePassAfterTheLastEnd) {
  for (int pass = 1; pass <= 50; ++pass) PassAt(pass * 10);  // window 10..500
  EXPECT_EQ(FrameRateOf(ActiveList->next)->windowStart, 10);
  EXPECT_EQ(FrameRateOf(ActiveList->next)->windowEnd, 500);
  // The interval from pass 50 to 51 belongs to no window: 51..100 spans 49 frames of 20 ms.
  PassAt(1000);
  for (int pass = 52; pass <= 100; ++pass) PassAt(1000 + (pass - 51) * 20);
  // Passes 51 to 100 run from 1000 to 1980 ms, so a frame counts as 980 / 50 = 19.6 ms and the
  // rate is about 51.0; including the 500 ms gap would lower it.
  EXPECT_EQ(FrameRateOf(ActiveList->next)->rate, 1000.0 / (980 / 50.0));
}

TEST_F(FrameRateTest, ASpanAcrossTheClocksWrapMeasuresAsTheSameSpan) {
  // 800 ms over 49 frames, starting 400 ms before the signed 32-bit clock wraps (2^31 ms,
  // about 24.8 days) and, for the unsigned wrap, 400 ms before it comes back to zero.
  const std::int32_t starts[] = {INT32_MAX - 399, -400, 5000};
  for (const std::int32_t start : starts) {
    SCOPED_TRACE(start);
    SetUp();
    for (int pass = 0; pass < 49; ++pass) {
      // Added as unsigned because signed overflow is undefined; INT32_MAX - 399 plus 800 comes out
      // as a negative clock value.
      PassAt(static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(pass * 800 / 49)));
    }
    PassAt(static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 800u));
    EXPECT_EQ(FrameRateOf(ActiveList->next)->rate, 62.5);
    EXPECT_EQ(RateArea(), ExpectedRateText("FPS 62.5"));
  }
}

TEST_F(FrameRateTest, HudColorTurnsWhiteInTheFirstPass) {
  EXPECT_EQ(HudColor, 0u);
  PassAt(0);
  EXPECT_EQ(HudColor, White);
  EXPECT_EQ(HudColor, RgbColor(255, 255, 255));
}

TEST_F(FrameRateTest, BorderIsDrawnBeforeAnyBulletAndBulletsCoverIt) {
  PassAt(0);
  int wrong = 0;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      // The ends are half-open: horizontal lines cover x 80 to 559 and vertical ones y 80 to 399,
      // so corner (560, 80) is lit by the right line and (80, 400) by the bottom one.
      const bool onBorder =
          ((y == 80 || y == 400) && x >= 80 && x < 560) || ((x == 80 || x == 560) && y >= 80 && y < 400);
      if (PixelAt(x, y) != (onBorder ? White : FrameBlack) && wrong++ < 5)
        ADD_FAILURE() << "(" << x << ", " << y << ") expected " << (onBorder ? "white" : "black") << ", got 0x"
                      << std::hex << PixelAt(x, y);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(PixelAt(560, 400), FrameBlack) << "the last end point of each line stays dark";

  const ColorValue red = 0xFFFF0000u;
  BulletImages[0] = AddImage(24, 24, std::vector<ColorValue>(24 * 24, red));
  // A motionless bullet on the top line; its image is 24 pixels wide, so x = 200 stays clear of
  // it.
  SpawnBullet(0, 320.0, 80.0, 0.0, 0.0);
  PassAt(16);
  EXPECT_EQ(PixelAt(320, 80), red) << "the bullet is drawn over the border";
  EXPECT_EQ(PixelAt(200, 80), White);
}

}  // namespace
