// Helpers for reading text back out of the headless frame: a sentinel background, the
// pixels of one colour, and a cell of the frame as a mask.
#pragma once

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/raster/frame.h"
#include "platform/text/glyphs.h"
#include "platform/headless/headless.h"

namespace text_test {

constexpr ColorValue Background = 0x5A5A5A5Au;
// Not opaque on purpose: the value given is the value written, whatever it is.
constexpr ColorValue Ink = 0x12C0FFEEu;

// The program's own texts, as the status step passes them.
constexpr const char* AngleHelp = "A\x81\xccZ\x82\xc5\x93\x47\x92\x65\x94\xad\x8e\xcb\x8a\x70\x93\x78\x95\xcf\x8d\x58";
constexpr const char* SpeedHelp = "S\x81\xccX\x82\xc5\x93\x47\x92\x65\x91\xac\x93\x78\x95\xcf\x8d\x58";
constexpr const char* AngleLine = "\x94\xad\x8e\xcb\x8a\x70\x93\x78 %.03f";
constexpr const char* SpeedLine = "\x93\x47\x92\x65\x91\xac\x93\x78 %.02f";
constexpr const char* CountLine = "\x93\x47\x92\x65\x91\x8d\x90\x94 %d\x94\xad";

inline void ClearFrame() { FillFrame(Background); }

inline std::vector<ColorValue> Snapshot() { return {std::begin(FramePixels), std::end(FramePixels)}; }

// Empty when the frames match; else how many pixels differ and where the first one is.
inline std::string FrameDifference(const std::vector<ColorValue>& drawn, const std::vector<ColorValue>& expected) {
  int count = 0;
  std::ostringstream first;
  for (std::size_t i = 0; i < drawn.size() && i < expected.size(); ++i) {
    if (drawn[i] == expected[i]) continue;
    if (count++ == 0)
      first << std::hex << " first at (" << std::dec << i % ScreenWidth << ", " << i / ScreenWidth << "): expected 0x"
            << std::hex << expected[i] << ", drawn 0x" << drawn[i];
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ;" + first.str();
}

inline int CountPixels(ColorValue color) {
  int count = 0;
  for (ColorValue pixel : FramePixels) count += pixel == color ? 1 : 0;
  return count;
}

// Pixels that are neither the background nor the ink.
inline int CountStrayPixels() {
  return ScreenWidth * ScreenHeight - CountPixels(Background) - CountPixels(Ink);
}

// The ink of the frame region at (left, top), `width` wide and one cell high, as a mask.
inline CellMask MaskAt(int left, int top, int width) {
  CellMask mask{};
  for (int row = 0; row < CellHeight; ++row)
    for (int column = 0; column < width; ++column)
      if (FramePixels[(top + row) * ScreenWidth + left + column] == Ink)
        mask.rows[row] = static_cast<std::uint16_t>(mask.rows[row] | (0x8000u >> column));
  return mask;
}

inline int InkIn(const CellMask& mask) {
  int count = 0;
  for (std::uint16_t row : mask.rows) count += __builtin_popcount(row);
  return count;
}

inline bool SameMask(const CellMask& a, const CellMask& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::string Rows(const CellMask& mask) {
  std::string out;
  for (std::uint16_t row : mask.rows) {
    for (int column = 0; column < WideCellWidth; ++column) out += (row & (0x8000u >> column)) != 0 ? '#' : '.';
    out += '\n';
  }
  return out;
}

// A heap copy holding exactly the bytes and their NUL, so that reading past it is caught.
inline std::unique_ptr<char[]> ExactCopy(const std::string& bytes) {
  auto copy = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(copy.get(), bytes.c_str(), bytes.size() + 1);
  return copy;
}

// A fresh platform, frame and font for each test; `families` picks the font.
inline void ResetText(std::span<const char* const> families = DefaultFontFamilies) {
  ResetHeadless();
  ResetTextGlyphs(families);
  ClearFrame();
}

}  // namespace text_test
