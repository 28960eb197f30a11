// Output that appears whole or not at all: a temporary file beside the final path, renamed
// over it at the end, and removed on failure or when a signal ends the process.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/imagefile/image_file.h"

namespace {

// Creates a temporary file, takes its bytes and renames it to the final path. The order is create,
// write as often as needed, then commit or discard; a failed write still needs the discard, while
// a failed commit does it itself. Creating arms the signal handler, and commit and discard disarm
// it. The pending path, its flag and the saved actions exist once per process, so one output file
// can be open at a time.
constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SignalCount = sizeof CaughtSignals / sizeof CaughtSignals[0];

// What the signal handler removes: a copy of the temporary path, since the handler may use
// only async-signal-safe calls.
char PendingPath[4096];
volatile sig_atomic_t PathPending = 0;
struct sigaction SavedActions[SignalCount];

void RemoveAndResignal(int signal) {
  if (PathPending != 0) unlink(PendingPath);
  // With the default action back, the raised signal ends the process, so its parent sees a death
  // by that signal. It is blocked while the handler runs and arrives when the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void WatchSignals(const std::string& path) {
  std::memcpy(PendingPath, path.c_str(), path.size() + 1);
  PathPending = 1;
  struct sigaction action {};
  action.sa_handler = RemoveAndResignal;
  sigemptyset(&action.sa_mask);
  // Blocking all three keeps a second signal from interrupting the removal.
  for (const int signal : CaughtSignals) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < SignalCount; ++i) sigaction(CaughtSignals[i], &action, &SavedActions[i]);
}

void UnwatchSignals() {
  for (int i = 0; i < SignalCount; ++i) sigaction(CaughtSignals[i], &SavedActions[i], nullptr);
  PathPending = 0;
}

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

bool CreateOutputFile(const std::string& path, OutputFile& file, std::string& error) {
  file = OutputFile{};
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    error = "'" + path + "' names a folder, not a file";
    return false;
  }
  struct stat status {};
  // Caught here because the rename onto a folder would fail only at the end, after all the
  // writing.
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    error = "'" + path + "' is a folder";
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld-%d.part", static_cast<long>(getpid()), attempt);
    // Stays in the final path's folder, as rename cannot cross file systems. For "out/a.png" in
    // process 12 the first try is "out/.a.png.12-0.part".
    const std::string temporary = folder + "." + name + suffix;
    // The longest path accepted is 4095 bytes, leaving room for the terminating zero that
    // WatchSignals copies.
    if (temporary.size() >= sizeof PendingPath) {
      error = "'" + path + "': the name is too long";
      return false;
    }
    // The signal handler is in place before the file exists, so no moment leaves it behind.
    WatchSignals(temporary);
    // O_EXCL refuses a name already taken, even by a link; that EEXIST moves the loop on to the
    // next number.
    const int descriptor = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor >= 0) {
      file.descriptor = descriptor;
      file.temporaryPath = temporary;
      file.finalPath = path;
      return true;
    }
    // Saved first, since the calls in UnwatchSignals may change errno.
    const int cause = errno;
    UnwatchSignals();
    if (cause != EEXIST) {
      error = Reason("cannot write '" + path + "'", cause);
      return false;
    }
  }
  error = "cannot write '" + path + "': no free temporary name beside it";
  return false;
}

bool WriteOutputFile(OutputFile& file, const ImageBytes& bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop resumes at done.
    const ssize_t written = write(file.descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = Reason("cannot write '" + file.finalPath + "'", errno);
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool CommitOutputFile(OutputFile& file, std::string& error) {
  // The contents are flushed before the rename, so the final name never goes to data that failed
  // to reach the disk.
  if (fsync(file.descriptor) != 0 || close(file.descriptor) != 0) {
    error = Reason("cannot write '" + file.finalPath + "'", errno);
    file.descriptor = -1;
    DiscardOutputFile(file);
    return false;
  }
  file.descriptor = -1;
  if (rename(file.temporaryPath.c_str(), file.finalPath.c_str()) != 0) {
    error = Reason("cannot write '" + file.finalPath + "'", errno);
    DiscardOutputFile(file);
    return false;
  }
  // Disarmed only after the rename: a signal before it still removes the temporary file, and one
  // just after it finds that name gone.
  UnwatchSignals();
  file = OutputFile{};
  return true;
}

void DiscardOutputFile(OutputFile& file) {
  if (file.descriptor >= 0) close(file.descriptor);
  // The path is empty before a create and after a commit or discard, so discarding again does
  // nothing.
  if (!file.temporaryPath.empty()) {
    unlink(file.temporaryPath.c_str());
    UnwatchSignals();
  }
  file = OutputFile{};
}

bool SameExistingFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  // A path that cannot be examined matches nothing, so an output not yet created gives false. stat
  // follows symbolic links, so a link equals its target.
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }
