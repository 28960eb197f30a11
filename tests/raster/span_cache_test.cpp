// The rotated draw with its span cache warm: entries found once at one place must draw
// exactly at every other place, after evictions, and after the image store starts again.
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/raster/span_cache.h"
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

// A bullet-like framed tile, allocated at once so that a tile made after a reset is likely
// to land in the same storage; hollowed, the left part of its middle rows is transparent
// too: the same drawn rectangle, so the same sampled part, but other pixels to draw.
ImageHandle AddBulletTile(bool hollowed) {
  std::vector<ColorValue> texels(24 * 24, 0u);
  for (int ty = 2; ty < 21; ++ty) {
    for (int tx = 3; tx < 21; ++tx) {
      const bool hollow = hollowed && tx < 12 && ty >= 5 && ty < 18;
      if (!hollow && (tx * 7 + ty * 3) % 5 != 0) texels[static_cast<std::size_t>(ty * 24 + tx)] = TexelAt(tx, ty);
    }
  }
  return AddImage(24, 24, std::move(texels));
}

TEST_F(RotatedDrawTest, NewImagesInReusedStorageDrawTheirOwnTexels) {
  const Draw here{300, 200, 1.0, 0.7, true, false};
  const ImageHandle first = AddBulletTile(true);
  const ColorValue* storage = FindImage(first)->texels.data();
  ExpectMatchesReference(first, here);

  // The same drawn rectangle with more drawn texels must not take the old, shorter spans.
  ResetImages();
  const ImageHandle whole = AddBulletTile(false);
  SCOPED_TRACE(FindImage(whole)->texels.data() == storage ? "in the first image's storage" : "in new storage");
  ASSERT_EQ(FindImage(whole)->drawn.width, 18);
  ExpectMatchesReference(whole, here);
  ExpectMatchesReference(whole, {41, 433, 1.0, 0.7, true, false});

  // Nor may another drawn rectangle, with transparency on or off.
  ResetImages();
  const ImageHandle narrower = AddFramedImage(24, 24, {6, 2, 12, 20});
  ExpectMatchesReference(narrower, here);
  ExpectMatchesReference(narrower, {300, 200, 1.0, 0.7, false, true});
}

}  // namespace
