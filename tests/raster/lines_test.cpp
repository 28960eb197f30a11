// Colour values and one-pixel lines: exact pixel sets, the end point rule, the tie rule,
// reversal and clipping, checked on the whole frame.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/frame.h"
#include "raster/frame_compare.h"

namespace {

using std::int64_t;
// Needed by ReferenceLine: with end points at INT_MIN and INT_MAX, 2 * t * minorDelta reaches
// about 2^64, too large for int64_t. The __extension__ keeps pedantic builds from warning about
// the non-standard type.
__extension__ typedef __int128 Wide;

constexpr ColorValue Ink = 0x12345678u;  // any 32 bits are written as they are

struct Point {
  int x;
  int y;
};

// Direction matters: the line starts at (x1, y1) and stops just before (x2, y2), which stays
// unlit.
struct Line {
  int x1, y1, x2, y2;
};

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "(" + std::string in release builds.
std::string Describe(const Line& l) {
  std::string text = "(";
  text += std::to_string(l.x1) + ", " + std::to_string(l.y1) + ")-(" + std::to_string(l.x2) + ", " +
          std::to_string(l.y2) + ")";
  return text;
}

// Points must be on the frame, since the index is not checked. A point listed twice is simply lit
// once.
Picture PictureWith(const std::vector<Point>& points) {
  Picture picture(ScreenWidth * ScreenHeight, FrameBlack);
  for (const Point& p : points) picture[static_cast<std::size_t>(p.y * ScreenWidth + p.x)] = Ink;
  return picture;
}

// Gives count points including the start, so a line of n steps takes count n and leaves out its
// second end: (20, 5) with dx -1 and count 10 runs from x 20 down to 11.
std::vector<Point> Straight(int x0, int y0, int dx, int dy, int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) points.push_back({x0 + i * dx, y0 + i * dy});
  return points;
}

// The line by its definition: at each on-frame coordinate of the longer axis that the line
// reaches before its second end point, the shorter axis rounded to nearest, halves up.
Picture ReferenceLine(const Line& l) {
  Picture picture(ScreenWidth * ScreenHeight, FrameBlack);
  // Widened before subtracting, because INT_MAX - INT_MIN does not fit in an int.
  const int64_t dx = int64_t{l.x2} - l.x1;
  const int64_t dy = int64_t{l.y2} - l.y1;
  // An exact diagonal counts as running along x; either choice gives the same pixels there, as
  // both axes then move one pixel per step.
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const int64_t n = alongX ? std::llabs(dx) : std::llabs(dy);
  // A line of zero length lights nothing, and returning here also keeps n from being a zero
  // divisor below.
  if (n == 0) return picture;
  const int64_t direction = (alongX ? dx : dy) < 0 ? -1 : 1;
  const int64_t majorStart = alongX ? l.x1 : l.y1;
  const int64_t minorStart = alongX ? l.y1 : l.x1;
  const int64_t minorDelta = alongX ? dy : dx;
  // Walks the frame's own coordinates instead of the line's steps, so a line billions of pixels
  // long still costs at most 640 rounds.
  for (int64_t major = 0; major < (alongX ? ScreenWidth : ScreenHeight); ++major) {
    const int64_t t = (major - majorStart) * direction;
    // t counts steps from the first end point, whichever way the line runs. The test t >= n is
    // what leaves the second end point dark.
    if (t < 0 || t >= n) continue;
    // Adding n before dividing by 2n rounds to nearest. For (5, 5)-(7, 11), n is 6 and minorDelta
    // 2: t = 1 gives 10 / 12 = 0, so x 5, and t = 2 gives 14 / 12 = 1, so x 6.
    const Wide numerator = Wide{2} * t * minorDelta + n;
    Wide offset = numerator / (2 * n);
    // Division truncates towards zero, but the rule needs the floor. For (4, 1)-(0, 0) at t = 3
    // the numerator is -6 + 4 = -2; -2 / 8 gives 0, corrected to -1, so y is 0.
    if (numerator % (2 * n) != 0 && numerator < 0) --offset;
    const int64_t minor = minorStart + static_cast<int64_t>(offset);
    if (minor < 0 || minor >= (alongX ? ScreenHeight : ScreenWidth)) continue;
    const int64_t px = alongX ? major : minor;
    const int64_t py = alongX ? minor : major;
    picture[static_cast<std::size_t>(py * ScreenWidth + px)] = Ink;
  }
  return picture;
}

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override { FillFrame(FrameBlack); }
};

