// The analysis beside play runs in a child process at the lowest priority, so that the window
// keeps its pace and a crash in the analysis costs play nothing. The child writes messages to
// a pipe that the window reads without waiting: progress, then the answer or an error. The
// safe sets go to a file of their own, unlinked from the start, that the window reads a frame
// at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "beside/beside_answer.h"
#include "options/options.h"

// What the child may write to besides its answer.
struct BesideChannel {
  int pipe = -1;  // progress messages (SendBesideProgress)
  int sets = -1;  // the safe sets file, written from its start
};

// The analysis itself, run in the child with the options of one pattern at one setting.
// True with the answer filled; false with one line saying why.
using BesideWork = bool (*)(const ProgramOptions& options, const BesideChannel& channel, BesideAnswer& answer,
                            std::string& error);

// In the child: frames done of the pass under way (the verdict and each measure run passes of
// their own); sent at most ten times a second, and at once when a new pass begins.
void SendBesideProgress(const BesideChannel& channel, std::int64_t done);

// The window's end of one child.
struct BesideChild {
  pid_t pid = -1;
  int pipe = -1;  // read end, not blocking
  int sets = -1;  // the safe sets file, shared with the child
  std::string inbox;  // bytes read but not yet a whole message
};

// What a poll found.
struct BesideNews {
  bool progress = false;
  std::int64_t pass = 0;  // the last progress: the pass under way, counted from 1,
  std::int64_t done = 0;  // and the frames it has done
  bool ended = false;  // the child has ended and been reaped; then answered or failed
  bool answered = false;
  BesideAnswer answer;
  std::string failure;  // e.g. "killed by signal 11 (Segmentation fault)"
};

// Starts `work` for these options in a child; false with the reason when no child could start.
bool StartBesideChild(BesideChild& child, BesideWork work, const ProgramOptions& options, std::string& error);
// Reads what the child wrote since the last poll, without waiting (or, with `wait`, until it
// has ended). Once `ended` is set the child is gone; its sets file stays open for reading.
BesideNews PollBesideChild(BesideChild& child, bool wait);
// Kills the child if it runs and reaps it; closes the pipe and the sets file.
void EndBesideChild(BesideChild& child);
