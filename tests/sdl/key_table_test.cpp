// The scancode table: SDL's physical key positions land on their PC set-1 codes, checked
// against Linux's evdev numbering (equal to set 1 for codes 1-88) and the extended keys.
#include "platform/sdl/key_table.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Pins down how SDL scancodes, whole SDL key arrays and game pad states turn into set-1 codes, and
// how the text of a pad mapping file is judged. Single lookups are compared with fixed tables and
// then inverted over the full scancode range to find clashes. The array tests run a translation
// into a buffer indexed by set-1 code and read the entries back. The pad tests collect the held
// codes in ascending order and compare them with a sorted expected list. Each test builds its own
// input, so the tests can run in any order.
struct KeyCase {
  // An int, not SDL_Scancode, so that -1, SDL_NUM_SCANCODES and sums such as SDL_SCANCODE_A + i
  // fit without a cast.
  int scancode;
  // 0 stands for a scancode that has no code.
  int expected;
};

// Uses EXPECT, not ASSERT, so one run reports each wrong entry in the list instead of stopping at
// the first.
void ExpectCodes(const std::vector<KeyCase>& cases, const char* what) {
  for (const KeyCase& c : cases) {
    const int got = DirectInputCode(c.scancode);
    // std::hex stays in force once set, so the scancode prints in decimal and both codes after it
    // in hex.
    EXPECT_EQ(got, c.expected) << what << " scancode " << c.scancode << ": expected 0x" << std::hex << c.expected
                               << ", got 0x" << got;
  }
}

