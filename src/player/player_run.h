// The player in a running program: where it is, what it has taken, and the routines a
// frame calls on it. A plain record, so that saving a running barrage saves the player.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "player/contact.h"
#include "player/player.h"

// The player's keys, PC set-1 scan codes: the arrows (extended codes) and both Shifts.
constexpr int KeyUp = 0xC8;
constexpr int KeyDown = 0xD0;
constexpr int KeyLeft = 0xCB;
constexpr int KeyRight = 0xCD;
constexpr int KeyLeftShift = 0x2A;
constexpr int KeyRightShift = 0x36;

// Frames the player flashes after a hit.
constexpr int HitFlashFrames = 30;

struct PlayerRun {
  int x = PlayerStartX;
  int y = PlayerStartY;
  bool focused = false;
  ContactRadii radii;
  std::int64_t hits = 0;           // bullets that hit, since start-up
  std::int64_t grazes = 0;         // bullets that grazed, each once, since start-up
  int flash = 0;                   // frames of flashing left, HitFlashFrames after a hit
  std::int64_t frame = 0;          // frames moved since the last restart, counted from 1
  std::int64_t firstHitFrame = 0;  // the frame of the first hit since the last restart; 0 for none
};

// The radii asked for, each defaulting to ContactRadii's own.
ContactRadii RadiiOr(std::optional<double> hitbox, std::optional<double> bullet);

// A one-pixel circle of `radius` around (x, y), the points of each octant mirrored: the
// player's ring, and the clearance radius the analysis shows.
void DrawRing(int x, int y, int radius, ColorValue color);

// The keys that move the player: the arrows, and either Shift for focus.
PlayerInput PlayerInputOf(const std::uint8_t keys[KeyStateCount]);

// Back to the start, not flashing, at frame 0 with no first hit (a restart); the counts stay.
void RestartPlayer(PlayerRun& player);

// One frame, before the bullets move: counts the frame, lets the flash run down, moves.
void StepPlayer(PlayerRun& player, const PlayerInput& input);

// Tests one bullet that has just moved this frame to (bx, by). A hit counts one hit, starts
// the flash and returns true: the caller removes the bullet. A graze counts once per bullet,
// for which `grazed` is the bullet's own flag, 0 until it grazes.
bool TouchPlayer(PlayerRun& player, double bx, double by, std::int32_t& grazed);

// The status line under the field: hits, grazes and the first hit's frame ("-" for none).
void DrawPlayerStatus(const PlayerRun& player, ColorValue color);

// Draws the player where it is: a yellow ring, a colour no bullet of the sheet has, so the
// eye finds it at once, with the hitbox as a white dot while focused; red and blinking
// while it flashes.
void DrawPlayer(const PlayerRun& player);
