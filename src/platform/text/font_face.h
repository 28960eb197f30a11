// The one text font: found through fontconfig by family in a fixed order of preference,
// else as fontconfig's best Japanese or any font at all, opened with FreeType at 16 pixels,
// and rendered one glyph at a time as 1-bit cells.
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

enum class FontFallback {
  None,          // only the families asked for
  AnyInstalled,  // then fontconfig's best monospace Japanese font, then its best font
                 // that has the ASCII characters
};

// Finds and opens the first installed family of `families`, else the fallback; true when
// a font was opened. Closes any font opened before.
bool OpenTextFont(std::span<const char* const> families, FontFallback fallback);

// Drops the font and FreeType; drawing needs OpenTextFont again.
void CloseTextFont();

// The family name that was asked for and found (for a fallback the font's own family
// name), or empty when no font is open.
const std::string& OpenFontFamily();

// Renders `codePoint` without antialiasing into a cell `cellWidth` pixels wide, the
// baseline placed from the font's ascender; ink outside the cell is cut off. False when no
// font is open or the font has no glyph for it.
bool RenderGlyph(char32_t codePoint, int cellWidth, CellMask& mask);
