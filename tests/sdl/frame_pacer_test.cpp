// The frame pacer against a simulated clock: its rate and its behaviour after stalls,
// independent of how busy the machine running the test is.
#include "platform/sdl/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
constexpr std::uint64_t TicksPerSecond = 1000000000;  // nanoseconds, like SDL's counter on Linux
constexpr std::uint64_t Milliseconds = TicksPerSecond / 1000;

// Each reading costs a microsecond; an absolute sleep wakes 60 us after its deadline (the
// kernel's default timer slack is 50 us). Every few sleeps a signal cuts one short halfway.
std::uint64_t SimulatedNow = 0;
int ClockReads = 0;
int Sleeps = 0;
int CutShortEvery = 0;  // 0: no signals
std::uint64_t ReadSimulatedClock() {
  ClockReads += 1;
  return SimulatedNow += 1000;
}
void SimulatedSleepUntil(std::uint64_t deadline) {
  Sleeps += 1;
  if (deadline <= SimulatedNow) return;
  if (CutShortEvery > 0 && Sleeps % CutShortEvery == 0) {
    SimulatedNow += (deadline - SimulatedNow) / 2;
    return;
  }
  SimulatedNow = deadline + 60000;
}

class FramePacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimulatedNow = 0;
    ClockReads = 0;
    Sleeps = 0;
    CutShortEvery = 0;
  }

  void Start(int refreshRate) {
    StartPacer(pacer_, PacerClock{ReadSimulatedClock, TicksPerSecond, SimulatedSleepUntil}, refreshRate);
  }

  // Frames presented (the pacer releasing the loop) at `present` cost per frame until `until`.
  std::vector<std::uint64_t> RunUntil(std::uint64_t until, std::uint64_t frameCost = 0) {
    std::vector<std::uint64_t> releases;
    while (SimulatedNow < until) {
      SimulatedNow += frameCost;
      AwaitNextFrame(pacer_);
      releases.push_back(SimulatedNow);
    }
    return releases;
  }

  FramePacer pacer_;
};

int CountIn(const std::vector<std::uint64_t>& releases, std::uint64_t from, std::uint64_t to) {
  int count = 0;
  for (std::uint64_t t : releases) count += (t >= from && t < to) ? 1 : 0;
  return count;
}

TEST_F(FramePacerTest, HoldsTheRefreshRateEverySecond) {
  struct Case {
    int refreshRate;
    int expectedPerSecond;
    std::uint64_t frameCost;
  };
  const Case cases[] = {
      {60, 60, 0}, {0, 60, 0}, {-1, 60, 0}, {75, 75, 0}, {144, 144, 0}, {60, 60, 12 * Milliseconds},
  };
  for (const Case& c : cases) {
    SetUp();
    Start(c.refreshRate);
    const auto releases = RunUntil(4 * TicksPerSecond, c.frameCost);
    for (std::uint64_t second = 0; second < 3; ++second) {
      const int count = CountIn(releases, second * TicksPerSecond, (second + 1) * TicksPerSecond);
      EXPECT_NEAR(count, c.expectedPerSecond, 1)
          << "refresh " << c.refreshRate << ", frame cost " << c.frameCost / Milliseconds << " ms, second " << second
          << ": expected " << c.expectedPerSecond << " frames, got " << count;
    }
  }
}

TEST_F(FramePacerTest, ReleasesCloseToEachDeadline) {
  Start(60);
  const auto releases = RunUntil(TicksPerSecond);
  for (std::size_t i = 1; i < releases.size(); ++i) {
    const std::uint64_t deadline = releases[0] + i * TicksPerSecond / 60;
    ASSERT_GE(releases[i], deadline) << "frame " << i << " released before its deadline";
    EXPECT_LT(releases[i] - deadline, 100000u)
        << "frame " << i << " released " << (releases[i] - deadline) << " ns after its deadline";
  }
}

TEST_F(FramePacerTest, SleepsOnceAFrameToTheDeadlineWithoutSpinning) {
  // 16 ms of work a frame leaves 0.67 ms to wait: still one sleep, not a spin.
  for (const std::uint64_t frameCost : {std::uint64_t{0}, 5 * Milliseconds, 16 * Milliseconds}) {
    SetUp();
    Start(60);
    const auto releases = RunUntil(10 * TicksPerSecond, frameCost);
    SCOPED_TRACE(frameCost);
    EXPECT_NEAR(static_cast<double>(releases.size()), 600.0, 1.0);
    EXPECT_LE(Sleeps, static_cast<int>(releases.size())) << "more than one sleep a frame";
    EXPECT_LE(ClockReads, 2 * static_cast<int>(releases.size())) << "the clock was read in a loop";
  }
}

TEST_F(FramePacerTest, LateWakingsAndCutShortSleepsNeverAddUp) {
  // Every wake is 60 us late and every third sleep ends halfway (a signal): after ten
  // minutes frame n still goes within 100 us after origin + n periods, and never before.
  Start(60);
  CutShortEvery = 3;
  const auto releases = RunUntil(600 * TicksPerSecond);
  ASSERT_GE(releases.size(), 36000u);
  for (std::size_t i = 1; i < releases.size(); ++i) {
    const std::uint64_t deadline = releases[0] + i * TicksPerSecond / 60;
    ASSERT_GE(releases[i], deadline) << "frame " << i;
    ASSERT_LT(releases[i] - deadline, 100000u) << "frame " << i;
  }
}

TEST_F(FramePacerTest, NoBurstAfterAStall) {
  struct Case {
    const char* name;
    bool restartAfterStall;  // what the backend does after a freeze of the window
    std::uint64_t stall;
  };
  const Case cases[] = {
      {"freeze with restart", true, 2 * TicksPerSecond},
      {"long frame without restart", false, 2 * TicksPerSecond},
      {"frame just over two periods late", false, 40 * Milliseconds},
  };
  for (const Case& c : cases) {
    SetUp();
    Start(60);
    RunUntil(TicksPerSecond / 2);
    SimulatedNow += c.stall;
    if (c.restartAfterStall) RestartPacer(pacer_);
    const std::uint64_t resumed = SimulatedNow;
    const auto releases = RunUntil(resumed + TicksPerSecond);
    // A frame rate cap of 60 allows 6 or 7 frames in the first 100 ms after any stall.
    const int early = CountIn(releases, resumed, resumed + 100 * Milliseconds);
    EXPECT_LE(early, 7) << c.name << ": expected at most 7 frames in 100 ms after the stall, got " << early;
    const int second = CountIn(releases, resumed, resumed + TicksPerSecond);
    EXPECT_NEAR(second, 60, 1) << c.name << ": frames in the second after the stall";
  }
}

TEST_F(FramePacerTest, SlightlyLateFramesAreMadeUp) {
  // A frame a little late is caught up by the next one, so the average rate stays exact.
  Start(60);
  RunUntil(TicksPerSecond / 2);
  SimulatedNow += 5 * Milliseconds;
  const std::uint64_t from = SimulatedNow;
  const auto releases = RunUntil(from + 3 * TicksPerSecond);
  const int count = CountIn(releases, from, from + 3 * TicksPerSecond);
  EXPECT_NEAR(count, 180, 1) << "frames in three seconds after a 5 ms hiccup";
}
}  // namespace
