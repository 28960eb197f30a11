// The program from start-up to shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "spirals/loop_state.h"
#include "options/options.h"
#include "tasks/task_pool.h"

// The sprite sheet's tiles, one bullet picture each, in one row.
constexpr int SheetTileSize = 24;

// Whether the sheet at `path` gives the bullets their pictures; false when it is missing, not a
// PNG the program decodes, or smaller than one tile (the bullets would be invisible).
bool SheetDrawable(const std::string& path);

// What the command line may change about the spirals; the defaults are the program run
// with no argument.
struct SpiralSetup {
  std::string sheetPath = "gliv.png";
  double angleStep = InitialAngleStep;
  double bulletSpeed = InitialBulletSpeed;
  bool player = false;  // --player
  bool presenting = true;          // a window, not a capture: slow motion works
  std::int64_t fromFrame = 0;      // --from (with --player): the first frame shown
  ContactRadii radii;
  bool analysis = true;            // with the player: the analysis beside play (--no-analysis: off)
  bool overlay = false;            // --overlay: a capture draws the safe region
  bool overlayClearance = false;   // at the clearance radius (--overlay clearance)
  std::int64_t analysisSpan = 0;   // a window's --frames: the analysis beside play's span; 0 for the default
};

// The spirals' setup that the options ask for.
SpiralSetup SpiralSetupFrom(const ProgramOptions& options);

// Brings the platform up, runs the frame loop until Escape or a closed window, shuts
// down. Returns the exit code: 0 after a normal end, -1 when start-up failed.
int RunProgram(const SpiralSetup& setup = {});

// One iteration of the loop: returns false when the loop ends.
bool RunFrame();

// The part of an iteration before the present: clear, keys, emitters, controls, task pass.
// Returns false, having drawn nothing, when Escape ends the loop.
bool DrawFrame();

// Each emitter turns by the angle step and fires one bullet.
void FireEmitters();

// A spiral bullet's routine while the player plays: move, then the player's test (a hit
// removes it before it is drawn), then draw and cull.
void UpdateBulletNearPlayer(Task* task);
