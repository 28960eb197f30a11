// Polling the pattern file and loading it when it changed and settled.
#include "barrage/pattern_watch.h"

#include <sys/stat.h>

#include <cerrno>

#include "bulletml/loader.h"

// Holds what one poll leaves for the next: a poll takes a fresh identity, compares it with the
// previous poll's and with the last one tried, and loads when it is both steady and new.
// StartWatching sets the path, so it comes before any poll.
PatternWatch Watch;

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // The other fields stay 0, so an absent file has an identity of its own and its return counts
    // as a change.
    id.error = errno;
    return id;
  }
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.size = info.st_size;
  id.modifiedSeconds = info.st_mtim.tv_sec;
  id.modifiedNanoseconds = info.st_mtim.tv_nsec;
  id.changedSeconds = info.st_ctim.tv_sec;
  id.changedNanoseconds = info.st_ctim.tv_nsec;
  return id;
}

void StartWatching(const std::string& path) {
  Watch = PatternWatch{};
  Watch.path = path;
  Watch.tried = Watch.lastSeen = IdentityOf(path);
  Watch.triedAny = true;
}

WatchResult PollWatchedPattern(Document& loaded, std::string& error) {
  Watch.polls += 1;
  if (Watch.polls % WatchPollFrames != 0) return WatchResult::Unchanged;
  const FileIdentity now = IdentityOf(Watch.path);
  const bool settled = now == Watch.lastSeen;
  Watch.lastSeen = now;
  if (!settled || now == Watch.tried) return WatchResult::Unchanged;
  // Noted before the load, so a file that fails is reported once and not parsed again until its
  // identity changes.
  Watch.tried = now;
  return LoadWatchedPattern(loaded, error);
}

WatchResult LoadWatchedPattern(Document& loaded, std::string& error) {
  return LoadBulletMLFile(Watch.path, loaded, error) ? WatchResult::Loaded : WatchResult::Failed;
}
