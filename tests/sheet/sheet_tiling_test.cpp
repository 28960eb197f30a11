// Tiles are cut row by row from the top-left; those that lie wholly inside the sheet get
// handles, the rest 0; a layout that fits nothing, or makes no sense, changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "platform/raster/images.h"
#include "platform/platform.h"
#include "sheet/png_writer.h"
#include "sheet/scratch_dir.h"

namespace {

// Loads sheets through LoadTiledImage and checks both what it writes and what it leaves alone.
// Each row of Layouts gives a sheet size, a grid and the handles it should yield. The test encodes
// a sheet whose pixels spell out their own position, loads it, and compares each texel of a loaded
// tile with the position it must have come from. Slots start out as 777, so one that was never
// written can be told from one set to 0.
constexpr ImageHandle Untouched = 777;

// Pixel (x, y) is (x, y, 7): never black, so every texel is drawn and tells where it came from.
Bytes PositionSheet(int width, int height) {
  // Samples are 8 bits deep, so a coordinate must stay below 256 to come back unchanged; the
  // widest sheet here is 240 pixels.
  PngPicture picture{width, height, Rgb, 8, false, {}, {}, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.samples.insert(picture.samples.end(), {std::uint16_t(x), std::uint16_t(y), 7});
    }
  }
  return EncodePng(picture);
}

struct Layout {
  const char* name;
  int sheetWidth, sheetHeight;
  int count, across, down, tileWidth, tileHeight;
  // On success it holds exactly count entries, and the test takes its size as the number of slots
  // that may be written.
  std::vector<bool> loaded;  // per handle; empty when the whole load must fail
};

// In grid_cut_on_the_right, column 2 spans x 16 to 23 of a 20-pixel sheet, so handles 2 and 5 are
// 0. In grid_overflowing_int, across times down exceeds an int, yet the nine tiles all lie in row
// 0 and fit.
const std::vector<Layout> Layouts = {
    {"exact_row_of_nine", 216, 24, 9, 9, 1, 24, 24, std::vector<bool>(9, true)},
    {"larger_sheet_used_from_top_left", 240, 30, 9, 9, 1, 24, 24, std::vector<bool>(9, true)},
    {"narrow_sheet_keeps_first_two", 48, 24, 9, 9, 1, 24, 24, {true, true, false, false, false, false, false, false, false}},
    {"one_pixel_short_of_two", 47, 24, 9, 9, 1, 24, 24, {true, false, false, false, false, false, false, false, false}},
    {"two_rows", 24, 16, 6, 3, 2, 8, 8, std::vector<bool>(6, true)},
    {"fewer_than_the_grid", 24, 16, 5, 3, 2, 8, 8, std::vector<bool>(5, true)},
    {"grid_cut_on_the_right", 20, 16, 6, 3, 2, 8, 8, {true, true, false, true, true, false}},
    {"grid_cut_at_the_bottom", 24, 12, 6, 3, 2, 8, 8, {true, true, true, false, false, false}},
    {"one_pixel_short_in_height", 216, 23, 9, 9, 1, 24, 24, {}},
    {"one_by_one_sheet", 1, 1, 9, 9, 1, 24, 24, {}},
    {"zero_count", 216, 24, 0, 9, 1, 24, 24, {}},
    {"zero_across", 216, 24, 9, 0, 1, 24, 24, {}},
    {"negative_down", 216, 24, 9, 9, -1, 24, 24, {}},
    {"zero_tile_width", 216, 24, 9, 9, 1, 0, 24, {}},
    {"negative_tile_height", 216, 24, 9, 9, 1, 24, -3, {}},
    {"more_tiles_than_the_grid", 216, 24, 10, 9, 1, 24, 24, {}},
    {"grid_overflowing_int", 216, 24, 9, INT_MAX, INT_MAX, 24, 24, std::vector<bool>(9, true)},
    {"tiles_overflowing_int", 216, 24, 2, 2, 1, INT_MAX, 24, {}},
};

class SheetTilingTest : public ScratchDirTest {};

TEST_F(SheetTilingTest, HandleICoversItsOwnPixelsAndFailuresChangeNothing) {
  for (const Layout& layout : Layouts) {
    SCOPED_TRACE(layout.name);
    ResetImages();
    const std::string path = WriteFile("sheet.png", PositionSheet(layout.sheetWidth, layout.sheetHeight));
    // Twelve slots against a largest count of 10 leave guard slots past the end.
    std::array<ImageHandle, 12> handles;
    handles.fill(Untouched);

    const int result = LoadTiledImage(path.c_str(), layout.count, layout.across, layout.down,
                                      layout.tileWidth, layout.tileHeight, handles.data());
    if (layout.loaded.empty()) {
      EXPECT_EQ(result, -1);
      for (ImageHandle h : handles) EXPECT_EQ(h, Untouched);
      EXPECT_EQ(FindImage(1), nullptr) << "a failed load registered an image";
      continue;
    }
    ASSERT_EQ(result, 0);
    std::set<ImageHandle> seen;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      SCOPED_TRACE("handle " + std::to_string(i));
      if (i >= layout.loaded.size()) {
        EXPECT_EQ(handles[i], Untouched) << "written past count";
        continue;
      }
      if (!layout.loaded[i]) {
        EXPECT_EQ(handles[i], 0) << "a tile outside the sheet got a handle";
        continue;
      }
      const Image* image = FindImage(handles[i]);
      ASSERT_NE(image, nullptr);
      EXPECT_TRUE(seen.insert(handles[i]).second) << "handle issued twice";
      ASSERT_EQ(image->width, layout.tileWidth);
      ASSERT_EQ(image->height, layout.tileHeight);
      // Tile 4 of two_rows is at column 4 % 3 = 1 and row 4 / 3 = 1, so it starts at pixel (8, 8)
      // and its texel (1, 2) must be 0xFF090A07.
      const unsigned left = unsigned(layout.tileWidth) * unsigned(int(i) % layout.across);
      const unsigned top = unsigned(layout.tileHeight) * unsigned(int(i) / layout.across);
      int wrong = 0;
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
          const ColorValue expected = 0xFF000000u | (left + unsigned(x)) << 16 | (top + unsigned(y)) << 8 | 7u;
          const ColorValue actual = image->texels[std::size_t(y * image->width + x)];
          // The counter moves only on a mismatch, so a tile describes its first three wrong texels
          // rather than hundreds.
          if (actual != expected && wrong++ < 3) {
            ADD_FAILURE() << "texel (" << x << ", " << y << "): expected " << std::hex << expected
                          << ", got " << actual;
          }
        }
      }
    }
  }
}

}  // namespace
