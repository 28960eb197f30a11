// The sheet's transparency rule and the cutting of tiles, row by row from the top-left.
#include "platform/sheet/tiles.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/raster/images.h"

namespace {

// Edges are exclusive, so a tile ending exactly at the sheet's border fits. The 64-bit products
// keep large tile sizes from overflowing int.
bool TileFits(const DecodedPng& sheet, int index, int across, int tileWidth, int tileHeight) {
  const std::int64_t right = std::int64_t{tileWidth} * (index % across + 1);
  const std::int64_t bottom = std::int64_t{tileHeight} * (index / across + 1);
  return right <= sheet.width && bottom <= sheet.height;
}

// Call only after TileFits accepted the index: the sheet's pixels are read here without a bounds
// check.
std::vector<ColorValue> TileTexels(const DecodedPng& sheet, int index, int across, int tileWidth,
                                   int tileHeight) {
  const std::size_t left = std::size_t(tileWidth) * std::size_t(index % across);
  const std::size_t top = std::size_t(tileHeight) * std::size_t(index / across);
  std::vector<ColorValue> texels;
  texels.reserve(std::size_t(tileWidth) * std::size_t(tileHeight));
  for (std::size_t y = top; y < top + std::size_t(tileHeight); ++y) {
    // Four bytes per pixel: in a sheet 128 wide, left 32 and y 32 give byte (32 * 128 + 32) * 4 =
    // 16512.
    const std::uint8_t* pixel = &sheet.rgba[(y * std::size_t(sheet.width) + left) * 4];
    for (int x = 0; x < tileWidth; ++x, pixel += 4) {
      texels.push_back(SheetTexel(pixel[0], pixel[1], pixel[2], pixel[3], sheet.hasAlpha));
    }
  }
  return texels;
}

}  // namespace

ColorValue SheetTexel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                      std::uint8_t alpha, bool sheetHasAlpha) {
  const bool leftOut = sheetHasAlpha ? alpha == 0 : (red | green | blue) == 0;
  if (leftOut) return 0;
  // The full alpha byte keeps a visible black, 0xFF000000, distinct from the left-out 0.
  return 0xFF000000u | ColorValue{red} << 16 | ColorValue{green} << 8 | ColorValue{blue};
}

int CutSheetTiles(const DecodedPng& sheet, int count, int across, int down, int tileWidth,
                  int tileHeight, ImageHandle* handles) {
  // Bounding count by across * down keeps each tile's row, i / across, below down.
  if (handles == nullptr || count <= 0 || across <= 0 || down <= 0 || tileWidth <= 0 ||
      tileHeight <= 0 || std::int64_t{count} > std::int64_t{across} * down) {
    return -1;
  }
  // Every other tile lies further right or further down, so none fits if the first does not.
  if (!TileFits(sheet, 0, across, tileWidth, tileHeight)) return -1;

  for (int i = 0; i < count; ++i) {
    // A skipped tile keeps its slot, so handles stay aligned with tile numbers. With 32-pixel
    // tiles four across on a sheet 100 wide, tile 3 would end at 128 and gets 0, yet tile 4 starts
    // the next row and may fit.
    handles[i] = 0;
    if (TileFits(sheet, i, across, tileWidth, tileHeight)) {
      handles[i] = AddImage(tileWidth, tileHeight, TileTexels(sheet, i, across, tileWidth, tileHeight));
    }
  }
  return 0;
}
