// Where text lands: one cell per character with its width from the bytes, each cell holding
// exactly its glyph, a hollow box or nothing, in exactly the given colour; for each font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text_frame.h"

namespace {
using namespace text_test;

// Fixture that opens one font, named by the test parameter, before each test, so a result can't
// come from a fallback font unnoticed. Each test starts on a cleared frame.
class TextLayout : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    families_[0] = GetParam();
    ResetText(families_);
    // This draw comes before the family check so that text has been used once under the new family
    // list; ClearFrame then removes the A, which would otherwise count as ink in the test.
    DrawText(0, 0, "A", Ink, 0);
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    ASSERT_EQ(OpenFontFamily(), GetParam()) << "font missing: run scripts/install-deps.sh";
    ClearFrame();
  }
  void TearDown() override { ResetTextGlyphs(); }

  const char* families_[1] = {};
};

// The first and last lit rows of a mask (-1 when empty), and whether ink crosses column 8.
struct InkExtent {
  int top = -1;
  int bottom = -1;
  // Greatest lit column over all rows, counted from 0 at the left; also -1 when empty.
  int right = -1;
};
// Bit 15 of a row is its leftmost column. A mask whose only lit row is row 3 with 0x1800 gives top
// 3, bottom 3 and right 4.
InkExtent ExtentOf(const CellMask& mask) {
  InkExtent extent;
  for (int row = 0; row < CellHeight; ++row) {
    if (mask.rows[row] == 0) continue;
    if (extent.top < 0) extent.top = row;
    extent.bottom = row;
    for (int column = 0; column < WideCellWidth; ++column)
      if ((mask.rows[row] & (0x8000u >> column)) != 0 && column > extent.right) extent.right = column;
  }
  return extent;
}

TEST_P(TextLayout, GlyphsSitOnABaselineInsideTheCell) {
  const InkExtent capital = ExtentOf(*GlyphFor(NextCp932Char("A")));
  const InkExtent descender = ExtentOf(*GlyphFor(NextCp932Char("g")));
  const InkExtent kanji = ExtentOf(*GlyphFor(NextCp932Char("\x94\xad")));  // 発
  // An empty glyph has -1 everywhere, so it fails here although it would pass the upper limits
  // below.
  EXPECT_GE(capital.top, 1) << "room above a capital";
  EXPECT_GE(capital.bottom, 10) << "a capital reaches down to the baseline";
  EXPECT_LE(capital.bottom, 14) << "room below the baseline for descenders";
  EXPECT_LT(capital.right, NarrowCellWidth);
  EXPECT_GT(descender.bottom, capital.bottom) << "g descends below the baseline";
  EXPECT_LE(kanji.top, 2) << "a kanji fills its cell from the top";
  EXPECT_GE(kanji.bottom, 12) << "a kanji fills its cell to the bottom";
  EXPECT_GE(kanji.right, NarrowCellWidth) << "a kanji uses the wide cell";
}

// Cells as drawn: a/A narrow/wide glyph with ink, b/B narrow/wide hollow box, _/= narrow/wide blank.
struct LayoutCase {
  const char* name;
  std::string bytes;
  // One letter per decoded character, not per byte.
  const char* cells;
};

int WidthOf(char cell) { return cell == 'A' || cell == 'B' || cell == '=' ? WideCellWidth : NarrowCellWidth; }

