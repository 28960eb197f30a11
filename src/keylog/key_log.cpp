// Reading and replaying key logs.
#include "keylog/key_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "options/options.h"

namespace {

// Turns key-log text into a list of key changes and back, and plays such a list as key-state
// arrays. ReadKeyLog loads a file and passes its text to ParseKeyLog, which enforces the frame
// order and the down/up alternation that replay relies on. ReplayKeys moves a cursor forward
// through the changes, while SeekKeys first undoes changes to go back. RecordKeys builds the same
// kind of list from live keys, DropRecordedAfter trims its end and FormatKeyLog writes it out.
// Parsing, recording, formatting and bit packing share the KeyNames table.
struct KeyName {
  const char* name;
  std::uint8_t scanCode;
};

// A key's index here is its bit number in KeyBits, so reordering the table changes the meaning of
// bits already packed. KeyList repeats the names for the error message and has to be kept in step
// by hand.
constexpr KeyName KeyNames[] = {
    {"a", 0x1E},    {"z", 0x2C},      {"s", 0x1F},    {"x", 0x2D},     {"r", 0x13},  {"space", 0x39},
    {"period", 0x34}, {"left", 0xCB}, {"right", 0xCD}, {"up", 0xC8}, {"down", 0xD0}, {"shift", 0x2A},
    {"pageup", 0xC9}, {"pagedown", 0xD1}, {"backspace", 0x0E}, {"bracketleft", 0x1A}, {"bracketright", 0x1B},
    {"tab", 0x0F},
};
// BitsOfKeys shifts by the table index, and a shift as wide as KeyBits or wider would be
// undefined.
static_assert(std::size(KeyNames) <= sizeof(KeyBits) * 8);

constexpr const char* KeyList =
    "a, z, s, x, r, space, period, left, right, up, down, shift, pageup, pagedown, backspace, bracketleft, "
    "bracketright, tab";

// The right Shift is recorded as the left one: both mean focus, and a log names one key.
constexpr std::uint8_t RightShiftCode = 0x36;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words separated by blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Makes a word from the log fit for a one-line error: bytes outside printable ASCII become '?',
// and a word over 40 bytes is cut there and ends in "...".
std::string Shown(std::string_view word) {
  std::string out;
  for (const char c : word.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return out + (word.size() > 40 ? "..." : "");
}

}  // namespace

bool ParseKeyLog(const std::string& name, std::string_view text, KeyLog& log, std::string& error) {
  log = KeyLog{};
  // The frame of the "down" that still holds each key, or 0 for a key that is up. Frames start at
  // 1, so 0 cannot be a real frame.
  std::int64_t heldSince[KeyStateCount];
  std::fill(std::begin(heldSince), std::end(heldSince), 0);
  std::int64_t lastFrame = 1;
  std::size_t lineNumber = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(position, end - position);
    // On a last line without a newline this goes one past the size, which still ends the loop.
    position = end + 1;
    lineNumber += 1;
    const auto fail = [&](const std::string& what) {
      error = name + ":" + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    if (line.find('\0') != std::string_view::npos) return fail("the line holds a NUL byte; this is not a text file");
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    if (words.size() != 3) {
      return fail("expected \"FRAME KEY down|up\", found " + std::to_string(words.size()) + " word" +
                  (words.size() == 1 ? "" : "s"));
    }
    std::int64_t frame = 0;
    // Eight digits are enough for 10000000 and keep the sum below far from overflowing.
    bool digits = words[0].size() <= 8;
    for (const char c : words[0]) {
      if (c < '0' || c > '9') digits = false;
    }
    if (digits) {
      for (const char c : words[0]) frame = frame * 10 + (c - '0');
    }
    if (!digits || frame < 1 || frame > MaxCaptureFrame) {
      return fail("frame '" + Shown(words[0]) + "' is not a whole number from 1 to 10000000");
    }
    // Equal frames pass, because several keys may change in the same frame.
    if (frame < lastFrame) {
      return fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame) +
                  " (lines go in frame order)");
    }
    const KeyName* key = nullptr;
    for (const KeyName& known : KeyNames) {
      if (words[1] == known.name) key = &known;
    }
    if (key == nullptr) return fail("unknown key '" + Shown(words[1]) + "' (keys: " + KeyList + ")");
    const bool down = words[2] == "down";
    if (!down && words[2] != "up") return fail("expected down or up, found '" + Shown(words[2]) + "'");
    std::int64_t& since = heldSince[key->scanCode];
    if (down && since != 0) {
      return fail(std::string("key ") + key->name + " is already down (since frame " + std::to_string(since) + ")");
    }
    if (!down && since == 0) return fail(std::string("key ") + key->name + " is not down");
    since = down ? frame : 0;
    lastFrame = frame;
    log.changes.push_back(KeyChange{frame, key->scanCode, down});
  }
  return true;
}

