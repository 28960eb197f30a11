// Loading the sprite sheet: decode the PNG, then cut it into registered tiles.
#include "platform/sheet/png_decode.h"
#include "platform/sheet/tiles.h"
#include "platform/platform.h"

int LoadTiledImage(const char* path, int count, int across, int down, int tileWidth,
                   int tileHeight, ImageHandle* handles) {
  DecodedPng sheet;
  if (!DecodePngFromFile(path, sheet)) return -1;
  return CutSheetTiles(sheet, count, across, down, tileWidth, tileHeight, handles);
}
