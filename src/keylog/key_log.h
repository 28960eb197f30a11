// The key log a capture replays: lines "FRAME KEY down|up", keys held from the frame of
// their "down" line up to the frame before their "up" line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// The key that a log calls "shift" (the left Shift); either Shift is recorded as it.
constexpr std::uint8_t LeftShiftCode = 0x2A;
// The practice keys, PC set-1 scan codes: Backspace rewinds while held, [ and ] jump,
// Tab cycles full, half and quarter speed. A replayed log keeps the keyboard's.
constexpr int KeyBackspace = 0x0E;
constexpr int KeyTab = 0x0F;
constexpr int KeyBracketLeft = 0x1A;
constexpr int KeyBracketRight = 0x1B;
// The analysis keys, the window's own and never in a log: W plays the analysis's way
// through, T jumps to the tightest moment, V shows the safe region. A replay keeps them too.
constexpr int KeyW = 0x11;
constexpr int KeyT = 0x14;
constexpr int KeyV = 0x2F;

struct KeyChange {
  std::int64_t frame;     // counted from 1
  std::uint8_t scanCode;  // PC set-1, as in the key-state array
  bool down;
};

// Changes in file order; frames never decrease, and each key alternates down and up.
struct KeyLog {
  std::vector<KeyChange> changes;
};

// The longest key log read, so that a wrong file cannot take unbounded memory.
constexpr std::size_t MaxKeyLogBytes = 16u << 20;

// Parses the text of a key log named `name`. Blank lines and text after '#' are ignored.
// False with one line "NAME:LINE: what is wrong" for the first bad line.
bool ParseKeyLog(const std::string& name, std::string_view text, KeyLog& log, std::string& error);

// Reads and parses the file; false with "FILE: reason" or "FILE:LINE: what is wrong".
bool ReadKeyLog(const std::string& path, KeyLog& log, std::string& error);

// Where a replay has got to: frames must be asked for in increasing order.
struct KeyReplay {
  const KeyLog* log = nullptr;
  std::size_t next = 0;  // the first change not yet applied
  std::uint8_t held[KeyStateCount] = {};
};

// Fills keys with what is held during `frame`.
void ReplayKeys(KeyReplay& replay, std::int64_t frame, std::uint8_t keys[KeyStateCount]);

// Fills keys with what is held during `frame`, which may lie before the frames asked for so
// far (a rewound session replays its log again from there).
void SeekKeys(KeyReplay& replay, std::int64_t frame, std::uint8_t keys[KeyStateCount]);

// The keys a log names, one bit each (either Shift as "shift"): a session's keys kept frame
// by frame in little room.
using KeyBits = std::uint32_t;
KeyBits BitsOfKeys(const std::uint8_t keys[KeyStateCount]);
// Every key up but those the bits hold.
void KeysOfBits(KeyBits bits, std::uint8_t keys[KeyStateCount]);

// A session's keys as they are played, to be written as a key log.
struct KeyRecording {
  KeyLog log;
  std::uint8_t held[KeyStateCount] = {};  // the keys of the log as the last frame held them
  std::int64_t frames = 0;                // the last frame recorded
};

// Once a frame, frames counted from 1: notes every key of the log that went down or up.
// Keys the log has no name for (Escape among them) are not recorded.
void RecordKeys(KeyRecording& recording, std::int64_t frame, const std::uint8_t keys[KeyStateCount]);

// Forgets what was recorded after `frame` (the session was rewound to it): the recording
// goes on from there as if nothing had been played since.
void DropRecordedAfter(KeyRecording& recording, std::int64_t frame);

// The log as text that ParseKeyLog reads back as the same changes.
std::string FormatKeyLog(const KeyLog& log);
