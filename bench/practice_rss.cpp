// patternbed-practice-rss [MINUTES [BULLETS]]: a practice session played headless at full
// speed over a barrage holding BULLETS bullets (default 9,999, the full pool) for MINUTES
// minutes of 60 Hz play (default 30), with Backspace held for 2 s at the end of every
// minute; prints the memory the session keeps, the slowest rewound frame (processor time) and
// the process's peak resident size.
#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "barrage/barrage_practice.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "platform/headless/headless.h"
#include "spread_barrage.h"
#include "tasks/task_pool.h"

namespace {

constexpr std::int64_t MinuteFrames = 3600;
constexpr int RewindFrames = 120;

// The resident size now, from /proc, in MB.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0.0;
}

// This thread's processor time: what a frame costs, whatever else the machine runs.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool ReadCount(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long minutes = 30;
  long bullets = TaskSlotCount - 1;
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf("Usage: patternbed-practice-rss [MINUTES [BULLETS]]\n"
                "Plays a practice session headless at full speed, a 2 s rewind every minute, and\n"
                "prints the session's memory and the peak resident size. Defaults: 30 minutes,\n"
                "%d bullets (the full pool).\n",
                TaskSlotCount - 1);
    return 0;
  }
  if (argc > 3 || (argc > 1 && !ReadCount(argv[1], 1, 600, minutes)) ||
      (argc > 2 && !ReadCount(argv[2], 2, TaskSlotCount - 1, bullets))) {
    std::fprintf(stderr, "patternbed-practice-rss: expected MINUTES (1 to 600) and BULLETS (2 to %d)\n",
                 TaskSlotCount - 1);
    return 2;
  }
  const std::filesystem::path path = StartSpreadBarrage(static_cast<int>(bullets) - 1, bullets < TaskSlotCount - 1);
  Headless.recordLog = false;
  bool rewind = false;
  Headless.keyScript = [&rewind](int, std::uint8_t* keys) { keys[KeyBackspace] = rewind ? 1 : 0; };
  double slowest = 0.0;  // ms
  for (long minute = 1; minute <= minutes; ++minute) {
    JumpForward(MinuteFrames, false, false);
    rewind = true;
    for (int i = 0; i < RewindFrames; ++i) {
      const double start = CpuMilliseconds();
      DrawBarrageFrame();
      slowest = std::max(slowest, CpuMilliseconds() - start);
    }
    rewind = false;
    std::fprintf(stderr, "minute %ld: frame %lld, %zu keyframes, session %.1f MB, resident %.1f MB, slowest rewound frame %.1f ms of CPU\n",
                 minute, static_cast<long long>(Practice.frame), Practice.keyframes.size(),
                 static_cast<double>(PracticeBytes()) / (1 << 20), ResidentMegabytes(), slowest);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld minutes at %d bullets: session %.1f MB in %zu keyframes, slowest rewound frame %.1f ms of CPU, "
              "peak resident %.1f MB\n",
              minutes, static_cast<int>(LiveBulletCount), static_cast<double>(PracticeBytes()) / (1 << 20),
              Practice.keyframes.size(), slowest, static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::filesystem::remove(path);
  return 0;
}
