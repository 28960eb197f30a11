// The frame-rate meter: the first task of every pass. It shows the rate measured over
// 50-frame windows, refreshes HudColor and draws the white field border.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "tasks/task_pool.h"

// The layout of the meter task's data area.
struct FrameRateData {
  std::int32_t windowStart;   // clock at the start of the current window, ms
  std::int32_t windowEnd;     // clock at the end of the last window, ms
  std::int32_t frameCounter;  // 0 to 49, position within the window
  double rate;                // last measured frames per second; 0.0 until the first window
};
static_assert(sizeof(FrameRateData) <= sizeof(Task::data));

// The colour of all text and of the border: 0 until the meter's first pass, then white.
extern ColorValue HudColor;

// False while a frame is played that will never be presented (a rewind working ahead, a
// jump, --from): the meter measures and shows the frames presented, so it skips such a frame
// rather than draw a second figure into the one that will be.
extern bool MeteredFrame;

// The field the bullets fly in, drawn as a 1-pixel border.
constexpr int FieldLeft = 80;
constexpr int FieldRight = 560;
constexpr int FieldTop = 80;
constexpr int FieldBottom = 400;

FrameRateData* FrameRateOf(Task* task);

// Start-up, right after CreateTaskPool, so that the meter runs first in every pass.
void SpawnFrameRateTask();
// The meter's routine.
void UpdateFrameRate(Task* task);
