// The rotated draw against a plain per-pixel reference of its rule, over a table of turns,
// positions (inside, clipped at every edge and corner, far outside), scales and flags.
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "raster/rotated_reference.h"

namespace {

using std::numbers::pi;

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
