// The rotated draw's hand-checked placements and the inputs for which it draws nothing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "raster/frame_compare.h"
#include "raster/rotated_fixture.h"

namespace {

using std::numbers::pi;

// The offsets are plain function pointers, so the lambdas in the table must not capture anything.
struct QuarterTurn {
  const char* name;
  double angle;
  // Where texel (tx, ty) of a 24 x 24 tile lands, relative to the centre.
  int (*dx)(int tx, int ty);
  int (*dy)(int tx, int ty);
};

// The centre is pixel 12 of 24, so offsets run from -12 to 11. A mirrored axis therefore uses 11 -
// t, not 12 - t: texel 0 lands at 11 and texel 23 at -12, inside the same square. At pi/2 texel
// (0, 0) goes to (11, -12), the top right.
const QuarterTurn QuarterTurns[] = {
    {"0", 0.0, [](int tx, int) { return tx - 12; }, [](int, int ty) { return ty - 12; }},
    // Clockwise: the top row becomes the right-hand column.
    {"pi/2", pi / 2, [](int, int ty) { return 11 - ty; }, [](int tx, int) { return tx - 12; }},
    {"pi", pi, [](int tx, int) { return 11 - tx; }, [](int, int ty) { return 11 - ty; }},
    {"3pi/2", 3 * pi / 2, [](int, int ty) { return ty - 12; }, [](int tx, int) { return 11 - tx; }},
    {"-pi/2", -pi / 2, [](int, int ty) { return ty - 12; }, [](int tx, int) { return 11 - tx; }},
};

TEST_F(RotatedDrawTest, QuarterTurnsMoveEveryTexelExactly) {
  const ImageHandle tile = AddTestImage(24, 24, false);
  constexpr int X = 211;
  constexpr int Y = 228;
  for (RotatedDrawPath path : AvailablePaths()) {
    // The path stays in force for later draws until the fixture's TearDown puts back the one
    // chosen before the test.
    UseRotatedDrawPath(path);
    for (const QuarterTurn& turn : QuarterTurns) {
      SCOPED_TRACE(std::string(turn.name) + " on the " + PathName(path));
      FillFrame(Background);
      Picture expected(ScreenWidth * ScreenHeight, Background);
      for (int ty = 0; ty < 24; ++ty) {
        for (int tx = 0; tx < 24; ++tx) {
          // The tile covers x 199 to 222 and y 216 to 239, well inside the frame, so the unchecked
          // index is in range. Moving X or Y near an edge would break that.
          expected[static_cast<std::size_t>((Y + turn.dy(tx, ty)) * ScreenWidth + X + turn.dx(tx, ty))] =
              TexelAt(tx, ty);
        }
      }
      EXPECT_EQ(DrawRotatedImage(X, Y, 1.0, turn.angle, tile, true, false), 0);
      EXPECT_EQ(FrameDifferences(expected), "");
    }
  }
}

TEST_F(RotatedDrawTest, FastestAvailablePathIsChosen) {
  // AvailablePaths lists the paths from slowest to fastest, so the last one is the expected
  // choice. A new path has to keep that order.
  const RotatedDrawPath best = AvailablePaths().back();
  EXPECT_EQ(CurrentRotatedDrawPath(), best) << "expected the " << PathName(best);
}

TEST_F(RotatedDrawTest, UnturnedTileCoversTheSquareLeftAndAboveOfItsCentre) {
  const ImageHandle tile = AddTestImage(24, 24, false);
  DrawRotatedImage(211, 228, 1.0, 0.0, tile, true, false);
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, drawn = 0;
  for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
    // Counting by colour works because texels from TexelAt end in 5A and Background ends in 40, so
    // no drawn texel can look like background.
    if (FramePixels[i] == Background) continue;
    ++drawn;
    left = std::min(left, i % ScreenWidth);
    right = std::max(right, i % ScreenWidth);
    top = std::min(top, i / ScreenWidth);
    bottom = std::max(bottom, i / ScreenWidth);
  }
  // All 24 * 24 texels are opaque. With the centre at (211, 228) the square runs from 211 - 12 =
  // 199 to 211 + 11 = 222 across and from 216 to 239 down.
  EXPECT_EQ(drawn, 576);
  EXPECT_EQ(left, 199);
  EXPECT_EQ(right, 222);
  EXPECT_EQ(top, 216);
  EXPECT_EQ(bottom, 239);
  EXPECT_EQ(FramePixels[216 * ScreenWidth + 199], TexelAt(0, 0));
}

TEST_F(RotatedDrawTest, HalfTurnedTileIsUpsideDown) {
  const ImageHandle tile = AddTestImage(24, 24, false);
  DrawRotatedImage(211, 228, 1.0, pi, tile, true, false);
  // The tile's top-left texel ends at the bottom-right of the square and vice versa.
  EXPECT_EQ(FramePixels[239 * ScreenWidth + 222], TexelAt(0, 0));
  // Texel 23 lands at offset 11 - 23 = -12 on both axes, which is (199, 216).
  EXPECT_EQ(FramePixels[216 * ScreenWidth + 199], TexelAt(23, 23));
}

TEST_F(RotatedDrawTest, HandlesThatNameNoImageDrawNothingAndFail) {
  AddTestImage(24, 24, false);
  // The only image added has handle 1, so 2 is the first handle not yet given out.
  const ImageHandle handles[] = {0, -1, 2, 999, INT_MAX, INT_MIN};
  for (ImageHandle handle : handles) {
    EXPECT_EQ(DrawRotatedImage(320, 240, 1.0, 0.0, handle, true, false), -1) << "handle " << handle;
  }
  ResetImages();
  EXPECT_EQ(DrawRotatedImage(320, 240, 1.0, 0.0, 1, true, false), -1) << "handle 1 after reset";
  EXPECT_EQ(FrameDifferences(Picture(ScreenWidth * ScreenHeight, Background)), "");
}

// The handle is valid in each case, so the draw returns 0 and not the -1 of an unknown handle.
// Transparency is off, so even texels of 0 would show against the background.
TEST_F(RotatedDrawTest, UnusableScalesAnglesAndImagesDrawNothing) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  const ImageHandle tile = AddTestImage(24, 24, false);
  const struct {
    double scale;
    // The scale 1e-7 is positive and finite, yet so small that nothing is drawn.
    double angle;
  } cases[] = {{0.0, 0.0}, {-1.0, 0.0}, {NaN, 0.0}, {Inf, 0.0}, {1e-7, 0.0}, {1.0, NaN}, {1.0, Inf}, {1.0, -Inf}};
  for (const auto& c : cases) {
    EXPECT_EQ(DrawRotatedImage(320, 240, c.scale, c.angle, tile, false, false), 0)
        << "scale " << c.scale << " angle " << c.angle;
  }
  const ImageHandle empty = AddImage(0, 0, {});
  const ImageHandle shortOfTexels = AddImage(4, 4, std::vector<ColorValue>(15, 0xFFFFFFFFu));
  EXPECT_EQ(DrawRotatedImage(320, 240, 1.0, 0.0, empty, false, false), 0);
  EXPECT_EQ(DrawRotatedImage(320, 240, 1.0, 0.0, shortOfTexels, false, false), 0);
  // One comparison at the end covers all the draws above, as the frame is not cleared between
  // them.
  EXPECT_EQ(FrameDifferences(Picture(ScreenWidth * ScreenHeight, Background)), "");
}

}  // namespace
