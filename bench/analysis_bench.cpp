// One frame of the exact analysis over the full barrage's 9,999 bullets, from a set holding
// the whole box (the most work a frame's moves can take), to set beside BM_BulletMLFullPool.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/reach_set.h"
#include "barrage/barrage_tasks.h"
#include "full_barrage.h"
#include "tasks/task_pool.h"

namespace {

void BM_AnalysisStepFullPool(benchmark::State& state) {
  const std::filesystem::path path = StartFullBarrage();
  std::vector<BulletPoint> bullets;
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next)
    if (task->update == UpdateBarrageBullet) bullets.push_back({BarrageBulletOf(task)->mover.x, BarrageBulletOf(task)->mover.y});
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

}  // namespace
