// Finding the font (in order, only the family really asked for), drawing nothing without
// one, the glyph cache, and waiting while the window is inactive.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "text_frame.h"

namespace {
using namespace text_test;

// Exercises how text drawing picks a font and how it reuses the glyphs it has rendered. The tests
// choose a family list or a private fontconfig setup, draw, then read the outcome from the frame,
// OpenFontFamily and GlyphRenderCount. Glyph state is shared between tests, so each test resets it
// before its first draw and tear-down resets it again. Where a PrivateFontconfig is used, it is
// built before that first reset, so that the new lookup sees it.
class TextFont : public testing::Test {
 protected:
  // Runs after the test body's locals are gone, so a PrivateFontconfig has already put the
  // environment back.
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
    // The draw returns 0 even when no font was found; only the missing ink and the empty family
    // name show it.
    EXPECT_EQ(DrawText(100, 100, AngleHelp, Ink, 0), 0) << c.name;
    // The name reported is the one asked for, in the caller's spelling: ipagothic, not IPAGothic.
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
  // Which family wins depends on the machine, so any in the default list will do; an empty name,
  // meaning no font, matches none.
  for (const char* candidate : DefaultFontFamilies) known = known || family == candidate;
  EXPECT_TRUE(known) << "opened \"" << family << "\"; install fonts-ipafont-gothic or fonts-unifont";
}

// A private fontconfig setup whose only font folder is `fontDir` (none: no fonts at all),
// in force while the object lives.
class PrivateFontconfig {
 public:
  explicit PrivateFontconfig(const char* fontDir) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/text-font-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    const char* old = getenv("FONTCONFIG_FILE");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (old != nullptr) previous_ = old;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // variable points to it. The cache folder lies in the same directory and is removed along with
    // it.
    std::ofstream(dir_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                       << (fontDir ? std::string("  <dir>") + fontDir + "</dir>\n" : "")
                                       << "  <cachedir>" << (dir_ / "cache").string() << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
  }
  ~PrivateFontconfig() {
    // An empty optional means the variable was not set before, which differs from being set to an
    // empty string.
    if (previous_) {
      setenv("FONTCONFIG_FILE", previous_->c_str(), 1);
    } else {
      unsetenv("FONTCONFIG_FILE");
    }
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> previous_;
};

// The cells of "発射角度 0.300" as the program draws them, after the program's own font lookup.
struct AngleCells {
  CellMask hatsu;  // 発, a 16-pixel cell at x 0
  CellMask zero;   // 0, an 8-pixel cell at x 72
  CellMask three;  // 3, an 8-pixel cell at x 88
};

AngleCells DrawAngleLineWithTheProgramsFont() {
  ResetHeadless();
  ResetTextGlyphs();
  ClearFrame();
  DrawFormattedText(0, 0, Ink, AngleLine, 0.3);
  // Four 16-pixel characters and an 8-pixel space put the first 0 at 64 + 8 = 72; the point sits
  // at 80 and the 3 at 88.
  return {MaskAt(0, 0, WideCellWidth), MaskAt(72, 0, NarrowCellWidth), MaskAt(88, 0, NarrowCellWidth)};
}

bool IsBox(const CellMask& mask, int width) {
  const CellMask box = ReplacementMask(width);
  return SameMask(mask, box);
}

TEST_F(TextFont, WithoutTheNamedFamiliesAnyInstalledJapaneseFontDrawsEveryCharacter) {
  if (!std::filesystem::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")) {
    GTEST_SKIP() << "fonts-noto-cjk is not installed (./scripts/install-deps.sh --test)";
  }
  PrivateFontconfig only("/usr/share/fonts/opentype/noto");
  const AngleCells cells = DrawAngleLineWithTheProgramsFont();
  // The monospace member of the family, since the lookup asks for monospace.
  EXPECT_EQ(OpenFontFamily(), "Noto Sans Mono CJK JP");
  // Ink alone would also pass for the replacement box, and the box test alone for a blank cell, so
  // both are needed.
  EXPECT_GT(InkIn(cells.hatsu), 20) << Rows(cells.hatsu);
  EXPECT_FALSE(IsBox(cells.hatsu, WideCellWidth)) << Rows(cells.hatsu);
  EXPECT_GT(InkIn(cells.zero), 5) << Rows(cells.zero);
  // Different digits must give different masks, or one fallback glyph used for all of them would
  // pass.
  EXPECT_FALSE(SameMask(cells.zero, cells.three));
  EXPECT_EQ(CountStrayPixels(), 0) << "1-bit: only ink and background";
  // Nothing leaves the cells: the line's 14 cells end at x 128.
  int outside = 0;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) outside += (FramePixels[y * ScreenWidth + x] == Ink && (x >= 128 || y >= 16));
  EXPECT_EQ(outside, 0);
}

TEST_F(TextFont, WithOnlyALatinFontTheDigitsShowAndJapaneseCharactersAreBoxes) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")) {
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  PrivateFontconfig only("/usr/share/fonts/truetype/dejavu");
  const AngleCells cells = DrawAngleLineWithTheProgramsFont();
  EXPECT_EQ(OpenFontFamily(), "DejaVu Sans Mono");
  EXPECT_TRUE(IsBox(cells.hatsu, WideCellWidth)) << Rows(cells.hatsu);
  EXPECT_GT(InkIn(cells.zero), 5) << Rows(cells.zero);
  EXPECT_FALSE(IsBox(cells.zero, NarrowCellWidth)) << Rows(cells.zero);
  EXPECT_FALSE(SameMask(cells.zero, cells.three));
  EXPECT_EQ(CountStrayPixels(), 0);
}

TEST_F(TextFont, WithNoFontAtAllNothingIsDrawn) {
  PrivateFontconfig none(nullptr);
  DrawAngleLineWithTheProgramsFont();
  EXPECT_EQ(OpenFontFamily(), "");
  EXPECT_EQ(CountPixels(Ink), 0);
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
  // Without this, a counter stuck at zero would pass the equality below.
  EXPECT_GT(rendered, 20);
  const auto second = frame();
  EXPECT_EQ(GlyphRenderCount(), rendered) << "a warm cache renders no glyph again";
  EXPECT_EQ(FrameDifference(second, first), "");
}

TEST_F(TextFont, CacheStaysCorrectPastItsLimit) {
  ResetText();
  // The sample ends with a half-width katakana and a lone lead byte, so a one-byte code and the
  // box are redrawn as well.
  const std::string sample = std::string(AngleHelp) + "\xB1\x81";
  DrawText(0, 0, sample.c_str(), Ink, 0);
  const auto before = Snapshot();
  // Several thousand distinct characters, 40 to a line: far more than the cache keeps at once.
  std::string line;
  int lines = 0;
  // 24 lead bytes times 188 trail bytes make 4512 codes; 112 full lines draw 4480 of them, and the
  // last 32 never fill a line.
  for (int lead = 0x88; lead <= 0x9F; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      line += {static_cast<char>(lead), static_cast<char>(trail)};
      if (line.size() < 80) continue;
      // Thirty lines of 16 pixels reach the bottom of the frame, then the next starts over at the
      // top.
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
    // The reset comes first because it starts the headless platform afresh; the inactive settings
    // have to follow it.
    ResetText();
    Headless.inactiveAfterPresents = 0;
    Headless.inactivePolls = 3;
    // The return value is ignored, since only the waiting counts: even null text, which is
    // refused, must first sit through the three polls.
    c.draw();
    EXPECT_EQ(Headless.polledWhileInactive, 3) << c.name;
  }
}

}  // namespace
