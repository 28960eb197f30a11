// Every colour type, bit depth and interlace the loader reads gives the stored colours,
// and the transparency rule picks the texels left out by whether the sheet has alpha.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/raster/images.h"
#include "platform/sheet/png_decode.h"
#include "platform/sheet/tiles.h"
#include "platform/platform.h"
#include "sheet/png_writer.h"
#include "sheet/scratch_dir.h"

namespace {

constexpr ColorValue Opaque(unsigned r, unsigned g, unsigned b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}
constexpr ColorValue Shade(unsigned v) { return Opaque(v, v, v); }
constexpr ColorValue Left = 0;  // a texel the sheet leaves out

std::string Hex(const std::vector<ColorValue>& texels) {
  std::string out;
  char word[10];
  for (ColorValue t : texels) {
    std::snprintf(word, sizeof word, "%08x ", t);
    out += word;
  }
  return out;
}

struct ColourCase {
  const char* name;  // also the file name
  PngPicture picture;
  std::vector<ColorValue> expected;  // one texel per pixel, rows top to bottom
};

// Pixel (x, y) of an interlaced picture says where it is, so a misplaced pass shows.
ColourCase Interlaced(const char* name, int width, int height) {
  ColourCase c{name, {width, height, Rgba, 8, true, {}, {}, {}}, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned r = 10u + 20u * unsigned(x), g = 10u + 20u * unsigned(y), b = unsigned(x * 16 + y);
      const unsigned a = (x + y) % 3 == 0 ? 0u : 255u;
      c.picture.samples.insert(c.picture.samples.end(), {std::uint16_t(r), std::uint16_t(g),
                                                         std::uint16_t(b), std::uint16_t(a)});
      c.expected.push_back(a == 0 ? Left : Opaque(r, g, b));
    }
  }
  return c;
}

