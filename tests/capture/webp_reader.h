// Reading an animated WebP back with libwebp's own decoder, for the capture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedAnimation {
  int width = 0;
  int height = 0;
  int loopCount = -1;
  std::vector<std::vector<std::uint32_t>> frames;  // whole canvases, 0xAARRGGBB words
  std::vector<int> endTimes;                       // each frame's end, ms from the start
  std::string xmp;                                 // the XMP chunk, empty if none
};

// False if libwebp does not accept the bytes as an animation.
bool DecodeAnimation(const std::vector<std::uint8_t>& bytes, DecodedAnimation& out);

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
