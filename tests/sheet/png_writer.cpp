// Builds PNG files byte by byte: the scanlines are packed and filtered with filter 0.
#include "sheet/png_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// Turns a picture of unpacked samples into a complete PNG in memory. EncodePng gathers the
// scanlines of all passes into one raw buffer, compresses it as a single zlib stream, and wraps
// the result in chunks behind the signature. Lengths, checksums and dimensions go through PutU32,
// most significant byte first. The chunk, header and compression helpers check none of their
// arguments against each other, so a test can also combine them into files that no decoder should
// accept.
void PutU32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A palette pixel counts as one channel because its sample is an index, not a colour.
int Channels(PngColourType type) {
  switch (type) {
    case Grey:
    case Palette:
      return 1;
    case GreyAlpha:
      return 2;
    case Rgb:
      return 3;
    case Rgba:
      return 4;
  }
  return 0;
}

// Appends one scanline of the given pixel columns, packed at the bit depth, after filter byte 0.
void PutScanline(Bytes& raw, const PngPicture& picture, int y, int firstX, int stepX) {
  const int channels = Channels(picture.colourType);
  raw.push_back(0);
  unsigned bits = 0;
  int bitCount = 0;
  for (int x = firstX; x < picture.width; x += stepX) {
    for (int c = 0; c < channels; ++c) {
      const std::uint16_t sample =
          picture.samples.at((std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) *
                                 std::size_t(channels) + std::size_t(c));
      if (picture.bitDepth == 16) {
        raw.push_back(std::uint8_t(sample >> 8));
        raw.push_back(std::uint8_t(sample));
      } else if (picture.bitDepth == 8) {
        raw.push_back(std::uint8_t(sample));
      } else {
        // Packs the leftmost pixel into the highest bits. Depths 1, 2 and 4 divide 8, so the count
        // lands on exactly 8. Samples are not masked: one too large for the depth would spill into
        // its neighbours.
        bits = (bits << picture.bitDepth) | sample;
        bitCount += picture.bitDepth;
        if (bitCount == 8) {
          raw.push_back(std::uint8_t(bits));
          bits = 0;
          bitCount = 0;
        }
      }
    }
  }
  // Pads a partly filled last byte with zeros on the right: 4-bit samples 2, 1, 0, 2, 1 become
  // 0x21, 0x02, 0x10.
  if (bitCount > 0) raw.push_back(std::uint8_t(bits << (8 - bitCount)));
}

struct Pass {
  int firstX, firstY, stepX, stepY;
};
// The order is fixed by PNG, since the file does not label its passes.
constexpr Pass Adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

}  // namespace

Bytes PngChunk(const std::string& type, const Bytes& data) {
  Bytes out;
  PutU32(out, std::uint32_t(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers type and data but not the length, hence the skipped four bytes.
  const uLong crc = crc32(0, out.data() + 4, uInt(out.size() - 4));
  PutU32(out, std::uint32_t(crc));
  return out;
}

Bytes IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
               int interlace) {
  Bytes data;
  PutU32(data, width);
  PutU32(data, height);
  data.insert(data.end(), {std::uint8_t(bitDepth), std::uint8_t(colourType), 0, 0,
                           std::uint8_t(interlace)});
  return data;
}

Bytes PngSignature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  // Takes the buffer's capacity in size and writes back the length used, which the resize below
  // trims to.
  if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

Bytes EncodePng(const PngPicture& picture) {
  Bytes raw;
  if (picture.interlaced) {
    for (const Pass& pass : Adam7) {
      // PutScanline would otherwise add a lone filter byte per row. Passes that start below the
      // picture need no test, as their row loop never runs.
      if (pass.firstX >= picture.width) continue;  // an empty pass has no scanlines at all
      for (int y = pass.firstY; y < picture.height; y += pass.stepY) {
        PutScanline(raw, picture, y, pass.firstX, pass.stepX);
      }
    }
  } else {
    for (int y = 0; y < picture.height; ++y) PutScanline(raw, picture, y, 0, 1);
  }
  Bytes file = PngSignature();
  auto append = [&file](const Bytes& chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
  append(PngChunk("IHDR", IhdrData(std::uint32_t(picture.width), std::uint32_t(picture.height),
                                   picture.bitDepth, picture.colourType, picture.interlaced)));
  // PNG wants PLTE before tRNS, and both before IDAT.
  if (!picture.palette.empty()) append(PngChunk("PLTE", picture.palette));
  if (!picture.transparency.empty()) append(PngChunk("tRNS", picture.transparency));
  append(PngChunk("IDAT", Deflate(raw)));
  append(PngChunk("IEND", {}));
  return file;
}

Bytes InsertAfterHeader(const Bytes& file, const Bytes& chunk) {
  constexpr std::size_t HeaderEnd = 8 + 25;  // signature, then IHDR's 12 + 13 bytes
  Bytes out(file.begin(), file.begin() + HeaderEnd);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), file.begin() + HeaderEnd, file.end());
  return out;
}