std::vector<ColourCase> ColourCases() {
  std::vector<ColourCase> cases = {
      // Without alpha, pure black is left out and everything else drawn.
      {"rgb8", {4, 1, Rgb, 8, false, {0, 0, 0, 255, 0, 0, 1, 2, 3, 0, 0, 1}, {}, {}},
       {Left, Opaque(255, 0, 0), Opaque(1, 2, 3), Opaque(0, 0, 1)}},
      // With alpha, only alpha 0 is left out; black and partly transparent pixels are drawn opaque.
      {"rgba8", {4, 1, Rgba, 8, false, {0, 0, 0, 255, 10, 20, 30, 0, 10, 20, 30, 1, 255, 255, 255, 128}, {}, {}},
       {Opaque(0, 0, 0), Left, Opaque(10, 20, 30), Shade(255)}},
      {"rgb8_trns", {3, 1, Rgb, 8, false, {10, 20, 30, 0, 0, 0, 10, 20, 31}, {}, {0, 10, 0, 20, 0, 30}},
       {Left, Opaque(0, 0, 0), Opaque(10, 20, 31)}},
      {"palette8", {3, 1, Palette, 8, false, {0, 1, 2}, {0, 0, 0, 255, 0, 0, 1, 2, 3}, {}},
       {Left, Opaque(255, 0, 0), Opaque(1, 2, 3)}},
      // Entries past the end of tRNS are opaque.
      {"palette8_trns", {4, 1, Palette, 8, false, {0, 1, 2, 3}, {0, 0, 0, 255, 0, 0, 1, 2, 3, 0, 0, 0}, {0, 255, 128}},
       {Left, Opaque(255, 0, 0), Opaque(1, 2, 3), Opaque(0, 0, 0)}},
      {"palette4_odd_width", {5, 1, Palette, 4, false, {2, 1, 0, 2, 1}, {0, 0, 0, 9, 9, 9, 200, 100, 50}, {}},
       {Opaque(200, 100, 50), Shade(9), Left, Opaque(200, 100, 50), Shade(9)}},
      {"palette2_trns", {5, 1, Palette, 2, false, {0, 1, 2, 3, 1}, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, {255, 0}},
       {Opaque(0, 0, 0), Left, Shade(2), Shade(3), Left}},
      {"palette1", {9, 1, Palette, 1, false, {1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 255, 255, 255, 0}, {}},
       {Opaque(255, 255, 0), Opaque(0, 0, 255), Opaque(0, 0, 255), Opaque(0, 0, 255), Opaque(0, 0, 255),
        Opaque(0, 0, 255), Opaque(0, 0, 255), Opaque(0, 0, 255), Opaque(255, 255, 0)}},
      // Low bit depths spread over 0..255.
      {"grey1", {9, 1, Grey, 1, false, {0, 1, 1, 0, 0, 0, 0, 0, 1}, {}, {}},
       {Left, Shade(255), Shade(255), Left, Left, Left, Left, Left, Shade(255)}},
      {"grey2", {4, 1, Grey, 2, false, {0, 1, 2, 3}, {}, {}}, {Left, Shade(0x55), Shade(0xAA), Shade(0xFF)}},
      {"grey4", {3, 1, Grey, 4, false, {1, 8, 15}, {}, {}}, {Shade(17), Shade(136), Shade(255)}},
      {"grey8", {2, 1, Grey, 8, false, {0, 7}, {}, {}}, {Left, Shade(7)}},
      // 16-bit samples scale to the nearest 8-bit value, without gamma; 0x0080 rounds to black.
      {"grey16", {4, 1, Grey, 16, false, {0x0AFF, 0x0080, 0xFF00, 0xFFFF}, {}, {}},
       {Shade(0x0B), Left, Shade(0xFE), Shade(0xFF)}},
      {"grey8_trns", {3, 1, Grey, 8, false, {50, 0, 51}, {}, {0, 50}}, {Left, Opaque(0, 0, 0), Shade(51)}},
      {"grey2_trns", {4, 1, Grey, 2, false, {0, 1, 2, 3}, {}, {0, 2}},
       {Opaque(0, 0, 0), Shade(0x55), Left, Shade(0xFF)}},
      // tRNS matches the stored 16-bit value, not the scaled one.
      {"grey16_trns", {2, 1, Grey, 16, false, {0x0AFF, 0x0AFE}, {}, {0x0A, 0xFF}}, {Left, Shade(0x0B)}},
      {"grey_alpha8", {3, 1, GreyAlpha, 8, false, {50, 0, 0, 255, 50, 1}, {}, {}},
       {Left, Opaque(0, 0, 0), Shade(50)}},
      {"grey_alpha16", {2, 1, GreyAlpha, 16, false, {0x3400, 0x0000, 0x3400, 0xFFFF}, {}, {}},
       {Left, Shade(0x34)}},
      {"rgb16", {3, 1, Rgb, 16, false, {0x0AFF, 0xFF00, 0x1234, 0, 0, 0, 0xFFFF, 0x0080, 0x0100}, {}, {}},
       {Opaque(0x0B, 0xFE, 0x12), Left, Opaque(0xFF, 0, 1)}},
      {"rgb16_trns", {2, 1, Rgb, 16, false, {0x0AFF, 0, 0, 0x0AFE, 0, 0}, {}, {0x0A, 0xFF, 0, 0, 0, 0}},
       {Left, Opaque(0x0B, 0, 0)}},
      {"rgba16", {3, 1, Rgba, 16, false, {0x1234, 0x5678, 0x9ABC, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0100}, {}, {}},
       {Left, Opaque(0, 0, 0), Shade(255)}},
      // Adam7: a picture wider and taller than one 8 x 8 block, and one so small some passes are empty.
      Interlaced("rgba8_adam7_9x9", 9, 9),
      Interlaced("rgba8_adam7_3x2", 3, 2),
      {"grey1_adam7", {3, 3, Grey, 1, true, {1, 0, 1, 0, 1, 0, 1, 0, 1}, {}, {}},
       {Shade(255), Left, Shade(255), Left, Shade(255), Left, Shade(255), Left, Shade(255)}},
  };
  return cases;
}

class SheetColoursTest : public ScratchDirTest {};

TEST_F(SheetColoursTest, EveryColourTypeGivesTheStoredColoursFromFileAndMemory) {
  for (const ColourCase& c : ColourCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = EncodePng(c.picture);
    const std::string path = WriteFile(std::string(c.name) + ".png", file);

    ImageHandle handle = 0;
    ASSERT_EQ(LoadTiledImage(path.c_str(), 1, 1, 1, c.picture.width, c.picture.height, &handle), 0);
    const Image* image = FindImage(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.picture.width);
    EXPECT_EQ(image->height, c.picture.height);
    EXPECT_EQ(Hex(image->texels), Hex(c.expected)) << "from the file";

    DecodedPng decoded;
    ASSERT_TRUE(DecodePngFromMemory(file.data(), file.size(), decoded));
    ASSERT_EQ(decoded.rgba.size(), c.expected.size() * 4);
    std::vector<ColorValue> texels;
    for (std::size_t i = 0; i < decoded.rgba.size(); i += 4) {
      texels.push_back(SheetTexel(decoded.rgba[i], decoded.rgba[i + 1], decoded.rgba[i + 2],
                                  decoded.rgba[i + 3], decoded.hasAlpha));
    }
    EXPECT_EQ(Hex(texels), Hex(c.expected)) << "from memory";
  }
}

}  // namespace
