// Placeholder until the SDL2 backend lands: reports that no window can be opened.
#include "platform/common/backend_hooks.h"
#include "platform/platform.h"

void WaitWhileInactive() {}
int SelectWindowMode(bool) { return 0; }
int StartPlatform() { return -1; }
int SelectBackBuffer() { return 0; }
int PumpMessages() { return -1; }
int ClearScreen() { return 0; }
int ReadKeyStates(std::uint8_t keys[KeyStateCount]) {
  for (int i = 0; i < KeyStateCount; ++i) keys[i] = 0;
  return 0;
}
std::int32_t ClockMilliseconds() { return 0; }
int PresentFrame() { return 0; }
int StopPlatform() { return 0; }
