// The back buffer shared by the drawing routines and the backends.
#include "platform/raster/frame.h"

#include <algorithm>
#include <iterator>

ColorValue FramePixels[ScreenWidth * ScreenHeight];

void FillFrame(ColorValue color) { std::fill(std::begin(FramePixels), std::end(FramePixels), color); }
