// The window's key session: a key log replayed as if it were typed (--keys) and the keys
// played written as a key log when the program ends (--record). Capture replays its logs
// through the off-screen platform instead and starts no session.
#pragma once

#include <cstdint>
#include <string>

#include "keylog/key_log.h"
#include "platform/platform.h"

struct KeySession {
  bool replaying = false;
  KeyLog replayLog;
  KeyReplay replay;
  bool recording = false;
  std::string recordPath;
  KeyRecording recorded;
  std::int64_t frame = 0;  // frames whose keys were read, counted from 1 as capture counts them
};

extern KeySession Session;

// Start-up, before the window opens: reads the log to replay and makes sure the recording's
// path can be written (a file is created beside it and removed). False with one line
// ("FILE: reason" or "FILE:LINE: what is wrong") when either cannot be done.
bool StartKeySession(const std::string& keysPath, const std::string& recordPath, std::string& error);

// Once a frame, in place of ReadKeyStates: the keyboard, or the replayed log with the
// keyboard's Escape, which still quits; recorded when recording. Returns what
// ReadKeyStates returned.
int ReadSessionKeys(std::uint8_t keys[KeyStateCount]);

// After the loop: writes the recording, if any, under a temporary name renamed over the
// path, so that the path never holds a partial log. False with one line.
bool EndKeySession(std::string& error);
