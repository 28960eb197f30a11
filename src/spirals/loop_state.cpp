// The loop's state and the reset that gives every run the same start.
#include "spirals/loop_state.h"

#include <algorithm>
#include <iterator>

#include "bullets/bullet.h"
#include "display/frame_rate.h"
#include "tasks/task_pool.h"

// Holds the globals the frame loop reads and changes in place, and puts them back to their
// starting values.
double AngleStep = InitialAngleStep;
double BulletSpeed = InitialBulletSpeed;
double LeftAngle = 0.0;
double RightAngle = 0.0;
std::uint8_t KeyStates[KeyStateCount];
bool PlayerOn = false;
PlayerRun SpiralPlayer;
bool SpiralsShown = true;

// Must run before RunProgram stores the setup's angle step, speed and radii, which it would
// otherwise wipe.
void ResetProgramState() {
  AngleStep = InitialAngleStep;
  BulletSpeed = InitialBulletSpeed;
  LeftAngle = 0.0;
  RightAngle = 0.0;
  std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
  PlayerOn = false;
  SpiralPlayer = PlayerRun{};
  SpiralsShown = true;
  // StartUp loads the sheet into these afterwards; a later reset would lose the tiles.
  std::fill(std::begin(BulletImages), std::end(BulletImages), 0);
  LiveBulletCount = 0;
  HudColor = 0;
  MeteredFrame = true;
}
