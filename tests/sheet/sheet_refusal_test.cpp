// Whatever is not a complete, valid PNG within the size limits is refused quietly: -1,
// nothing written into the handles, nothing registered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "platform/raster/images.h"
#include "platform/sheet/png_decode.h"
#include "platform/platform.h"
#include "sheet/png_writer.h"
#include "sheet/scratch_dir.h"

namespace {

// Builds one small valid PNG, damages copies of it in chosen places, and checks how the decoder
// and the tiled loader react. The helpers find their targets either by fixed offsets, which hold
// only for the layout EncodePng writes, or by walking the chunks. Faults that touch the header,
// palette, transparency or pixels must be refused, while faults in side chunks or in IEND must not
// change the result. Further tests cover the exact size limits and decoding with checksums
// ignored.
constexpr std::size_t HeaderCrcOffset = 8 + 8 + 13;
// IHDR takes 25 bytes: 4 length, 4 type, 13 data and 4 checksum. After the 8 signature bytes its
// checksum therefore starts at 29 and the next chunk at 33, which is IDAT only when the file has
// no palette or transparency.
constexpr std::size_t IdatOffset = 8 + 25;
// IEND carries no data, so it is just length, type and checksum.
constexpr std::size_t IendSize = 12;

// A valid 16 x 16 RGB file whose pixel data is large enough to cut in the middle.
Bytes GoodFile() {
  PngPicture picture{16, 16, Rgb, 8, false, {}, {}, {}};
  // Values run from 1 to 251, so no pixel is pure black, and they vary enough to keep the
  // compressed data from shrinking to a few bytes.
  for (int i = 0; i < 16 * 16 * 3; ++i) picture.samples.push_back(std::uint16_t((i * 37) % 251 + 1));
  return EncodePng(picture);
}

// Reads the length field of the chunk at IdatOffset without checking its type, so the file must
// have IDAT directly after IHDR.
std::size_t IdatDataSize(const Bytes& file) {
  return std::size_t(file[IdatOffset]) << 24 | std::size_t(file[IdatOffset + 1]) << 16 |
         std::size_t(file[IdatOffset + 2]) << 8 | file[IdatOffset + 3];
}

// Takes the file by value, so the caller's good copy stays intact for the next case.
Bytes FlipByte(Bytes file, std::size_t offset) {
  file.at(offset) ^= 0x01;
  return file;
}

Bytes CutTo(const Bytes& file, std::size_t size) { return Bytes(file.begin(), file.begin() + long(size)); }

std::uint32_t ReadBigEndian(const Bytes& file, std::size_t offset) {
  return std::uint32_t(file.at(offset)) << 24 | std::uint32_t(file.at(offset + 1)) << 16 |
         std::uint32_t(file.at(offset + 2)) << 8 | file.at(offset + 3);
}

// The file with one bit of the checksum of its `nth` chunk of `type` flipped.
Bytes BreakCrcOf(Bytes file, const std::string& type, int nth = 0) {
  // Starts after the signature; 12 bytes is the smallest possible chunk, so the loop stops before
  // reading a header past the end.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = ReadBigEndian(file, at);
    // The count drops only when the type matches, because && skips nth-- otherwise. With nth 1,
    // the first IDAT sees 1 and leaves 0, and the second is chosen.
    if (std::string(file.begin() + long(at + 4), file.begin() + long(at + 8)) == type && nth-- == 0) {
      // Skips length and type (8 bytes) and the data, then hits the last of the four checksum
      // bytes.
      file.at(at + 8 + length + 3) ^= 0x01;
      return file;
    }
    at += 12 + length;
  }
  // Marks the test as failed but does not stop it; the file goes back unchanged.
  ADD_FAILURE() << "no chunk " << type;
  return file;
}

// The file with `chunk` placed right before IEND.
Bytes InsertBeforeEnd(const Bytes& file, const Bytes& chunk) {
  // Relies on the file ending in a whole IEND chunk.
  Bytes out(file.begin(), file.end() - long(IendSize));
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), file.end() - long(IendSize), file.end());
  return out;
}

