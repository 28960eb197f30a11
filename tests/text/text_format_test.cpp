// Formatted text: printf formatting with a "." decimal point into a 1024-byte buffer, a
// longer result cut to 1023 bytes at a character boundary, infinity as the formatter writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text_frame.h"

namespace {
using namespace text_test;

std::vector<ColorValue> DrawnText(int x, int y, const std::string& text) {
  ClearFrame();
  DrawText(x, y, text.c_str(), Ink, 0);
  return Snapshot();
}

class FormattedText : public testing::Test {
 protected:
  void SetUp() override { ResetText(); }
  void TearDown() override { ResetTextGlyphs(); }
};

TEST_F(FormattedText, DrawsWhatPrintfWrites) {
  struct Case {
    const char* format;
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {AngleLine, 0.3, "\x94\xad\x8e\xcb\x8a\x70\x93\x78 0.300"},
      {AngleLine, -0.0015, "\x94\xad\x8e\xcb\x8a\x70\x93\x78 -0.002"},
      {SpeedLine, 0.1, "\x93\x47\x92\x65\x91\xac\x93\x78 0.10"},
      {"FPS %.1f", 62.5, "FPS 62.5"},
      {"FPS %.1f", INFINITY, "FPS inf"},
      {"FPS %.1f", -INFINITY, "FPS -inf"},
  };
  for (const Case& c : cases) {
    ClearFrame();
    EXPECT_EQ(DrawFormattedText(417, 20, Ink, c.format, c.value), 0) << c.expected;
    const std::vector<ColorValue> formatted = Snapshot();
    EXPECT_EQ(FrameDifference(formatted, DrawnText(417, 20, c.expected)), "") << c.expected;
  }
  ClearFrame();
  DrawFormattedText(417, 0, Ink, CountLine, 2);
  const std::vector<ColorValue> count = Snapshot();
  EXPECT_EQ(FrameDifference(count, DrawnText(417, 0, "\x93\x47\x92\x65\x91\x8d\x90\x94 2\x94\xad")), "");
}

TEST_F(FormattedText, LongResultIsCutAt1023BytesOnACharacterBoundary) {
  const std::string hatsu = "\x94\xad";   // 発
  const std::string equals = "\x81\x81";  // ＝: its trail byte is also a lead byte
  struct Case {
    const char* name;
    std::string result;  // what printf would write in full
    std::string drawn;    // what must be drawn
  };
  const Case cases[] = {
      {"fits exactly", std::string(1023, 'A'), std::string(1023, 'A')},
      {"one byte too long", std::string(1024, 'A'), std::string(1023, 'A')},
      {"far too long", std::string(5000, 'A'), std::string(1023, 'A')},
      {"pair straddling the cut is dropped", std::string(1022, 'A') + hatsu + "BBB", std::string(1022, 'A')},
      {"pair ending at the cut is kept", std::string(1021, 'A') + hatsu + "BBB", std::string(1021, 'A') + hatsu},
      {"trail bytes that look like lead bytes", std::string(1020, 'A') + equals + equals + "B",
       std::string(1020, 'A') + equals},
  };
  for (const Case& c : cases) {
    // Far enough left that the cells around byte 1023 are on screen.
    const int x = 600 - 1022 * NarrowCellWidth;
    ClearFrame();
    EXPECT_EQ(DrawFormattedText(x, 200, Ink, "%s", c.result.c_str()), 0) << c.name;
    const std::vector<ColorValue> formatted = Snapshot();
    EXPECT_EQ(FrameDifference(formatted, DrawnText(x, 200, c.drawn)), "") << c.name;
    EXPECT_GT(CountPixels(Ink), 0) << c.name;
  }
}

TEST_F(FormattedText, NullTextOrFormatDrawsNothing) {
  EXPECT_EQ(DrawText(0, 0, nullptr, Ink, 0), -1);
  const char* volatile noFormat = nullptr;  // hidden from the compiler's format check
  EXPECT_EQ(DrawFormattedText(0, 0, Ink, noFormat, 0), -1);
  EXPECT_EQ(CountPixels(Ink), 0);
}

}  // namespace
