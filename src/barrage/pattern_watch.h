// Watching the pattern file: its identity (device, inode, size, modification and change
// times to the nanosecond) is read every few frames, and a new identity is loaded once it
// has held for one whole poll, so that a save still being written is not taken.
#pragma once

#include <cstdint>
#include <string>

constexpr int WatchPollFrames = 6;  // a tenth of a second at 60 Hz

struct FileIdentity {
  int error = 0;  // errno of a failed stat, else 0
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path);

struct PatternWatch {
  std::string path;
  FileIdentity tried;     // the identity last loaded (or tried)
  FileIdentity lastSeen;  // at the previous poll
  bool triedAny = false;
  std::int64_t polls = 0;  // loop frames seen, to poll every WatchPollFrames
};

extern PatternWatch Watch;

// Starts watching `path` and loads it at once (see LoadWatchedPattern).
void StartWatching(const std::string& path);
// Once a loop frame: polls when due, and loads a new identity that held for one poll.
void PollWatchedPattern();
// Loads the file now: a good load replaces BarrageDocument and restarts the barrage; a
// failed one keeps what runs and shows the error. True when it loaded.
bool LoadWatchedPattern();
