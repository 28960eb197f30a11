// The loaded images that handles name. Texels are frame pixels (0xFFRRGGBB) where the
// image is drawn and 0 where it is transparent, so drawing never needs the source format.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

// A rectangle of texels; empty when width or height is 0.
struct TexelRect {
  int left;
  int top;
  int width;
  int height;
};

struct Image {
  int width;
  int height;
  std::vector<ColorValue> texels;  // row-major, width texels per row
  TexelRect drawn;                 // the smallest rectangle that holds every texel other than 0
};

// Registers an image, finding its drawn rectangle, and returns its handle (never 0).
ImageHandle AddImage(int width, int height, std::vector<ColorValue> texels);
// The image a handle names, or nullptr for 0 and for anything never issued.
const Image* FindImage(ImageHandle handle);
// Forgets every image, for tests that start clean.
void ResetImages();
// Counts ResetImages calls: an image's texels are fixed once added, so a texel pointer seen
// with the same count still names the same texels, even where storage is reused later.
// Inline, as every rotated draw reads it, and a call there would make it reload the values
// it has just worked out.
extern std::uint32_t ImageStoreResets;
inline std::uint32_t ImageStoreGeneration() { return ImageStoreResets; }
