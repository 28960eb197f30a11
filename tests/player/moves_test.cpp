// The player's moves, worked out by hand: axis steps, diagonals, focus, opposite arrows
// cancelling, and each edge of the box holding the centre.
#include "player/player.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

struct MoveCase {
  const char* what;
  int x, y;  // where the centre starts
  PlayerInput input;
  int wantX, wantY;
};

// Fields of PlayerInput: left, right, up, down, focus.
const MoveCase MoveCases[] = {
    {"no key", 320, 360, {false, false, false, false, false}, 320, 360},
    {"left", 320, 360, {true, false, false, false, false}, 316, 360},
    {"right", 320, 360, {false, true, false, false, false}, 324, 360},
    {"up", 320, 360, {false, false, true, false, false}, 320, 356},
    {"down", 320, 200, {false, false, false, true, false}, 320, 204},
    {"up-left", 320, 360, {true, false, true, false, false}, 317, 357},
    {"up-right", 320, 360, {false, true, true, false, false}, 323, 357},
    {"down-left", 320, 200, {true, false, false, true, false}, 317, 203},
    {"down-right", 320, 200, {false, true, false, true, false}, 323, 203},
    {"focus left", 320, 360, {true, false, false, false, true}, 318, 360},
    {"focus down", 320, 200, {false, false, false, true, true}, 320, 202},
    {"focus up-right", 320, 360, {false, true, true, false, true}, 321, 359},
    {"focus down-left", 320, 200, {true, false, false, true, true}, 319, 201},
    {"focus alone", 320, 360, {false, false, false, false, true}, 320, 360},
    {"left and right cancel", 320, 360, {true, true, false, false, false}, 320, 360},
    {"up and down cancel", 320, 360, {false, false, true, true, false}, 320, 360},
    {"all four cancel", 320, 360, {true, true, true, true, true}, 320, 360},
    // One axis cancelled leaves a straight step of 4, not a diagonal's 3.
    {"left, right and up", 320, 360, {true, true, true, false, false}, 320, 356},
    {"up, down and right, focused", 320, 360, {false, true, true, true, true}, 322, 360},
    // Each edge: the step stops at the box and never goes past it.
    {"left edge, 2 px away", 90, 200, {true, false, false, false, false}, 88, 200},
    {"left edge, on it", 88, 200, {true, false, false, false, false}, 88, 200},
    {"right edge, 1 px away", 551, 200, {false, true, false, false, false}, 552, 200},
    {"right edge, on it", 552, 200, {false, true, false, false, false}, 552, 200},
    {"top edge, 3 px away", 200, 91, {false, false, true, false, false}, 200, 88},
    {"top edge, on it", 200, 88, {false, false, true, false, false}, 200, 88},
    {"bottom edge, 2 px away", 200, 390, {false, false, false, true, false}, 200, 392},
    {"bottom edge, on it", 200, 392, {false, false, false, true, false}, 200, 392},
    {"start, down", 320, 360, {false, false, false, true, false}, 320, 364},
    // A diagonal into a wall keeps its step along the wall.
    {"down-left along the left edge", 88, 200, {true, false, false, true, false}, 88, 203},
    {"up-right into the top-right corner", 551, 89, {false, true, true, false, false}, 552, 88},
    {"focus diagonal off the bottom-right corner", 552, 392, {true, false, true, false, true}, 551, 391},
    {"leaving the left edge", 88, 200, {false, true, false, false, false}, 92, 200},
};

TEST(PlayerMoves, TableWorkedByHand) {
  for (const MoveCase& c : MoveCases) {
    int x = c.x, y = c.y;
    MovePlayer(x, y, c.input);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.wantX, c.wantY)) << c.what << " from (" << c.x << ", " << c.y << ")";
  }
}

TEST(PlayerMoves, StartAndBoxAreTheFieldLessEightPixels) {
  // The field's border runs from (80, 80) to (560, 400).
  EXPECT_EQ(std::make_pair(PlayerStartX, PlayerStartY), std::make_pair(320, 360));
  EXPECT_EQ(std::make_pair(PlayerMinX, PlayerMaxX), std::make_pair(80 + 8, 560 - 8));
  EXPECT_EQ(std::make_pair(PlayerMinY, PlayerMaxY), std::make_pair(80 + 8, 400 - 8));
}

TEST(PlayerMoves, DistinctStepsAreExactlyTheStepsOfEveryKeyCombination) {
  std::set<std::pair<int, int>> fromKeys;
  for (int bits = 0; bits < 32; ++bits) {
    const PlayerInput input{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    const PlayerStep step = StepFor(input);
    fromKeys.insert({step.dx, step.dy});
  }
  std::set<std::pair<int, int>> listed;
  for (const PlayerStep& step : DistinctSteps) listed.insert({step.dx, step.dy});
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(DistinctStepCount)) << "a step is listed twice";
  EXPECT_EQ(listed, fromKeys);
  EXPECT_EQ(std::make_pair(DistinctSteps[0].dx, DistinctSteps[0].dy), std::make_pair(0, 0));
  // Hand count: standing, 4 straight and 4 diagonal steps quick, and as many focused.
  EXPECT_EQ(fromKeys.size(), 17u);
}

}  // namespace
