// The frame loop's own state: the two live settings, the emitters' angles and the keys.
// Changed only by the loop and its controls step.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "player/player_run.h"

extern double AngleStep;    // radians per frame
extern double BulletSpeed;  // pixels per frame
extern double LeftAngle;    // the left emitter's current angle, never reduced to one turn
extern double RightAngle;
extern std::uint8_t KeyStates[KeyStateCount];
extern bool PlayerOn;            // --player: the spirals are played
extern PlayerRun SpiralPlayer;   // the player, while PlayerOn
extern bool SpiralsShown;        // false while practice plays frames unseen (bullets not drawn)

constexpr double InitialAngleStep = 0.3;
constexpr double InitialBulletSpeed = 3.0;

// The loop's state that a frame changes, saved and put back whole by practice.
struct SpiralRun {
  double angleStep = InitialAngleStep;
  double bulletSpeed = InitialBulletSpeed;
  double leftAngle = 0.0;
  double rightAngle = 0.0;
  PlayerRun player;
  std::int32_t shownBullets = 0;  // the count the frame showed, before its pass
};

constexpr int KeyEscape = 0x01;

// The emitters: 200 pixels apart on one row, each firing its own tile.
constexpr double LeftEmitterX = 208.0;
constexpr double RightEmitterX = 408.0;
constexpr double EmitterY = 228.0;
constexpr int LeftEmitterImage = 0;
constexpr int RightEmitterImage = 1;

// Every piece of program state as it is before start-up, so that a run starts clean.
void ResetProgramState();
