// Jobs run side by side as child processes: the program's state is global (the task pool,
// the platform), so one process analyses one file. Each child's answer comes back as text
// through a pipe; a child that crashes or is killed is reported, and the rest go on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct WorkerOutcome {
  bool ok = false;        // the child ended normally, having written `text`
  std::string text;       // what the child wrote
  std::string failure;    // when not ok: e.g. "the analysis was killed by signal 11 (Segmentation fault)"
  long peakKilobytes = 0; // the child's largest resident size
};

// The jobs to run at once when none is asked for: the cores this process may use.
int DefaultJobCount();

// Runs work(i) for i from 0 to count - 1, each in a child process, at most `jobs` at once,
// starting them in order. done(i, outcome) is called in this process as each child ends.
// Returns 0, or the signal (SIGINT, SIGTERM, SIGHUP) that interrupted the run: every child
// is then ended and reaped before it returns. A fork or pipe that fails is reported as
// that job's failure.
int RunWorkers(std::size_t count, int jobs, const std::function<std::string(std::size_t)>& work,
               const std::function<void(std::size_t, const WorkerOutcome&)>& done);
