// The one text font: found through fontconfig by family in a fixed order of preference,
// opened with FreeType at 16 pixels, and rendered one glyph at a time as 1-bit cells.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/text/cp932_decode.h"

// One character cell's ink: row r, column c is lit when bit (15 - c) of rows[r] is set.
struct CellMask {
  std::uint16_t rows[CellHeight];
};

// The families tried in order; the first one that fontconfig really has is used.
extern const std::span<const char* const> DefaultFontFamilies;

// Finds and opens the first installed family of `families`; true when one was opened.
// Closes any font opened before.
bool OpenTextFont(std::span<const char* const> families);

// Drops the font and FreeType; drawing needs OpenTextFont again.
void CloseTextFont();

// The family name that was asked for and found, or empty when no font is open.
const std::string& OpenFontFamily();

// Renders `codePoint` without antialiasing into a cell `cellWidth` pixels wide, the
// baseline placed from the font's ascender; ink outside the cell is cut off. False when no
// font is open or the font has no glyph for it.
bool RenderGlyph(char32_t codePoint, int cellWidth, CellMask& mask);
