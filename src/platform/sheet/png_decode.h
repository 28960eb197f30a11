// Decodes a PNG file or buffer into 8-bit RGBA with libpng's classic API: every colour
// type, bit depth and interlace comes out as the stored colours, bounded in size and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest side and the largest pixel count a sheet may claim; anything bigger is
// refused after the header, before the pixels are allocated.
constexpr int PngMaxSide = 8192;
constexpr std::int64_t PngMaxPixels = std::int64_t{4096} * 4096;

struct DecodedPng {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;           // an alpha channel or a tRNS chunk was in the file
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// Ignore exists for the fuzzer only: random bytes then reach past the checksums.
enum class PngCrc { Check, Ignore };

// Both return false for anything that is not a complete, valid PNG within the limits;
// they report nothing and leave `out` empty then.
bool DecodePngFromMemory(const void* data, std::size_t size, DecodedPng& out,
                         PngCrc crc = PngCrc::Check);
// Streams the file, so a huge file costs no more memory than the image it claims; only
// regular files are read (a directory or a pipe is refused without blocking).
bool DecodePngFromFile(const char* path, DecodedPng& out);
