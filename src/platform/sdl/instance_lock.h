// The per-user lock that lets only one copy of the program run at a time. The kernel
// drops it when the process ends in any way, so nothing stale is ever left behind.
#pragma once

#include <sys/types.h>

struct InstanceLock {
  int file = -1;    // the locked file in the runtime folder; -1 while not held
  int socket = -1;  // the bound abstract socket; -1 while not held
};

enum class InstanceLockResult {
  Acquired,       // this process now holds the lock
  HeldElsewhere,  // another process of this user holds it
  Unavailable,    // no lock could be set up; running anyway could let two copies run
};

// Takes the lock named `name` for user `uid`: the abstract unix socket "<name>-<uid>",
// which every copy of the user takes whatever its environment, and also the file
// `<runtimeDir>/<name>.lock` when runtimeDir is an absolute path (normally
// $XDG_RUNTIME_DIR) and the file there is a regular file of that user. The file still
// keeps a second copy out where the socket is not shared (another network namespace).
// Acquired when at least one of the two is held and neither is held elsewhere.
InstanceLockResult AcquireInstanceLock(InstanceLock& lock, const char* runtimeDir, const char* name, uid_t uid);

// The process id of the copy that holds the lock named `name` for `uid`, for a copy that
// was refused: the process listening on the abstract socket (SO_PEERCRED), else the
// number the holder wrote into its lock file. 0 when neither tells.
pid_t InstanceLockHolder(const char* runtimeDir, const char* name, uid_t uid);

// Lets the next copy run. Harmless when the lock is not held.
void ReleaseInstanceLock(InstanceLock& lock);
