// A tool for the window test: writes every frame of a 60 fps animated WebP to standard
// output as raw 8-bit RGB, 640 x 480 x 3 bytes each, one after another. libwebp stores
// identical consecutive frames once with their durations summed; such a frame is written
// once for each 1/60 s it lasts, so that the n-th frame written is frame n of the run.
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
  long long written = 0;
  for (std::size_t i = 0; i < animation.frames.size(); ++i) {
    const std::vector<std::uint32_t>& frame = animation.frames[i];
    // Frame n of the run ends at n * 1000 / 60 ms in whole milliseconds.
    long long through = written;
    while ((through + 1) * 1000 / 60 <= animation.endTimes[i]) through += 1;
    if (through == written) {
      std::fprintf(stderr, "webp_frames: frame %zu ends at %d ms, not on the 60 Hz clock\n", i + 1,
                   animation.endTimes[i]);
      return 1;
    }
    rgb.clear();
    for (const std::uint32_t pixel : frame) {
      rgb.push_back(static_cast<unsigned char>(pixel >> 16));
      rgb.push_back(static_cast<unsigned char>(pixel >> 8));
      rgb.push_back(static_cast<unsigned char>(pixel));
    }
    for (; written < through; ++written) {
      if (std::fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size()) return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
