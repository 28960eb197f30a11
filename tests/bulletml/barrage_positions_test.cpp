// Where small barrages put their bullets after N frames, worked out by hand from the
// units: the emitter at (320, 140), the target at (320, 360), degrees clockwise from up,
// speed 1 = one pixel a frame, changes spread over term frames starting in the frame after
// the command and complete term frames after it, a shot moving once in the frame it is fired.
#include <cmath>

#include "bulletml/barrage_fixture.h"

namespace {

// A place on the screen in pixels, with y growing downward, so a shot going up has a smaller y
// than the emitter's 140.
struct Where {
  double x, y;
};

// One row of the table below. The rows are filled by position, so the order of these fields
// matters, and a new field belongs at the end with a default, as rank has, or the rows must be
// rewritten.
struct PositionCase {
  const char* name;
  // The elements handed to Pattern(), which makes the file's text from them. A row may hold
  // several actions, bullets and fires that refer to one another by label.
  const char* body;
  // Frames run before the bullets are read. A shot fired in frame 1 also moves in frame 1, so
  // after N frames it has made N steps: at speed 2 and 3 frames, 320 + 3 * 2 = 326.
  int frames;
  // The length is checked as well as the places, so a bullet that should have vanished, or a
  // second shot from an early restart, fails the case even when the others are right.
  std::vector<Where> expected;  // every bullet, oldest first
  // Last and defaulted, so that only a row that needs another rank names it: 0.25 makes $rank*8 a
  // speed of 2.
  double rank = 0.5;
};

// The share of a unit step on each axis at 45 degrees. Turning from 90 to 180 over 2 frames steps
// at 90, 135 and 180: (321, 140), then (321 + R2, 140 + R2), then (321 + R2, 141 + R2).
const double R2 = std::sqrt(0.5);
// Turns degrees into the radians that std::sin and std::cos take.
constexpr double Degree = 3.14159265358979323846 / 180.0;
// The upward part of a unit step 10 degrees off straight up. Going 350, 0, 10 the shot rises C10,
// 1 and C10, while the sideways parts of the first and last steps cancel, which leaves x at 320.
const double C10 = std::cos(10 * Degree);
// With C33, for the second shot of the opening sequence case. The first goes at 180 with speed 1;
// the next goes at 180 + 33 = 213 with speed 1 + 5 = 6, which is 6 * S33 to the left and 6 * C33
// down.
const double S33 = std::sin(33 * Degree);
const double C33 = std::cos(33 * Degree);

// The rows read the constants above while the program initialises, in order of definition within
// this file, so those constants must stay above the table. Two longer rows, traced: in the accel
// case the shot stands still in frame 1, moves (1, 1) in frame 2 and (2, 1) in frame 3, giving
// (323, 142). In the restart case the action ends in frame 1 and runs again in frame 61, so at
// frame 62 the old shot has made 62 steps and the new one 2.
const PositionCase Cases[] = {
    {"absolute 90 at speed 2, frame 1",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bullet/></fire></action>)",
     1,
     {{322, 140}}},
    {"absolute 90 at speed 2, frame 3",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bullet/></fire></action>)",
     3,
     {{326, 140}}},
    {"no direction aims at the target straight below; default speed 1",
     R"(<action label="top"><fire><bullet/></fire></action>)", 2, {{320, 142}}},
    {"aim 90 turns a quarter clockwise from the target's direction",
     R"(<action label="top"><fire><direction type="aim">90</direction><speed>3</speed><bullet/></fire></action>)", 1,
     {{317, 140}}},
    {"relative to the emitter, which faces down (180)",
     R"(<action label="top"><fire><direction type="relative">-90</direction><bullet><speed>2</speed></bullet></fire></action>)",
     1, {{322, 140}}},
    {"the bullet's direction and speed win over the fire's",
     R"(<action label="top"><fire><direction type="absolute">0</direction><speed>4</speed>
        <bullet><direction type="absolute">90</direction><speed>1</speed></bullet></fire></action>)",
     1, {{321, 140}}},
    {"sequence adds to the previous shot's direction and speed",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bullet/></fire>
        <fire><direction type="sequence">90</direction><speed type="sequence">1</speed><bullet/></fire>
        <fire><direction type="sequence">90</direction><speed type="sequence">1</speed><bullet/></fire></action>)",
     1, {{322, 140}, {320, 143}, {316, 140}}},
    {"repeat with $1 and $2 through an actionRef",
     R"(<action label="top"><actionRef label="shoot"><param>90</param><param>2</param></actionRef></action>
        <action label="shoot"><fire><direction type="absolute">$1</direction><speed>$2</speed><bullet/></fire>
          <repeat><times>$2</times><action>
            <fire><direction type="sequence">$1</direction><speed type="sequence">1</speed><bullet/></fire>
          </action></repeat></action>)",
     1, {{322, 140}, {320, 143}, {316, 140}}},
    {"$rank in an expression, rank 0.25",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>$rank*8</speed><bullet/></fire></action>)",
     1, {{322, 140}}, 0.25},
    {"a wait of 3 holds the next shot until frame 4",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bullet/></fire><wait>3</wait>
        <fire><direction type="absolute">270</direction><speed>2</speed><bullet/></fire></action>)",
     4, {{328, 140}, {318, 140}}},
    {"changeDirection from 90 to 180 over 2 frames, 45 a frame from the frame after",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>1</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><changeDirection><direction type="absolute">180</direction><term>2</term></changeDirection></action></bullet>)",
     3, {{321 + R2, 141 + R2}}},
    {"changeDirection takes the shorter way: 90 to 0 turns back, not on",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>1</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><changeDirection><direction type="absolute">0</direction><term>2</term></changeDirection></action></bullet>)",
     2, {{321 + R2, 140 - R2}}},
    {"changeDirection crosses 0 the shorter way: 350, 0, 10, not round through 180",
     R"(<action label="top"><fire><direction type="absolute">350</direction><speed>1</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><changeDirection><direction type="absolute">10</direction><term>2</term></changeDirection></action></bullet>)",
     3, {{320, 140 - 1 - 2 * C10}}},
    {"exactly half a turn to a larger direction goes anticlockwise: 90, 0, 270",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>1</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><changeDirection><direction type="relative">180</direction><term>2</term></changeDirection></action></bullet>)",
     3, {{320, 139}}},
    {"exactly half a turn to a smaller direction goes clockwise: 270, 0, 90",
     R"(<action label="top"><fire><direction type="absolute">270</direction><speed>1</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><changeDirection><direction type="absolute">90</direction><term>2</term></changeDirection></action></bullet>)",
     3, {{320, 139}}},
    {"a runner's first sequence fire aims at speed 1; the next adds to it",
     R"(<action label="top"><fire><direction type="sequence">33</direction><speed type="sequence">5</speed><bullet/></fire>
        <fire><direction type="sequence">33</direction><speed type="sequence">5</speed><bullet/></fire></action>)",
     1, {{320, 141}, {320 - 6 * S33, 140 + 6 * C33}}},
    {"a repeat of $rank*1.7 at rank 0.5 (0.85 rounds) runs once, and so does one of 0",
     R"(<action label="top"><repeat><times>$rank*1.7</times><action>
          <fire><direction type="absolute">90</direction><speed>1</speed><bullet/></fire></action></repeat>
        <repeat><times>0</times><action>
          <fire><direction type="absolute">270</direction><speed>1</speed><bullet/></fire></action></repeat></action>)",
     1, {{321, 140}, {319, 140}}},
    {"a $n that was not passed reads 1",
     R"(<action label="top"><actionRef label="s"/></action>
        <action label="s"><fire><direction type="absolute">90*$1</direction><speed>$2+1</speed><bullet/></fire></action>)",
     1, {{322, 140}}},
    {"the commands after a vanish still run in that frame",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><wait>1</wait><vanish/>
          <fire><direction type="absolute">180</direction><speed>1</speed><bullet/></fire></action></bullet>)",
     2, {{322, 141}}},
    {"changeSpeed from 1 to 3 over 2 frames: 1, 2, 3",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>1</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><changeSpeed><speed>3</speed><term>2</term></changeSpeed></action></bullet>)",
     3, {{326, 140}}},
    {"accel: horizontal 2 over 2 frames, vertical 1 (down) in one, both from frame 2",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>0</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><accel><horizontal>2</horizontal><term>2</term></accel>
          <accel><vertical>1</vertical><term>1</term></accel></action></bullet>)",
     3, {{323, 142}}},
    {"a bullet fires from where it stands, and the new one moves in that frame",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bulletRef label="b"/></fire></action>
        <bullet label="b"><action><wait>1</wait><fire><direction type="absolute">180</direction><speed>1</speed><bullet/></fire></action></bullet>)",
     2, {{324, 140}, {322, 141}}},
    {"fireRef and bulletRef pass their params on",
     R"(<action label="top"><fireRef label="f"><param>90</param><param>3</param></fireRef></action>
        <fire label="f"><direction type="absolute">$1</direction><bulletRef label="b"><param>$2+1</param></bulletRef></fire>
        <bullet label="b"><speed>$1</speed></bullet>)",
     1, {{324, 140}}},
    {"a bullet that vanishes is gone from its second frame",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>2</speed><bulletRef label="b"/></fire>
        <fire><direction type="absolute">270</direction><speed>2</speed><bullet/></fire></action>
        <bullet label="b"><action><wait>1</wait><vanish/></action></bullet>)",
     2, {{316, 140}}},
    {"a sequence adds to the last shot, not to a changeDirection or changeSpeed since",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>1</speed><bullet/></fire>
        <changeDirection><direction type="absolute">0</direction><term>1</term></changeDirection>
        <changeSpeed><speed>5</speed><term>1</term></changeSpeed><wait>1</wait>
        <fire><direction type="sequence">0</direction><speed type="sequence">0</speed><bullet/></fire></action>)",
     2, {{322, 140}, {321, 140}}},
    {"of two top actions, the barrage waits for the last to end: none restarted at frame 62",
     R"(<action label="top1"><fire><direction type="absolute">90</direction><speed>1</speed><bullet/></fire></action>
        <action label="top2"><wait>10</wait><fire><direction type="absolute">270</direction><speed>1</speed><bullet/></fire></action>)",
     62, {{382, 140}, {268, 140}}},
    {"a top action's turn of the emitter runs on after its commands end: 180 to 90 by frame 11",
     R"(<action label="topmove"><changeDirection><direction type="absolute">90</direction><term>10</term></changeDirection></action>
        <action label="topshot"><wait>10</wait><fire><direction type="relative">0</direction><speed>1</speed><bullet/></fire></action>)",
     11, {{321, 140}}},
    {"the barrage starts again 60 frames after its top action ended",
     R"(<action label="top"><fire><direction type="absolute">90</direction><speed>1</speed><bullet/></fire></action>)", 62,
     {{382, 140}, {322, 140}}},
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PositionTest : public BarrageTest {};

