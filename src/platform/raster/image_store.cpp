// Handles are 1 + the index into a list that only grows while the program starts.
#include "platform/raster/images.h"

#include <algorithm>
#include <utility>

namespace {
std::vector<Image> Images;

// Drawing with transparency can skip everything outside this; empty for an image whose
// texels do not match its size.
TexelRect DrawnRect(int width, int height, const std::vector<ColorValue>& texels) {
  if (width <= 0 || height <= 0 || texels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return {0, 0, 0, 0};
  }
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {0, 0, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}
}  // namespace

std::uint32_t ImageStoreResets = 0;

ImageHandle AddImage(int width, int height, std::vector<ColorValue> texels) {
  const TexelRect drawn = DrawnRect(width, height, texels);
  Images.push_back(Image{width, height, std::move(texels), drawn});
  return static_cast<ImageHandle>(Images.size());
}

const Image* FindImage(ImageHandle handle) {
  if (handle <= 0 || static_cast<std::size_t>(handle) > Images.size()) return nullptr;
  return &Images[static_cast<std::size_t>(handle) - 1];
}

void ResetImages() {
  Images.clear();
  ++ImageStoreResets;
}

