// The off-screen mode that both backends forward to while it is selected: frames counted
// by presents, keys and clock from the frame number, no window and no lock.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// True from SelectOffscreen until StopPlatform.
bool OffscreenSelected();

// The platform routines of the mode, with the contracts of platform.h.
int OffscreenStart();
int OffscreenPump();
int OffscreenReadKeys(std::uint8_t keys[KeyStateCount]);
std::int32_t OffscreenClock();
int OffscreenPresent();
int OffscreenStop();
