// Measuring and showing the frame rate, and drawing the field border.
#include "display/frame_rate.h"

#include <new>

ColorValue HudColor = 0;
bool MeteredFrame = true;

namespace {
constexpr int FramesPerWindow = 50;
}  // namespace

FrameRateData* FrameRateOf(Task* task) { return std::launder(reinterpret_cast<FrameRateData*>(task->data)); }

void SpawnFrameRateTask() {
  Task* task = AcquireTask(UpdateFrameRate);
  if (task == nullptr) return;
  new (task->data) FrameRateData{0, 0, 0, 0.0};
}

void UpdateFrameRate(Task* task) {
  if (!MeteredFrame) {
    // An unseen frame is still a pass: the text drawn after it is white, as after a seen one.
    HudColor = RgbColor(255, 255, 255);
    return;
  }
  FrameRateData* meter = FrameRateOf(task);
  if (meter->frameCounter == 0) meter->windowStart = ClockMilliseconds();
  if (meter->frameCounter == FramesPerWindow - 1) {
    meter->windowEnd = ClockMilliseconds();
    meter->frameCounter = 0;
    // The two readings are 49 frames apart but the divisor is 50, as the display has always shown it.
    // The clock wraps after about 24.8 days: subtract as it wraps, then read the span as signed.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(meter->windowEnd) -
                                                   static_cast<std::uint32_t>(meter->windowStart));
    meter->rate = 1000.0 / (elapsed / static_cast<double>(FramesPerWindow));
  } else {
    meter->frameCounter += 1;
  }
  if (meter->rate != 0.0) DrawFormattedText(417, 20, HudColor, "FPS %.1f", meter->rate);
  HudColor = RgbColor(255, 255, 255);
  DrawLine(FieldLeft, FieldTop, FieldRight, FieldTop, HudColor, 1);
  DrawLine(FieldLeft, FieldBottom, FieldRight, FieldBottom, HudColor, 1);
  DrawLine(FieldLeft, FieldTop, FieldLeft, FieldBottom, HudColor, 1);
  DrawLine(FieldRight, FieldTop, FieldRight, FieldBottom, HudColor, 1);
}
