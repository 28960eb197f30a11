// Code page 932 character boundaries, and per-character decoding through iconv.
#include "platform/text/cp932_decode.h"

#include <iconv.h>

#include <cstddef>

namespace {
// "CP932" rather than "SHIFT_JIS": the latter maps 0x5C to the yen sign and rejects the
// NEC and IBM extensions that Windows writes.
constexpr const char* SourceCharset = "CP932";
constexpr const char* TargetCharset = "UTF-32LE";

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);
iconv_t Converter = NoConverter;
bool ConverterTried = false;

iconv_t OpenConverter() {
  if (!ConverterTried) {
    ConverterTried = true;
    Converter = iconv_open(TargetCharset, SourceCharset);
  }
  return Converter;
}
}  // namespace

Cp932Char NextCp932Char(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (!IsCp932LeadByte(first)) return {1, NarrowCellWidth, first, false};
  const auto second = static_cast<unsigned char>(text[1]);
  if (second == 0) return {1, WideCellWidth, first, true};
  return {2, WideCellWidth, static_cast<std::uint16_t>(first << 8 | second), false};
}

int Cp932BoundaryAtOrBefore(const char* text, int length) {
  int at = 0;
  while (at < length && text[at] != '\0') {
    const int step = IsCp932LeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at + step > length) break;
    at += step;
  }
  return at;
}

char32_t DecodeCp932(std::uint16_t code) {
  iconv_t converter = OpenConverter();
  if (converter == NoConverter) return NoCodePoint;

  char in[2];
  std::size_t inLeft = 0;
  if (code > 0xFF) {
    in[0] = static_cast<char>(code >> 8);
    in[1] = static_cast<char>(code & 0xFF);
    inLeft = 2;
  } else {
    in[0] = static_cast<char>(code);
    inLeft = 1;
  }
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;

  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  // Exactly one code point from all input bytes, else the code is unmapped or malformed.
  if (result == static_cast<std::size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) return NoCodePoint;
  return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
         static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
}

void CloseCp932Decoder() {
  if (Converter != NoConverter) iconv_close(Converter);
  Converter = NoConverter;
  ConverterTried = false;
}
