// The player's moves.
#include "player/player.h"

#include <algorithm>

PlayerStep StepFor(const PlayerInput& input) {
  const int sx = (input.right ? 1 : 0) - (input.left ? 1 : 0);
  const int sy = (input.down ? 1 : 0) - (input.up ? 1 : 0);
  // Judged after opposite arrows cancel, so left with both up and down held is a straight move of
  // 4, not a diagonal of 3.
  const bool diagonal = sx != 0 && sy != 0;
  const int size = input.focus ? (diagonal ? FocusDiagonalStep : FocusStep) : (diagonal ? QuickDiagonalStep : QuickStep);
  return PlayerStep{sx * size, sy * size};
}

void MovePlayer(int& x, int& y, const PlayerInput& input) {
  const PlayerStep step = StepFor(input);
  // The clamp can shorten a step: from x = 550, a quick step right ends at 552.
  x = std::clamp(x + step.dx, PlayerMinX, PlayerMaxX);
  y = std::clamp(y + step.dy, PlayerMinY, PlayerMaxY);
}

// StepFor's results written out by hand, so a changed step constant must be changed here too.
const PlayerStep DistinctSteps[DistinctStepCount] = {
    {0, 0},   {-4, 0}, {4, 0},  {0, -4},  {0, 4},  {-3, -3}, {3, -3}, {-3, 3}, {3, 3},
    {-2, 0},  {2, 0},  {0, -2}, {0, 2},   {-1, -1}, {1, -1},  {-1, 1}, {1, 1},
};