bool ReadKeyLog(const std::string& path, KeyLog& log, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  bool tooLong = false;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    text.append(buffer, got);
    if (text.size() > MaxKeyLogBytes) {
      tooLong = true;
      break;
    }
    if (got < sizeof buffer) break;
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int cause = errno;
  std::fclose(file);
  if (failed) {
    error = path + ": " + std::strerror(cause);
    return false;
  }
  if (tooLong) {
    error = path + ": longer than 16 MiB; not a key log";
    return false;
  }
  return ParseKeyLog(path, text, log, error);
}

// Applies each change up to and including the frame, then copies the whole held state. With "3 z
// down" and "6 z up", z is held in frames 3, 4 and 5, and the change at 6 releases it for frame 6
// itself.
void ReplayKeys(KeyReplay& replay, std::int64_t frame, std::uint8_t keys[KeyStateCount]) {
  if (replay.log != nullptr) {
    const std::vector<KeyChange>& changes = replay.log->changes;
    while (replay.next < changes.size() && changes[replay.next].frame <= frame) {
      const KeyChange& change = changes[replay.next];
      replay.held[change.scanCode] = change.down ? 1 : 0;
      replay.next += 1;
    }
  }
  std::memcpy(keys, replay.held, KeyStateCount);
}

// After a z held from 3 to 5 was released at 6, seeking to 4 undoes that release and sets z held
// again, but leaves the change at 3 applied. The closing ReplayKeys covers a move forward and
// fills the array.
void SeekKeys(KeyReplay& replay, std::int64_t frame, std::uint8_t keys[KeyStateCount]) {
  if (replay.log != nullptr) {
    const std::vector<KeyChange>& changes = replay.log->changes;
    // Each key alternates down and up, so undoing a change puts back the opposite.
    while (replay.next > 0 && changes[replay.next - 1].frame > frame) {
      replay.next -= 1;
      const KeyChange& change = changes[replay.next];
      replay.held[change.scanCode] = change.down ? 0 : 1;
    }
  }
  ReplayKeys(replay, frame, keys);
}

KeyBits BitsOfKeys(const std::uint8_t keys[KeyStateCount]) {
  KeyBits bits = 0;
  for (std::size_t i = 0; i < std::size(KeyNames); ++i) {
    const std::uint8_t code = KeyNames[i].scanCode;
    if (keys[code] != 0 || (code == LeftShiftCode && keys[RightShiftCode] != 0)) bits |= KeyBits{1} << i;
  }
  return bits;
}

void KeysOfBits(KeyBits bits, std::uint8_t keys[KeyStateCount]) {
  std::memset(keys, 0, KeyStateCount);
  for (std::size_t i = 0; i < std::size(KeyNames); ++i) {
    if ((bits >> i) & 1) keys[KeyNames[i].scanCode] = 1;
  }
}

// Undoing the held state along with the list matters: RecordKeys compares against it, and a stale
// entry would make it miss a change or note a false one.
void DropRecordedAfter(KeyRecording& recording, std::int64_t frame) {
  while (!recording.log.changes.empty() && recording.log.changes.back().frame > frame) {
    const KeyChange& change = recording.log.changes.back();
    recording.held[change.scanCode] = change.down ? 0 : 1;
    recording.log.changes.pop_back();
  }
  if (recording.frames > frame) recording.frames = frame;
}

// Compares with the state after the last recorded frame and notes only differences, which makes
// each key alternate down and up as ParseKeyLog demands. Swapping one Shift for the other between
// frames records nothing.
void RecordKeys(KeyRecording& recording, std::int64_t frame, const std::uint8_t keys[KeyStateCount]) {
  for (const KeyName& key : KeyNames) {
    std::uint8_t now = keys[key.scanCode] != 0 ? 1 : 0;
    if (key.scanCode == LeftShiftCode && keys[RightShiftCode] != 0) now = 1;
    if (now == recording.held[key.scanCode]) continue;
    recording.held[key.scanCode] = now;
    recording.log.changes.push_back(KeyChange{frame, key.scanCode, now == 1});
  }
  recording.frames = frame;
}

std::string FormatKeyLog(const KeyLog& log) {
  std::string text;
  for (const KeyChange& change : log.changes) {
    // Stays only for a scan code outside KeyNames, which neither ParseKeyLog nor RecordKeys puts
    // in a log.
    const char* name = "?";
    for (const KeyName& key : KeyNames) {
      if (key.scanCode == change.scanCode) name = key.name;
    }
    text += std::to_string(change.frame) + " " + name + (change.down ? " down\n" : " up\n");
  }
  return text;
}
