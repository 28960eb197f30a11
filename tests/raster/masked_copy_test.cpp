// The masked copy that the benchmark's floor times, in each of its forms: every pixel of the
// frame against the plain rule (a texel other than 0 replaces the pixel, 0 leaves it), over
// tiles that are all transparent, all opaque and alternating, placed inside and cut by every
// edge and corner.
#include "platform/raster/masked_copy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/raster/frame.h"
#include "raster/frame_compare.h"
#include "raster/rotated_fixture.h"

namespace {

const MaskedCopyForm Forms[] = {MaskedCopyForm::Plain, MaskedCopyForm::MaskStore, MaskedCopyForm::Blend};

// A tile whose texel (tx, ty) is TexelAt(tx, ty) where drawn(tx, ty) holds, else 0.
template <typename Drawn>
Image TileOf(int width, int height, Drawn drawn) {
  Image image{width, height, {}, {}};
  for (int ty = 0; ty < height; ++ty) {
    for (int tx = 0; tx < width; ++tx) image.texels.push_back(drawn(tx, ty) ? TexelAt(tx, ty) : 0u);
  }
  return image;
}

// The background with the rule applied texel by texel.
Picture Expected(const Image& image, int left, int top) {
  Picture picture(ScreenWidth * ScreenHeight, Background);
  for (int ty = 0; ty < image.height; ++ty) {
    for (int tx = 0; tx < image.width; ++tx) {
      const long long x = static_cast<long long>(left) + tx;
      const long long y = static_cast<long long>(top) + ty;
      const ColorValue texel = image.texels[static_cast<std::size_t>(ty * image.width + tx)];
      if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight || texel == 0) continue;
      picture[static_cast<std::size_t>(y * ScreenWidth + x)] = texel;
    }
  }
  return picture;
}

struct Placement {
  int left;
  int top;
  int opaqueDrawn;  // pixels a 24 x 24 opaque tile draws there, counted by hand
};

// Columns and rows of a 24 x 24 tile that land in the 640 x 480 frame, multiplied: at left
// -5 columns 5..23 land (19), at 630 columns 0..9 (10); at top -7 rows 7..23 (17), at 470
// rows 0..9 (10).
const Placement Placements[] = {
    // At left 105 the last column is 128, the first pixel of a chunk of its own.
    {100, 100, 576},     {105, 100, 576},   {-5, 100, 19 * 24}, {630, 100, 10 * 24}, {100, -7, 24 * 17},
    {100, 470, 24 * 10}, {-5, -7, 19 * 17}, {630, -7, 10 * 17}, {-5, 470, 19 * 10},  {630, 470, 10 * 10},
    {-23, 0, 24},        {639, 479, 1},     {-24, 0, 0},        {640, 0, 0},         {0, 480, 0},
    {0, -24, 0},         {INT_MIN, 5, 0},   {5, INT_MAX, 0},
};

TEST(MaskedCopyTest, EveryFormCopiesExactlyTheDrawnTexelsInsideTheFrame) {
  struct Tile {
    const char* name;
    Image image;
  };
  const Tile tiles[] = {
      {"all transparent", TileOf(24, 24, [](int, int) { return false; })},
      {"all opaque", TileOf(24, 24, [](int, int) { return true; })},
      {"alternating texels", TileOf(24, 24, [](int tx, int ty) { return (tx + ty) % 2 == 1; })},
      // Odd width: one group of eight and five texels after it in every row.
      {"13 wide, alternating", TileOf(13, 5, [](int tx, int) { return tx % 2 == 0; })},
  };
  for (MaskedCopyForm form : Forms) {
    if (!MaskedCopyFormAvailable(form)) continue;
    for (const Tile& tile : tiles) {
      for (const Placement& at : Placements) {
        SCOPED_TRACE(std::string(MaskedCopyFormName(form)) + ", " + tile.name + " at (" + std::to_string(at.left) +
                     ", " + std::to_string(at.top) + ")");
        FillFrame(Background);
        std::memset(FrameDrawnChunks, 0, sizeof FrameDrawnChunks);
        CopyImageMasked(tile.image, at.left, at.top, form);
        EXPECT_EQ(FrameDifferences(Expected(tile.image, at.left, at.top)), "");
        int drawn = 0;
        for (int y = 0; y < ScreenHeight; ++y) {
          for (int x = 0; x < ScreenWidth; ++x) {
            if (FramePixels[y * ScreenWidth + x] == Background) continue;
            ++drawn;
            EXPECT_TRUE((FrameDrawnChunks[y] >> (x / FrameChunkPixels)) & 1) << "(" << x << ", " << y << ") unmarked";
          }
        }
        if (std::string(tile.name) == "all opaque") {
          EXPECT_EQ(drawn, at.opaqueDrawn);
        }
      }
    }
  }
}

TEST(MaskedCopyTest, MalformedImagesCopyNothing) {
  const Image shortOfTexels{4, 4, std::vector<ColorValue>(15, 0xFFFFFFFFu), {}};
  const Image empty{0, 0, {}, {}};
  for (MaskedCopyForm form : Forms) {
    FillFrame(Background);
    CopyImageMasked(shortOfTexels, 10, 10, form);
    CopyImageMasked(empty, 10, 10, form);
    EXPECT_EQ(FrameDifferences(Picture(ScreenWidth * ScreenHeight, Background)), "") << MaskedCopyFormName(form);
  }
}

}  // namespace
