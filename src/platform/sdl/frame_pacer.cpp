// Deadline pacing for a present path without vertical sync.
#include "platform/sdl/frame_pacer.h"

namespace {
// The counter value of the deadline of frame `index` of the current run; computed from the
// origin each time so that the rounding of the period never adds up.
std::uint64_t Deadline(const FramePacer& pacer, std::uint64_t index) {
  return pacer.origin + index * pacer.clock.ticksPerSecond / pacer.framesPerSecond;
}
}  // namespace

void StartPacer(FramePacer& pacer, const PacerClock& clock, int refreshRate) {
  pacer = FramePacer{};
  pacer.clock = clock;
  pacer.framesPerSecond = refreshRate > 0 ? static_cast<std::uint64_t>(refreshRate) : FallbackRefreshRate;
}

void RestartPacer(FramePacer& pacer) { pacer.running = false; }

void AwaitNextFrame(FramePacer& pacer) {
  std::uint64_t now = pacer.clock.now();
  if (!pacer.running) {
    pacer.origin = now;
    pacer.frameIndex = 0;
    pacer.running = true;
    return;
  }
  pacer.frameIndex += 1;
  std::uint64_t deadline = Deadline(pacer, pacer.frameIndex);
  if (now > Deadline(pacer, pacer.frameIndex + 1)) {
    // More than a period behind: this frame goes now and the next ones follow from here.
    pacer.origin = now;
    pacer.frameIndex = 0;
    return;
  }
  // An absolute sleep wakes a few tens of microseconds late at most and never adds up, so
  // there is no spin: the loop only goes round again when a signal cut the sleep short.
  while (now < deadline) {
    pacer.clock.sleepUntil(deadline);
    now = pacer.clock.now();
  }
}
