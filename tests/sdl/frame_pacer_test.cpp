// The frame pacer against a simulated clock: its rate and its behaviour after stalls,
// independent of how busy the machine running the test is.
#include "platform/sdl/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
constexpr std::uint64_t TicksPerSecond = 1000000000;  // nanoseconds, like SDL's counter on Linux
constexpr std::uint64_t Milliseconds = TicksPerSecond / 1000;

// Each reading costs a microsecond and each coarse sleep 1.1 ms, as measured for SDL_Delay(1).
std::uint64_t SimulatedNow = 0;
std::uint64_t ReadSimulatedClock() { return SimulatedNow += 1000; }
void SimulatedSleep() { SimulatedNow += 1100000; }

class FramePacerTest : public ::testing::Test {
 protected:
  void SetUp() override { SimulatedNow = 0; }

  void Start(int refreshRate) {
    StartPacer(pacer_, PacerClock{ReadSimulatedClock, TicksPerSecond, SimulatedSleep}, refreshRate);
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
    EXPECT_LT(releases[i] - deadline, 10000u)
        << "frame " << i << " released " << (releases[i] - deadline) << " ns after its deadline";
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
