// The project's own sprite sheet loads as nine distinct, left-right symmetric bullets, and
// the two that the emitters fire differ.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/raster/images.h"
#include "platform/platform.h"

namespace {

// Cuts the sheet into 24 x 24 tiles and walks the texels of each, counting those that are drawn
// and those that differ from their mirror image. The images are reset before and after, so the
// test neither sees nor leaves registered ones.
TEST(SheetAssetTest, GlivLoadsAsNineDistinctSymmetricBullets) {
  ResetImages();
  const std::string path = std::string(PATTERNBED_ASSETS_DIR) + "/gliv.png";
  std::array<ImageHandle, 9> handles{};
  ASSERT_EQ(LoadTiledImage(path.c_str(), 9, 9, 1, 24, 24, handles.data()), 0) << path;

  std::array<const Image*, 9> tiles{};
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE("tile " + std::to_string(i));
    tiles[i] = FindImage(handles[i]);
    ASSERT_NE(tiles[i], nullptr);
    int drawn = 0, mirroredWrong = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const ColorValue texel = tiles[i]->texels[std::size_t(y * 24 + x)];
        drawn += texel != 0;
        // Column 0 is compared with 23, 1 with 22 and so on, so a mismatched pair counts twice.
        mirroredWrong += texel != tiles[i]->texels[std::size_t(y * 24 + 23 - x)];
      }
    }
    EXPECT_GT(drawn, 24) << "too little of the bullet is drawn";
    EXPECT_LT(drawn, 24 * 24) << "the tile has no transparent surround";
    EXPECT_EQ(mirroredWrong, 0) << "not symmetric left-right";
    // Comparing with earlier tiles only covers each pair once.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(tiles[i]->texels, tiles[j]->texels) << "same as tile " << j;
  }
  ResetImages();
}

}  // namespace
