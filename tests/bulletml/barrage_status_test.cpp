// The barrage's second status line, headless, read back as pixels: the frame-rate figure
// shows one number, that of the frames presented, while the rate changes during play, a
// jump forward and a rewind; and the settings and the pause and practice words never run
// into it, however long they grow.
#include <cstdio>
#include <string>
#include <vector>

#include "barrage/barrage_controls.h"
#include "beside/beside_state.h"
#include "bulletml/barrage_fixture.h"
#include "keylog/key_session.h"
#include "keylog/key_log.h"
#include "platform/raster/frame.h"
#include "practice/practice_session.h"

namespace {

// The figure's cells: from x 417 on the second row, nine cells wide ("FPS 100.0").
constexpr int FigureLeft = 417;
constexpr int FigureRight = FigureLeft + 9 * 8;
constexpr int LineTop = 20;
constexpr int LineBottom = 36;

// Ten shots a frame spread round the emitter, for ever: bullets to rewind through.
const std::string Spread = Pattern(R"(<action label="top"><repeat><times>100000</times><action>
<repeat><times>10</times><action><fire><direction type="sequence">36</direction><speed>2</speed><bullet/></fire>
</action></repeat><wait>1</wait></action></repeat></action>)");

// What the figure's cells hold when `text` alone is drawn there, in the status's white.
std::vector<ColorValue> FigureOf(const std::string& text) {
  const std::vector<ColorValue> frame = SnapshotFrame();
  FillFrame(FrameBlack);
  if (!text.empty()) DrawText(FigureLeft, LineTop, text.c_str(), RgbColor(255, 255, 255), 0);
  std::vector<ColorValue> figure = Region(FigureLeft, LineTop, FigureRight, LineBottom);
  std::copy(frame.begin(), frame.end(), FramePixels);
  return figure;
}

class StatusLineTest : public KeyedBarrageTest {};

TEST_F(StatusLineTest, TheFigureIsOneRateOfThePresentedFramesThroughPlayAJumpAndARewind) {
  Start(Write("spread.xml", Spread));
  // The clock moves by a set step before each presented frame. A rate is measured over 50
  // presented frames, from the clock at the first to the clock at the 50th (49 steps), and
  // shown as 50 frames over that time: 20 ms steps give 1000 * 50 / 980 = 51.02, "FPS 51.0";
  // 16 ms give 1000 * 50 / 784 = 63.78, "FPS 63.8"; 25 ms give 1000 * 50 / 1225 = 40.82,
  // "FPS 40.8". Windows are presented frames 1-50, 51-100, ..., each at one step throughout.
  //  frames   1-100: play, 20 ms; a jump forward (]) in frame 60 plays 300 frames unseen;
  //  frames 101-200: Backspace held, 16 ms: each frame shown is made from unseen frames;
  //  frames 201-250: play, 25 ms.
  auto stepOf = [](int frame) { return frame <= 100 ? 20 : frame <= 200 ? 16 : 25; };
  auto shownOf = [](int frame) -> std::string {
    if (frame < 50) return "";
    if (frame < 150) return "FPS 51.0";
    if (frame < 250) return "FPS 63.8";
    return "FPS 40.8";
  };
  for (int frame = 1; frame <= 250; ++frame) {
    if (frame == 60) held[frame] = {KeyBracketRight};
    if (frame > 100 && frame <= 200) held[frame] = {KeyBackspace};
  }
  // The frames whose figure was wrong, by stretch: play and the jump, the rewind, play.
  std::vector<int> wrong[3];
  for (int frame = 1; frame <= 250; ++frame) {
    Headless.clock += stepOf(frame);
    Frame();
    if (Region(FigureLeft, LineTop, FigureRight, LineBottom) != FigureOf(shownOf(frame)))
      wrong[frame <= 100 ? 0 : frame <= 200 ? 1 : 2].push_back(frame);
  }
  const char* stretches[] = {"play and a jump", "the rewind", "play after the rewind"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(wrong[i].empty()) << stretches[i] << ": " << wrong[i].size() << " frames show another figure than "
                                  << "the one expected alone, the first in frame " << (wrong[i].empty() ? 0 : wrong[i][0]);
  }
  // 59 frames, 300 by the jump, 40 more; 100 back; 50 on.
  EXPECT_EQ(Barrage.playedFrames, 59 + 300 + 40 - 100 + 50) << "the jump and the rewind were played";
}

struct LineCase {
  const char* name;
  double speedScale;
  long long refused;
  bool paused;
  int slowness;
  bool rewinding;
  const char* words;  // what follows the figure, from x 497; "" for nothing
};

TEST_F(StatusLineTest, TheSettingsAndTheWordsKeepClearOfTheFigure) {
  const LineCase cases[] = {
      {"nothing after the settings", 1.0, 0, false, 1, false, ""},
      {"paused", 1.0, 0, true, 1, false, "PAUSED"},
      {"slow motion", 1.0, 0, false, 2, false, "SLOW 1/2"},
      {"rewinding", 1.0, 0, false, 1, true, "REWIND"},
      {"the longest words", 1.0, 0, true, 4, false, "PAUSED  SLOW 1/4"},
      {"settings longer than their place", 123456.78, 123456789012LL, true, 2, false, "PAUSED  SLOW 1/2"},
  };
  Start(Write("spread.xml", Spread));
  Frames(2);  // the status's colour is white from the meter's first pass on
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Barrage.speedScale = c.speedScale;
    Barrage.shownRefused = c.refused;
    Barrage.paused = c.paused;
    Practice.slowness = c.slowness;
    Practice.rewinding = c.rewinding;
    FillFrame(FrameBlack);
    DrawBarrageStatus("", 1, PracticeMode());
    // The settings run from x 80 and stop at the end of their 41st cell, x 407: the cell
    // before the figure (408-416) stays dark, and so does the figure's own place.
    EXPECT_EQ(CountPixels(408, LineTop, FigureRight, LineBottom, FrameBlack), (FigureRight - 408) * (LineBottom - LineTop));
    EXPECT_GT(CountPixels(80, LineTop, 408, LineBottom, RgbColor(255, 255, 255)), 0) << "the settings are shown";
    // The words stand a cell after a nine-cell figure, where nothing else is.
    const std::vector<ColorValue> words = Region(497, LineTop, ScreenWidth, LineBottom);
    FillFrame(FrameBlack);
    if (c.words[0] != '\0') DrawText(497, LineTop, c.words, RgbColor(255, 255, 255), 0);
    EXPECT_EQ(words, Region(497, LineTop, ScreenWidth, LineBottom)) << "expected \"" << c.words << "\" from x 497";
  }
  // The place of the words is wide enough for the longest of them.
  EXPECT_LE(497 + 16 * 8, ScreenWidth);
}

