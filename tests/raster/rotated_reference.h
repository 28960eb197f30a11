// The rule of the rotated draw applied pixel by pixel, and the check that every available
// path draws exactly that.
#pragma once

#include <string>

#include "raster/frame_compare.h"
#include "raster/rotated_fixture.h"

struct Draw {
  int x;
  int y;
  double scale;
  double angle;
  bool transparent;
  bool mirrored;
};

// The picture with the draw applied by the rule itself.
Picture ReferenceDraw(Picture picture, int x, int y, double scale, double angle, const Image& image, bool transparent,
                      bool mirrored);
std::string Describe(const Draw& d);
// Draws onto the background by the reference and by every available path, and compares
// every pixel of the frame.
void ExpectMatchesReference(ImageHandle handle, const Draw& d);
