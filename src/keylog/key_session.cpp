// Replaying and recording the window's keys.
#include "keylog/key_session.h"

#include <algorithm>
#include <utility>

#include "platform/imagefile/image_file.h"

KeySession Session;

namespace {
// Escape's scan code: it quits whatever a replayed log holds.
constexpr int EscapeCode = 0x01;
// The keys that take a replay over: the arrows and both Shifts.
constexpr int TakeOverCodes[] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2A, 0x36};

// Writes bytes as the file at path, whole or not at all.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  OutputFile file;
  if (!CreateOutputFile(path, file, error)) return false;
  if (!WriteOutputFile(file, ImageBytes(text.begin(), text.end()), error)) {
    DiscardOutputFile(file);
    return false;
  }
  return CommitOutputFile(file, error);
}
}  // namespace

bool StartKeySession(const std::string& keysPath, const std::string& recordPath, const std::vector<std::string>& reads,
                     std::string& error) {
  Session = KeySession{};
  if (!keysPath.empty()) {
    if (!ReadKeyLog(keysPath, Session.replayLog, error)) return false;
    Session.replaying = true;
    Session.replay.log = &Session.replayLog;
  }
  if (!recordPath.empty()) {
    // A recording that could not be written would lose the whole session at its end.
    OutputFile probe;
    if (!CreateOutputFile(recordPath, probe, error)) return false;
    DiscardOutputFile(probe);
    std::vector<std::string> inputs = reads;
    inputs.push_back(keysPath);
    for (const std::string& input : inputs) {
      if (!input.empty() && SameExistingFile(input, recordPath)) {
        error = "'" + recordPath + "' is a file the program reads; record to another name";
        return false;
      }
    }
    Session.recording = true;
    Session.recordPath = recordPath;
  }
  return true;
}

int ReadSessionKeys(std::uint8_t keys[KeyStateCount]) {
  const int status = ReadKeyStates(keys);
  if (status != 0) return status;
  Session.frame += 1;
  if (Session.replaying) {
    const std::uint8_t escape = keys[EscapeCode];
    ReplayKeys(Session.replay, Session.frame, keys);
    keys[EscapeCode] = escape;
  }
  // The frame Escape ends is never run, so it is not part of what was played.
  if (Session.recording && keys[EscapeCode] == 0) RecordKeys(Session.recorded, Session.frame, keys);
  return 0;
}

int ReadPlayKeys(std::uint8_t keys[KeyStateCount], bool& keyboardMoves) {
  const int status = ReadKeyStates(keys);
  if (status != 0) return status;
  Session.frame += 1;
  keyboardMoves = keys[KeyBackspace] != 0 || keys[KeyBracketLeft] != 0 || keys[KeyBracketRight] != 0;
  if (!Session.replaying) return 0;
  for (const int code : TakeOverCodes) {
    if (keys[code] != 0) {
      Session.replaying = false;
      Session.tookOverAt = Session.frame;
      return 0;
    }
  }
  // The keyboard keeps quit, rewind, jump, slow motion and the analysis keys while a log replays.
  std::uint8_t kept[KeyStateCount] = {};
  for (const int code : {EscapeCode, KeyBackspace, KeyTab, KeyBracketLeft, KeyBracketRight, KeyW, KeyT, KeyV})
    kept[code] = keys[code];
  NextReplayedKeys(keys);
  for (int code = 0; code < KeyStateCount; ++code) keys[code] = keys[code] | kept[code];
  return 0;
}

bool ReplayLogText(const std::string& name, const std::string& text, std::string& error) {
  KeyLog log;
  if (!ParseKeyLog(name, text, log, error)) return false;
  Session.replayLog = std::move(log);
  Session.replaying = true;
  Session.replay = KeyReplay{};
  Session.replay.log = &Session.replayLog;
  Session.replayFrame = 0;
  return true;
}

void ShiftReplay(std::int64_t frames) {
  if (Session.replaying) Session.replayFrame = std::max<std::int64_t>(0, Session.replayFrame + frames);
}

void NextReplayedKeys(std::uint8_t keys[KeyStateCount]) {
  if (!Session.replaying) {
    std::fill(keys, keys + KeyStateCount, 0);
    return;
  }
  Session.replayFrame += 1;
  SeekKeys(Session.replay, Session.replayFrame, keys);
}

void RecordPlayedFrame(std::int64_t frame, const std::uint8_t keys[KeyStateCount]) {
  if (Session.recording) RecordKeys(Session.recorded, frame, keys);
}

void DropRecordedFrames(std::int64_t frame) {
  if (Session.recording) DropRecordedAfter(Session.recorded, frame);
}

bool EndKeySession(std::string& error) {
  if (!Session.recording) return true;
  Session.recording = false;
  const std::string text = "# patternbed key log: " + std::to_string(Session.recorded.frames) +
                           " frames played; replay with --capture OUT --frames " +
                           std::to_string(Session.recorded.frames > 0 ? Session.recorded.frames : 1) + " --keys FILE\n" +
                           FormatKeyLog(Session.recorded.log);
  return WriteWhole(Session.recordPath, text, error);
}
