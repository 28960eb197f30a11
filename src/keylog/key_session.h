// The window's key session: a key log replayed as if it were typed (--keys) and the keys
// played written as a key log when the program ends (--record). Capture replays its logs
// through the off-screen platform instead and starts no session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  std::int64_t replayFrame = 0;  // the log's frame last replayed (ReadPlayKeys)
  std::int64_t tookOverAt = 0;   // the read whose arrow or Shift ended the replay; 0 for none
  std::string replayName;        // what the status calls the replay: "keys" (--keys), "way" (W)
  std::int64_t replayLength = 0;  // its frames: the log's last line's, or more when given
  bool replayOpen = false;        // a log that leaves a key held holds it on: no end
  // The log ran out: the keyboard plays, every key of it, while the replay's place counts on
  // with the session, so that a rewind back before the end replays the log again.
  bool replayEnded = false;
};

extern KeySession Session;

// Start-up, before the window opens: reads the log to replay and makes sure the recording's
// path can be written (a file is created beside it and removed) and is none of the files
// the program reads (`reads`: the pattern, the sheet). False with one line ("FILE: reason"
// or "FILE:LINE: what is wrong") when any of that fails.
bool StartKeySession(const std::string& keysPath, const std::string& recordPath, const std::vector<std::string>& reads,
                     std::string& error);

// Once a frame, in place of ReadKeyStates: the keyboard, or the replayed log with the
// keyboard's Escape, which still quits; recorded when recording. Returns what
// ReadKeyStates returned.
int ReadSessionKeys(std::uint8_t keys[KeyStateCount]);

// The barrage's read, once a loop frame in place of ReadSessionKeys, which records nothing
// itself (the loop records the frames it plays, RecordPlayedFrame). The keyboard; or, while
// a log replays, the log's next frame with the keyboard's Escape, Backspace, [, ] and Tab
// added, so that a replay can be quit, rewound, jumped through and slowed. An arrow or
// Shift held on the keyboard ends the replay for good: from this read on the keyboard plays
// (taking over). So does the log's end, once its last frame was replayed, though a rewind
// back before the end replays it again (ShiftReplay). `keyboardMoves` is true when the keyboard, not the log, holds Backspace,
// [ or ]: only then does the replay follow a rewind or jump (ShiftReplay).
int ReadPlayKeys(std::uint8_t keys[KeyStateCount], bool& keyboardMoves);
// Replays a log given as text (`name` names it in errors) from its frame 1, as --keys does,
// in place of any replay: the window's W and T. The status calls it `label`; it lasts
// `frames` frames, or to the log's last line when that comes later. False, replaying nothing
// new, for a bad log.
bool ReplayLogText(const std::string& name, const std::string& text, const std::string& label, std::int64_t frames,
                   std::string& error);
// Ends the replay, playing or run out, as W again and T do: the keyboard plays, the status is clear.
void EndReplay();
// The replay's status: "way 412/468" while it plays ("keys 700/650, its keys held on" past
// the last line of a log that leaves a key held), "way ended at frame 468, the keyboard
// plays" once its log ran out; empty without a replay or once taken over.
std::string ReplayStatus();
// Draws it in the row above the field, where no other status stands (both window loops,
// after the bullets so that it stays readable).
void DrawReplayStatus(ColorValue color);
// Moves the replay's place by `frames` (negative: back), no-op without a replay.
void ShiftReplay(std::int64_t frames);
// The log's next frame's keys while replaying, all up otherwise: what a jump forward plays.
void NextReplayedKeys(std::uint8_t keys[KeyStateCount]);
// Records one played frame (counted from 1 along the session as it stands), and forgets
// the frames after `frame` when the session was rewound to it.
void RecordPlayedFrame(std::int64_t frame, const std::uint8_t keys[KeyStateCount]);
void DropRecordedFrames(std::int64_t frame);

// After the loop: writes the recording, if any, under a temporary name renamed over the
// path, so that the path never holds a partial log. False with one line.
bool EndKeySession(std::string& error);
