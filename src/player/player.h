// The player: a point that the arrows move by whole pixels inside the field, quick or
// focused (Shift), and whose hitbox the bullets are tested against once a frame.
#pragma once

#include <cstdint>

// Where the player starts each run, and the box its centre stays in: at least 8 pixels
// inside the field's border.
constexpr int PlayerStartX = 320;
constexpr int PlayerStartY = 360;
constexpr int PlayerMinX = 88;
constexpr int PlayerMaxX = 552;
constexpr int PlayerMinY = 88;
constexpr int PlayerMaxY = 392;

// Pixels a frame along one axis, and on each axis of a diagonal, quick and focused.
constexpr int QuickStep = 4;
constexpr int QuickDiagonalStep = 3;
constexpr int FocusStep = 2;
constexpr int FocusDiagonalStep = 1;

// The keys that move the player in one frame.
struct PlayerInput {
  bool left;
  bool right;
  bool up;
  bool down;
  bool focus;
};

// A move in pixels; y grows downwards.
struct PlayerStep {
  int dx;
  int dy;
};

// The step the keys ask for: opposite arrows cancel, two axes make a diagonal.
PlayerStep StepFor(const PlayerInput& input);

// Moves a centre by one frame's input and keeps each axis inside the box on its own.
void MovePlayer(int& x, int& y, const PlayerInput& input);

// Every distinct step a frame can take, (0, 0) first: the moves the analyser tries.
constexpr int DistinctStepCount = 17;
extern const PlayerStep DistinctSteps[DistinctStepCount];
