// The state every case measures: the pattern's own bullets filling the pool, kept as a
// snapshot so that each iteration draws the very same 9,999 sprites.
#pragma once

#include <vector>

#include "platform/platform.h"

// One sprite as the bullets' pass draws it in the measured frame.
struct PlacedSprite {
  int x;
  int y;
  double heading;  // radians, clockwise
  ImageHandle image;
};

// A clean headless start: program state reset, the project's sheet loaded (exits if it cannot
// be), a fresh pool with the meter as its first task.
void StartBenchHeadless();
// Loads the sheet, fills the pool and takes the snapshot. Safe to call more than once.
void PrepareFullPool();
// Puts the pool and the loop's state back as they were in the snapshot.
void RestoreFullPool();
// The frame-loop steps of one frame up to the task pass, without present or pump.
void RunFrameWithoutPresent();
// Where the snapshot's bullets are drawn in the next frame, and with which tile.
const std::vector<PlacedSprite>& FullPoolSprites();
