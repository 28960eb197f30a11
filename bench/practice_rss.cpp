// patternbed-practice-rss [MINUTES [BULLETS [BACK]]]: a practice session played headless at
// full speed over a barrage holding BULLETS bullets (default 9,999, the full pool) for
// MINUTES minutes of 60 Hz play (default 30), with Backspace held for 2 s at the end of
// every minute, then held for BACK minutes more (default 0; MINUTES goes back to the start);
// prints the memory the session keeps, the rewound frames' processor time and the
// process's peak resident size.
#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "practice/practice_session.h"
#include "practice/saved_frames.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "platform/headless/headless.h"
#include "spread_barrage.h"
#include "tasks/task_pool.h"

namespace {

constexpr std::int64_t MinuteFrames = 3600;
constexpr int RewindFrames = 120;
constexpr double FrameBudgetMs = 1000.0 / 60.0;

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
  long back = 0;
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf("Usage: patternbed-practice-rss [MINUTES [BULLETS [BACK]]]\n"
                "Plays a practice session headless at full speed, a 2 s rewind every minute, then\n"
                "Backspace held for BACK minutes, and prints the session's memory, the rewound\n"
                "frames' cost and the peak resident size. Defaults: 30 minutes, %d bullets\n"
                "(the full pool), 0 minutes back.\n",
                TaskSlotCount - 1);
    return 0;
  }
  if (argc > 4 || (argc > 1 && !ReadCount(argv[1], 1, 600, minutes)) ||
      (argc > 2 && !ReadCount(argv[2], 2, TaskSlotCount - 1, bullets)) ||
      (argc > 3 && !ReadCount(argv[3], 0, minutes, back))) {
    std::fprintf(stderr,
                 "patternbed-practice-rss: expected MINUTES (1 to 600), BULLETS (2 to %d) and BACK (0 to MINUTES)\n",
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
                 minute, static_cast<long long>(Practice.frame), Practice.saved.size(),
                 static_cast<double>(PracticeBytes()) / (1 << 20), ResidentMegabytes(), slowest);
  }
  const int held = LiveBulletCount;
  const double sessionMegabytes = static_cast<double>(PracticeBytes()) / (1 << 20);
  const std::size_t savedFrames = Practice.saved.size();
  // The long rewind: every frame timed. The slowest frames are mostly the machine's doing
  // (another process on the core, the cache shared): the percentiles say what the rewind
  // itself costs.
  std::vector<double> backTimes;
  rewind = true;
  while (static_cast<long>(backTimes.size()) < back * MinuteFrames && Practice.frame > Practice.floor) {
    const double start = CpuMilliseconds();
    DrawBarrageFrame();
    backTimes.push_back(CpuMilliseconds() - start);
    if (backTimes.size() % MinuteFrames == 0) {
      std::fprintf(stderr, "back %zu frames: at frame %lld, %zu saved, session %.1f MB, resident %.1f MB\n",
                   backTimes.size(), static_cast<long long>(Practice.frame), Practice.saved.size(),
                   static_cast<double>(PracticeBytes()) / (1 << 20), ResidentMegabytes());
    }
  }
  rewind = false;
  if (!backTimes.empty()) {
    double total = 0.0;
    for (const double t : backTimes) total += t;
    const auto over = std::count_if(backTimes.begin(), backTimes.end(), [](double t) { return t > FrameBudgetMs; });
    std::sort(backTimes.begin(), backTimes.end());
    const auto percentile = [&backTimes](double p) {
      return backTimes[static_cast<std::size_t>(p * static_cast<double>(backTimes.size() - 1))];
    };
    std::printf("Backspace held %zu frames back to frame %lld: rewound frames %.2f ms of CPU on average, 99%% within "
                "%.2f ms, 99.9%% within %.2f ms, slowest %.2f ms; %lld over %.1f ms\n",
                backTimes.size(), static_cast<long long>(Practice.frame), total / static_cast<double>(backTimes.size()),
                percentile(0.99), percentile(0.999), backTimes.back(), static_cast<long long>(over), FrameBudgetMs);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld minutes at %d bullets: session %.1f MB in %zu keyframes, slowest frame of the 2 s rewinds %.1f ms of CPU, "
              "peak resident %.1f MB\n",
              minutes, held, sessionMegabytes, savedFrames, slowest, static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::filesystem::remove(path);
  return 0;
}
