// Finding the font (in order, only the family really asked for), drawing nothing without
// one, the glyph cache, and waiting while the window is inactive.
#include <gtest/gtest.h>

#include <string>

#include "text_frame.h"

namespace {
using namespace text_test;

class TextFont : public testing::Test {
 protected:
  void TearDown() override { ResetTextGlyphs(); }
};

TEST_F(TextFont, FirstInstalledFamilyInOrderIsUsed) {
  struct Case {
    const char* name;
    std::vector<const char*> families;
    std::string expected;  // empty: no font, nothing drawn
  };
  const Case cases[] = {
      // fontconfig answers every request with some font; a stand-in must not be taken.
      {"unknown family only", {"No Such Family Xq"}, ""},
      {"no families", {}, ""},
      {"falls back past an unknown family", {"No Such Family Xq", "Unifont-JP", "IPAGothic"}, "Unifont-JP"},
      {"takes the first that exists", {"IPAGothic", "Unifont-JP"}, "IPAGothic"},
      {"family names ignore case", {"ipagothic"}, "ipagothic"},
  };
  for (const Case& c : cases) {
    ResetText(c.families);
    EXPECT_EQ(DrawText(100, 100, AngleHelp, Ink, 0), 0) << c.name;
    EXPECT_EQ(OpenFontFamily(), c.expected) << c.name;
    EXPECT_EQ(CountPixels(Ink) > 0, !c.expected.empty()) << c.name << ": " << CountPixels(Ink) << " pixels drawn";
    EXPECT_EQ(CountStrayPixels(), 0) << c.name;
  }
}

TEST_F(TextFont, DefaultOrderFindsAJapaneseFont) {
  ResetText();
  DrawText(0, 0, "A", Ink, 0);
  const std::string family = OpenFontFamily();
  bool known = false;
  for (const char* candidate : DefaultFontFamilies) known = known || family == candidate;
  EXPECT_TRUE(known) << "opened \"" << family << "\"; install fonts-ipafont-gothic or fonts-unifont";
}

TEST_F(TextFont, RepeatedFramesRenderNothingNew) {
  ResetText();
  auto frame = [] {
    ClearFrame();
    DrawFormattedText(80, 0, Ink, AngleLine, 0.3);
    DrawFormattedText(80, 20, Ink, SpeedLine, 3.0);
    DrawFormattedText(417, 0, Ink, CountLine, 1234);
    DrawFormattedText(417, 20, Ink, "FPS %.1f", 61.2);
    DrawText(80, 440, AngleHelp, Ink, 0);
    DrawText(80, 460, SpeedHelp, Ink, 0);
    return Snapshot();
  };
  const auto first = frame();
  const int rendered = GlyphRenderCount();
  EXPECT_GT(rendered, 20);
  const auto second = frame();
  EXPECT_EQ(GlyphRenderCount(), rendered) << "a warm cache renders no glyph again";
  EXPECT_EQ(FrameDifference(second, first), "");
}

TEST_F(TextFont, CacheStaysCorrectPastItsLimit) {
  ResetText();
  const std::string sample = std::string(AngleHelp) + "\xB1\x81";
  DrawText(0, 0, sample.c_str(), Ink, 0);
  const auto before = Snapshot();
  // Several thousand distinct characters, 40 to a line: far more than the cache keeps at once.
  std::string line;
  int lines = 0;
  for (int lead = 0x88; lead <= 0x9F; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      line += {static_cast<char>(lead), static_cast<char>(trail)};
      if (line.size() < 80) continue;
      DrawText(0, 16 * (lines++ % 30), line.c_str(), Ink, 0);
      line.clear();
    }
  EXPECT_GT(GlyphRenderCount(), 4000);
  ClearFrame();
  DrawText(0, 0, sample.c_str(), Ink, 0);
  EXPECT_EQ(FrameDifference(Snapshot(), before), "") << "characters drawn after the cache filled up";
}

TEST_F(TextFont, DrawingWaitsWhileTheWindowIsInactive) {
  struct Case {
    const char* name;
    int (*draw)();
  };
  const Case cases[] = {
      {"text", [] { return DrawText(0, 0, "A", Ink, 0); }},
      {"null text", [] { return DrawText(0, 0, nullptr, Ink, 0); }},
      {"off-screen text", [] { return DrawText(0, 5000, "A", Ink, 0); }},
      {"formatted text", [] { return DrawFormattedText(0, 0, Ink, "%d", 1); }},
  };
  for (const Case& c : cases) {
    ResetText();
    Headless.inactiveAfterPresents = 0;
    Headless.inactivePolls = 3;
    c.draw();
    EXPECT_EQ(Headless.polledWhileInactive, 3) << c.name;
  }
}

}  // namespace
