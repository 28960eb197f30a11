// The AVX2 path's forms (gather or loads, blend or masked store) against the rule's reference,
// as every path is: tiles all transparent, all opaque and alternating, turned, placed inside
// (drawn from the span cache) and cut by every edge and corner (drawn row by row).
#include <numbers>
#include <vector>

#include "raster/rotated_reference.h"

namespace {

using std::numbers::pi;

// A 24 x 24 tile drawn where drawn(tx, ty) holds, transparent elsewhere.
template <typename Drawn>
ImageHandle AddTile(Drawn drawn) {
  std::vector<ColorValue> texels;
  for (int ty = 0; ty < 24; ++ty) {
    for (int tx = 0; tx < 24; ++tx) texels.push_back(drawn(tx, ty) ? TexelAt(tx, ty) : 0u);
  }
  return AddImage(24, 24, std::move(texels));
}

TEST_F(RotatedDrawTest, Avx2FormsMatchReferenceOnEveryKindOfTileAndEdge) {
  const ImageHandle tiles[] = {
      AddTile([](int, int) { return false; }),
      AddTile([](int, int) { return true; }),
      AddTile([](int tx, int ty) { return (tx + ty) % 2 == 1; }),
      // Every other column: neighbouring lanes of a group alternate between drawn and skipped.
      AddTile([](int tx, int) { return tx % 2 == 0; }),
  };
  const struct {
    int x;
    int y;
  } places[] = {{320, 240}, {3, 240}, {636, 240}, {320, 2}, {320, 477}, {2, 3}, {637, 2}, {1, 478}, {638, 477}};
  const double angles[] = {0.0, 0.3, pi / 2, 1.1, -2.5};
  for (ImageHandle tile : tiles) {
    for (const auto& at : places) {
      for (double angle : angles) {
        for (int flags = 0; flags < 4; ++flags) {
          ExpectMatchesReference(tile, {at.x, at.y, 1.0, angle, (flags & 1) == 0, (flags & 2) != 0});
        }
      }
    }
  }
}

}  // namespace
