// Arbitrary bytes into the sprite-sheet decoder, and whatever decodes through the tile cutter.
// Checksums are ignored so that mutated files reach the pixel code instead of the CRC check.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/raster/images.h"
#include "platform/sheet/png_decode.h"
#include "platform/sheet/tiles.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// libpng is not instrumented, so the shape of what it decoded becomes loop counts here: an
// input that decodes to a picture of a new size or kind then counts as new coverage.
void NoteShape(const DecodedPng& sheet) {
  static volatile int sink = 0;
  for (int x = 0; x < std::min(sheet.width, 64); ++x) sink = sink + 1;
  for (int y = 0; y < std::min(sheet.height, 64); ++y) sink = sink + 1;
  if (sheet.hasAlpha) sink = sink + 1;
}

// Cuts the sheet with one layout and checks what came back against the layout.
void CutAndCheck(const DecodedPng& sheet, int count, int across, int down, int tileWidth, int tileHeight) {
  constexpr ImageHandle Untouched = -7;
  std::array<ImageHandle, 32> handles;
  handles.fill(Untouched);
  const int result = CutSheetTiles(sheet, count, across, down, tileWidth, tileHeight, handles.data());
  for (int i = 0; i < int(handles.size()); ++i) {
    const ImageHandle handle = handles[std::size_t(i)];
    if (result != 0 || i >= count) {
      Require(handle == Untouched);
    } else if (handle != 0) {
      const Image* image = FindImage(handle);
      Require(image != nullptr && image->width == tileWidth && image->height == tileHeight);
      Require(image->texels.size() == std::size_t(tileWidth) * std::size_t(tileHeight));
    }
  }
  ResetImages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodedPng sheet;
  if (!DecodePngFromMemory(data, size, sheet, PngCrc::Ignore)) {
    Require(sheet.rgba.empty() && sheet.width == 0 && sheet.height == 0);
    return 0;
  }
  Require(sheet.width > 0 && sheet.width <= PngMaxSide && sheet.height > 0 && sheet.height <= PngMaxSide);
  Require(sheet.rgba.size() == std::size_t(sheet.width) * std::size_t(sheet.height) * 4);
  NoteShape(sheet);

  // With checksums checked a file may only be refused, never decoded differently.
  DecodedPng checked;
  if (DecodePngFromMemory(data, size, checked, PngCrc::Check)) Require(checked.rgba == sheet.rgba);

  CutAndCheck(sheet, 9, 9, 1, 24, 24);
  // A second layout taken from the last bytes, which checksums fill when they are ignored.
  const auto byte = [&](std::size_t back) { return int(data[size - 1 - back]); };
  const int across = 1 + byte(2) % 8, down = 1 + byte(3) % 4;
  CutAndCheck(sheet, across * down - byte(4) % 2, across, down, 1 + byte(0) % 32, 1 + byte(1) % 32);
  return 0;
}