// What `lines` drawn alone from x 80, one under the other from y `top`, leave in the region.
std::vector<ColorValue> LinesAlone(const std::vector<std::string>& lines, int top, ColorValue color, int x0, int y0,
                                   int x1, int y1) {
  const std::vector<ColorValue> frame = SnapshotFrame();
  FillFrame(FrameBlack);
  for (std::size_t i = 0; i < lines.size(); ++i) DrawText(80, top + 16 * static_cast<int>(i), lines[i].c_str(), color, 0);
  std::vector<ColorValue> region = Region(x0, y0, x1, y1);
  std::copy(frame.begin(), frame.end(), FramePixels);
  return region;
}

const std::string Dots = "\x81\x63";  // "…", two cells

TEST_F(StatusLineTest, ALongFileNameIsShortenedSoThatACellStandsClearBeforeTheCount) {
  // From x 80 the count at x 417 leaves 42 cells (80 + 42 * 8 = 416); one stays clear (408-416),
  // so a name may take 41. A longer one keeps 39 cells and "…" (2 cells): 41 again.
  const std::string long60 = "my_very_long_boss_pattern_name_for_stage_two_final_forms.xml";
  ASSERT_EQ(long60.size(), 60u);
  const struct {
    const char* place;
    std::string name;
    std::string shown;
  } cases[] = {
      {"", std::string(37, 'n') + ".xml", std::string(37, 'n') + ".xml"},  // 41 cells: whole
      {"", std::string(38, 'n') + ".xml", std::string(38, 'n') + "." + Dots},  // 42 cells: shortened
      {"", long60, long60.substr(0, 39) + Dots},
      // "12/73  " takes 7 cells, so 32 of the name are left before "…".
      {"12/73", long60, "12/73  " + long60.substr(0, 32) + Dots},
      // A two-byte character that would end past cell 39 is left out whole: 38 cells and "…".
      {"", std::string(38, 'n') + "\x82\xa0\x82\xa0.xml", std::string(38, 'n') + Dots},
      // A lead byte alone at the end still takes two cells when drawn: 40 + 2 cells is too long.
      {"", std::string(40, 'n') + "\x82", std::string(39, 'n') + Dots},
  };
  Start(Write("spread.xml", Spread));
  Frames(2);
  const ColorValue white = RgbColor(255, 255, 255);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document renamed = *Barrage.document;
    renamed.path = (folder / c.name).string();
    ReplaceBarrage(std::move(renamed));
    FillFrame(FrameBlack);
    DrawBarrageStatus(c.place, 1, "");
    EXPECT_EQ(Region(0, 0, 417, 16), LinesAlone({c.shown}, 0, white, 0, 0, 417, 16));
    EXPECT_EQ(CountPixels(408, 0, 417, 16, FrameBlack), 9 * 16) << "the cell before the count is clear";
    EXPECT_GT(CountPixels(417, 0, 433, 16, white), 0) << "the count is drawn from x 417";
  }
}

