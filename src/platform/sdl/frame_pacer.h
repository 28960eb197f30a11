// Paces presented frames to the display's refresh rate where the present path itself
// never waits: one sleep to each frame's absolute deadline, so that the rate never drifts
// and the process stays asleep between frames.
#pragma once

#include <cstdint>

// The counter and the sleep the pacer waits with; the SDL backend passes the monotonic
// clock in nanoseconds and clock_nanosleep to an absolute time, tests a simulated clock.
struct PacerClock {
  std::uint64_t (*now)();        // a steady counter
  std::uint64_t ticksPerSecond;  // the counter's rate
  // Sleeps until the counter reaches `deadline` (or a little later); may return earlier,
  // e.g. when a signal arrives, and is then called again.
  void (*sleepUntil)(std::uint64_t deadline);
};

constexpr int FallbackRefreshRate = 60;  // used when the display does not report its rate

struct FramePacer {
  PacerClock clock{};
  std::uint64_t framesPerSecond = FallbackRefreshRate;
  std::uint64_t origin = 0;      // counter value of frame 0 of the current run of deadlines
  std::uint64_t frameIndex = 0;  // deadlines met since origin
  bool running = false;          // false until the first frame or after a restart
};

// Sets the clock and the rate; a rate of 0 or less (unknown) means 60 per second.
void StartPacer(FramePacer& pacer, const PacerClock& clock, int refreshRate);

// Forgets the deadlines so that the next frame goes at once and the ones after it follow
// at the refresh period, e.g. after the window was frozen.
void RestartPacer(FramePacer& pacer);

// Returns at the next frame's deadline. A frame that comes more than one period late
// starts a new run of deadlines instead of hurrying the following frames.
void AwaitNextFrame(FramePacer& pacer);
