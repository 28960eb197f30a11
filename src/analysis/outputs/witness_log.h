// The way through written as a key log that capture and the window replay: lines
// "FRAME KEY down|up", a key held from its "down" frame up to the frame before its "up".
#pragma once

#include <string>
#include <vector>

#include "player/player.h"

// inputs[t - 1] is what is held in frame t. Keys are named left, right, up, down and shift.
std::string WitnessKeyLog(const std::vector<PlayerInput>& inputs);
