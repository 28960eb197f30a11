// Small helpers for the core tests: reading the software frame and starting clean.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "tasks/task_pool.h"

inline ColorValue PixelAt(int x, int y) { return FramePixels[y * ScreenWidth + x]; }

inline std::vector<ColorValue> SnapshotFrame() { return {std::begin(FramePixels), std::end(FramePixels)}; }

// How many pixels of the rectangle [x0, x1) x [y0, y1) hold exactly this value.
inline int CountPixels(int x0, int y0, int x1, int y1, ColorValue value) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += PixelAt(x, y) == value ? 1 : 0;
  return count;
}

// The rectangle's pixels, row by row, for comparing two renderings of the same place.
inline std::vector<ColorValue> Region(int x0, int y0, int x1, int y1) {
  std::vector<ColorValue> out;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(PixelAt(x, y));
  return out;
}

// The status line's bullet count, "敵弾総数 N発" from x 417 on the first row, as the frame shows it.
inline std::vector<ColorValue> CountCells() {
  const std::vector<ColorValue> frame = SnapshotFrame();
  std::vector<ColorValue> cells;
  for (int y = 0; y < 20; ++y)
    for (int x = 417; x < ScreenWidth; ++x) cells.push_back(frame[static_cast<std::size_t>(y * ScreenWidth + x)]);
  return cells;
}

// The frame-rate meter's line (cells from x 417 on the second row), blacked out in a picture:
// the meter reads the clock, so two plays of the same frames differ there.
inline void BlankMeterLine(std::vector<ColorValue>& pixels) {
  for (int y = 20; y < 40; ++y)
    for (int x = 417; x < ScreenWidth; ++x) pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = 0;
}

// The replay's status row above the field ("way 412/468"), blacked out in a picture: for
// comparing a replaying window's frame with a straight play's, which has no replay to name.
// The tests of the replay's end read that row themselves.
inline void BlankReplayStatusRow(std::vector<ColorValue>& pixels) {
  for (int y = 60; y < 80; ++y)
    for (int x = 80; x < ScreenWidth; ++x) pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = 0;
}

// A clean start for tests that drive the pieces by hand: headless platform, no images,
// the program's state as before start-up, and an empty pool.
inline void StartClean() {
  ResetHeadless();
  ResetImages();
  ResetProgramState();
  CreateTaskPool();
}
