// Splitting code page 932 text into characters and their cells, and decoding one character
// to Unicode through glibc's "CP932" converter.
#pragma once

#include <cstdint>

constexpr int NarrowCellWidth = 8;
constexpr int WideCellWidth = 16;
constexpr int CellHeight = 16;

// 0x81-0x9F and 0xE0-0xFC begin a two-byte character.
constexpr bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// One character as the bytes lay it out; decoding is a separate, slower step.
struct Cp932Char {
  int length;             // bytes consumed: 1, or 2 for a lead byte with a trail byte
  int cellWidth;          // NarrowCellWidth or WideCellWidth, from the first byte alone
  std::uint16_t code;     // the byte, or lead << 8 | trail
  bool loneLead;          // a lead byte directly before the terminating NUL
};

// `text` points at a byte other than NUL; never reads beyond the NUL that ends it.
Cp932Char NextCp932Char(const char* text);

// Length in bytes of the longest prefix of text[0, length) that ends on a character
// boundary, so that cutting there leaves no half of a two-byte character.
int Cp932BoundaryAtOrBefore(const char* text, int length);

constexpr char32_t NoCodePoint = 0xFFFFFFFFu;

// The Unicode code point of one character code from Cp932Char, or NoCodePoint for an
// unmapped code, a bad trail byte, or when the converter is unavailable.
char32_t DecodeCp932(std::uint16_t code);

// Closes the converter; the next DecodeCp932 opens it again.
void CloseCp932Decoder();
