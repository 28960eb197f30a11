// The cell masks that text drawing writes, rendered once per character and kept in a small
// bounded cache, so that drawing the same status lines every frame needs no FreeType work.
#pragma once

#include <span>

#include "platform/text/cp932_decode.h"
#include "platform/text/font_face.h"

// The cell of a character the text cannot show (a lone lead byte, a bad or unmapped pair,
// a character the font lacks): a hollow box one pixel inside the cell, rows 1 to 14.
CellMask ReplacementMask(int cellWidth);

// The mask for one character from NextCp932Char; the font is opened on first use. Null when
// no font could be found, in which case text draws nothing.
const CellMask* GlyphFor(const Cp932Char& character);

// Drops the cache and the font; the next GlyphFor looks for a font afresh: the program's
// own way (the default families, then any installed font fontconfig offers), or only the
// given `families`.
void ResetTextGlyphs();
void ResetTextGlyphs(std::span<const char* const> families);

// How many characters were rendered (cache misses) since the last reset.
int GlyphRenderCount();
