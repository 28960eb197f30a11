// Watching the pattern file: its identity (device, inode, size, modification and change
// times to the nanosecond) is read every few frames, and a new identity is loaded once it
// has held for one whole poll, so that a save still being written is not taken.
#pragma once

#include <cstdint>
#include <string>

#include "bulletml/document.h"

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

// What a poll or a load found.
enum class WatchResult {
  Unchanged,  // nothing to do
  Loaded,     // a good load: the document is handed back to run
  Failed      // the file did not load: the error is handed back to show
};

// Starts watching `path`, taking its present identity as tried; load it with LoadWatchedPattern.
void StartWatching(const std::string& path);
// Once a loop frame: polls when due, and loads a new identity that held for one poll.
WatchResult PollWatchedPattern(Document& loaded, std::string& error);
// Loads the file now into `loaded`, or says why it did not load in `error`
// ("FILE:LINE: what is wrong").
WatchResult LoadWatchedPattern(Document& loaded, std::string& error);
