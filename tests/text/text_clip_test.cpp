// Text partly or wholly outside the frame: exactly the on-screen part of each cell is
// drawn and nothing is written outside the frame (the sanitizer build watches the array).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "text_frame.h"

namespace {
using namespace text_test;

// The frame that drawing `text` at (x, y) should give: each character's cell mask placed
// at its pen position, with everything outside the frame dropped.
std::vector<bool> ExpectedInk(std::int64_t x, std::int64_t y, const char* text) {
  std::vector<bool> ink(ScreenWidth * ScreenHeight, false);
  // A 64-bit pen cannot wrap here: from INT_MAX - 4 the second character already starts past
  // INT_MAX.
  std::int64_t pen = x;
  while (*text != '\0') {
    const Cp932Char character = NextCp932Char(text);
    // Taking the masks from GlyphFor means the test checks placement and clipping, not the shape
    // of the glyphs.
    const CellMask& mask = *GlyphFor(character);
    for (int row = 0; row < CellHeight; ++row)
      for (int column = 0; column < WideCellWidth; ++column) {
        const std::int64_t px = pen + column;
        const std::int64_t py = y + row;
        if ((mask.rows[row] & (0x8000u >> column)) == 0) continue;
        // Both coordinates are tested before indexing, since a column one past the right edge
        // would otherwise count as column 0 of the next row.
        if (px >= 0 && px < ScreenWidth && py >= 0 && py < ScreenHeight) ink[py * ScreenWidth + px] = true;
      }
    pen += character.cellWidth;
    // A lone lead byte moves the pen 16 pixels but the text only one byte, which lands on the NUL.
    text += character.length;
  }
  return ink;
}

TEST(TextClip, OnlyTheOnScreenPartIsDrawn) {
  ResetText();
  std::string longText;
  // The whole string is 500 * 24 = 12000 px wide, so at x -11990 its last cell covers columns -6
  // to 9.
  for (int i = 0; i < 500; ++i) longText += "A\x94\xad";  // A発, 24 px a pair
  const std::string shortText = "A\x81\xccZ\x94\xadg\x81";  // ends in a lone lead byte: a box
  struct Case {
    const char* name;
    int x;
    int y;
    // A reference, so the two strings above must outlive the table.
    const std::string& text;
    // Guards against a hollow pass: with no glyph ink at all, drawn and expected would agree in
    // every case.
    bool anyInk;
  };
  // At y -14 the cell's rows 14 and 15 land on frame rows 0 and 1; at y -16 nothing is left.
  const Case cases[] = {
      {"on screen", 100, 100, shortText, true},
      {"partly off the left", -4, 100, shortText, true},
      {"first cell wholly off the left", -20, 100, shortText, true},
      {"partly off the right", 620, 100, shortText, true},
      {"partly off the top", 100, -8, shortText, true},
      {"two rows left at the top", 100, -14, shortText, true},
      {"just above the top", 100, -16, shortText, false},
      {"partly off the bottom", 100, 472, shortText, true},
      {"two rows left at the bottom", 100, 478, shortText, true},
      {"just below the bottom", 100, 480, shortText, false},
      {"top-left corner", -6, -6, shortText, true},
      {"bottom-right corner", 630, 470, shortText, true},
      {"just right of the frame", 640, 100, shortText, false},
      {"far left", -100000, 100, shortText, false},
      {"far right", 100000, 100, shortText, false},
      {"far up", 100, -100000, shortText, false},
      {"far down", 100, 100000, shortText, false},
      {"most negative", INT_MIN, INT_MIN, shortText, false},
      {"most positive", INT_MAX, INT_MAX, shortText, false},
      {"pen would overflow an int", INT_MAX - 4, 100, shortText, false},
      {"most negative x, visible row", INT_MIN, 100, longText, false},
      {"long text crossing the whole width", -6000, 200, longText, true},
      {"long text, only its tail on screen", -11990, 200, longText, true},
  };
  for (const Case& c : cases) {
    ClearFrame();
    // Text wholly outside the frame still returns 0; being off screen is no failure.
    EXPECT_EQ(DrawText(c.x, c.y, c.text.c_str(), Ink, 0), 0) << c.name;
    const std::vector<bool> expected = ExpectedInk(c.x, c.y, c.text.c_str());
    int mismatches = 0;
    int ink = 0;
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
      const bool drawn = FramePixels[i] == Ink;
      ink += drawn ? 1 : 0;
      // The count rises with each mismatch, but only the first is described.
      if (drawn != expected[i] && mismatches++ == 0)
        ADD_FAILURE() << c.name << ": first wrong pixel (" << i % ScreenWidth << ", " << i / ScreenWidth
                      << ") expected " << (expected[i] ? "ink" : "background");
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    EXPECT_EQ(ink > 0, c.anyInk) << c.name << ": " << ink << " pixels of ink";
    // The comparison above takes any pixel that is not Ink for background, so a wrongly coloured
    // one shows up only in this count.
    EXPECT_EQ(CountStrayPixels(), 0) << c.name;
  }
}

}  // namespace
