// A BulletML barrage holding 9,999 bullets, one whole frame of the barrage loop (clear,
// keys, file poll, controls and text, the meter, every runner's step and every bullet's
// move, heading, draw and cull), to set beside BM_FullPoolFrame in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "barrage/barrage_program.h"
#include "full_barrage.h"
#include "platform/headless/headless.h"
#include "platform/raster/frame.h"
#include "tasks/task_pool.h"

namespace {

void BM_BulletMLFullPool(benchmark::State& state) {
  const std::filesystem::path path = StartFullBarrage();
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

}  // namespace
