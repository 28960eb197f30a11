// A tiny PNG writer for the tests, over zlib: every colour type, bit depth and Adam7, plus
// the raw pieces (chunks, headers) to build broken files by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

enum PngColourType : int { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngPicture {
  int width = 0;
  int height = 0;
  PngColourType colourType = Rgb;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint16_t> samples;  // width * height * channels values, rows top to bottom
  Bytes palette;                       // PLTE contents (r, g, b per entry); written when not empty
  Bytes transparency;                  // tRNS contents as stored; written when not empty
};

// One chunk: length, type, data and a correct CRC.
Bytes PngChunk(const std::string& type, const Bytes& data);
// The 13 bytes of an IHDR chunk's data.
Bytes IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
               int interlace);
// The eight signature bytes.
Bytes PngSignature();
// A complete, valid file for the picture.
Bytes EncodePng(const PngPicture& picture);
// The file with one more chunk placed right after IHDR.
Bytes InsertAfterHeader(const Bytes& file, const Bytes& chunk);
// zlib's own compression of raw bytes.
Bytes Deflate(const Bytes& raw);