TEST_F(StatusLineTest, AnErrorTakesAtMostTwoLinesFromTheTextColumnShortenedWithDots) {
  // 70 cells fit from x 80 to the window's edge (80 + 70 * 8 = 640). A line breaks at its
  // last space when that keeps at least 35 cells, and the second ends in "…" (68 cells and 2).
  const std::string a60 = std::string(60, 'a');
  const std::string wide = "\x82\xa0";  // "あ", two cells
  std::string wide100;
  for (int i = 0; i < 100; ++i) wide100 += wide;
  std::string wide35, wide34;
  for (int i = 0; i < 35; ++i) wide35 += wide;
  for (int i = 0; i < 34; ++i) wide34 += wide;
  const struct {
    const char* name;
    std::string error;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", "e.xml:3: bad", {"e.xml:3: bad"}},
      {"exactly 70 cells", std::string(70, 'f'), {std::string(70, 'f')}},
      // 60 + 1 + 100 + 1 + 38 = 200 characters; the space after cell 60 breaks the first line.
      {"200 characters with spaces", a60 + " " + std::string(100, 'b') + " " + std::string(38, 'c'),
       {a60, std::string(68, 'b') + Dots}},
      // The only space is at cell 20, too early: the line breaks mid-word at 70.
      {"200 characters, an early space", std::string(20, 'g') + " " + std::string(179, 'h'),
       {std::string(20, 'g') + " " + std::string(49, 'h'), std::string(68, 'h') + Dots}},
      // 100 two-cell characters: 35 on the first line, 34 and "…" on the second.
      {"two-cell characters", wide100, {wide35, wide34 + Dots}},
  };
  Start(Write("spread.xml", Spread));
  Frames(2);
  const ColorValue red = RgbColor(255, 96, 96);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearShownError();
    testing::internal::CaptureStderr();
    ShowError(c.error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "patternbed: " + c.error + "\n") << "the whole text";
    FillFrame(FrameBlack);
    DrawBarrageError();
    // The band from y 40 to the field's border at 80, the whole window's width.
    EXPECT_EQ(Region(0, 40, ScreenWidth, 80), LinesAlone(c.lines, 40, red, 0, 40, ScreenWidth, 80));
    EXPECT_EQ(CountPixels(0, 40, 80, 80, red), 0) << "nothing left of the text column";
    EXPECT_EQ(CountPixels(0, 72, ScreenWidth, 80, red), 0) << "nothing below the second line";
    EXPECT_GT(CountPixels(80, 40, ScreenWidth, 56, red), 0);
  }
}

