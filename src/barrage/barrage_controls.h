// The barrage's keys, its target cross and its lines of status, help and error text.
// One step of the barrage loop, before the task pass.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int KeyR = 0x13;
constexpr int KeySpace = 0x39;
constexpr int KeyPeriod = 0x34;
constexpr int KeyUp = 0xC8;
constexpr int KeyDown = 0xD0;
constexpr int KeyLeft = 0xCB;
constexpr int KeyRight = 0xCD;

// What the keys asked for this frame, beyond the settings they change themselves.
struct BarrageRequests {
  bool restart;  // R went down
  bool step;     // . went down while paused
  int flip;      // 1 when Page Down went down, -1 for Page Up, 0 for neither or both
};

// Held keys change rank, speed scale and target once a frame; R, Space, . and Page
// Up/Down act when they go down. Space toggles Paused.
BarrageRequests RunBarrageControls(const std::uint8_t keys[KeyStateCount], const std::uint8_t previous[KeyStateCount]);

// The status and help lines, in the loop's text colour.
void DrawBarrageStatus();
// The target's cross.
void DrawTarget();
// The error line, if any, drawn over everything else.
void DrawBarrageError();
