// Copying the frame out to a backend's window pixels while clearing it for the next frame,
// touching only the chunks that drawing marked or that the target does not hold black.
// At rest nearly all of the frame is black; writing all of it out and clearing all of it
// were over half of the program's own time, mostly in fetching lines long gone from the cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/raster/frame.h"

// What the copy last wrote into one target: for each row, a bit per chunk known to be black
// there. A default one knows nothing, so the first copy writes every chunk.
struct FrameCopyShadow {
  const void* pixels = nullptr;
  std::ptrdiff_t pitch = 0;
  std::uint64_t blackChunks[ScreenHeight] = {};
};

// Makes the ScreenWidth x ScreenHeight 32-bit pixels at target (rows pitch bytes apart) equal
// to the frame, then leaves the frame black and unmarked. A target other than the one the
// shadow last saw is written whole. On x86 the target's stores bypass the cache, as only
// another process reads them.
void CopyFrameAndClear(std::uint8_t* target, std::ptrdiff_t pitch, FrameCopyShadow& shadow);

// The same copy at `scale` (1 to 4) times the size: each frame pixel becomes a scale x scale
// block of the ScreenWidth * scale x ScreenHeight * scale pixels at target, rows pitch bytes
// apart. The shadow works as above, per chunk of the frame.
void CopyFrameScaledAndClear(std::uint8_t* target, std::ptrdiff_t pitch, int scale, FrameCopyShadow& shadow);
