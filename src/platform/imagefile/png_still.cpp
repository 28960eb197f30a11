// A frame as an 8-bit RGB PNG through libpng's classic API, the settings in text chunks.
#include <png.h>

#include <cstring>

#include "platform/imagefile/image_file.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<ImageBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// tEXt holds Latin-1 with linefeeds; only plain ASCII is kept there, so readers agree.
bool IsAscii(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != 0x0A) || byte > 0x7E) return false;
  }
  return true;
}

// Everything libpng may longjmp out of, with no C++ object created after the setjmp; the
// rows are converted to RGB one at a time, so a large sheet needs one row's buffer.
bool WritePng(png_structp png, png_infop info, const ColorValue* pixels, int width, int height, png_bytep row,
              png_textp texts, int textCount) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_text(png, info, texts, textCount);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const ColorValue* source = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<png_byte>(source[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const ColorValue* pixels, int width, int height, const ImageSettings& settings, ImageBytes& out) {
  out.clear();
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  std::vector<std::string> keywords;
  keywords.reserve(settings.size());
  std::vector<png_text> texts(settings.size());
  for (std::size_t i = 0; i < settings.size(); ++i) {
    keywords.push_back("patternbed:" + settings[i].key);
    png_text& text = texts[i];
    std::memset(&text, 0, sizeof text);
    text.compression = IsAscii(settings[i].value) ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
    text.key = keywords.back().data();
    text.text = const_cast<char*>(settings[i].value.c_str());
    text.text_length = settings[i].value.size();
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  const bool written =
      WritePng(png, info, pixels, width, height, row.data(), texts.data(), static_cast<int>(texts.size()));
  png_destroy_write_struct(&png, &info);
  if (!written) out.clear();
  return written;
}

bool EncodePngStill(const ColorValue* pixels, const ImageSettings& settings, ImageBytes& out) {
  return EncodePng(pixels, ScreenWidth, ScreenHeight, settings, out);
}
