// The rotated draw with its span cache warm: entries found once at one place must draw
// exactly at every other place, after evictions, and after the image store starts again.
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/common/raster_span_cache.h"
#include "raster/rotated_reference.h"

namespace {

using std::numbers::pi;

struct Place {
  int x;
  int y;
};

// Inside the frame near every side, then crossing each edge and corner and lying outside.
const Place Places[] = {
    {320, 240}, {20, 20},   {37, 459}, {601, 23},  {619, 458}, {200, 31},  {3, 240},   {636, 240},
    {320, 2},   {320, 477}, {0, 0},    {639, 479}, {-5, 100},  {645, 100}, {-12, -12}, {651, 491},
};

TEST_F(RotatedDrawTest, WarmEntriesDrawExactlyAtEveryPlace) {
  // A tile framed like the bullets', a whole one with holes, and an odd size.
  const ImageHandle tiles[] = {AddFramedImage(24, 24, {3, 2, 18, 19}), AddTestImage(24, 24, true),
                               AddTestImage(7, 13, true)};
  const double angles[] = {0.3, 2.0, -1.7, pi / 4 + 0.01};
  for (ImageHandle tile : tiles) {
    for (double angle : angles) {
      for (int flags = 0; flags < 2; ++flags) {
        const bool transparent = flags == 0;
        // The first place, the centre, finds the entry; the others take it from the cache.
        for (const Place& at : Places)
          ExpectMatchesReference(tile, {at.x, at.y, 1.0, angle, transparent, !transparent});
      }
    }
  }
}

// Far more turns than the cache holds: every set overflows, and turns whose entries were
// evicted, or that share a set with others, must draw exactly when they come back.
TEST_F(RotatedDrawTest, EvictedEntriesDrawExactlyWhenTheyComeBack) {
  if (!RotatedDrawPathAvailable(RotatedDrawPath::Avx512)) GTEST_SKIP() << "only the AVX-512 path uses the cache";
  raster_span_cache::Clear();
  const ImageHandle tile = AddFramedImage(24, 24, {3, 2, 18, 19});
  constexpr int Turns = 40000;  // each a different C and S
  UseRotatedDrawPath(RotatedDrawPath::Avx512);
  for (int i = 0; i < Turns; ++i) DrawRotatedImage(320, 240, 1.0, i * 1e-4, tile, true, false);
  for (int i : {0, 1, 2, 3, 4, 5, 17, 20000, Turns - 1}) {
    for (const Place& at : {Place{100, 100}, Place{631, 300}}) {
      ExpectMatchesReference(tile, {at.x, at.y, 1.0, i * 1e-4, true, false});
    }
  }
}

TEST_F(RotatedDrawTest, NewImagesInReusedStorageDrawTheirOwnTexels) {
  const double angle = 0.7;
  const ImageHandle first = AddFramedImage(24, 24, {3, 2, 18, 19});
  ExpectMatchesReference(first, {300, 200, 1.0, angle, true, false});
  std::vector<ColorValue> recoloured = FindImage(first)->texels;
  for (ColorValue& texel : recoloured) texel = texel != 0 ? texel ^ 0x00FFFF00u : 0u;

  // Other drawn rectangles in what is likely the same storage, then the same rectangle with
  // other texels: the first must not borrow the old spans, the second must not draw old texels.
  for (TexelRect part : {TexelRect{6, 2, 12, 20}, TexelRect{5, 4, 18, 19}}) {
    ResetImages();
    const ImageHandle other = AddFramedImage(24, 24, part);
    ExpectMatchesReference(other, {300, 200, 1.0, angle, true, false});
    ExpectMatchesReference(other, {300, 200, 1.0, angle, false, true});
  }
  ResetImages();
  const ImageHandle sameShape = AddImage(24, 24, recoloured);
  ExpectMatchesReference(sameShape, {300, 200, 1.0, angle, true, false});
  ExpectMatchesReference(sameShape, {41, 433, 1.0, angle, true, false});
}

}  // namespace
