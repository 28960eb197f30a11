// The back buffer shared by the drawing routines and the backends.
#include "platform/raster/frame.h"

#include <algorithm>
#include <iterator>

alignas(64) ColorValue FramePixels[ScreenWidth * ScreenHeight];
std::uint64_t FrameDrawnChunks[ScreenHeight];

void FillFrame(ColorValue color) {
  std::fill(std::begin(FramePixels), std::end(FramePixels), color);
  std::fill(std::begin(FrameDrawnChunks), std::end(FrameDrawnChunks), color == FrameBlack ? 0 : FrameEveryChunk);
}
