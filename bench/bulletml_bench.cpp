// A BulletML barrage holding 9,999 bullets, one whole frame of the barrage loop (clear,
// keys, file poll, controls and text, the meter, every runner's step and every bullet's
// move, heading, draw and cull), to set beside BM_FullPoolFrame in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/reach_set.h"
#include "barrage/barrage_practice.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_snapshot.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "bullets/bullet.h"
#include "full_pool.h"
#include "display/frame_rate.h"
#include "platform/headless/headless.h"
#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "spirals/loop_state.h"
#include "tasks/task_pool.h"

namespace {

// One seed bullet waits a frame (so that the top runner's slot is free again), then fires
// COUNT bullets (9,998 for the full pool) downwards and to the sides; each slows to a stop
// over 60 frames, spread over the field, and then runs a change of speed every frame for
// ever. The seed keeps running too. So the full pool holds the meter and 9,999 bullets,
// every one with a runner.
const char* const FullPoolPattern = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <fire><direction type="absolute">180</direction><speed>0</speed><bulletRef label="seed"/></fire>
  <wait>TOPWAIT</wait>
</action>
<bullet label="seed"><action>
  <wait>1</wait>
  <repeat><times>COUNT</times><action>
    <fire><direction type="absolute">90+$rand*180</direction><speed>0.5+$rand*5</speed><bulletRef label="spread"/></fire>
  </action></repeat>
  <repeat><times>1000000</times><action><wait>1</wait></action></repeat>
</action></bullet>
<bullet label="spread"><action>
  <changeSpeed><speed>0</speed><term>60</term></changeSpeed><wait>60</wait>
  <repeat><times>1000000</times><action>
    <changeSpeed><speed type="relative">0</speed><term>1</term></changeSpeed><wait>1</wait>
  </action></repeat>
</action></bullet>
</bulletml>
)";

// Writes the pattern with a seed that fires `spread` bullets and runs it until they have
// spread out; the pool then holds the meter, the seed and `spread` bullets, all running.
// The top action ends at once, as the full pool wants (its restart's seed is refused), or
// holds its slot for ever, so that a smaller barrage does not start again.
std::filesystem::path StartSpreadBarrage(int spread, bool topWaits) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("patternbed-bench-" + std::to_string(getpid()) + ".xml");
  std::string text = FullPoolPattern;
  text.replace(text.find("COUNT"), 5, std::to_string(spread));
  text.replace(text.find("TOPWAIT"), 7, topWaits ? "1000000" : "0");
  std::ofstream(path) << text;
  StartBenchHeadless();
  ProgramOptions options;
  options.patternPath = path.string();
  StartBarrage(options);
  for (int frame = 0; frame < 80; ++frame) {
    DrawBarrageFrame();
    Headless.clock += 16;
  }
  if (LiveBulletCount != spread + 1 || !ShownError.empty()) {
    std::fprintf(stderr, "the barrage holds %d bullets: %s\n", static_cast<int>(LiveBulletCount), ShownError.c_str());
    std::exit(1);
  }
  return path;
}

void BM_BulletMLFullPool(benchmark::State& state) {
  const std::filesystem::path path = StartSpreadBarrage(TaskSlotCount - 2, false);
  for (auto _ : state) {
    DrawBarrageFrame();
    Headless.clock += 16;
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(LiveBulletCount);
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

// The worst rewound frame the window shows while Backspace is held: the frame just before a
// keyframe's next three, so the keyframe is restored and three frames are played on from it
// unseen (two of them kept for the next rewound frames), then the frame is drawn. Between
// timed frames the session is played forward again to the next keyframe. The argument is
// the bullets held; compare with BM_BulletMLFullPool and the 16.7 ms of a 60 Hz frame.
void BM_RewoundFrame(benchmark::State& state) {
  const int bullets = static_cast<int>(state.range(0));
  const std::filesystem::path path = StartSpreadBarrage(bullets - 1, bullets < TaskSlotCount - 1);
  bool rewind = false;
  Headless.keyScript = [&rewind](int, std::uint8_t* keys) { keys[KeyBackspace] = rewind ? 1 : 0; };
  for (auto _ : state) {
    state.PauseTiming();
    rewind = false;
    const std::int64_t ahead = KeyframeSpacing - Practice.frame % KeyframeSpacing;
    JumpForward(ahead, false, false);
    rewind = true;
    state.ResumeTiming();
    DrawBarrageFrame();
    Headless.clock += 16;
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  state.counters["bullets"] = static_cast<double>(LiveBulletCount);
  Headless.keyScript = nullptr;
  std::filesystem::remove(path);
}
BENCHMARK(BM_RewoundFrame)->Arg(300)->Arg(TaskSlotCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace
