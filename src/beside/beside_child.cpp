// The child process of the analysis beside play: fork, pipe, poll, reap.
#include "beside/beside_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// A message: one byte of kind, eight of length, then the payload.
constexpr char ProgressMessage = 'P';
constexpr char AnswerMessage = 'A';
constexpr char ErrorMessage = 'E';
constexpr std::size_t HeaderBytes = 9;
// No message the child sends is anywhere near this; a longer one means a broken pipe.
constexpr std::uint64_t MaxMessageBytes = std::uint64_t{1} << 30;

void WriteAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void SendMessage(int fd, char kind, const std::string& payload) {
  std::string message(1, kind);
  const std::uint64_t size = payload.size();
  message.append(reinterpret_cast<const char*>(&size), sizeof size);
  message += payload;
  WriteAll(fd, message);
}

// A file for the safe sets that no name reaches: gone with the last descriptor.
int OpenSetsFile(std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir != nullptr && dir[0] == '/' ? dir : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/patternbed-sets-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot make a file for the safe sets in " + folder + ": " + std::strerror(errno);
    return -1;
  }
  unlink(name.c_str());
  return fd;
}

[[noreturn]] void RunChild(BesideWork work, const ProgramOptions& options, int pipe, int sets, pid_t parent) {
  // A window killed outright takes its analysis with it; Ctrl+C in the window's terminal is
  // the window's to handle, not the analysis's.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  setpgid(0, 0);
  setpriority(PRIO_PROCESS, 0, 19);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  BesideAnswer answer;
  std::string error;
  bool ok = false;
  try {
    ok = work(options, BesideChannel{pipe, sets}, answer, error);
  } catch (const std::exception& e) {
    error = std::string("the analysis failed: ") + e.what();
  }
  if (ok) {
    SendMessage(pipe, AnswerMessage, EncodeBesideAnswer(answer));
  } else {
    SendMessage(pipe, ErrorMessage, error);
  }
  close(pipe);
  // No handler of the window's runs here: its buffers, files and window are the window's.
  _exit(0);
}

std::string DescribeEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int s = WTERMSIG(status);
    const char* name = strsignal(s);
    return "killed by signal " + std::to_string(s) + " (" + (name ? name : "unknown") + ")";
  }
  return "ended with exit status " + std::to_string(WEXITSTATUS(status)) + " before it answered";
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Takes every whole message out of the inbox.
void ReadMessages(BesideChild& child, BesideNews& news, bool& finalSeen) {
  for (;;) {
    if (child.inbox.size() < HeaderBytes) return;
    std::uint64_t size = 0;
    std::memcpy(&size, child.inbox.data() + 1, sizeof size);
    if (size > MaxMessageBytes) {
      news.failure = "sent a message that is not one";
      finalSeen = true;
      child.inbox.clear();
      return;
    }
    if (child.inbox.size() - HeaderBytes < size) return;
    const char kind = child.inbox[0];
    const std::string payload = child.inbox.substr(HeaderBytes, static_cast<std::size_t>(size));
    child.inbox.erase(0, HeaderBytes + static_cast<std::size_t>(size));
    if (kind == ProgressMessage && payload.size() == 2 * sizeof(std::int64_t)) {
      news.progress = true;
      std::memcpy(&news.pass, payload.data(), sizeof news.pass);
      std::memcpy(&news.done, payload.data() + sizeof news.pass, sizeof news.done);
    } else if (kind == AnswerMessage) {
      finalSeen = true;
      news.answered = DecodeBesideAnswer(payload, news.answer);
      if (!news.answered) news.failure = "sent an answer that could not be read";
    } else if (kind == ErrorMessage) {
      finalSeen = true;
      news.failure = payload;
    }
  }
}

}  // namespace

void SendBesideProgress(const BesideChannel& channel, std::int64_t done) {
  using Clock = std::chrono::steady_clock;
  // A child runs one analysis, so its passes are counted here: a pass begins where the frames
  // done fall back.
  static Clock::time_point last{};
  static std::int64_t pass = 0;
  static std::int64_t lastDone = 0;
  const Clock::time_point now = Clock::now();
  const bool newPass = pass == 0 || done < lastDone;
  if (newPass) pass += 1;
  lastDone = done;
  if (!newPass && now - last < std::chrono::milliseconds(100)) return;
  last = now;
  std::string payload(reinterpret_cast<const char*>(&pass), sizeof pass);
  payload.append(reinterpret_cast<const char*>(&done), sizeof done);
  SendMessage(channel.pipe, ProgressMessage, payload);
}

bool StartBesideChild(BesideChild& child, BesideWork work, const ProgramOptions& options, std::string& error) {
  EndBesideChild(child);
  const int sets = OpenSetsFile(error);
  if (sets < 0) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot start the analysis: ") + std::strerror(errno);
    close(sets);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start the analysis: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    close(sets);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(work, options, fds[1], sets, parent);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  child.pid = pid;
  child.pipe = fds[0];
  child.sets = sets;
  child.inbox.clear();
  return true;
}

BesideNews PollBesideChild(BesideChild& child, bool wait) {
  BesideNews news;
  if (child.pid < 0) return news;
  bool finalSeen = false;
  bool closed = false;
  for (;;) {
    char buffer[65536];
    const ssize_t n = read(child.pipe, buffer, sizeof buffer);
    if (n > 0) {
      child.inbox.append(buffer, static_cast<std::size_t>(n));
      ReadMessages(child, news, finalSeen);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      closed = true;
      break;
    }
    if (errno == EAGAIN && wait && !finalSeen) {
      pollfd p{child.pipe, POLLIN, 0};
      poll(&p, 1, 1000);
      continue;
    }
    break;  // nothing more to read for now
  }
  if (!closed && !finalSeen) return news;
  // The child has written all it will (its answer is in, or it died): reap it.
  const int status = Reap(child.pid);
  child.pid = -1;
  close(child.pipe);
  child.pipe = -1;
  child.inbox.clear();
  news.ended = true;
  if (!finalSeen) news.failure = DescribeEnd(status);
  return news;
}

void EndBesideChild(BesideChild& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    Reap(child.pid);
  }
  child.pid = -1;
  if (child.pipe >= 0) close(child.pipe);
  child.pipe = -1;
  if (child.sets >= 0) close(child.sets);
  child.sets = -1;
  child.inbox.clear();
}
