// Replaying and recording the window's keys.
#include "keylog/key_session.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/imagefile/image_file.h"

KeySession Session;

namespace {
// Escape's scan code: it quits whatever a replayed log holds.
constexpr int EscapeCode = 0x01;
// The keys that take a replay over: the arrows and both Shifts.
constexpr int TakeOverCodes[] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2A, 0x36};
// The replay's status: the row above the field, free in both window loops.
constexpr int ReplayStatusX = 80;
constexpr int ReplayStatusY = 60;

// The last frame a log names, where its replay ends.
std::int64_t LastFrameOf(const KeyLog& log) { return log.changes.empty() ? 0 : log.changes.back().frame; }

// Whether a key is still down after the log's last line: the log holds it on for ever, as
// capture does, so its replay has no end.
bool LeavesAKeyHeld(const KeyLog& log) {
  bool down[KeyStateCount] = {};
  for (const KeyChange& change : log.changes) down[change.scanCode] = change.down;
  for (const bool d : down)
    if (d) return true;
  return false;
}

// The replay just started plays `log`, called `label`, for `frames` frames (0: to its last
// line, or on for ever when it leaves a key held).
void NameReplay(const std::string& label, std::int64_t frames) {
  Session.replayName = label;
  Session.replayLength = std::max(frames, LastFrameOf(Session.replayLog));
  Session.replayOpen = frames == 0 && LeavesAKeyHeld(Session.replayLog);
}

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
    NameReplay("keys", 0);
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
  // The log's last frame was replayed: from this read on the keyboard plays, every key of it.
  if (Session.replaying && !Session.replayOpen && Session.replayFrame >= Session.replayLength) {
    Session.replaying = false;
    Session.replayEnded = true;
  }
  if (!Session.replaying && !Session.replayEnded) return 0;
  for (const int code : TakeOverCodes) {
    if (keys[code] != 0) {
      if (Session.replaying) Session.tookOverAt = Session.frame;
      Session.replaying = false;
      Session.replayEnded = false;
      return 0;
    }
  }
  if (Session.replayEnded) {
    Session.replayFrame += 1;
    return 0;
  }
  // The keyboard keeps quit, rewind, jump, slow motion and the analysis keys while a log replays.
  std::uint8_t kept[KeyStateCount] = {};
  for (const int code : {EscapeCode, KeyBackspace, KeyTab, KeyBracketLeft, KeyBracketRight, KeyW, KeyT, KeyV})
    kept[code] = keys[code];
  NextReplayedKeys(keys);
  for (int code = 0; code < KeyStateCount; ++code) keys[code] = keys[code] | kept[code];
  return 0;
}

bool ReplayLogText(const std::string& name, const std::string& text, const std::string& label, std::int64_t frames,
                   std::string& error) {
  KeyLog log;
  if (!ParseKeyLog(name, text, log, error)) return false;
  Session.replayLog = std::move(log);
  Session.replaying = true;
  Session.replayEnded = false;
  Session.replay = KeyReplay{};
  Session.replay.log = &Session.replayLog;
  Session.replayFrame = 0;
  NameReplay(label, frames);
  return true;
}

void EndReplay() {
  Session.replaying = false;
  Session.replayEnded = false;
}

std::string ReplayStatus() {
  char text[96];
  if (Session.replaying && Session.replayOpen && Session.replayFrame > Session.replayLength) {
    std::snprintf(text, sizeof text, "%s %lld/%lld, its keys held on", Session.replayName.c_str(),
                  static_cast<long long>(Session.replayFrame), static_cast<long long>(Session.replayLength));
  } else if (Session.replaying) {
    std::snprintf(text, sizeof text, "%s %lld/%lld", Session.replayName.c_str(),
                  static_cast<long long>(Session.replayFrame), static_cast<long long>(Session.replayLength));
  } else if (Session.replayEnded) {
    std::snprintf(text, sizeof text, "%s ended at frame %lld, the keyboard plays", Session.replayName.c_str(),
                  static_cast<long long>(Session.replayLength));
  } else {
    return "";
  }
  return text;
}

void DrawReplayStatus(ColorValue color) {
  const std::string status = ReplayStatus();
  if (status.empty()) return;
  // Bullets reach this row (their centres up to the culling line at y 68): the text stands
  // on black cells of its own and one more after it, so that it stays readable over them and
  // its end is plain.
  const int right = ReplayStatusX + 8 * (static_cast<int>(status.size()) + 1);
  for (int row = 0; row < 16; ++row)
    DrawLine(ReplayStatusX, ReplayStatusY + row, right, ReplayStatusY + row, RgbColor(0, 0, 0), 1);
  DrawText(ReplayStatusX, ReplayStatusY, status.c_str(), color, 0);
}

void ShiftReplay(std::int64_t frames) {
  if (!Session.replaying && !Session.replayEnded) return;
  Session.replayFrame = std::max<std::int64_t>(0, Session.replayFrame + frames);
  // Rewound back before the log's end: the log plays again from there.
  if (Session.replayEnded && Session.replayFrame < Session.replayLength) {
    Session.replayEnded = false;
    Session.replaying = true;
  }
}

void NextReplayedKeys(std::uint8_t keys[KeyStateCount]) {
  if (!Session.replaying) {
    // A replay run out still counts its place on, as the session does.
    if (Session.replayEnded) Session.replayFrame += 1;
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
