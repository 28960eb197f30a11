// Handles are 1 + the index into a list that only grows while the program starts.
#include "platform/common/images.h"

#include <utility>

namespace {
std::vector<Image> Images;
}  // namespace

ImageHandle AddImage(int width, int height, std::vector<ColorValue> texels) {
  Images.push_back(Image{width, height, std::move(texels)});
  return static_cast<ImageHandle>(Images.size());
}

const Image* FindImage(ImageHandle handle) {
  if (handle <= 0 || static_cast<std::size_t>(handle) > Images.size()) return nullptr;
  return &Images[static_cast<std::size_t>(handle) - 1];
}

void ResetImages() { Images.clear(); }
