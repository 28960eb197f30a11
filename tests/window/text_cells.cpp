// Prints the program's own drawing of a line of text (the first argument, code page 932
// bytes) as 16 rows of '#' (ink) and '.', so that window tests can read text back from
// screenshots: it draws with the same font lookup and renderer as the program.
#include <cstdio>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/raster/frame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TEXT\n", argv[0]);
    return 2;
  }
  constexpr ColorValue Ink = 0xFFFFFFFFu;
  ResetHeadless();
  FillFrame(FrameBlack);
  DrawText(0, 0, argv[1], Ink, 0);
  const std::size_t cells = std::strlen(argv[1]);
  const int width = cells * 8 < static_cast<std::size_t>(ScreenWidth) ? static_cast<int>(cells * 8) : ScreenWidth;
  for (int row = 0; row < 16; ++row) {
    for (int x = 0; x < width; ++x) std::putchar(FramePixels[row * ScreenWidth + x] == Ink ? '#' : '.');
    std::putchar('\n');
  }
  return 0;
}
