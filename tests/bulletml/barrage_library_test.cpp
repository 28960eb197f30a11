// Flipping through a library headless: Page Down and Page Up in name order with wrap-round,
// the place in the status line, a broken file shown in its turn, reload of the file on
// screen only, and a folder without patterns refused before anything starts.
#include <cmath>
#include <map>

#include "barrage/barrage_controls.h"
#include "barrage/barrage_library.h"
#include "barrage/pattern_watch.h"
#include "bullets/controls.h"
#include "bulletml/barrage_fixture.h"
#include "platform/raster/frame.h"

namespace {

// One shot a frame at speed 1 in one absolute direction.
std::string Stream(int direction) {
  return Pattern("<action label=\"top\"><repeat><times>100000</times><action>\n<fire><direction type=\"absolute\">" +
                 std::to_string(direction) +
                 "</direction><speed>1</speed><bullet/></fire><wait>1</wait></action></repeat></action>");
}

class LibraryTest : public KeyedBarrageTest {
 protected:
  int frame = 0;  // loop frames run so far
  void StartLibrary(std::vector<std::string> arguments) {
    ProgramOptions options;
    options.patternPaths = arguments;
    Start(arguments.front(), options);
  }
  // Runs frames up to and including `last`.
  void RunTo(int last) {
    while (frame < last) {
      ++frame;
      Frame();
    }
  }
  // Holds a key for three frames from `from` (one flip: it acts as it goes down).
  void Press(int key, int from) {
    for (int f = from; f < from + 3; ++f) held[f].push_back(key);
  }
  static std::string OnScreen() {
    const std::string& path = Barrage.document->nodes.empty() ? Watch.path : Barrage.document->path;
    return path.substr(path.find_last_of('/') + 1);
  }
  // The newest bullet's horizontal travel from the emitter: + right, - left.
  static double NewestDx() { return Bullets().empty() ? 0.0 : Bullets().back()->mover.x - 320.0; }
};

TEST_F(LibraryTest, PageDownAndUpFlipInNameOrderWrappingRoundAndKeepTheSettings) {
  Write("b.xml", Stream(270));
  Write("a.xml", Stream(90));
  std::filesystem::create_directory(folder / "c");
  Write("c/d.xml", Stream(180));
  Write("notes.txt", "not a pattern");
  StartLibrary({folder.string()});
  held[3].push_back(KeyA);  // rank 0.5 -> 0.51, carried over the flips
  RunTo(4);
  EXPECT_EQ(OnScreen(), "a.xml");
  EXPECT_EQ(ShelfPlace(), "1/3");
  EXPECT_GT(NewestDx(), 0.0);
  const struct {
    int key;
    const char* name;
    const char* place;
  } steps[] = {{KeyPageDown, "b.xml", "2/3"}, {KeyPageDown, "d.xml", "3/3"}, {KeyPageDown, "a.xml", "1/3"},
               {KeyPageUp, "d.xml", "3/3"},   {KeyPageUp, "b.xml", "2/3"},   {KeyPageUp, "a.xml", "1/3"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string("to ") + step.name);
    Press(step.key, frame + 1);
    RunTo(frame + 10);
    EXPECT_EQ(OnScreen(), step.name);
    EXPECT_EQ(ShelfPlace(), step.place);
    EXPECT_EQ(Barrage.frame, 10) << "the new file runs from its first frame, the frame of the flip (the first "
                                    "of these ten; the key held for three flips once)";
    EXPECT_EQ(ShownError, "");
  }
  EXPECT_NEAR(Barrage.rank, 0.51, 1e-9);
  // Both keys going down at once cancel out.
  Press(KeyPageDown, frame + 1);
  Press(KeyPageUp, frame + 1);
  RunTo(frame + 5);
  EXPECT_EQ(ShelfPlace(), "1/3");
}

TEST_F(LibraryTest, TheStatusShowsThePlaceAndTheFileName) {
  Write("one.xml", Stream(90));
  Write("two.xml", Stream(270));
  StartLibrary({(folder / "two.xml").string(), (folder / "one.xml").string()});
  Press(KeyPageDown, 1);
  RunTo(3);
  ASSERT_EQ(OnScreen(), "two.xml") << "files named one by one are in name order too";
  std::vector<ColorValue> status;
  for (int y = 0; y < 16; ++y)
    for (int x = 80; x < 416; ++x) status.push_back(FramePixels[y * ScreenWidth + x]);
  ClearScreen();
  DrawText(80, 0, "2/2  two.xml", HudColor, 0);
  int differ = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 80; x < 416; ++x) differ += FramePixels[y * ScreenWidth + x] != status[static_cast<std::size_t>(y * 336 + x - 80)];
  EXPECT_EQ(differ, 0) << "the status line is not \"2/2  two.xml\"";
}

