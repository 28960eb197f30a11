// The headless backend: the frame-level platform operations, driven by Headless.
#include "platform/headless/headless.h"

#include <cstring>

#include "platform/backend_hooks.h"
#include "platform/offscreen/offscreen.h"
#include "platform/raster/frame.h"

// Plays the platform's part from one global record: script fields go in, while counters, the clock
// and the log come out. The number of presents cues both the window's closing and its inactive
// spell. Calls with an offscreen counterpart go there first when it is selected and leave this
// record alone.
HeadlessPlatform Headless;

namespace {
void Note(HeadlessOp op) {
  if (Headless.recordLog) Headless.log.push_back(op);
}
}  // namespace

void ResetHeadless() {
  Headless = HeadlessPlatform{};
  // The frame lives outside the record, so it is blackened separately.
  FillFrame(FrameBlack);
}

void WaitWhileInactive() {
  // The cue fires once: with inactiveAfterPresents 2 and inactivePolls 5, the first call after the
  // second present adds 5 ms, and later ones return at once.
  if (Headless.inactiveAfterPresents < 0 || Headless.presents != Headless.inactiveAfterPresents) return;
  // The window went inactive: sit in 1 ms steps, the clock running on, until it is back.
  Headless.inactiveAfterPresents = -1;
  for (int i = 0; i < Headless.inactivePolls; ++i) {
    Headless.clock += 1;
    Headless.polledWhileInactive += 1;
  }
}

int SelectSingleCopy(bool single) {
  Headless.singleCopy = single;
  return 0;
}

int SelectWindowScale(int scale, bool) {
  if (scale < 1 || scale > 4) return -1;
  Headless.scale = scale;
  return 0;
}

int LoadPadMappings(const char*, char*, int) { return 0; }

int SetWindowTitle(const char* title) {
  if (title == nullptr || Headless.title == title) return 0;
  Headless.title = title;
  Headless.titleChanges += 1;
  return 0;
}

int SelectWindowMode(bool windowed) {
  Note(HeadlessOp::SelectWindowMode);
  Headless.windowed = windowed;
  return Headless.windowModeResult;
}

int StartPlatform() {
  if (OffscreenSelected()) return OffscreenStart();
  Note(HeadlessOp::Start);
  // Recorded even when the scripted start fails.
  Headless.startTitle = Headless.title;
  Headless.started = Headless.startResult == 0;
  return Headless.startResult;
}

int SelectBackBuffer() {
  Note(HeadlessOp::SelectBackBuffer);
  return 0;
}

int PumpMessages() {
  if (OffscreenSelected()) return OffscreenPump();
  Note(HeadlessOp::Pump);
  WaitWhileInactive();
  // At or past the count, so every later pump reports closed too; 0 closes at the first pump.
  if (Headless.closeAfterPresents >= 0 && Headless.presents >= Headless.closeAfterPresents) return -1;
  return 0;
}

int ClearScreen() {
  Note(HeadlessOp::Clear);
  WaitWhileInactive();
  FillFrame(FrameBlack);
  return 0;
}

int ReadKeyStates(std::uint8_t keys[KeyStateCount]) {
  if (OffscreenSelected()) return OffscreenReadKeys(keys);
  Note(HeadlessOp::ReadKeys);
  WaitWhileInactive();
  // Cleared first, so a script sets only the keys held down.
  std::memset(keys, 0, KeyStateCount);
  if (Headless.keyScript) Headless.keyScript(Headless.keyReads, keys);
  // Any nonzero value a script leaves, such as 0x80, becomes 1.
  for (int i = 0; i < KeyStateCount; ++i) keys[i] = keys[i] != 0 ? 1 : 0;
  Headless.keyReads += 1;
  return 0;
}

std::int32_t ClockMilliseconds() {
  if (OffscreenSelected()) return OffscreenClock();
  return Headless.clock;
}

int PresentFrame() {
  if (OffscreenSelected()) return OffscreenPresent();
  Note(HeadlessOp::Present);
  WaitWhileInactive();
  // Runs before the counters move: with a step of 16, the first present passes 0 at clock 0, then
  // leaves presents 1 and clock 16.
  if (Headless.onPresent) Headless.onPresent(Headless.presents);
  Headless.presents += 1;
  Headless.clock += Headless.clockStepPerPresent;
  return 0;
}

int StopPlatform() {
  if (OffscreenSelected()) return OffscreenStop();
  Note(HeadlessOp::Stop);
  Headless.started = false;
  return 0;
}
