// What the analysis beside play draws over the field: the safe region (V) as a faint tint
// under the bullets, and the last region reachable at the tightest moment (T).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "player/player.h"

// A safe set as the sets file holds it, once inflated: one row of bits per row of the box
// the player's centre stays in, bit x - PlayerMinX of row y - PlayerMinY set when (x, y) is
// in the set; each row SafeRowWords 64-bit words.
constexpr int SafeWidth = PlayerMaxX - PlayerMinX + 1;
constexpr int SafeHeight = PlayerMaxY - PlayerMinY + 1;
constexpr int SafeRowWords = (SafeWidth + 63) / 64;
constexpr std::size_t SafeSetBytes = sizeof(std::uint64_t) * SafeRowWords * SafeHeight;

// The tint of the safe region and of the way's next second, and the tightest region's mark.
ColorValue SafeTint();
ColorValue WayTint();
ColorValue TightMark();

// Frames of the way drawn ahead of the frame shown, for an answer without safe sets.
constexpr std::int64_t WayAheadFrames = 60;

// Compresses a set of SafeSetBytes for the file; false when zlib fails.
bool PackSafeSet(const void* rows, std::string& packed);
// Frame `frame`'s safe set of the answer beside play, at the radius V shows (the given one,
// or the clearance after V's second press), read from the sets file, or null when there is
// none; valid until the next call.
const std::uint64_t* ReadSafeSet(std::int64_t frame);

// Draws, for frame `frame` (the frame the loop is about to show, kept in Beside.shownFrame
// whether drawn or not), the safe set or the way's next second, at the radius V shows: under
// the bullets, so before the task pass. Nothing without an answer, and nothing past the
// frames analysed.
void DrawSafeOverlay(std::int64_t frame);
// The frame last shown lies past the frames the answer analysed.
bool PastAnalysed();
// Draws the last region reachable before the set closes, one step above the clearance, as the
// report picture marks it: a box two pixels outside its bounds and a cross on its centre; and
// a circle of the clearance radius on the player, at (playerX, playerY).
void DrawTightRegion(int playerX, int playerY);
