// Whole-frame comparison for the pixel tests.
#include "raster/frame_compare.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/raster/frame.h"

Picture CopyFrame() { return Picture(std::begin(FramePixels), std::end(FramePixels)); }

std::string FrameDifferences(const Picture& expected) {
  // The quick look first: the sweeps compare thousands of frames, most of them equal.
  if (std::memcmp(FramePixels, expected.data(), sizeof FramePixels) == 0) return "";
  std::string shown;
  int count = 0;
  for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
    if (FramePixels[i] == expected[static_cast<std::size_t>(i)]) continue;
    if (++count <= 6) {
      char line[96];
      std::snprintf(line, sizeof line, "\n  (%d, %d): expected %08X, actual %08X", i % ScreenWidth, i / ScreenWidth,
                    expected[static_cast<std::size_t>(i)], FramePixels[i]);
      shown += line;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ" + shown;
}
