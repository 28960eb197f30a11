// The copy of a full-pool frame out to a window surface at --scale 1, 2, 3 and 4: what a
// larger window costs per frame over the plain copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "full_pool.h"
#include "platform/raster/frame.h"
#include "platform/raster/frame_copy.h"

namespace {

void BM_ScaledCopy(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  PrepareFullPool();
  // A window surface of the scale's size, rows as SDL lays out 32-bit pixels.
  const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(ScreenWidth) * scale * 4;
  std::vector<std::uint8_t> surface(static_cast<std::size_t>(pitch) * ScreenHeight * scale + 64);
  auto* target = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(surface.data()) + 63) & ~std::uintptr_t{63});
  FrameCopyShadow shadow;
  for (auto _ : state) {
    state.PauseTiming();
    RestoreFullPool();
    RunFrameWithoutPresent();
    state.ResumeTiming();
    CopyFrameScaledAndClear(target, pitch, scale, shadow);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(ScreenWidth * ScreenHeight * scale * scale);
}

}  // namespace

BENCHMARK(BM_ScaledCopy)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