// Runs the whole table in one test, so each message carries the case's name. An ASSERT that fails
// leaves the test and the later cases do not run, while an EXPECT lets them go on.
TEST_F(PositionTest, BulletsAreWhereTheUnitsPutThem) {
  for (const PositionCase& c : Cases) {
    // The fixture is built once for the test, not once for each row, so the state the previous row
    // left has to be cleared here before the next barrage starts.
    StartClean();
    ProgramOptions options;
    // Set before Start, which takes the options; the first shots of a case may already depend on
    // the rank.
    options.rank = c.rank;
    Start(Write("case.xml", Pattern(c.body)), options);
    // Checked before any frame runs, so a pattern that does not load is reported by its error
    // rather than as a wrong number of bullets.
    ASSERT_EQ(ShownError, "") << c.name;
    Frames(c.frames);
    const auto bullets = Bullets();
    // Must be an ASSERT: the loop below uses the index of a bullet to read expected, and a surplus
    // bullet would read past its end.
    ASSERT_EQ(bullets.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < bullets.size(); ++i) {
      // Places are sums of rounded sines and cosines, up to 62 steps long, so they are compared
      // within a small tolerance and not for equality.
      EXPECT_NEAR(bullets[i]->mover.x, c.expected[i].x, 1e-9) << c.name << ", bullet " << i;
      EXPECT_NEAR(bullets[i]->mover.y, c.expected[i].y, 1e-9) << c.name << ", bullet " << i;
    }
    // The running count has to agree with the bullet tasks counted afresh. The vanish cases test
    // this most, since a bullet leaves there during play.
    EXPECT_EQ(LiveBulletCount, BulletTasks()) << c.name;
    // A null result is the passing one.
    EXPECT_EQ(CheckTaskLists(), nullptr) << c.name;
  }
}

