// PNG decoding over libpng's classic API. libpng reports errors by longjmp, so each step
// that calls it sits in a small function that holds no C++ object with a destructor.
#include "platform/sheet/png_decode.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr png_alloc_size_t ChunkMemoryLimit = 1 << 20;  // only PLTE and tRNS are kept
constexpr std::size_t BandBytes = 1 << 18;              // rows read per step, about

struct MemorySource {
  const png_byte* data;
  std::size_t size;
  std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep destination, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length == 0) return;
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(destination, source->data + source->offset, length);
  source->offset += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What the warnings of one decode said that matters for the pixels.
struct Warnings {
  bool transparencyDropped = false;
};

// An ancillary chunk with a bad checksum is skipped with a warning "<chunk>: CRC error".
// Only tRNS among the chunks read changes the pixels, so only its loss refuses the file.
void OnWarning(png_structp png, png_const_charp message) {
  auto* warnings = static_cast<Warnings*>(png_get_error_ptr(png));
  if (warnings != nullptr && std::strncmp(message, "tRNS", 4) == 0 && std::strstr(message, "CRC error") != nullptr) {
    warnings->transparencyDropped = true;
  }
}

// Owns libpng's read and info structures for one decode.
struct PngReader {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  PngReader() = default;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct Header {
  png_uint_32 width;
  png_uint_32 height;
  int passes;
  bool hasAlpha;
};

// Reads up to the first pixels and asks for 8-bit RGBA of the stored values: no gamma,
// 16-bit scaled to the nearest 8-bit value, low bit depths spread to 0..255.
bool ReadHeader(png_structp png, png_infop info, Header* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_byte colourType = png_get_color_type(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_scale_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  header->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 4 &&
         png_get_rowbytes(png, info) == png_size_t{header->width} * 4;
}

// Reads `count` rows of one pass; an interlaced image is read by calling this once per pass.
bool ReadRows(png_structp png, png_bytep first, png_size_t stride, png_uint_32 count) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 row = 0; row < count; ++row) png_read_row(png, first + row * stride, nullptr);
  return true;
}

// Reads the chunks after the pixels; what fails there (a missing IEND, a bad checksum in
// a trailing text chunk) cannot change the picture, so image viewers show such files and
// the caller ignores the result.
bool ReadEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

// The reader's source is already set; the limits go on before the first byte is read.
bool Decode(png_structp png, png_infop info, DecodedPng& out, PngCrc crc) {
  png_set_user_limits(png, PngMaxSide, PngMaxSide);
  png_set_chunk_malloc_max(png, ChunkMemoryLimit);
  // Colours are taken as stored, so every chunk beyond IHDR, PLTE, tRNS, IDAT and IEND is
  // skipped unparsed (its checksum is still checked).
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  Warnings warnings;
  png_set_error_fn(png, &warnings, OnError, OnWarning);
  if (crc == PngCrc::Ignore) {
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  } else {
    // As libpng does by default: a bad checksum in IHDR, PLTE or IDAT refuses the file, one
    // in an ancillary chunk drops that chunk with a warning.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_WARN_DISCARD);
  }

  Header header{};
  if (!ReadHeader(png, info, &header) || warnings.transparencyDropped) return false;
  if (std::int64_t{header.width} * header.height > PngMaxPixels) return false;
  const png_size_t stride = png_size_t{header.width} * 4;

  if (header.passes > 1) {
    // Every pass writes between the rows of the earlier ones, so all rows must exist.
    out.rgba.resize(stride * header.height);
    for (int pass = 0; pass < header.passes; ++pass) {
      if (!ReadRows(png, out.rgba.data(), stride, header.height)) return false;
    }
  } else {
    // Grows with the rows actually decoded, so a short file claiming a large image stays cheap.
    const png_uint_32 band = static_cast<png_uint_32>(std::max<png_size_t>(1, BandBytes / stride));
    for (png_uint_32 row = 0; row < header.height; row += band) {
      const png_uint_32 count = std::min(band, header.height - row);
      out.rgba.resize(stride * (row + count));
      if (!ReadRows(png, out.rgba.data() + stride * row, stride, count)) return false;
    }
  }
  ReadEnd(png);

  out.width = static_cast<int>(header.width);
  out.height = static_cast<int>(header.height);
  out.hasAlpha = header.hasAlpha;
  return true;
}

// Runs one decode and leaves `out` empty unless it succeeded; out of memory is a failure too.
template <typename SetSource>
bool DecodeWith(DecodedPng& out, PngCrc crc, SetSource setSource) {
  out = DecodedPng{};
  bool decoded = false;
  try {
    PngReader reader;
    if (reader.png != nullptr && reader.info != nullptr) {
      setSource(reader.png);
      decoded = Decode(reader.png, reader.info, out, crc);
    }
  } catch (const std::bad_alloc&) {
    decoded = false;
  }
  if (!decoded) out = DecodedPng{};
  return decoded;
}

// Closes the stream however the decode ends.
struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

bool DecodePngFromMemory(const void* data, std::size_t size, DecodedPng& out, PngCrc crc) {
  MemorySource source{static_cast<const png_byte*>(data), data != nullptr ? size : 0, 0};
  return DecodeWith(out, crc, [&](png_structp png) { png_set_read_fn(png, &source, ReadFromMemory); });
}

bool DecodePngFromFile(const char* path, DecodedPng& out) {
  out = DecodedPng{};
  if (path == nullptr) return false;
  // Non-blocking so that opening a pipe cannot wait for a writer; fstat then refuses it.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  FileCloser closer{fdopen(fd, "rb")};
  if (closer.file == nullptr) {
    close(fd);
    return false;
  }
  return DecodeWith(out, PngCrc::Check, [&](png_structp png) { png_init_io(png, closer.file); });
}
