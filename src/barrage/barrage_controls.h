// The barrage's keys and its lines of status, help and error text.
// One step of the barrage loop, before the task pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "player/player_run.h"

constexpr int KeyR = 0x13;
constexpr int KeySpace = 0x39;
constexpr int KeyPeriod = 0x34;
constexpr int KeyPageUp = 0xC9;
constexpr int KeyPageDown = 0xD1;

// What the keys asked for this frame, beyond the settings they change themselves.
struct BarrageRequests {
  bool restart;  // R went down
  bool step;     // . went down while paused
  int flip;      // 1 when Page Down went down, -1 for Page Up, 0 for neither or both
};

// Held keys change rank and speed scale once a frame; R, Space, . and Page Up/Down act
// when they go down. Space toggles Paused. The arrows and Shift are the player's (PlayerInputOf).
BarrageRequests RunBarrageControls(const std::uint8_t keys[KeyStateCount], const std::uint8_t previous[KeyStateCount]);

// The status and help lines, in the loop's text colour; `place` is the library's "12/73",
// empty for one file; `frame` the frame shown, numbered as capture numbers it; `mode` a word
// for rewind or slow motion, or "". The bullet count and the refused shots are the shown
// frame's (Barrage.shownBullets, Barrage.shownRefused).
void DrawBarrageStatus(const std::string& place, std::int64_t frame, const char* mode);
// The error line, if any, drawn over everything else; else the analysis's line.
void DrawBarrageError();

// Code page 932 text as it fits `cells` cells (two for a two-byte character): whole, or cut
// and ended with "…" within them.
std::string FitCells(const std::string& text, int cells);
// An error as the window shows it from x 80 to its right edge: one line, or two, broken at a
// space where one keeps half the first line, the second shortened with "…".
std::vector<std::string> ErrorLines(const std::string& error);
// The window's title for the pattern file at `path`: its file name and the program's name.
std::string BarrageWindowTitle(const std::string& path);
