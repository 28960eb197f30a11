// The rotated draw against a plain per-pixel reference of its rule, over a table of turns,
// positions (inside, clipped at every edge and corner, far outside), scales and flags.
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "raster/frame_compare.h"
#include "raster/rotated_fixture.h"

namespace {

using std::int64_t;
using std::numbers::pi;


// Applies the rule pixel by pixel: the sample at each pixel's centre, in half pixels from the
// centre corner (x, y), turned back by the angle with cos and sin quantised to 20 fraction bits.
Picture ReferenceDraw(Picture picture, int x, int y, double scale, double angle, const Image& image, bool transparent,
                      bool mirrored) {
  const double one = 1 << 20;
  const int64_t c = std::llround(std::cos(angle) * one / scale);
  const int64_t s = std::llround(std::sin(angle) * one / scale);
  // No pixel further than this from the centre can sample inside the image.
  const double reach = c == 0 && s == 0 ? 1e9 : (image.width + image.height) * scale + 4;
  for (int py = 0; py < ScreenHeight; ++py) {
    if (std::fabs(py - static_cast<double>(y)) > reach) continue;
    for (int px = 0; px < ScreenWidth; ++px) {
      if (std::fabs(px - static_cast<double>(x)) > reach) continue;
      const int64_t dx = 2 * (int64_t{px} - x) + 1;
      const int64_t dy = 2 * (int64_t{py} - y) + 1;
      // Shifting a negative value right rounds down, as the rule's floor does.
      int64_t tx = (dx * c + dy * s + image.width * (int64_t{1} << 20)) >> 21;
      const int64_t ty = (dy * c - dx * s + image.height * (int64_t{1} << 20)) >> 21;
      if (tx < 0 || tx >= image.width || ty < 0 || ty >= image.height) continue;
      if (mirrored) tx = image.width - 1 - tx;
      const ColorValue texel = image.texels[static_cast<std::size_t>(ty * image.width + tx)];
      ColorValue& pixel = picture[static_cast<std::size_t>(py * ScreenWidth + px)];
      if (texel != 0) {
        pixel = texel;
      } else if (!transparent) {
        pixel = FrameBlack;
      }
    }
  }
  return picture;
}

struct Draw {
  int x;
  int y;
  double scale;
  double angle;
  bool transparent;
  bool mirrored;
};

std::string Describe(const Draw& d) {
  return "at (" + std::to_string(d.x) + ", " + std::to_string(d.y) + ") scale " + std::to_string(d.scale) + " angle " +
         std::to_string(d.angle) + (d.transparent ? " transparent" : " opaque") + (d.mirrored ? " mirrored" : "");
}

// Draws onto the background by the reference and by every available path, and compares
// every pixel of the frame.
void ExpectMatchesReference(ImageHandle handle, const Draw& d) {
  const Picture expected = ReferenceDraw(Picture(ScreenWidth * ScreenHeight, Background), d.x, d.y, d.scale, d.angle,
                                         *FindImage(handle), d.transparent, d.mirrored);
  for (RotatedDrawPath path : AvailablePaths()) {
    UseRotatedDrawPath(path);
    FillFrame(Background);
    EXPECT_EQ(DrawRotatedImage(d.x, d.y, d.scale, d.angle, handle, d.transparent, d.mirrored), 0);
    EXPECT_EQ(FrameDifferences(expected), "") << Describe(d) << " on the " << PathName(path);
  }
}

const double Angles[] = {
    0.0,   pi / 4,         pi / 2,         3 * pi / 4, pi,  5 * pi / 4, 3 * pi / 2, 7 * pi / 4, 2 * pi,     1e-9,
    -1e-9, pi / 2 + 1e-12, pi / 2 - 1e-12, pi + 1e-12, 0.3, 2.0,        -1.7,       1000.3,     -123456.789};

struct Position {
  int x;
  int y;
};

const Position Positions[] = {
    {320, 240},   {211, 228},                                         // inside
    {5, 240},     {634, 240},         {320, 4},          {320, 476},  // clipped at one edge
    {0, 0},       {639, 0},           {0, 479},          {640, 480},  // clipped at a corner
    {-3, -7},     {643, 486},                                         // mostly outside a corner
    {-17, 240},   {657, 240},         {320, -17},        {320, 497},  // just outside
    {-100000, 5}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}              // far outside
};

TEST_F(RotatedDrawTest, ProgramDrawsMatchReferenceAtEveryTurnAndPlace) {
  // Whole tiles, tiles with transparent margins like the bullets', and an odd size.
  const ImageHandle tiles[] = {AddTestImage(24, 24, false), AddTestImage(24, 24, true),
                               AddFramedImage(24, 24, {3, 2, 18, 19}), AddFramedImage(24, 24, {6, 2, 12, 20}),
                               AddTestImage(7, 13, true)};
  for (ImageHandle tile : tiles) {
    for (double angle : Angles) {
      for (const Position& at : Positions) {
        ExpectMatchesReference(tile, {at.x, at.y, 1.0, angle, true, false});
      }
    }
  }
}

TEST_F(RotatedDrawTest, OtherScalesAndFlagsMatchReference) {
  // Off-centre margins show whether mirroring flips the part that is drawn too; an image
  // with nothing drawn still draws black with transparency off.
  const ImageHandle tiles[] = {AddTestImage(24, 24, true), AddTestImage(7, 13, true),
                               AddFramedImage(13, 11, {1, 4, 9, 6}), AddFramedImage(5, 5, {0, 0, 0, 0})};
  const double scales[] = {1.0, 2.0, 0.5, 1.37, 0.05, 40.0, 1e9};
  const double angles[] = {0.0, pi / 2, 0.3, -1.7, 1000.3};
  const Position places[] = {{320, 240}, {636, 2}};
  for (ImageHandle tile : tiles) {
    for (double scale : scales) {
      for (double angle : angles) {
        for (const Position& at : places) {
          for (int flags = 0; flags < 4; ++flags) {
            ExpectMatchesReference(tile, {at.x, at.y, scale, angle, (flags & 1) != 0, (flags & 2) != 0});
          }
        }
      }
    }
  }
}

// Span ends found by arithmetic are most likely to slip at odd angles and places.
TEST_F(RotatedDrawTest, RandomDrawsMatchReference) {
  const ImageHandle tiles[] = {AddTestImage(24, 24, true), AddTestImage(7, 13, true), AddTestImage(1, 1, false),
                               AddFramedImage(24, 24, {6, 2, 12, 20})};
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> angle(-20.0, 20.0);
  std::uniform_real_distribution<double> scale(0.3, 3.0);
  std::uniform_int_distribution<int> x(-40, ScreenWidth + 40);
  std::uniform_int_distribution<int> y(-40, ScreenHeight + 40);
  for (int i = 0; i < 300; ++i) {
    const bool unit = i % 3 != 0;
    ExpectMatchesReference(tiles[i % 4],
                           {x(random), y(random), unit ? 1.0 : scale(random), angle(random), i % 5 != 0, i % 7 == 0});
  }
}

}  // namespace
