// Splitting code page 932 bytes into characters and cells, cutting at character
// boundaries, and decoding through the CP932 converter.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/cp932_decode.h"
#include "text_frame.h"

namespace {

// Checks three steps of handling CP932 bytes: NextCp932Char splits off one character,
// Cp932BoundaryAtOrBefore finds where a string can be cut, and DecodeCp932 maps a code to Unicode.
// Each test runs a table of named cases, and the two that read strings do so from an ExactCopy,
// whose heap block ends at the NUL. Splitting accepts a bad trail byte, such as 0x20 after 0x81,
// while decoding rejects the resulting 0x8120.
struct SplitCase {
  const char* name;
  std::string bytes;
  int length;
  int cellWidth;
  unsigned code;
  bool loneLead;
};

// The rows sit on the edges of the lead byte ranges, 0x81 to 0x9F and 0xE0 to 0xFC. A pair's code
// is the lead byte times 256 plus the trail byte, so 0x81 0xCC gives 0x81CC.
TEST(Cp932Split, FirstByteDecidesTheCell) {
  const SplitCase cases[] = {
      {"ascii", "A", 1, 8, 0x41, false},
      {"backslash", "\\", 1, 8, 0x5C, false},
      {"newline", "\n", 1, 8, 0x0A, false},
      {"0x80 is not a lead byte", "\x80\x40", 1, 8, 0x80, false},
      {"0xA0 is not a lead byte", "\xA0", 1, 8, 0xA0, false},
      {"half-width katakana", "\xB1", 1, 8, 0xB1, false},
      {"last half-width katakana", "\xDF\x40", 1, 8, 0xDF, false},
      {"0xFD is not a lead byte", "\xFD\x40", 1, 8, 0xFD, false},
      {"0xFF", "\xFF", 1, 8, 0xFF, false},
      {"first lead byte", "\x81\xCC", 2, 16, 0x81CC, false},
      {"last lead of the first range", "\x9F\x40", 2, 16, 0x9F40, false},
      {"first lead of the second range", "\xE0\x40", 2, 16, 0xE040, false},
      {"last lead byte", "\xFC\x4B", 2, 16, 0xFC4B, false},
      {"a bad trail byte still makes a pair", "\x81\x20", 2, 16, 0x8120, false},
      {"lone lead before the NUL", "\x93", 1, 16, 0x93, true},
  };
  for (const SplitCase& c : cases) {
    auto text = text_test::ExactCopy(c.bytes);
    const Cp932Char got = NextCp932Char(text.get());
    EXPECT_EQ(got.length, c.length) << c.name;
    EXPECT_EQ(got.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(got.code, c.code) << c.name;
    // A lead byte with only the NUL after it has length 1, so a caller that adds the length lands
    // on the NUL and not beyond it, though the cell is still 16 wide.
    EXPECT_EQ(got.loneLead, c.loneLead) << c.name;
  }
}

// Four 0x81 bytes form characters that start at 0 and 2 and end at 4, so a limit of 3 gives 2. A
// lone lead byte is left out even when the limit lies after it: "AB" plus 0x81 with limit 3 gives
// 2.
TEST(Cp932Split, BoundaryNeverSplitsAPair) {
  struct Case {
    const char* name;
    std::string bytes;
    int limit;
    int expected;
  };
  const Case cases[] = {
      {"single bytes cut anywhere", "ABCD", 3, 3},
      {"pair straddling the limit is dropped", "A\x94\xad", 2, 1},
      {"pair ending at the limit is kept", "A\x94\xad", 3, 3},
      // 0x81 0x81 is one character (＝): its trail byte must not be taken for a lead byte.
      {"trail bytes that look like lead bytes", "\x81\x81\x81\x81", 3, 2},
      {"trail bytes that look like lead bytes, even", "\x81\x81\x81\x81", 4, 4},
      {"lone lead byte at the limit", "AB\x81", 3, 2},
      {"stops at the NUL", "AB", 10, 2},
      {"zero limit", "AB", 0, 0},
  };
  for (const Case& c : cases) {
    auto text = text_test::ExactCopy(c.bytes);
    EXPECT_EQ(Cp932BoundaryAtOrBefore(text.get(), c.limit), c.expected) << c.name;
  }
}

// The NEC and IBM extension rows set code page 932 apart from plain Shift_JIS; a converter for the
// latter would fail them.
TEST(Cp932Decode, WindowsCodePage932Mapping) {
  struct Case {
    const char* name;
    unsigned code;
    char32_t expected;
  };
  const Case cases[] = {
      {"0x5C is the backslash, not the yen sign", 0x5C, U'\\'},
      {"0x7E is the tilde", 0x7E, U'~'},
      {"first half-width katakana", 0xA1, U'\uFF61'},
      {"last half-width katakana", 0xDF, U'\uFF9F'},
      {"left right double arrow", 0x81CC, U'\u21D4'},
      {"hatsu", 0x94AD, U'\u767A'},
      {"ideographic space", 0x8140, U'\u3000'},
      {"NEC row 13: circled one", 0x8740, U'\u2460'},
      {"NEC-selected IBM extension", 0xED40, U'\u7E8A'},
      {"IBM extension", 0xFA40, U'\u2170'},
      {"0x80 unmapped", 0x80, NoCodePoint},
      {"0xA0 unmapped", 0xA0, NoCodePoint},
      {"0xFD unmapped", 0xFD, NoCodePoint},
      {"0xFF unmapped", 0xFF, NoCodePoint},
      {"bad trail byte", 0x8120, NoCodePoint},
      {"trail byte 0x7F", 0x817F, NoCodePoint},
      {"unassigned row", 0x8540, NoCodePoint},
      {"lone lead byte", 0x81, NoCodePoint},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<unsigned>(DecodeCp932(static_cast<std::uint16_t>(c.code))), static_cast<unsigned>(c.expected))
        << c.name << " (code 0x" << std::hex << c.code << ")";
  }
  CloseCp932Decoder();
  EXPECT_EQ(static_cast<unsigned>(DecodeCp932(0x41)), 0x41u) << "the converter reopens after a close";
}

}  // namespace
