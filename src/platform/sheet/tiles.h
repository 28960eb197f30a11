// Cuts a decoded sprite sheet into tiles and registers each as an image, turning its
// pixels into frame texels by the sheet's transparency rule.
#pragma once

#include "platform/sheet/png_decode.h"
#include "platform/platform.h"

// The texel one sheet pixel becomes: 0 (left out) for a fully transparent pixel of a sheet
// with alpha, or for pure black in a sheet without; otherwise the opaque colour. Partly
// transparent pixels are drawn opaque, unblended, so a tile looks the same at any angle.
ColorValue SheetTexel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                      std::uint8_t alpha, bool sheetHasAlpha);

// Tile i covers (tileWidth * (i % across), tileHeight * (i / across)) and the
// tileWidth x tileHeight pixels right and below. Tiles lying wholly inside the sheet are
// registered and their handles written; the others get 0. Returns 0 when at least one tile
// was cut; -1 when none fits or the layout is not positive and consistent (count at most
// across * down), and then writes nothing and registers nothing.
int CutSheetTiles(const DecodedPng& sheet, int count, int across, int down, int tileWidth,
                  int tileHeight, ImageHandle* handles);
