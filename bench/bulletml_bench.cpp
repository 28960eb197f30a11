// A BulletML barrage holding 9,999 bullets, one whole frame of the barrage loop (clear,
// keys, file poll, controls and text, the meter, every runner's step and every bullet's
// move, heading, draw and cull), to set beside BM_FullPoolFrame in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/reach/reach_set.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_snapshot.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "bullets/bullet.h"
#include "display/frame_rate.h"
#include "full_pool.h"
#include "platform/headless/headless.h"
#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "practice/practice_session.h"
#include "practice/saved_frames.h"
#include "spirals/loop_state.h"
#include "spread_barrage.h"
#include "tasks/task_pool.h"

namespace {

// This thread's processor time, in ms.
double ThreadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One barrage loop frame an iteration, 16 ms of clock apart; returns the slowest's
// processor time in ms.
double TimedBarrageFrames(benchmark::State& state) {
  double worst = 0.0;
  for (auto _ : state) {
    const double start = ThreadMilliseconds();
    DrawBarrageFrame();
    worst = std::max(worst, ThreadMilliseconds() - start);
    Headless.clock += 16;
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  return worst;
}

void BM_BulletMLFullPool(benchmark::State& state) {
  const std::filesystem::path path = StartSpreadBarrage(TaskSlotCount - 2, false);
  const double worst = TimedBarrageFrames(state);
  state.counters["sprites"] = static_cast<double>(LiveBulletCount);
  // The slowest frame, to set beside BM_RewoundFrame's: what the machine adds to any frame.
  state.counters["worst_ms"] = worst;
  std::filesystem::remove(path);
}
BENCHMARK(BM_BulletMLFullPool)->Unit(benchmark::kMillisecond);

// The player's test alone over the same full pool: every bullet's centre against the
// player, as the frame above does for each bullet right after it moves. Walking the list
// and reading each bullet's place again here makes this an upper bound of what the test
// adds to that frame.
void BM_PlayerContactFullPool(benchmark::State& state) {
  const std::filesystem::path path = StartSpreadBarrage(TaskSlotCount - 2, false);
  std::int64_t tested = 0;
  for (auto _ : state) {
    for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
      if (task->update != UpdateBarrageBullet) continue;
      BarrageBulletData* b = BarrageBulletOf(task);
      benchmark::DoNotOptimize(TouchPlayer(Barrage.player, b->mover.x, b->mover.y, b->grazed));
      tested += 1;
    }
    benchmark::ClobberMemory();
  }
  state.counters["bullets"] = static_cast<double>(tested) / static_cast<double>(state.iterations());
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlayerContactFullPool)->Unit(benchmark::kMillisecond);

// One frame of the exact analysis over the same 9,999 bullets, from a set holding the whole
// box (the most work a frame's moves can take), to set beside BM_BulletMLFullPool.
void BM_AnalysisStepFullPool(benchmark::State& state) {
  const std::filesystem::path path = StartSpreadBarrage(TaskSlotCount - 2, false);
  std::vector<BulletPoint> bullets;
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next)
    if (task->update == UpdateBarrageBullet) {
      const Mover& m = BarrageBulletOf(task)->mover;
      bullets.push_back({m.x, m.y});
    }
  auto from = std::make_unique<ReachSet>();
  auto to = std::make_unique<ReachSet>();
  ClearReach(*from);
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x) AddReach(*from, x, y);
  for (auto _ : state) {
    AdvanceReach(*from, *to, bullets.data(), bullets.size(), ContactRadii{}, nullptr);
    benchmark::DoNotOptimize(to->rows);
    benchmark::ClobberMemory();
  }
  state.counters["bullets"] = static_cast<double>(bullets.size());
  state.counters["area"] = static_cast<double>(ReachArea(*to));
  std::filesystem::remove(path);
}
BENCHMARK(BM_AnalysisStepFullPool)->Unit(benchmark::kMillisecond);

// Saving and restoring the whole running barrage: the analyser's step back in time. The
// argument is the bullets held, every one running its own action.
void BM_BarrageSaveRestore(benchmark::State& state) {
  const int bullets = static_cast<int>(state.range(0));
  const std::filesystem::path path = StartSpreadBarrage(bullets - 1, bullets < TaskSlotCount - 1);
  BarrageSnapshot snapshot;
  SaveBarrage(snapshot);
  for (auto _ : state) {
    SaveBarrage(snapshot);
    RestoreBarrage(snapshot);
    benchmark::ClobberMemory();
  }
  state.counters["bullets"] = static_cast<double>(LiveBulletCount);
  std::filesystem::remove(path);
}
BENCHMARK(BM_BarrageSaveRestore)->Arg(300)->Arg(TaskSlotCount - 1)->Unit(benchmark::kMicrosecond);

// A rewound frame the window shows while Backspace is held, deep in a long session: 3
// minutes (10,800 frames) played unseen, then each iteration one frame back, drawn. Each
// step makes ahead, within its bound, the frames the next steps need, so every step costs
// about the same; "worst_ms" is the slowest step's processor time, which on a shared
// machine also holds what other processes cost the cache. The argument is the bullets
// held; compare with BM_BulletMLFullPool and the 16.7 ms of a 60 Hz frame.
void BM_RewoundFrame(benchmark::State& state) {
  const int bullets = static_cast<int>(state.range(0));
  const std::filesystem::path path = StartSpreadBarrage(bullets - 1, bullets < TaskSlotCount - 1);
  JumpForward(3 * 60 * 60, false, false);
  Headless.keyScript = [](int, std::uint8_t* keys) { keys[KeyBackspace] = 1; };
  const double worst = TimedBarrageFrames(state);
  state.counters["bullets"] = static_cast<double>(LiveBulletCount);
  state.counters["worst_ms"] = worst;
  state.counters["frame"] = static_cast<double>(Practice.frame);
  Headless.keyScript = nullptr;
  std::filesystem::remove(path);
}
// 1,200 steps: 20 s of Backspace held.
BENCHMARK(BM_RewoundFrame)->Arg(300)->Arg(TaskSlotCount - 1)->Iterations(1200)->Unit(benchmark::kMillisecond);



// How fast --from and ] reach a frame: a noiz2sa boss barrage played unseen with no key held
// (the player standing at its start, so it is hit now and then), 600 frames an iteration.
// x_real_time is simulated seconds per second.
void BM_ReachFrame(benchmark::State& state) {
  const char* const boss = "/usr/share/games/noiz2sa/boss/[Guwange]_round_3_boss_fast_3way.xml";
  if (!std::filesystem::exists(boss)) {
    state.SkipWithError("noiz2sa-data is not installed");
    return;
  }
  StartBenchHeadless();
  ProgramOptions options;
  options.patternPath = boss;
  StartBarrage(options);
  constexpr std::int64_t Frames = 600;
  for (auto _ : state) {
    JumpForward(Frames, false, false);
    benchmark::ClobberMemory();
  }
  state.counters["bullets"] = static_cast<double>(LiveBulletCount);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(Frames) / 60.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReachFrame)->Unit(benchmark::kMillisecond);

}  // namespace
