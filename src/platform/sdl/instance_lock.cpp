// Single-instance lock: an abstract socket per user that every copy binds, and flock on a
// private file where a runtime folder exists.
#include "platform/sdl/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {
enum class FileLock { Acquired, HeldElsewhere, Unusable };

// Locks the file at `path`; O_NOFOLLOW and the ownership check keep a planted link or a
// foreign file from being written through or trusted.
FileLock LockFile(const char* path, uid_t uid, int& descriptor) {
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return FileLock::Unusable;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid) {
    close(fd);
    return FileLock::Unusable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? FileLock::HeldElsewhere : FileLock::Unusable;
  }
  // The sticky bit keeps the runtime folder's periodic clean-up from deleting the file
  // under a running copy, which would let the next copy lock a fresh one.
  fchmod(fd, S_ISVTX | S_IRUSR | S_IWUSR);
  descriptor = fd;
  return FileLock::Acquired;
}

// Binds the abstract socket "<name>-<uid>"; only one socket can hold a name at a time.
InstanceLockResult BindAbstractSocket(const char* name, uid_t uid, int& descriptor) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0, which puts the name in the abstract namespace.
  const int written =
      std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "%s-%lu", name, static_cast<unsigned long>(uid));
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof address.sun_path - 1) {
    return InstanceLockResult::Unavailable;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return InstanceLockResult::Unavailable;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(written));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const bool busy = errno == EADDRINUSE;
    close(fd);
    return busy ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Unavailable;
  }
  descriptor = fd;
  return InstanceLockResult::Acquired;
}
}  // namespace

InstanceLockResult AcquireInstanceLock(InstanceLock& lock, const char* runtimeDir, const char* name, uid_t uid) {
  if (lock.file >= 0 || lock.socket >= 0) return InstanceLockResult::Acquired;
  const InstanceLockResult socketResult = BindAbstractSocket(name, uid, lock.socket);
  if (socketResult == InstanceLockResult::HeldElsewhere) return socketResult;
  // A relative or empty folder name is not a private folder and is ignored.
  if (runtimeDir != nullptr && runtimeDir[0] == '/') {
    char path[4096];
    const int written = std::snprintf(path, sizeof path, "%s/%s.lock", runtimeDir, name);
    if (written > 0 && static_cast<std::size_t>(written) < sizeof path &&
        LockFile(path, uid, lock.file) == FileLock::HeldElsewhere) {
      ReleaseInstanceLock(lock);
      return InstanceLockResult::HeldElsewhere;
    }
  }
  return lock.file >= 0 || lock.socket >= 0 ? InstanceLockResult::Acquired : InstanceLockResult::Unavailable;
}

void ReleaseInstanceLock(InstanceLock& lock) {
  if (lock.file >= 0) close(lock.file);
  if (lock.socket >= 0) close(lock.socket);
  lock.file = -1;
  lock.socket = -1;
}
