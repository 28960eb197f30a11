// The image store finds the rectangle of drawn texels that transparent draws confine themselves to.
#include <gtest/gtest.h>

#include <vector>

#include "platform/raster/images.h"

namespace {

// A width x height image whose texels are drawn (not 0) exactly at the given positions.
std::vector<ColorValue> TexelsDrawnAt(int width, int height, std::vector<std::pair<int, int>> drawn) {
  // Texels lie row by row, so (4, 1) in an image 6 wide is index 1 * 6 + 4 = 10. The index is not
  // checked, so positions must lie inside the image.
  std::vector<ColorValue> texels(static_cast<std::size_t>(width * height), 0u);
  for (auto [x, y] : drawn) texels[static_cast<std::size_t>(y * width + x)] = 0xFF102030u;
  return texels;
}

// In the "margins" case the drawn texels span x 1 to 4 and y 1 to 3, hence left 1, top 1, width 4,
// height 3. With nothing drawn the rectangle is all zeros.
TEST(ImageStoreTest, DrawnRectangleIsTheSmallestHoldingEveryDrawnTexel) {
  const struct {
    const char* name;
    int width, height;
    std::vector<ColorValue> texels;
    TexelRect expected;
  } cases[] = {
      {"all drawn", 3, 2, std::vector<ColorValue>(6, 0xFFFFFFFFu), {0, 0, 3, 2}},
      {"margins", 6, 5, TexelsDrawnAt(6, 5, {{1, 3}, {4, 1}, {2, 2}}), {1, 1, 4, 3}},
      {"one texel", 4, 4, TexelsDrawnAt(4, 4, {{3, 0}}), {3, 0, 1, 1}},
      {"nothing drawn", 4, 4, TexelsDrawnAt(4, 4, {}), {0, 0, 0, 0}},
      {"texels do not match the size", 4, 4, std::vector<ColorValue>(15, 0xFFFFFFFFu), {0, 0, 0, 0}},
      {"no texels", 0, 0, {}, {0, 0, 0, 0}},
  };
  ResetImages();
  for (const auto& c : cases) {
    // The result of the lookup is dereferenced unchecked, so each case, even the one with 15
    // texels for 4 x 4, needs AddImage to return a handle that FindImage knows.
    const TexelRect got = FindImage(AddImage(c.width, c.height, c.texels))->drawn;
    EXPECT_TRUE(got.left == c.expected.left && got.top == c.expected.top && got.width == c.expected.width &&
                got.height == c.expected.height)
        << c.name << ": expected {" << c.expected.left << ", " << c.expected.top << ", " << c.expected.width << ", "
        << c.expected.height << "}, got {" << got.left << ", " << got.top << ", " << got.width << ", " << got.height
        << "}";
  }
  ResetImages();
}

}  // namespace
