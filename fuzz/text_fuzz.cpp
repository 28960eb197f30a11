// Arbitrary bytes drawn as code page 932 text, plain and through "%s" formatting, at
// positions taken from the input; every pixel must stay the background or become exactly
// the ink, and ink may only appear in the 16 rows of the text's cells.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/raster/frame.h"
#include "platform/platform.h"

namespace {
constexpr ColorValue Background = 0x5A5A5A5Au;
constexpr ColorValue Ink = 0x12C0FFEEu;
constexpr std::size_t HeaderSize = 5;

// Near the frame, anywhere in 16 bits, widely spread, or near the ends of int.
int Coordinate(std::uint8_t mode, std::uint8_t low, std::uint8_t high) {
  const auto raw = static_cast<std::int16_t>(low | high << 8);
  switch (mode % 4) {
    case 0: return raw % 720 - 40;
    case 1: return raw;
    case 2: return raw * 65536;
    default: return raw < 0 ? INT_MIN - raw - 1 : INT_MAX - raw;
  }
}

// The frame before drawing; comparing whole rows against it keeps each run cheap.
ColorValue Blank[ScreenWidth * ScreenHeight];

std::int64_t Clamp(std::int64_t row) { return row < 0 ? 0 : (row > ScreenHeight ? ScreenHeight : row); }

void CheckAndRestoreFrame(int y) {
  const std::int64_t bandTop = Clamp(y);
  const std::int64_t bandEnd = Clamp(static_cast<std::int64_t>(y) + 16);
  const std::size_t rowBytes = ScreenWidth * sizeof(ColorValue);
  if (std::memcmp(FramePixels, Blank, static_cast<std::size_t>(bandTop) * rowBytes) != 0) std::abort();
  const std::int64_t after = bandEnd * ScreenWidth;
  if (std::memcmp(FramePixels + after, Blank + after, static_cast<std::size_t>(ScreenHeight - bandEnd) * rowBytes) != 0)
    std::abort();
  for (std::int64_t i = bandTop * ScreenWidth; i < after; ++i) {
    if (FramePixels[i] != Background && FramePixels[i] != Ink) std::abort();
    FramePixels[i] = Background;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HeaderSize) return 0;
  const int x = Coordinate(data[0], data[1], data[2]);
  const int y = Coordinate(static_cast<std::uint8_t>(data[0] >> 5), data[3], data[4]);
  const bool formatted = (data[0] & 0x10) != 0;
  // An exact-size copy, so that reading past its NUL is caught.
  const std::size_t length = size - HeaderSize;
  const std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), data + HeaderSize, length);
  text[length] = '\0';

  if (Blank[0] != Background) {
    std::fill(std::begin(Blank), std::end(Blank), Background);
    FillFrame(Background);
  }
  const int result = formatted ? DrawFormattedText(x, y, Ink, "%s", text.get()) : DrawText(x, y, text.get(), Ink, 0);
  if (result != 0) std::abort();
  CheckAndRestoreFrame(y);
  return 0;
}
