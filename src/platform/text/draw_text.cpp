// Drawing code page 932 text into the frame: one cell per character, its width taken from
// the bytes, only the glyph's own pixels written, in exactly the given colour.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/backend_hooks.h"
#include "platform/text/cp932_decode.h"
#include "platform/raster/frame.h"
#include "platform/text/glyphs.h"
#include "platform/platform.h"

namespace {
constexpr int FormatBufferSize = 1024;

// Writes the mask's lit pixels with the cell's top-left at (left, top), clipped to the frame.
void DrawCell(const CellMask& mask, std::int64_t left, std::int64_t top, ColorValue color) {
  for (int row = 0; row < CellHeight; ++row) {
    const std::int64_t y = top + row;
    if (y < 0 || y >= ScreenHeight || mask.rows[row] == 0) continue;
    ColorValue* line = FramePixels + y * ScreenWidth;
    // Bit 15 is the cell's first column; only the lit bits are visited.
    for (std::uint32_t lit = mask.rows[row]; lit != 0;) {
      const int column = __builtin_clz(lit) - 16;
      lit &= ~(0x8000u >> column);
      const std::int64_t x = left + column;
      if (x >= 0 && x < ScreenWidth) {
        line[x] = color;
        MarkFramePixelDrawn(static_cast<int>(x), static_cast<int>(y));
      }
    }
  }
}
}  // namespace

int DrawText(int x, int y, const char* text, ColorValue color, ColorValue /*edgeColor: no edge is drawn*/) {
  WaitWhileInactive();
  if (text == nullptr) return -1;
  // Wide integers: pens far off-screen must not overflow while they advance.
  std::int64_t pen = x;
  const std::int64_t top = y;
  const bool rowsVisible = top > -CellHeight && top < ScreenHeight;
  while (*text != '\0' && rowsVisible && pen < ScreenWidth) {
    const Cp932Char character = NextCp932Char(text);
    if (pen + character.cellWidth > 0) {
      const CellMask* mask = GlyphFor(character);
      if (mask == nullptr) break;  // no font: text draws nothing
      DrawCell(*mask, pen, top, color);
    }
    pen += character.cellWidth;
    text += character.length;
  }
  return 0;
}

int DrawFormattedText(int x, int y, ColorValue color, const char* format, ...) {
  if (format == nullptr) {
    WaitWhileInactive();
    return -1;
  }
  char buffer[FormatBufferSize];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0) {
    WaitWhileInactive();
    return -1;
  }
  // A longer result is cut to what fits, and never in the middle of a two-byte character.
  if (length >= FormatBufferSize) buffer[Cp932BoundaryAtOrBefore(buffer, FormatBufferSize - 1)] = '\0';
  return DrawText(x, y, buffer, color, 0);
}