// Only keys with evdev numbers up to 88 (F12) belong here. Past that the numberings part: evdev's
// KEY_UP is 103 (0x67), while the up arrow's code is 0xC8.
TEST(KeyTable, MainBlockMatchesEvdevNumbering) {
  // clang-format off
  ExpectCodes(
      {
          {SDL_SCANCODE_ESCAPE, KEY_ESC}, {SDL_SCANCODE_1, KEY_1}, {SDL_SCANCODE_0, KEY_0},
          {SDL_SCANCODE_MINUS, KEY_MINUS}, {SDL_SCANCODE_EQUALS, KEY_EQUAL},
          {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE}, {SDL_SCANCODE_TAB, KEY_TAB}, {SDL_SCANCODE_Q, KEY_Q},
          {SDL_SCANCODE_P, KEY_P}, {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
          {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE}, {SDL_SCANCODE_RETURN, KEY_ENTER},
          {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL}, {SDL_SCANCODE_A, KEY_A}, {SDL_SCANCODE_S, KEY_S},
          {SDL_SCANCODE_L, KEY_L}, {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
          {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE}, {SDL_SCANCODE_GRAVE, KEY_GRAVE},
          {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT}, {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
          {SDL_SCANCODE_Z, KEY_Z}, {SDL_SCANCODE_X, KEY_X}, {SDL_SCANCODE_M, KEY_M},
          {SDL_SCANCODE_COMMA, KEY_COMMA}, {SDL_SCANCODE_PERIOD, KEY_DOT}, {SDL_SCANCODE_SLASH, KEY_SLASH},
          {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT}, {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
          {SDL_SCANCODE_LALT, KEY_LEFTALT}, {SDL_SCANCODE_SPACE, KEY_SPACE},
          {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK}, {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F10, KEY_F10},
          {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
          {SDL_SCANCODE_KP_7, KEY_KP7}, {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS}, {SDL_SCANCODE_KP_5, KEY_KP5},
          {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS}, {SDL_SCANCODE_KP_0, KEY_KP0},
          {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT}, {SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
          {SDL_SCANCODE_F11, KEY_F11}, {SDL_SCANCODE_F12, KEY_F12},
      },
      "main block");
  // clang-format on
  // Every letter and digit, since a slip inside a run of them is easy to make.
  const std::array<int, 26> letters = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                       KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                       KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  std::vector<KeyCase> runs;
  // SDL numbers the letters alphabetically, so A + i walks them, but evdev follows the keyboard
  // rows (KEY_A is 30, KEY_B is 48), hence the lookup array.
  for (int i = 0; i < 26; ++i) runs.push_back({SDL_SCANCODE_A + i, letters[i]});
  // Both numberings run upwards from 1: i = 8 pairs SDL's 9 with KEY_9, which is 10. The 0 key is
  // in the list above.
  for (int i = 0; i < 9; ++i) runs.push_back({SDL_SCANCODE_1 + i, KEY_1 + i});
  // Stops at F10 (68), because F11 jumps to 87; F11 and F12 are in the list above.
  for (int i = 0; i < 10; ++i) runs.push_back({SDL_SCANCODE_F1 + i, KEY_F1 + i});
  ExpectCodes(runs, "letter, digit or function key");
}

// The expected values are literals because evdev does not share them. An extended key has the high
// bit set on its set-1 byte: the up arrow is 0x48 | 0x80 = 0xC8.
TEST(KeyTable, ExtendedAndJapaneseKeys) {
  // clang-format off
  ExpectCodes(
      {
          {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
          {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_ENTER, 0x9C},
          {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_INSERT, 0xD2},
          {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_END, 0xCF},
          {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
          {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
          {SDL_SCANCODE_APPLICATION, 0xDD},
      },
      "extended");
  // These codes stay below 0x80 but still differ from evdev, which gives the yen key
  // (International3) 0x7C rather than 0x7D.
  ExpectCodes(
      {
          {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL1, 0x73},
          {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
          {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      },
      "Japanese");
  // clang-format on
  ExpectCodes({{SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_MUTE, 0}, {-1, 0}, {SDL_NUM_SCANCODES, 0}},
              "unmapped or out of range");
}

// Two keys may share a code only where they are the same physical position.
TEST(KeyTable, CodesAreUniqueApartFromSamePositionAliases) {
  // As the tables above show, these are grave, backslash, International2 and Print Screen. Any
  // other code reached from two scancodes fails the loop below.
  const std::set<int> aliases = {0x29, 0x2B, 0x70, 0xB7};
  // The table inverted: each code with the scancodes that lead to it, in ascending order.
  std::map<int, std::vector<int>> byCode;
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const int code = DirectInputCode(scancode);
    // Unmapped scancodes all give 0 and would otherwise look like one heavily shared code.
    if (code != 0) byCode[code].push_back(scancode);
  }
  for (const auto& [code, scancodes] : byCode) {
    if (aliases.count(code) != 0) continue;
    // front() is valid because an entry exists only once a scancode was pushed into it; it is the
    // lowest one.
    EXPECT_EQ(scancodes.size(), 1u) << "code 0x" << std::hex << code << " is reached from " << std::dec
                                    << scancodes.size() << " scancodes, first " << scancodes.front();
  }
}

TEST(KeyTable, KeyStatesAreExactlyZeroOrOne) {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> sdl{};
  sdl[SDL_SCANCODE_A] = 1;
  sdl[SDL_SCANCODE_RCTRL] = 0xFF;  // any nonzero entry counts as down
  sdl[SDL_SCANCODE_MUTE] = 1;      // has no code and must not show anywhere
  std::array<std::uint8_t, KeyStateCount> keys;
  // A leftover 7 is neither 0 nor 1, so the loop below also proves that the translation writes
  // every entry, not just those of held keys.
  keys.fill(7);
  TranslateKeyboardState(sdl.data(), static_cast<int>(sdl.size()), keys.data());
  for (int code = 0; code < KeyStateCount; ++code) {
    // 0x1E is A and 0x9D is right Ctrl, whose 0xFF must come out as 1.
    const int expected = (code == 0x1E || code == 0x9D) ? 1 : 0;
    EXPECT_EQ(keys[static_cast<std::size_t>(code)], expected) << "entry 0x" << std::hex << code;
  }

  // A shorter state array is read only as far as it goes.
  std::array<std::uint8_t, SDL_SCANCODE_A + 1> shortState{};
  // A is the last element of this array, and right Ctrl's scancode lies well past its end.
  shortState[SDL_SCANCODE_A] = 1;
  // Reuses keys without refilling it, so 0x9D still holds the 1 from the first call.
  TranslateKeyboardState(shortState.data(), static_cast<int>(shortState.size()), keys.data());
  EXPECT_EQ(keys[0x1E], 1);
  // The old 1 must be cleared although right Ctrl lies outside the short array: keys beyond its
  // end count as up.
  EXPECT_EQ(keys[0x9D], 0);
}
}  // namespace

#include "platform/sdl/pad_input.h"

namespace {

TEST(PadInput, ButtonsAndTheStickStandForTheirKeys) {
  struct Case {
    const char* name;
    PadState pad;
    // Any order will do, since the list is sorted before the comparison.
    std::vector<int> keys;  // set-1 codes held
  } cases[] = {
      {"nothing", {}, {}},
      {"d-pad up and left", [] { PadState p; p.up = p.left = true; return p; }(), {0xC8, 0xCB}},
      {"d-pad down and right", [] { PadState p; p.down = p.right = true; return p; }(), {0xD0, 0xCD}},
      // The stick: past the dead zone on an axis, that axis's arrow; inside, nothing.
      {"stick just inside", [] { PadState p; p.stickX = 8000; p.stickY = -8000; return p; }(), {}},
      {"stick just past, down-right", [] { PadState p; p.stickX = 8001; p.stickY = 8001; return p; }(), {0xCD, 0xD0}},
      {"stick full left, a little up", [] { PadState p; p.stickX = -32768; p.stickY = -3000; return p; }(), {0xCB}},
      {"focus", [] { PadState p; p.south = true; return p; }(), {0x2A}},
      {"pause and step", [] { PadState p; p.start = p.east = true; return p; }(), {0x39, 0x34}},
      {"rewind and slow", [] { PadState p; p.west = p.north = true; return p; }(), {0x0E, 0x0F}},
      {"the jumps", [] { PadState p; p.leftShoulder = p.rightShoulder = true; return p; }(), {0x1A, 0x1B}},
      {"restart", [] { PadState p; p.back = true; return p; }(), {0x13}},
  };
  for (const Case& c : cases) {
    std::uint8_t keys[KeyStateCount] = {};
    keys[0x1E] = 1;  // A on the keyboard stays held
    // Must add to the array, not rebuild it: the key set beforehand has to survive.
    AddPadKeys(c.pad, keys);
    std::vector<int> held;
    // Leaves out the seeded A, so the list holds only what the pad added.
    for (int code = 0; code < KeyStateCount; ++code)
      if (keys[code] != 0 && code != 0x1E) held.push_back(code);
    // A copy, because the case is const. The scan yields ascending codes, so {0xD0, 0xCD} has to
    // become {0xCD, 0xD0} to match.
    std::vector<int> want = c.keys;
    std::sort(want.begin(), want.end());
    // Comparing whole lists catches an extra key as well as a missing one.
    EXPECT_EQ(held, want) << c.name;
    EXPECT_EQ(keys[0x1E], 1) << c.name;
  }
}

TEST(PadInput, MappingFilesAreCheckedLineByLine) {
  // 32 hex digits. The bad variants below are one digit short, or the right length with two
  // characters that are not hex.
  const std::string guid = "030000005e0400008e02000010010000";
  // Has no line ending, so each case adds its own: LF, CRLF or none at the end of the text.
  const std::string good = guid + ",Some Pad,a:b0,b:b1,platform:Linux,";
  struct Case {
    std::string text;
    std::string says;  // empty: accepted
  } cases[] = {
      {good + "\n", ""},
      {"# pads\n\n  " + good + "\r\n" + good, ""},
      {"", "pads.txt: holds no mapping"},
      {"# only a comment\n", "pads.txt: holds no mapping"},
      {good + "\nnot a mapping\n", "pads.txt:2: a mapping starts with the pad's GUID"},
      {"030000005e0400008e0200001001000,x,a:b0\n", "pads.txt:1: a mapping starts with the pad's GUID"},
      {"030000005e0400008e02000010010zz0,x,a:b0\n", "pads.txt:1: a mapping starts with the pad's GUID"},
      {guid + ",Pad only\n", "pads.txt:1: a mapping is GUID,NAME, then the buttons"},
      {guid + ",Pad,nothing here\n", "pads.txt:1: a mapping names at least one button"},
      {std::string(MaxPadMapBytes + 1, '#'), "pads.txt: larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so no message carries over from the one before.
    std::string error;
    const bool ok = CheckPadMapText("pads.txt", c.text, error);
    // Cut to 60 characters because the oversized case would otherwise print over a mebibyte.
    EXPECT_EQ(ok, c.says.empty()) << c.text.substr(0, 60) << " said: " << error;
    if (!c.says.empty()) {
      // rfind with position 0 can match only at the very start, which makes this a prefix test;
      // the message may go on after it.
      EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
  }
}

}  // namespace

namespace {

// The pad's edges one at a time: each button alone, so that two swapped buttons show, and the
// stick on each side of the dead zone on each axis and each sign (8,000 still reads as centred,
// 8,001 as the arrow). Set-1 codes: arrows up C8, down D0, left CB, right CD; left Shift 2A,
// Space 39, . 34, Backspace 0E, Tab 0F, [ 1A, ] 1B, R 13.
TEST(PadInput, EachButtonAloneAndTheStickAtEachEdgeOfTheDeadZone) {
  // The full-deflection rows matter because -32768 has no positive counterpart in 16 bits, so a
  // dead-zone check that negates the value in that width would miss it.
  struct Case {
    const char* name;
    // A plain function pointer, which a lambda converts to only if it captures nothing.
    void (*set)(PadState&);
    std::vector<int> keys;
  } cases[] = {
      {"d-pad up", [](PadState& p) { p.up = true; }, {0xC8}},
      {"d-pad down", [](PadState& p) { p.down = true; }, {0xD0}},
      {"d-pad left", [](PadState& p) { p.left = true; }, {0xCB}},
      {"d-pad right", [](PadState& p) { p.right = true; }, {0xCD}},
      {"south", [](PadState& p) { p.south = true; }, {0x2A}},
      {"east", [](PadState& p) { p.east = true; }, {0x34}},
      {"west", [](PadState& p) { p.west = true; }, {0x0E}},
      {"north", [](PadState& p) { p.north = true; }, {0x0F}},
      {"left shoulder", [](PadState& p) { p.leftShoulder = true; }, {0x1A}},
      {"right shoulder", [](PadState& p) { p.rightShoulder = true; }, {0x1B}},
      {"back", [](PadState& p) { p.back = true; }, {0x13}},
      {"start", [](PadState& p) { p.start = true; }, {0x39}},
      {"stick x -8000", [](PadState& p) { p.stickX = -8000; }, {}},
      {"stick x -8001", [](PadState& p) { p.stickX = -8001; }, {0xCB}},
      {"stick x 8000", [](PadState& p) { p.stickX = 8000; }, {}},
      {"stick x 8001", [](PadState& p) { p.stickX = 8001; }, {0xCD}},
      {"stick y -8000", [](PadState& p) { p.stickY = -8000; }, {}},
      {"stick y -8001", [](PadState& p) { p.stickY = -8001; }, {0xC8}},
      {"stick y 8000", [](PadState& p) { p.stickY = 8000; }, {}},
      {"stick y 8001", [](PadState& p) { p.stickY = 8001; }, {0xD0}},
      {"stick full up-left", [](PadState& p) { p.stickX = p.stickY = -32768; }, {0xC8, 0xCB}},
      {"stick full down-right", [](PadState& p) { p.stickX = p.stickY = 32767; }, {0xD0, 0xCD}},
  };
  for (const Case& c : cases) {
    // The setters touch only the fields under test, so the rest must start released and centred
    // through PadState's own defaults.
    PadState pad;
    c.set(pad);
    // Starts with no key held, so the scan below needs no exception for a seeded key.
    std::uint8_t keys[KeyStateCount] = {};
    AddPadKeys(pad, keys);
    std::vector<int> held;
    for (int code = 0; code < KeyStateCount; ++code)
      if (keys[code] != 0) held.push_back(code);
    std::vector<int> want = c.keys;
    std::sort(want.begin(), want.end());
    // Rows with an empty list, such as stick x -8000, fail if any key at all is set.
    EXPECT_EQ(held, want) << c.name;
  }
}

}  // namespace
