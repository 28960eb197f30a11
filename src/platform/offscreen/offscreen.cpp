// The off-screen mode: the loop runs as in the window, but frame n is defined by the
// count of presents, so keys, clock and output depend on nothing but the frame number.
#include "platform/offscreen/offscreen.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/raster/frame.h"
#include "platform/rotated/rotate.h"

namespace {
struct OffscreenState {
  bool selected = false;
  OffscreenRun run;
  std::int64_t presented = 0;  // frames handed to takeFrame so far
  bool stopped = false;        // takeFrame asked to end
  bool pathForced = false;     // PATTERNBED_DRAW_PATH chose the filler; undone at stop
  RotatedDrawPath pathBefore = RotatedDrawPath::Portable;
};

OffscreenState Offscreen;

// The filler PATTERNBED_DRAW_PATH names; false for a name that is none of them.
bool ParseDrawPath(std::string_view name, RotatedDrawPath& path) {
  for (const NamedRotatedDrawPath& named : RotatedDrawPathNames) {
    if (name != named.name) continue;
    path = named.path;
    return true;
  }
  return false;
}
}  // namespace

int SelectOffscreen(const OffscreenRun& run) {
  Offscreen = OffscreenState{};
  const char* name = std::getenv("PATTERNBED_DRAW_PATH");
  if (name != nullptr && name[0] != '\0') {
    RotatedDrawPath path{};
    const RotatedDrawPath before = CurrentRotatedDrawPath();
    if (!ParseDrawPath(name, path) || !UseRotatedDrawPath(path)) return -1;
    Offscreen.pathForced = true;
    Offscreen.pathBefore = before;
  }
  Offscreen.selected = true;
  Offscreen.run = run;
  return 0;
}

bool OffscreenSelected() { return Offscreen.selected; }

int OffscreenStart() {
  Offscreen.presented = 0;
  Offscreen.stopped = false;
  return 0;
}

int OffscreenPump() { return Offscreen.stopped || Offscreen.presented >= Offscreen.run.lastFrame ? -1 : 0; }

int OffscreenReadKeys(std::uint8_t keys[KeyStateCount]) {
  std::memset(keys, 0, KeyStateCount);
  if (Offscreen.run.keysForFrame != nullptr) {
    Offscreen.run.keysForFrame(Offscreen.run.context, Offscreen.presented + 1, keys);
  }
  for (int i = 0; i < KeyStateCount; ++i) keys[i] = keys[i] != 0 ? 1 : 0;
  return 0;
}

std::int32_t OffscreenClock() {
  // At most 10,000,000 frames are run, about 46 hours: well inside 32 bits of milliseconds.
  return static_cast<std::int32_t>(Offscreen.presented * 1000 / 60);
}

int OffscreenPresent() {
  Offscreen.presented += 1;
  if (Offscreen.run.takeFrame != nullptr &&
      !Offscreen.run.takeFrame(Offscreen.run.context, Offscreen.presented, FramePixels)) {
    Offscreen.stopped = true;
  }
  return 0;
}

int OffscreenStop() {
  if (Offscreen.pathForced) UseRotatedDrawPath(Offscreen.pathBefore);
  Offscreen = OffscreenState{};
  return 0;
}
