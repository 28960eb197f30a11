// A tool for the window test: writes the frames of an animated WebP to standard output as
// raw 8-bit RGB, 640 x 480 x 3 bytes each, one after another.
#include <cstdio>

#include "webp_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: webp_frames FILE.webp > frames.rgb\n", stderr);
    return 2;
  }
  DecodedAnimation animation;
  if (!DecodeAnimation(ReadWholeFile(argv[1]), animation)) {
    std::fprintf(stderr, "webp_frames: %s is not an animated WebP\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> rgb;
  for (const std::vector<std::uint32_t>& frame : animation.frames) {
    rgb.clear();
    for (const std::uint32_t pixel : frame) {
      rgb.push_back(static_cast<unsigned char>(pixel >> 16));
      rgb.push_back(static_cast<unsigned char>(pixel >> 8));
      rgb.push_back(static_cast<unsigned char>(pixel));
    }
    if (std::fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
