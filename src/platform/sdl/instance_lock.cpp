// Single-instance lock: an abstract socket per user that every copy binds, and flock on a
// private file where a runtime folder exists; both tell a refused copy who holds them.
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
  // The holder's process id, for a refused copy that cannot reach the socket.
  char pid[24];
  const int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid, static_cast<std::size_t>(length), 0);
  descriptor = fd;
  return FileLock::Acquired;
}

// The abstract socket address "<name>-<uid>" and its length; false when it does not fit.
bool AbstractAddress(const char* name, uid_t uid, sockaddr_un& address, socklen_t& length) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0, which puts the name in the abstract namespace.
  const int written =
      std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "%s-%lu", name, static_cast<unsigned long>(uid));
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof address.sun_path - 1) return false;
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(written));
  return true;
}

// Binds the abstract socket; only one socket can hold a name at a time. It listens, so
// that a refused copy can connect and read the holder's process id (SO_PEERCRED); the
// connections are never accepted and go when the refused copy closes its end.
InstanceLockResult BindAbstractSocket(const char* name, uid_t uid, int& descriptor) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!AbstractAddress(name, uid, address, length)) return InstanceLockResult::Unavailable;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return InstanceLockResult::Unavailable;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const bool busy = errno == EADDRINUSE;
    close(fd);
    return busy ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Unavailable;
  }
  listen(fd, SOMAXCONN);
  descriptor = fd;
  return InstanceLockResult::Acquired;
}

// The process that listens on the abstract socket, as the kernel reports it; 0 if none.
pid_t SocketHolder(const char* name, uid_t uid) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!AbstractAddress(name, uid, address, length)) return 0;
  // Non-blocking, so that a full backlog cannot make the refused copy wait.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 0;
  pid_t holder = 0;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == uid) {
    holder = credentials.pid;
  }
  close(fd);
  return holder;
}

// The process id the holder wrote into the lock file; 0 if there is none to read.
pid_t FileHolder(const char* runtimeDir, const char* name, uid_t uid) {
  if (runtimeDir == nullptr || runtimeDir[0] != '/') return 0;
  char path[4096];
  const int written = std::snprintf(path, sizeof path, "%s/%s.lock", runtimeDir, name);
  if (written <= 0 || static_cast<std::size_t>(written) >= sizeof path) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info {};
  char text[24] = {};
  // A file nobody holds any more names a process that is gone (or another one by now).
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const bool trusted = held && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == uid;
  const ssize_t got = trusted ? pread(fd, text, sizeof text - 1, 0) : -1;
  close(fd);
  long pid = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && pid < 100'000'000; ++i) pid = pid * 10 + (text[i] - '0');
  return pid < 100'000'000 ? static_cast<pid_t>(pid) : 0;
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

pid_t InstanceLockHolder(const char* runtimeDir, const char* name, uid_t uid) {
  const pid_t holder = SocketHolder(name, uid);
  return holder != 0 ? holder : FileHolder(runtimeDir, name, uid);
}

void ReleaseInstanceLock(InstanceLock& lock) {
  if (lock.file >= 0) close(lock.file);
  if (lock.socket >= 0) close(lock.socket);
  lock.file = -1;
  lock.socket = -1;
}