// Each tile is filled with one colour of its own, so counting a colour inside a square tells both
// which tile was drawn and where. The second shot goes 40 up to (320, 100), which keeps the two
// squares apart: rows 88 to 111 and 128 to 151.
TEST_F(PositionTest, FirstFrameDrawsTheShotAt322_140WithTileZeroAndActiveBulletsWithTileOne) {
  std::vector<ColorValue> plain(24 * 24, 0xFF00FF00u), active(24 * 24, 0xFF0000FFu);
  BulletImages[0] = AddImage(24, 24, plain);
  BulletImages[1] = AddImage(24, 24, active);
  Start(Write("p.xml", Pattern(R"(<action label="top">
      <fire><direction type="absolute">90</direction><speed>2</speed><bullet/></fire>
      <fire><direction type="absolute">0</direction><speed>40</speed><bullet><action><wait>9</wait></action></bullet></fire>
    </action>)")));
  Frame();
  // Centred on (322, 140): x 310..333, y 128..151.
  EXPECT_EQ(CountPixels(310, 128, 334, 152, 0xFF00FF00u), 24 * 24);
  // The same count over the whole screen: with the check above, it shows that this tile was drawn
  // once and nowhere else.
  EXPECT_EQ(CountPixels(0, 0, ScreenWidth, ScreenHeight, 0xFF00FF00u), 24 * 24);
  // The right and bottom bounds are exclusive: 320 - 12 = 308 up to 332, and 100 - 12 = 88 up to
  // 112.
  EXPECT_EQ(CountPixels(308, 88, 332, 112, 0xFF0000FFu), 24 * 24) << "the one with an action, at (320, 100)";
}

// One edge row of the tile has a colour of its own, so where that row lands on the screen shows
// how the tile was turned.
TEST_F(PositionTest, ShotsAreTurnedAlongTheirMotion) {
  // Texels run row by row from the top, so the first 24 of them are the top row.
  std::vector<ColorValue> texels(24 * 24, 0xFF00FF00u);
  std::fill(texels.begin(), texels.begin() + 24, 0xFFFF0000u);  // the nose row
  BulletImages[0] = AddImage(24, 24, texels);
  // Facing up at speed 0, but carried right by its accel: drawn with the nose to the right.
  Start(Write("t.xml", Pattern(R"(<action label="top"><fire><direction type="absolute">0</direction><speed>0</speed>
      <bullet><action><accel><horizontal>2</horizontal><term>1</term></accel></action></bullet></fire></action>)")));
  // Both tiles hold the same image, so the result does not depend on which of them this bullet,
  // which has an action, is drawn with.
  BulletImages[1] = BulletImages[0];
  Frames(2);  // the accel starts moving it in the second
  // A quarter turn clockwise takes the top row to the last column, x 333, one pixel wide and 24
  // high.
  EXPECT_EQ(CountPixels(333, 128, 334, 152, 0xFFFF0000u), 24) << "nose on the right edge of (322, 140), the way it moves";
  // The other 23 columns hold none of the nose colour. Without the turn the nose would lie along y
  // 128 and put 23 pixels here.
  EXPECT_EQ(CountPixels(310, 128, 333, 152, 0xFFFF0000u), 0);
}

}  // namespace
