// The back buffer: one 640 x 480 frame of 32-bit pixels that every drawing routine
// writes and that the backends present. Pixels are 0xAARRGGBB; opaque colours carry 0xFF.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr ColorValue FrameBlack = 0xFF000000u;

// Row-major, ScreenWidth pixels per row, no padding; rows start on a cache line.
alignas(64) extern ColorValue FramePixels[ScreenWidth * ScreenHeight];

// Every drawing routine marks the 16-pixel chunks it may write: for each row, bit c stands
// for pixels 16 c to 16 c + 15. A chunk left unmarked since the frame was filled with black
// is still black, so a backend can present and clear only what was drawn.
constexpr int FrameChunkPixels = 16;
constexpr int FrameChunksPerRow = ScreenWidth / FrameChunkPixels;
static_assert(ScreenWidth % FrameChunkPixels == 0 && FrameChunksPerRow <= 64, "a row's chunks fit one mask");
constexpr std::uint64_t FrameEveryChunk = (std::uint64_t{2} << (FrameChunksPerRow - 1)) - 1;
extern std::uint64_t FrameDrawnChunks[ScreenHeight];

// Marks the pixels left..right of rows top..bottom, all inclusive and inside the frame.
inline void MarkFrameDrawn(int left, int right, int top, int bottom) {
  const int first = left / FrameChunkPixels;
  const int last = right / FrameChunkPixels;
  const std::uint64_t chunks = ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
  for (int y = top; y <= bottom; ++y) FrameDrawnChunks[y] |= chunks;
}

// Marks one pixel inside the frame.
inline void MarkFramePixelDrawn(int x, int y) { FrameDrawnChunks[y] |= std::uint64_t{1} << (x / FrameChunkPixels); }

// Fills the whole frame with one pixel value.
void FillFrame(ColorValue color);
