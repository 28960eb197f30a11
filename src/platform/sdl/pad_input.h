// A game controller's input as the keys it stands for, so that everything above the platform
// (the controls, practice, key logs, replays, the analysis's ways) sees only keys. And the
// check of a --pad-map file, line by line, before SDL reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The stick's travel, of 32767 either way, inside which it reads as centred.
constexpr int StickDeadZone = 8000;

// One pad as SDL's game-controller API reports it: buttons by their place (south is A on an
// Xbox pad, cross on a PlayStation one) and the left stick's axes, -32768 to 32767, y down.
struct PadState {
  bool up = false, down = false, left = false, right = false;  // the d-pad
  int stickX = 0, stickY = 0;
  bool south = false, east = false, west = false, north = false;
  bool leftShoulder = false, rightShoulder = false;
  bool back = false, start = false;
};

// Sets the keys the pad holds (never clears one the keyboard holds): the d-pad and the stick
// past its dead zone the arrows, each axis on its own (so eight directions); south Shift
// (focus), start Space (pause), east . (a frame while paused), west Backspace (rewind while
// held), the shoulders [ and ] (the jumps), north Tab (slow motion), back R (restart).
void AddPadKeys(const PadState& pad, std::uint8_t keys[KeyStateCount]);

// The most a --pad-map file may hold, so that a wrong file cannot take unbounded memory.
constexpr std::size_t MaxPadMapBytes = 1u << 20;

// Checks the text of a mapping file named `name`: every line blank, a '#' comment, or
// "GUID,NAME,MAPPING..." with a GUID of 32 hex digits, as SDL's mapping strings are. False
// with "NAME:LINE: what is wrong" for the first bad line, or "NAME: ..." for a file with
// no mapping at all.
bool CheckPadMapText(const std::string& name, std::string_view text, std::string& error);
