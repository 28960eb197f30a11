// The frame loop's order, its ways out, and the freeze while the window is inactive.
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_probe.h"
#include "display/frame_rate.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {

using Op = HeadlessOp;
// The last pump here is the check before the first frame, and FrameOps ends with the check before
// the next one, so an expected log is this list followed by FrameOps once per completed frame.
const std::vector<Op> StartUpOps = {Op::SelectWindowMode, Op::Start, Op::SelectBackBuffer, Op::Pump};
const std::vector<Op> FrameOps = {Op::Clear, Op::ReadKeys, Op::Present, Op::Pump};

std::vector<Op> Ops(std::vector<std::vector<Op>> parts) {
  std::vector<Op> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  // n counts key reads from zero with one read per frame, so it equals the number of frames
  // completed before Escape. The key stays down from that read on.
  static void EscapeAtRead(int n) {
    Headless.keyScript = [n](int read, std::uint8_t* keys) { keys[KeyEscape] = read >= n ? 1 : 0; };
  }
};

TEST_F(FrameLoopTest, EscapeEndsTheLoopBeforeItsFrameFiresDrawsOrPresents) {
  EscapeAtRead(2);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Headless.log, Ops({StartUpOps, FrameOps, FrameOps, {Op::Clear, Op::ReadKeys, Op::Stop}}));
  EXPECT_EQ(LiveBulletCount, 4) << "two frames of two bullets, none from the third";
  EXPECT_EQ(CountPixels(0, 0, ScreenWidth, ScreenHeight, FrameBlack), ScreenWidth * ScreenHeight)
      << "the frame ended by Escape was cleared and nothing more";
  EXPECT_TRUE(Headless.windowed);
  EXPECT_EQ(Headless.startTitle, "DxLib") << "the spirals keep their title";
  EXPECT_EQ(Headless.titleChanges, 0);
}

TEST_F(FrameLoopTest, ClosedWindowEndsTheLoopAfterTheCurrentFrameIsPresented) {
  // The pump after the third present reports the closed window. It is still logged, as the last
  // entry of the third FrameOps, and Stop follows without a fourth Clear.
  Headless.closeAfterPresents = 3;
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Headless.log, Ops({StartUpOps, FrameOps, FrameOps, FrameOps, {Op::Stop}}));
  EXPECT_EQ(Headless.presents, 3);
}

TEST_F(FrameLoopTest, FailedStartUpExitsMinusOneWithoutShutdown) {
  Headless.windowModeResult = -1;
  EXPECT_EQ(RunProgram(), -1);
  EXPECT_EQ(Headless.log, (std::vector<Op>{Op::SelectWindowMode}));

  // Clears the log and the window-mode failure, so that the second run gets as far as Start.
  ResetHeadless();
  Headless.startResult = -1;
  EXPECT_EQ(RunProgram(), -1);
  EXPECT_EQ(Headless.log, (std::vector<Op>{Op::SelectWindowMode, Op::Start}));
}

TEST_F(FrameLoopTest, FailedFirstPumpGoesStraightToShutdown) {
  Headless.closeAfterPresents = 0;
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Headless.log, Ops({StartUpOps, {Op::Stop}}));
}

TEST_F(FrameLoopTest, InactiveWindowFreezesThePatternWhileTheClockRunsOn) {
  Headless.clockStepPerPresent = 16;
  Headless.inactiveAfterPresents = 10;
  Headless.inactivePolls = 500;
  std::vector<std::int32_t> bulletsAtPresent;
  Headless.onPresent = [&](int) { bulletsAtPresent.push_back(LiveBulletCount); };
  EscapeAtRead(60);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Headless.polledWhileInactive, 500);
  ASSERT_EQ(bulletsAtPresent.size(), 60u);
  // Index 9 is the tenth present, the last before the freeze. No bullet has had time to leave the
  // field by then, so 20 becomes 22.
  EXPECT_EQ(bulletsAtPresent[10], bulletsAtPresent[9] + 2) << "the frame after the freeze resumes where it stopped";
  // The measuring window that spans the freeze includes the frozen time: 49 frames of 16 ms plus 500 ms.
  EXPECT_EQ(FrameRateOf(ActiveList->next)->rate, 1000.0 / ((49 * 16 + 500) / 50.0));
}

}  // namespace