// The pixels of GoodFile with the compressed data split over two IDAT chunks.
Bytes GoodFileInTwoIdats() {
  const Bytes good = GoodFile();
  const Bytes data(good.begin() + long(IdatOffset + 8), good.begin() + long(IdatOffset + 8 + IdatDataSize(good)));
  // The cut may fall anywhere, since IDAT chunks form one continuous zlib stream. Each half still
  // gets a checksum of its own.
  const std::size_t half = data.size() / 2;
  Bytes file = PngSignature();
  for (const Bytes& chunk : {PngChunk("IHDR", IhdrData(16, 16, 8, Rgb, 0)),
                             PngChunk("IDAT", Bytes(data.begin(), data.begin() + long(half))),
                             PngChunk("IDAT", Bytes(data.begin() + long(half), data.end())), PngChunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// A 2 x 1 palette picture whose second entry is transparent through tRNS.
Bytes PaletteWithTransparency() {
  return EncodePng({2, 1, Palette, 8, false, {0, 1}, {10, 20, 30, 40, 50, 60}, {0xFF, 0x00}});
}

// The file with every chunk of `type` left out.
Bytes WithoutChunk(const Bytes& file, const std::string& type) {
  Bytes out(file.begin(), file.begin() + 8);
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = ReadBigEndian(file, at);
    if (std::string(file.begin() + long(at + 4), file.begin() + long(at + 8)) != type) {
      // Copies the kept chunks whole, with their checksums, so the missing chunk is the only
      // fault.
      out.insert(out.end(), file.begin() + long(at), file.begin() + long(at + 12 + length));
    }
    at += 12 + length;
  }
  return out;
}

// A file made of the signature, the given IHDR and a tiny IDAT and IEND.
Bytes HeaderOnly(std::uint32_t width, std::uint32_t height, int depth, int colourType) {
  // The IDAT holds 64 zero bytes whatever the header claims, so even 60000 x 60000 gives a tiny
  // file. The checksums are correct, which leaves the header's values as the reason to refuse.
  Bytes file = PngSignature();
  for (const Bytes& chunk : {PngChunk("IHDR", IhdrData(width, height, depth, colourType, 0)),
                             PngChunk("IDAT", Deflate(Bytes(64, 0))), PngChunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// A 1-bit grey picture, so that even the largest allowed sizes stay small on disk.
PngPicture BlankBits(int width, int height) {
  // Every sample is 1, the brightest 1-bit grey, so the pixels decode to white and are drawn.
  return {width, height, Grey, 1, false, std::vector<std::uint16_t>(std::size_t(width) * std::size_t(height), 1), {}, {}};
}

// What the test puts at the path before loading; Nothing leaves the path absent.
enum class Make { File, Nothing, Directory, Pipe };

// The name doubles as the file name, and content matters only for Make::File.
struct RefusalCase {
  const char* name;
  Make make;
  Bytes content;
};

std::vector<RefusalCase> RefusalCases() {
  const Bytes good = GoodFile();
  const std::size_t idatSize = IdatDataSize(good);
  Bytes badZlib = PngSignature();
  // The checksum over the 40 bytes is correct, so the fault shows only on decompression: the low
  // four bits of 0xA5 are 5, where a zlib header needs 8.
  for (const Bytes& chunk : {PngChunk("IHDR", IhdrData(16, 16, 8, Rgb, 0)),
                             PngChunk("IDAT", Bytes(40, 0xA5)), PngChunk("IEND", {})}) {
    badZlib.insert(badZlib.end(), chunk.begin(), chunk.end());
  }
  // EncodePng omits PLTE when the palette is empty, which gives a palette picture without one.
  PngPicture withoutPalette{2, 1, Palette, 8, false, {0, 1}, {}, {}};

  // Offsets from the end count back over IEND: size - 12 - 4 also drops the pixel checksum, and
  // size - 12 - 1 is that checksum's last byte. For pixels_over_limit, rounding the division down
  // and adding one row always exceeds PngMaxPixels.
  return {
      {"missing", Make::Nothing, {}},
      {"directory", Make::Directory, {}},
      {"pipe", Make::Pipe, {}},
      {"empty", Make::File, {}},
      {"not_png", Make::File, {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
      {"signature_only", Make::File, PngSignature()},
      {"cut_in_pixels", Make::File, CutTo(good, IdatOffset + 8 + idatSize / 2)},
      {"cut_after_pixels_before_their_crc", Make::File, CutTo(good, good.size() - IendSize - 4)},
      {"no_pixel_data", Make::File, WithoutChunk(good, "IDAT")},
      {"bad_header_crc", Make::File, FlipByte(good, HeaderCrcOffset)},
      {"bad_pixel_crc", Make::File, FlipByte(good, good.size() - IendSize - 1)},
      {"bad_crc_in_first_of_two_idats", Make::File, BreakCrcOf(GoodFileInTwoIdats(), "IDAT", 0)},
      {"bad_crc_in_last_of_two_idats", Make::File, BreakCrcOf(GoodFileInTwoIdats(), "IDAT", 1)},
      {"bad_palette_crc", Make::File, BreakCrcOf(PaletteWithTransparency(), "PLTE")},
      {"bad_transparency_crc", Make::File, BreakCrcOf(PaletteWithTransparency(), "tRNS")},
      {"bad_zlib_stream", Make::File, badZlib},
      {"palette_without_plte", Make::File, EncodePng(withoutPalette)},
      {"zero_width", Make::File, HeaderOnly(0, 1, 8, Rgb)},
      {"huge_60000", Make::File, HeaderOnly(60000, 60000, 8, Rgba)},
      {"width_7fffffff", Make::File, HeaderOnly(0x7FFFFFFF, 1, 8, Rgba)},
      {"height_80000000", Make::File, HeaderOnly(1, 0x80000000u, 8, Rgba)},
      {"side_over_limit", Make::File, EncodePng(BlankBits(PngMaxSide + 1, 1))},
      {"pixels_over_limit", Make::File, EncodePng(BlankBits(PngMaxSide, int(PngMaxPixels / PngMaxSide) + 1))},
  };
}

class SheetRefusalTest : public ScratchDirTest {};

// Shows that the undamaged file is accepted, so the refusals below come from the damage and not
// from the base file.
TEST_F(SheetRefusalTest, TheUncorruptedFileLoads) {
  const std::string path = WriteFile("good.png", GoodFile());
  ImageHandle handle = 0;
  EXPECT_EQ(LoadTiledImage(path.c_str(), 1, 1, 1, 16, 16, &handle), 0);
  EXPECT_NE(FindImage(handle), nullptr);
}

TEST_F(SheetRefusalTest, BrokenMissingOrOversizedSheetsAreRefusedWithoutSideEffects) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    switch (c.make) {
      case Make::File:
        WriteFile(c.name, c.content);
        break;
      case Make::Directory:
        std::filesystem::create_directory(path);
        break;
      case Make::Pipe:
        // Opening a pipe for reading normally blocks until a writer appears, and none does here,
        // so a loader that simply opened the path would hang the test.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Make::Nothing:
        break;
    }
    std::array<ImageHandle, 9> handles;
    // A marker value in all nine handles makes any write by a refused load visible.
    handles.fill(777);
    EXPECT_EQ(LoadTiledImage(path.c_str(), 9, 9, 1, 1, 1, handles.data()), -1);
    EXPECT_TRUE(std::all_of(handles.begin(), handles.end(), [](ImageHandle h) { return h == 777; }))
        << "a refused sheet wrote into the handles";
    // SetUp reset the images and no load in this loop should succeed, so the lookup must stay
    // empty from case to case.
    EXPECT_EQ(FindImage(1), nullptr) << "a refused sheet registered an image";

    // Only these cases have bytes to decode from memory. A failed decode must also leave the fresh
    // result empty, not partly filled.
    if (c.make == Make::File) {
      DecodedPng decoded;
      EXPECT_FALSE(DecodePngFromMemory(c.content.data(), c.content.size(), decoded));
      EXPECT_TRUE(decoded.rgba.empty() && decoded.width == 0 && decoded.height == 0);
    }
  }
}

// Faults that every image viewer shows through, since the pixels are complete and whole:
// libpng's own defaults accept them, and so does the sheet loader.
TEST_F(SheetRefusalTest, FilesWithHarmlessFaultsAfterOrBesideThePixelsLoadWithTheSamePixels) {
  Bytes badText = PngChunk("tEXt", {'k', 0, 'v'});
  // The last byte of a chunk belongs to its checksum, so the text itself stays well formed.
  badText.back() ^= 0x01;
  Bytes badTime = PngChunk("tIME", {0x07, 0xEA, 12, 14, 1, 2, 3});
  badTime.back() ^= 0x80;
  const Bytes good = GoodFile();
  const Bytes palette = PaletteWithTransparency();
  // Each damaged file is paired with the intact one whose pixels it must reproduce. Cutting 4
  // bytes removes just IEND's checksum, cutting 12 the whole chunk.
  const struct {
    const char* name;
    Bytes file;
    Bytes original;
  } cases[] = {
      {"bad_text_crc_before_pixels", InsertAfterHeader(good, badText), good},
      {"bad_text_crc_after_pixels", InsertBeforeEnd(good, badText), good},
      {"bad_time_crc_with_palette", InsertAfterHeader(palette, badTime), palette},
      {"no_iend", CutTo(good, good.size() - IendSize), good},
      {"cut_in_iend", CutTo(good, good.size() - 4), good},
      {"two_idats", GoodFileInTwoIdats(), good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPng expected;
    ASSERT_TRUE(DecodePngFromMemory(c.original.data(), c.original.size(), expected));
    DecodedPng decoded;
    ASSERT_TRUE(DecodePngFromMemory(c.file.data(), c.file.size(), decoded));
    EXPECT_EQ(decoded.rgba, expected.rgba);
    EXPECT_EQ(decoded.hasAlpha, expected.hasAlpha);
    // Repeats the check through the file loader, taking the whole picture as one tile.
    const std::string path = WriteFile(c.name, c.file);
    ImageHandle handle = 0;
    EXPECT_EQ(LoadTiledImage(path.c_str(), 1, 1, 1, expected.width, expected.height, &handle), 0);
    ASSERT_NE(FindImage(handle), nullptr);
  }
  // The palette sheet keeps its transparency: entry 1 of tRNS is 0, so the second pixel is left out.
  DecodedPng decoded;
  // The loop compares one decode with another, so transparency lost in both would go unnoticed;
  // literal bytes rule that out.
  const Bytes withTime = InsertAfterHeader(palette, badTime);
  ASSERT_TRUE(DecodePngFromMemory(withTime.data(), withTime.size(), decoded));
  EXPECT_EQ(decoded.rgba, (std::vector<std::uint8_t>{10, 20, 30, 0xFF, 40, 50, 60, 0x00}));
}

TEST_F(SheetRefusalTest, SheetsRightAtTheSizeLimitsLoad) {
  // The first picture has the greatest width and as many rows as PngMaxPixels allows; the second
  // has the greatest height at width 1.
  const std::array<PngPicture, 2> pictures = {BlankBits(PngMaxSide, int(PngMaxPixels / PngMaxSide)),
                                              BlankBits(1, PngMaxSide)};
  for (const PngPicture& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
    const std::string path = WriteFile("limit.png", EncodePng(picture));
    ImageHandle handle = 0;
    // Asks for a single 1 x 1 tile, which is enough to show that the large sheet was accepted.
    EXPECT_EQ(LoadTiledImage(path.c_str(), 1, 1, 1, 1, 1, &handle), 0);
    ASSERT_NE(FindImage(handle), nullptr);
    EXPECT_EQ(FindImage(handle)->texels.at(0), 0xFFFFFFFFu);
  }
}

// Works in memory only, so it needs no scratch folder.
TEST(SheetCrcTest, IgnoringChecksumsDecodesFilesWhoseOnlyFaultIsTheCrc) {
  const Bytes good = GoodFile();
  DecodedPng expected;
  ASSERT_TRUE(DecodePngFromMemory(good.data(), good.size(), expected));
  // The first byte of IHDR's checksum and the last byte of IDAT's.
  for (const std::size_t offset : {HeaderCrcOffset, good.size() - IendSize - 1}) {
    SCOPED_TRACE("flipped byte " + std::to_string(offset));
    const Bytes bad = FlipByte(good, offset);
    DecodedPng decoded;
    EXPECT_FALSE(DecodePngFromMemory(bad.data(), bad.size(), decoded, PngCrc::Check));
    // Reuses the object from the refused attempt, so the comparison also shows that nothing from
    // it lingers in the pixels.
    ASSERT_TRUE(DecodePngFromMemory(bad.data(), bad.size(), decoded, PngCrc::Ignore));
    EXPECT_EQ(decoded.rgba, expected.rgba);
  }
}

}  // namespace