TEST_P(TextLayout, EachCharacterFillsExactlyItsCell) {
  // The letters also fix how many bytes a bad character takes: in "\x81\x20Z" the wide box
  // swallows 0x20, otherwise a blank would stand between box and Z. A lead byte gets a wide box
  // even when nothing follows it.
  const LayoutCase cases[] = {
      {"angle help line", AngleHelp, "aAaAAAAAAAAA"},
      {"speed help line", SpeedHelp, "aAaAAAAAAA"},
      {"status label and number", "\x94\xad\x8e\xcb\x8a\x70\x93\x78 0.300", "AAAA_aaaaa"},
      {"spaces only advance", "A B  C", "a_a__a"},
      {"ideographic space is a blank wide cell", "\x81\x40Z", "=a"},
      {"newline is a blank narrow cell, no line break", "A\nB", "a_a"},
      {"tab and DEL draw nothing", "\t\x7f", "__"},
      {"half-width katakana are narrow", "\xB1\xB2\xDF", "aaa"},
      {"lone lead byte at the end", "A\x81", "aB"},
      {"bad trail byte", "\x81\x20Z", "Ba"},
      {"trail byte 0x7F", "\x81\x7FZ", "Ba"},
      {"bytes that begin nothing", "\x80\xA0\xFD\xFE\xFF", "bbbbb"},
      {"unassigned pair", "\x85\x40", "B"},
      {"pair then lone lead that looks alike", "\x81\x81\x81", "AB"},
  };
  const int left = 40;
  const int top = 100;
  for (const LayoutCase& c : cases) {
    ClearFrame();
    auto text = ExactCopy(c.bytes);
    ASSERT_EQ(DrawText(left, top, text.get(), Ink, 0), 0) << c.name;

    // The walk below decodes the same bytes again and works out where each cell should be,
    // independently of where DrawText put it.
    int pen = left;
    int inkInCells = 0;
    const char* at = text.get();
    for (const char* cell = c.cells; *cell != '\0'; ++cell) {
      // Checked before decoding, so the walk doesn't read on past the terminator.
      ASSERT_NE(*at, '\0') << c.name << ": text ended before cell " << (cell - c.cells);
      const Cp932Char character = NextCp932Char(at);
      const int width = WidthOf(*cell);
      ASSERT_EQ(character.cellWidth, width) << c.name << ", cell " << (cell - c.cells);
      // Stays all zero for '_' and '=', so a blank cell must hold no ink.
      CellMask expected{};
      if (*cell == 'a' || *cell == 'A') expected = *GlyphFor(character);
      if (*cell == 'b' || *cell == 'B') expected = ReplacementMask(width);
      const CellMask drawn = MaskAt(pen, top, width);
      EXPECT_TRUE(SameMask(drawn, expected))
          << c.name << ", cell " << (cell - c.cells) << " at x " << pen << "\nexpected\n"
          << Rows(expected) << "drawn\n" << Rows(drawn);
      // Without this, a glyph with no ink would match an empty cell and pass.
      if (*cell == 'a' || *cell == 'A') {
        EXPECT_GT(InkIn(expected), 0) << c.name << ": glyph without ink";
      }
      inkInCells += InkIn(drawn);
      pen += width;
      at += character.length;
    }
    EXPECT_EQ(*at, '\0') << c.name << ": more characters than cells";
    // Ink outside the walked cells makes the frame's total larger than their sum.
    EXPECT_EQ(CountPixels(Ink), inkInCells) << c.name << ": ink outside the cells";
    EXPECT_EQ(CountStrayPixels(), 0) << c.name;
  }
}

// AngleHelp has 2 narrow and 10 wide cells: 2 * 8 + 10 * 16 = 176.
TEST_P(TextLayout, HelpLineSpans176Pixels) {
  DrawText(80, 440, AngleHelp, Ink, 0);
  int leftmost = ScreenWidth;
  int rightmost = -1;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (FramePixels[y * ScreenWidth + x] == Ink) {
        EXPECT_TRUE(y >= 440 && y < 456) << "ink at row " << y;
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
  EXPECT_GE(leftmost, 80);
  EXPECT_LT(rightmost, 80 + 176);
  // Also catches an empty frame, where rightmost is still -1.
  EXPECT_GE(rightmost, 80 + 176 - WideCellWidth) << "the last character, 更, ends the 176-pixel run";
}

TEST_P(TextLayout, StatusTextIsCrispInExactlyTheGivenColour) {
  DrawFormattedText(80, 0, Ink, AngleLine, -0.125);
  DrawFormattedText(80, 20, Ink, SpeedLine, 3.0);
  DrawFormattedText(417, 0, Ink, CountLine, 9998);
  DrawFormattedText(417, 20, Ink, "FPS %.1f", 61.2);
  DrawText(80, 440, AngleHelp, Ink, 0);
  DrawText(80, 460, SpeedHelp, Ink, 0);
  // Guards the next check, which a frame with no text would pass.
  EXPECT_GT(CountPixels(Ink), 500);
  EXPECT_EQ(CountStrayPixels(), 0) << "every pixel is the background or exactly the ink";

  // Black text over white: the colour value passed is what lands, and nothing else changes.
  FillFrame(0xFFFFFFFFu);
  DrawText(80, 440, AngleHelp, 0, 0);
  const int black = CountPixels(0);
  EXPECT_GT(black, 0);
  // A blended edge pixel would be in neither count and leave the sum short.
  EXPECT_EQ(black + CountPixels(0xFFFFFFFFu), ScreenWidth * ScreenHeight);
}

// gtest allows only letters, digits and underscores in these names, so the hyphen in "Unifont-JP"
// has to go. Names must also be unique: a third font needs its own branch.
std::string FontName(const testing::TestParamInfo<const char*>& font) {
  return font.param[0] == 'I' ? "IPAGothic" : "Unifont";
}
INSTANTIATE_TEST_SUITE_P(Fonts, TextLayout, testing::Values("IPAGothic", "Unifont-JP"), FontName);

}  // namespace