TEST_F(LibraryTest, ABrokenFileShowsItsErrorInItsTurnAndFlippingGoesOn) {
  Write("a.xml", Stream(90));
  const std::string broken = Write("b.xml", Pattern("<action label=\"top\">\n<wait>1+</wait></action>"));
  Write("c.xml", Stream(270));
  StartLibrary({folder.string()});
  Press(KeyPageDown, 10);
  RunTo(20);
  EXPECT_EQ(OnScreen(), "b.xml");
  EXPECT_EQ(ShownError, broken + ":4: malformed expression '1+': expression ends where a number was expected");
  EXPECT_EQ(LiveBulletCount, 0) << "the previous file's barrage does not run on under this file's name";
  EXPECT_GT(CountPixels(0, 40, 640, 56, RgbColor(255, 96, 96)), 50) << "the error is drawn";
  Press(KeyPageDown, 21);
  RunTo(30);
  EXPECT_EQ(OnScreen(), "c.xml");
  EXPECT_EQ(ShownError, "");
  EXPECT_LT(NewestDx(), 0.0);
  Press(KeyPageUp, 31);
  RunTo(40);
  EXPECT_EQ(ShownError, broken + ":4: malformed expression '1+': expression ends where a number was expected");
}

TEST_F(LibraryTest, ASaveReloadsTheFileOnScreenOnly) {
  const std::string a = Write("a.xml", Stream(90));
  Write("b.xml", Stream(90));
  StartLibrary({folder.string()});
  Press(KeyPageDown, 2);
  RunTo(10);
  ASSERT_EQ(OnScreen(), "b.xml");
  Write("a.xml", Stream(270));  // not on screen: nothing happens
  RunTo(10 + 3 * WatchPollFrames);
  EXPECT_GT(NewestDx(), 0.0);
  EXPECT_GT(Barrage.frame, 3 * WatchPollFrames) << "not restarted";
  Write("b.xml", Stream(270));
  RunTo(frame + 3 * WatchPollFrames);
  EXPECT_LT(NewestDx(), 0.0) << "the file on screen was reloaded";
  Press(KeyPageUp, frame + 1);
  RunTo(frame + 5);
  EXPECT_EQ(Barrage.document->path, a);
  EXPECT_LT(NewestDx(), 0.0) << "a.xml as saved meanwhile";
}

TEST_F(LibraryTest, TheWindowIsTitledWithTheFileOnScreenAndFollowsEachFlip) {
  Write("a.xml", Stream(90));
  Write("b.xml", Pattern("<action label=\"top\">\n<wait>1+</wait></action>"));
  Write("c.xml", Stream(270));
  ProgramOptions options;
  options.patternPath = folder.string();
  options.patternPaths = {folder.string()};
  // Page Down in frames 5-7 and 15-17, Page Up in 25-27 and 35-37 (wrapping round to c.xml); Escape at 45.
  for (int from : {5, 15}) Press(KeyPageDown, from);
  for (int from : {25, 35}) Press(KeyPageUp, from);
  held[45] = {KeyEscape};
  std::map<int, std::string> titles;  // the title at each present, from frame 1
  Headless.onPresent = [&](int present) { titles[present + 1] = Headless.title; };
  EXPECT_EQ(RunBarrageProgram(options), 0);
  EXPECT_EQ(Headless.startTitle, "a.xml - patternbed") << "the window opens titled with its first file";
  const std::pair<int, const char*> expected[] = {
      {1, "a.xml - patternbed"},  {4, "a.xml - patternbed"}, {5, "b.xml - patternbed"},
      {14, "b.xml - patternbed"}, {15, "c.xml - patternbed"}, {25, "b.xml - patternbed"},
      {35, "a.xml - patternbed"}, {44, "a.xml - patternbed"}};
  for (const auto& [at, title] : expected) EXPECT_EQ(titles[at], title) << "frame " << at;
  // b.xml does not load, and is named all the same: it is the file on screen, its error shown.
  EXPECT_EQ(Headless.titleChanges, 5) << "a, then b, c, b, a: set once per change";
  // The analysis starts barrages in a child that shares the window's display: that start names nothing.
  ResetHeadless();
  Start((folder / "c.xml").string());
  EXPECT_EQ(Headless.titleChanges, 0);
}

TEST_F(LibraryTest, AFolderWithoutPatternsIsRefusedWithExitTwoBeforeAnyWindow) {
  Write("readme.txt", "no patterns here");
  ProgramOptions options;
  options.patternPath = folder.string();
  options.patternPaths = {folder.string()};
  EXPECT_EQ(RunBarrageProgram(options), 2);
  EXPECT_FALSE(Headless.started) << "no window was opened";
}

}  // namespace
