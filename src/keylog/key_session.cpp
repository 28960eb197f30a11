// Replaying and recording the window's keys.
#include "keylog/key_session.h"

#include "platform/imagefile/image_file.h"

KeySession Session;

namespace {
// Escape's scan code: it quits whatever a replayed log holds.
constexpr int EscapeCode = 0x01;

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

bool StartKeySession(const std::string& keysPath, const std::string& recordPath, std::string& error) {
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
    if (!keysPath.empty() && SameExistingFile(keysPath, recordPath)) {
      error = "'" + recordPath + "' is the key log being replayed; record to another name";
      return false;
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

bool EndKeySession(std::string& error) {
  if (!Session.recording) return true;
  Session.recording = false;
  const std::string text = "# patternbed key log: " + std::to_string(Session.recorded.frames) +
                           " frames played; replay with --capture OUT --frames " +
                           std::to_string(Session.recorded.frames > 0 ? Session.recorded.frames : 1) + " --keys FILE\n" +
                           FormatKeyLog(Session.recorded.log);
  return WriteWhole(Session.recordPath, text, error);
}
