// Physical key positions as SDL reports them, translated to the PC set-1 (DirectInput)
// scan codes that index the program's key-state array.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The set-1 code of an SDL scancode (extended keys carry 0x80), or 0 for a key that
// standard 104/105/106-key keyboards do not have.
std::uint8_t DirectInputCode(int sdlScancode);

// Fills all 256 entries with 0 or 1 from SDL's keyboard state (`count` entries indexed
// by SDL scancode, nonzero while the key is down).
void TranslateKeyboardState(const std::uint8_t* sdlState, int count, std::uint8_t keys[KeyStateCount]);