// Out-of-range channels go to the nearest limit instead of spilling into their neighbours: 300
// becomes FF and -5 becomes 00.
TEST(RgbColorTest, PacksOpaqueChannelsAndClampsOutOfRange) {
  const struct {
    int r, g, b;
    ColorValue expected;
  } cases[] = {{255, 255, 255, 0xFFFFFFFFu},
               {0, 0, 0, 0xFF000000u},
               {1, 2, 3, 0xFF010203u},
               {300, -5, 128, 0xFFFF0080u},
               {INT_MIN, INT_MAX, 256, 0xFF00FFFFu}};
  for (const auto& c : cases) {
    EXPECT_EQ(RgbColor(c.r, c.g, c.b), c.expected) << c.r << ", " << c.g << ", " << c.b;
  }
}

TEST_F(LineTest, HandCheckedLinesLightExactlyTheirPixels) {
  const struct {
    const char* name;
    Line line;
    std::vector<Point> lit;
  } cases[] = {
      {"top border", {80, 80, 560, 80}, Straight(80, 80, 1, 0, 480)},
      {"bottom border", {80, 400, 560, 400}, Straight(80, 400, 1, 0, 480)},
      {"left border", {80, 80, 80, 400}, Straight(80, 80, 0, 1, 320)},
      {"right border", {560, 80, 560, 400}, Straight(560, 80, 0, 1, 320)},
      {"leftwards", {20, 5, 10, 5}, Straight(20, 5, -1, 0, 10)},
      {"upwards", {7, 30, 7, 25}, Straight(7, 30, 0, -1, 5)},
      {"diagonal", {10, 10, 20, 20}, Straight(10, 10, 1, 1, 10)},
      {"diagonal up-left", {20, 20, 10, 10}, Straight(20, 20, -1, -1, 10)},
      {"steep", {5, 5, 7, 11}, {{5, 5}, {5, 6}, {6, 7}, {6, 8}, {6, 9}, {7, 10}}},
      {"shallow, a half rounds down the screen", {0, 0, 4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"the same reversed", {4, 1, 0, 0}, {{4, 1}, {3, 1}, {2, 1}, {1, 0}}},
      {"one step", {3, 3, 4, 4}, {{3, 3}}},
      {"zero length", {9, 9, 9, 9}, {}},
  };
  for (const auto& c : cases) {
    FillFrame(FrameBlack);
    EXPECT_EQ(DrawLine(c.line.x1, c.line.y1, c.line.x2, c.line.y2, Ink, 1), 0);
    // Comparing the whole frame catches stray pixels as well as missing ones.
    EXPECT_EQ(FrameDifferences(PictureWith(c.lit)), "") << c.name << " " << Describe(c.line);
  }
}

// The end of the top line at (560, 80) is lit by the right-hand line, which starts there, and (80,
// 400) by the start of the bottom line. Both lines that meet at (560, 400) end there, so nothing
// lights it.
TEST_F(LineTest, FieldBorderLeavesOnlyItsLastCornerDark) {
  const ColorValue white = RgbColor(255, 255, 255);
  DrawLine(80, 80, 560, 80, white, 1);
  DrawLine(80, 400, 560, 400, white, 1);
  DrawLine(80, 80, 80, 400, white, 1);
  DrawLine(560, 80, 560, 400, white, 1);
  const Point corners[] = {{80, 80}, {560, 80}, {80, 400}};
  for (const Point& p : corners) {
    EXPECT_EQ(FramePixels[p.y * ScreenWidth + p.x], white) << "(" << p.x << ", " << p.y << ")";
  }
  EXPECT_EQ(FramePixels[400 * ScreenWidth + 560], FrameBlack);
}

TEST_F(LineTest, ThicknessNeverWidensTheLine) {
  // The reference has no thickness at all, so 0, 2, 5 and -1 must each give the same one-pixel
  // line.
  const Picture expected = ReferenceLine({30, 40, 300, 170});
  for (int thickness : {0, 2, 5, -1}) {
    FillFrame(FrameBlack);
    DrawLine(30, 40, 300, 170, Ink, thickness);
    EXPECT_EQ(FrameDifferences(expected), "") << "thickness " << thickness;
  }
}

// Lines whose visible part is found by clipping, from just over an edge to far beyond 32 bits
// of difference between the end points.
const Line ClippedLines[] = {
    {-50, 100, 50, 130},
    {600, 20, 700, 60},
    {300, -40, 320, 40},
    {10, 450, 40, 520},
    {-30, -20, 40, 50},
    {700, -100, 500, 100},
    {-10, 490, 30, 450},
    {650, 500, 600, 470},
    {-200, 240, 900, 260},
    {320, -300, 330, 900},
    {-5, -500, 5, 1000},
    {639, 479, -1000, -1000},
    {-100, 700, 700, -100},
    {-20, -20, -1, 300},
    {700, 0, 800, 479},
    {0, 480, 639, 900},
    {INT_MIN, 100, INT_MAX, 100},
    {INT_MAX, 200, INT_MIN, 200},
    {300, INT_MIN, 300, INT_MAX},
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    {INT_MIN, 0, INT_MAX, 479},
    {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
    {5, 5, INT_MAX, INT_MAX - 7},
    {INT_MIN, INT_MIN, INT_MIN + 10, INT_MAX},
    {INT_MAX, INT_MIN, INT_MIN, INT_MIN},
};

TEST_F(LineTest, ClippedLinesMatchTheirDefinition) {
  for (const Line& l : ClippedLines) {
    FillFrame(FrameBlack);
    DrawLine(l.x1, l.y1, l.x2, l.y2, Ink, 1);
    EXPECT_EQ(FrameDifferences(ReferenceLine(l)), "") << Describe(l);
  }
}

// These pixels are written out by hand, so they check the extremes without relying on
// ReferenceLine. In the last case x 0 is 2^31 steps along a line of 2^32 - 1, which puts y just
// above 239.5, so the whole visible row is 240.
TEST_F(LineTest, FarEndPointsStillLightTheExpectedPixels) {
  const struct {
    Line line;
    std::vector<Point> lit;
  } cases[] = {
      {{INT_MIN, 100, INT_MAX, 100}, Straight(0, 100, 1, 0, 640)},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Straight(0, 0, 1, 1, 480)},
      {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, Straight(0, 0, 1, 1, 480)},
      {{INT_MIN, 0, INT_MAX, 479}, Straight(0, 240, 1, 0, 640)},
  };
  for (const auto& c : cases) {
    FillFrame(FrameBlack);
    DrawLine(c.line.x1, c.line.y1, c.line.x2, c.line.y2, Ink, 1);
    EXPECT_EQ(FrameDifferences(PictureWith(c.lit)), "") << Describe(c.line);
  }
}

// Apart from which end point is lit, a line covers the same pixels in both directions.
TEST_F(LineTest, ReversedLinesDifferOnlyInTheirEndPoints) {
  // End points must lie on the frame, because the test writes to them directly. In the first line
  // x 2 falls on y 0.5, a tie that must go to row 1 in both directions.
  const Line lines[] = {{0, 0, 4, 1},     {3, 7, 50, 22},     {50, 22, 3, 7},    {100, 100, 101, 300},
                        {9, 400, 600, 3}, {200, 50, 190, 60}, {17, 33, 333, 34}, {0, 0, 639, 479}};
  for (const Line& l : lines) {
    FillFrame(FrameBlack);
    DrawLine(l.x1, l.y1, l.x2, l.y2, Ink, 1);
    // Each direction leaves its own second end dark, so it is lit by hand here and after the
    // reversed draw; the two pictures should then be equal.
    FramePixels[l.y2 * ScreenWidth + l.x2] = Ink;
    // A copy is needed because the reversed line is drawn into the same frame after it is cleared.
    const Picture forward = CopyFrame();
    FillFrame(FrameBlack);
    DrawLine(l.x2, l.y2, l.x1, l.y1, Ink, 1);
    FramePixels[l.y1 * ScreenWidth + l.x1] = Ink;
    EXPECT_EQ(FrameDifferences(forward), "") << Describe(l);
  }
}

}  // namespace
