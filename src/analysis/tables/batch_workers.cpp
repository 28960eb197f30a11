// Child processes for a folder's files: fork, a pipe each, poll, reap.
#include "analysis/tables/batch_workers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <vector>

namespace {

volatile std::sig_atomic_t Interrupted = 0;

void NoteSignal(int signal) { Interrupted = signal; }

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Running {
  pid_t pid = -1;
  int fd = -1;
  std::size_t index = 0;
  std::string text;
};

// Writes all of `text` to the pipe; a reader that has gone leaves nothing to do.
void WriteAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// In the child: the job, its text to the pipe, and an exit that runs no handler of the
// parent's (its buffered output and files belong to the parent).
[[noreturn]] void RunChild(int fd, std::size_t index, const std::function<std::string(std::size_t)>& work,
                           const sigset_t& unblocked) {
  // The ending signals are blocked in the parent, so one sent before this point waits and
  // then ends the child rather than landing in the parent's handler.
  for (const int s : EndingSignals) std::signal(s, SIG_DFL);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  // A parent killed outright takes its children with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int status = 0;
  std::string text;
  try {
    text = work(index);
  } catch (const std::exception& e) {
    text = std::string("the analysis failed: ") + e.what();
    status = 70;
  }
  WriteAll(fd, text);
  close(fd);
  _exit(status);
}

std::string DescribeEnd(int status, const std::string& text) {
  if (WIFSIGNALED(status)) {
    const int s = WTERMSIG(status);
    const char* name = strsignal(s);
    return "the analysis was killed by signal " + std::to_string(s) + " (" + (name ? name : "unknown") + ")";
  }
  if (!text.empty()) return text;
  return "the analysis ended with exit status " + std::to_string(WEXITSTATUS(status));
}

// Waits for the child; its status and largest resident size.
int Reap(pid_t pid, long& peakKilobytes) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  peakKilobytes = usage.ru_maxrss;
  return status;
}

}  // namespace

int DefaultJobCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int RunWorkers(std::size_t count, int jobs, const std::function<std::string(std::size_t)>& work,
               const std::function<void(std::size_t, const WorkerOutcome&)>& done) {
  if (jobs < 1) jobs = 1;
  Interrupted = 0;
  struct sigaction note {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);  // no SA_RESTART: poll returns at once on a signal
  struct sigaction previous[3];
  for (int i = 0; i < 3; ++i) sigaction(EndingSignals[i], &note, &previous[i]);
  // The ending signals stay blocked but while ppoll waits, so that one cannot arrive between
  // the test of Interrupted and the wait and leave the wait to run until a child ends.
  sigset_t ending, unblocked;
  sigemptyset(&ending);
  for (const int s : EndingSignals) sigaddset(&ending, s);
  sigprocmask(SIG_BLOCK, &ending, &unblocked);

  std::vector<Running> running;
  std::size_t next = 0;
  while (Interrupted == 0 && (next < count || !running.empty())) {
    while (Interrupted == 0 && next < count && running.size() < static_cast<std::size_t>(jobs)) {
      const std::size_t index = next++;
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) {
        done(index, WorkerOutcome{false, "", std::string("cannot start a job: ") + std::strerror(errno), 0});
        continue;
      }
      const pid_t pid = fork();
      if (pid < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        done(index, WorkerOutcome{false, "", std::string("cannot start a job: ") + std::strerror(error), 0});
        continue;
      }
      if (pid == 0) {
        close(fds[0]);
        RunChild(fds[1], index, work, unblocked);
      }
      close(fds[1]);
      running.push_back(Running{pid, fds[0], index, {}});
    }
    if (running.empty()) continue;
    std::vector<pollfd> polls;
    for (const Running& r : running) polls.push_back(pollfd{r.fd, POLLIN, 0});
    if (ppoll(polls.data(), polls.size(), nullptr, &unblocked) < 0) continue;  // a signal: the loop's test sees it
    for (std::size_t i = running.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(running[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        running[i].text.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The end of the pipe: the child has written all it will.
      close(running[i].fd);
      WorkerOutcome outcome;
      const int status = Reap(running[i].pid, outcome.peakKilobytes);
      outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (outcome.ok) {
        outcome.text = std::move(running[i].text);
      } else {
        outcome.failure = DescribeEnd(status, running[i].text);
      }
      const std::size_t index = running[i].index;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      done(index, outcome);
    }
  }
  const int signal = Interrupted;
  // Interrupted: every child still running is ended and reaped, so none is left behind.
  for (Running& r : running) {
    kill(r.pid, SIGTERM);
    close(r.fd);
    long ignored = 0;
    Reap(r.pid, ignored);
  }
  for (int i = 0; i < 3; ++i) sigaction(EndingSignals[i], &previous[i], nullptr);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  return signal;
}
