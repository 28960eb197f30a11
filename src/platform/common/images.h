// The loaded images that handles name. Texels are frame pixels (0xFFRRGGBB) where the
// image is drawn and 0 where it is transparent, so drawing never needs the source format.
#pragma once

#include <vector>

#include "platform/platform.h"

struct Image {
  int width;
  int height;
  std::vector<ColorValue> texels;  // row-major, width texels per row
};

// Registers an image and returns its handle (never 0).
ImageHandle AddImage(int width, int height, std::vector<ColorValue> texels);
// The image a handle names, or nullptr for 0 and for anything never issued.
const Image* FindImage(ImageHandle handle);
// Forgets every image, for tests that start clean.
void ResetImages();
