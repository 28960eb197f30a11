// The pad's buttons and stick as keys, and the mapping file's form.
#include "platform/sdl/pad_input.h"

#include <algorithm>
#include <cctype>

namespace {
// PC set-1 scan codes, as the key-state array is indexed.
constexpr int KeyUp = 0xC8;
constexpr int KeyDown = 0xD0;
constexpr int KeyLeft = 0xCB;
constexpr int KeyRight = 0xCD;
constexpr int KeyLeftShift = 0x2A;
constexpr int KeySpace = 0x39;
constexpr int KeyPeriod = 0x34;
constexpr int KeyBackspace = 0x0E;
constexpr int KeyBracketLeft = 0x1A;
constexpr int KeyBracketRight = 0x1B;
constexpr int KeyTab = 0x0F;
constexpr int KeyR = 0x13;

// Writes only 1 and leaves the entry alone otherwise, so two inputs for one key, or several pads
// in turn, combine as an OR in whatever order they come.
void Hold(bool held, int code, std::uint8_t keys[KeyStateCount]) {
  if (held) keys[code] = 1;
}

// The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can be.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void AddPadKeys(const PadState& pad, std::uint8_t keys[KeyStateCount]) {
  // The comparisons are strict, so 8000 still reads as centred and 8001 counts as held. The d-pad
  // and the stick can hold opposite arrows at once.
  Hold(pad.up || pad.stickY < -StickDeadZone, KeyUp, keys);
  Hold(pad.down || pad.stickY > StickDeadZone, KeyDown, keys);
  Hold(pad.left || pad.stickX < -StickDeadZone, KeyLeft, keys);
  Hold(pad.right || pad.stickX > StickDeadZone, KeyRight, keys);
  Hold(pad.south, KeyLeftShift, keys);
  Hold(pad.start, KeySpace, keys);
  Hold(pad.east, KeyPeriod, keys);
  Hold(pad.west, KeyBackspace, keys);
  Hold(pad.leftShoulder, KeyBracketLeft, keys);
  Hold(pad.rightShoulder, KeyBracketRight, keys);
  Hold(pad.north, KeyTab, keys);
  Hold(pad.back, KeyR, keys);
}

bool CheckPadMapText(const std::string& name, std::string_view text, std::string& error) {
  // LoadPadMappings reads at most one byte past the limit, which is enough to land here.
  if (text.size() > MaxPadMapBytes) {
    error = name + ": larger than 1 MiB; a mapping file holds a line per pad";
    return false;
  }
  int mappings = 0;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // For a last line without a newline this goes one past the size, which ends the loop.
    at = end + 1;
    // Counted before blanks and comments are skipped, so the number matches the line in the file.
    number += 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    line.remove_prefix(first);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    const std::size_t comma = line.find(',');
    // The comma test comes first: it also catches a missing comma (npos) and guarantees the 32
    // characters that all_of reads.
    if (comma != 32 || !std::all_of(line.begin(), line.begin() + 32, IsHex)) {
      error = where + "a mapping starts with the pad's GUID, 32 hex digits, then a comma";
      return false;
    }
    const std::size_t second = line.find(',', comma + 1);
    if (second == std::string_view::npos || second + 1 >= line.size()) {
      error = where + "a mapping is GUID,NAME, then the buttons and axes (e.g. a:b0,b:b1,...)";
      return false;
    }
    // The search starts at the second comma, so a colon inside the name does not count.
    if (line.find(':', second) == std::string_view::npos) {
      error = where + "a mapping names at least one button or axis (e.g. a:b0)";
      return false;
    }
    mappings += 1;
  }
  // Reached by an empty file or one of only blanks and comments.
  if (mappings == 0) {
    error = name + ": holds no mapping (lines of GUID,NAME,a:b0,...)";
    return false;
  }
  return true;
}
