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

int CheckTiledImage(const char* path, int tileWidth, int tileHeight) {
  DecodedPng sheet;
  if (!DecodePngFromFile(path, sheet)) return -1;
  return tileWidth > 0 && tileHeight > 0 && sheet.width >= tileWidth && sheet.height >= tileHeight ? 0 : -1;
}
