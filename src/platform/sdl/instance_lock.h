// The per-user lock that lets only one copy of the program run at a time. The kernel
// drops it when the process ends in any way, so nothing stale is ever left behind.
#pragma once

#include <sys/types.h>

struct InstanceLock {
  int descriptor = -1;  // the locked file or the bound socket; -1 while not held
};

enum class InstanceLockResult {
  Acquired,       // this process now holds the lock
  HeldElsewhere,  // another process of this user holds it
  Unavailable,    // no lock could be set up; running anyway could let two copies run
};

// Takes the lock named `name` for user `uid`: a file `<runtimeDir>/<name>.lock` when
// runtimeDir is an absolute path (normally $XDG_RUNTIME_DIR) and the file there is a
// regular file of that user, otherwise an abstract unix socket "<name>-<uid>".
InstanceLockResult AcquireInstanceLock(InstanceLock& lock, const char* runtimeDir, const char* name, uid_t uid);

// Lets the next copy run. Harmless when the lock is not held.
void ReleaseInstanceLock(InstanceLock& lock);
