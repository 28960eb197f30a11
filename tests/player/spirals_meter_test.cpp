// The frame-rate figure of the spirals' practice loop, headless: one rate, that of the frames
// presented, through play and a jump forward whose frames are played unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_probe.h"
#include "keylog/key_session.h"
#include "platform/headless/headless.h"
#include "platform/raster/frame.h"
#include "practice/practice_session.h"
#include "spirals/program.h"

namespace {

// The figure's cells: from x 417 on the second row, nine cells wide ("FPS 100.0").
constexpr int FigureLeft = 417;
constexpr int FigureRight = FigureLeft + 9 * 8;
constexpr int LineTop = 20;
constexpr int LineBottom = 36;

// What the figure's cells hold when `text` alone is drawn there, in the status's white.
std::vector<ColorValue> FigureOf(const std::string& text) {
  const std::vector<ColorValue> frame = SnapshotFrame();
  FillFrame(FrameBlack);
  if (!text.empty()) DrawText(FigureLeft, LineTop, text.c_str(), RgbColor(255, 255, 255), 0);
  std::vector<ColorValue> figure = Region(FigureLeft, LineTop, FigureRight, LineBottom);
  std::copy(frame.begin(), frame.end(), FramePixels);
  return figure;
}

class SpiralsMeter : public ::testing::Test {
 protected:
  void TearDown() override {
    Session = KeySession{};
    Headless.keyScript = nullptr;
    Headless.onPresent = nullptr;
  }
};

TEST_F(SpiralsMeter, TheFigureIsTheRateOfThePresentedFramesThroughAJump) {
  // The clock moves 20 ms before each presented frame. A rate is measured over 50 presented
  // frames, from the clock at the first to the clock at the 50th (49 steps of 20 ms), and
  // shown as 50 frames over that time: 1000 * 50 / 980 = 51.02, "FPS 51.0", from the 50th
  // present on. In loop frame 60, ] plays 300 frames unseen, at no cost of the clock: they are
  // not presented, so they count for nothing, and the figure stays 51.0.
  constexpr int Frames = 160;
  StartClean();
  Session = KeySession{};
  Headless.keyScript = [](int read, std::uint8_t* keys) {
    if (read >= Frames) keys[KeyEscape] = 1;
    if (read == 59) keys[KeyBracketRight] = 1;
  };
  int presented = 0;
  std::vector<int> wrong;
  std::string firstWrong;
  Headless.onPresent = [&](int) {
    ++presented;
    const std::string want = presented < 50 ? "" : "FPS 51.0";
    if (Region(FigureLeft, LineTop, FigureRight, LineBottom) != FigureOf(want)) wrong.push_back(presented);
    Headless.clock += 20;
  };
  SpiralSetup setup;
  setup.player = true;
  ASSERT_EQ(RunProgram(setup), 0);
  EXPECT_EQ(presented, Frames);
  // 59 frames, 300 by the jump, 100 more.
  EXPECT_EQ(Practice.frame, 59 + 300 + 100) << "the jump was played";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " presents show another figure than the one expected alone, the first "
                             << (wrong.empty() ? 0 : wrong[0]);
}

}  // namespace