TEST_F(StatusLineTest, WhileAReplayPlaysAnErrorKeepsOneLineClearOfTheReplaysRow) {
  // The replay's row stands at y 60, where an error's second line would run from y 56: the
  // error keeps its first 68 cells and "…" on one line (40-56), and the row reads on below.
  const std::string error = std::string(60, 'a') + " " + std::string(139, 'b');
  Start(Write("spread.xml", Spread));
  Frames(2);
  std::string why;
  ASSERT_TRUE(ReplayLogText("way", "1 right down\n2 right up\n", "way", 100, why)) << why;
  ASSERT_EQ(ReplayStatus(), "way 0/100");
  ClearShownError();
  testing::internal::CaptureStderr();
  ShowError(error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "patternbed: " + error + "\n") << "the whole text";
  const ColorValue red = RgbColor(255, 96, 96), white = RgbColor(255, 255, 255);
  FillFrame(FrameBlack);
  DrawBarrageError();
  DrawReplayStatus(white);
  EXPECT_EQ(Region(0, 40, ScreenWidth, 56), LinesAlone({error.substr(0, 68) + Dots}, 40, red, 0, 40, ScreenWidth, 56));
  EXPECT_EQ(CountPixels(0, 56, ScreenWidth, 80, red), 0) << "no second line under the replay's row";
  EXPECT_EQ(Region(0, 60, ScreenWidth, 76), LinesAlone({"way 0/100"}, 60, white, 0, 60, ScreenWidth, 76));
  EndReplay();
  FillFrame(FrameBlack);
  DrawBarrageError();
  EXPECT_GT(CountPixels(80, 56, ScreenWidth, 72, red), 0) << "the replay over, the error takes two lines again";
  ClearShownError();
}

// A stand-in analysis routine: the help line only asks whether there is one.
bool NoAnswer(const ProgramOptions&, const BesideChannel&, BesideAnswer&, std::string&) { return false; }

TEST_F(StatusLineTest, TheFirstHelpLineNamesTheAnalysisKeysWhenTheAnalysisRuns) {
  struct Case {
    const char* place;
    bool analysis;
    const char* help;
  } cases[] = {
      {"", false, "A/Z rank  S/X speed  arrows move  Shift focus"},
      {"", true, "A/Z rank  S/X speed  arrows move  Shift focus  W way  T tight  V safe"},
      {"2/9", false, "A/Z rank  S/X speed  arrows move  Shift focus  PgUp/PgDn file"},
      {"2/9", true, "A/Z rank S/X speed arrows/Shift move PgUp/Dn file W way T tight V safe"},
  };
  Start(Write("spread.xml", Spread));
  Frames(2);
  for (const Case& c : cases) {
    Beside = BesideAnalysis{};
    Beside.work = c.analysis ? NoAnswer : nullptr;
    FillFrame(FrameBlack);
    DrawBarrageStatus(c.place, 1, "");
    const std::vector<ColorValue> line = Region(0, 440, ScreenWidth, 456);
    FillFrame(FrameBlack);
    DrawText(80, 440, c.help, RgbColor(255, 255, 255), 0);
    EXPECT_EQ(line, Region(0, 440, ScreenWidth, 456)) << "expected \"" << c.help << "\"";
    // Within the window: 70 cells from x 80.
    EXPECT_LE(80 + 8 * static_cast<int>(std::string(c.help).size()), ScreenWidth) << c.help;
  }
  Beside = BesideAnalysis{};
}

}  // namespace
