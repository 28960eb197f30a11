// The program's own frame over the full pool, and the floor: the same sprites copied
// unturned with only the transparency test.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "full_pool.h"
#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/rotated/rotate.h"
#include "tasks/task_pool.h"

namespace {

// The program's frame with one filler chosen, which the case puts back as it was after.
void BM_FullPoolFrame(benchmark::State& state, RotatedDrawPath path) {
  PrepareFullPool();
  const RotatedDrawPath before = CurrentRotatedDrawPath();
  UseRotatedDrawPath(path);
  for (auto _ : state) {
    state.PauseTiming();
    RestoreFullPool();
    state.ResumeTiming();
    RunFrameWithoutPresent();
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  UseRotatedDrawPath(before);
  state.counters["sprites"] = static_cast<double>(FullPoolSprites().size());
}

// BM_FullPoolFrame/avx512, /avx2 and /portable for every filler this CPU runs; with
// PATTERNBED_DRAW_PATH=portable, avx2 or avx512, that one alone.
bool RegisterFrameCases() {
  const char* wanted = std::getenv("PATTERNBED_DRAW_PATH");
  bool known = wanted == nullptr;
  for (const NamedRotatedDrawPath& path : RotatedDrawPathNames) {
    if (wanted != nullptr && std::string(wanted) != path.name) continue;
    known = true;
    if (!RotatedDrawPathAvailable(path.path)) {
      std::fprintf(stderr, "the %s path does not run here\n", path.name);
      continue;
    }
    benchmark::RegisterBenchmark((std::string("BM_FullPoolFrame/") + path.name).c_str(), BM_FullPoolFrame, path.path)
        ->Unit(benchmark::kMillisecond);
  }
  if (!known) std::fprintf(stderr, "PATTERNBED_DRAW_PATH names no path: use avx512, avx2 or portable\n");
  return true;
}

[[maybe_unused]] const bool FrameCasesRegistered = RegisterFrameCases();

// A tile inside the frame whose width is a multiple of eight, eight texels at a time.
__attribute__((target("avx2"))) void CopyRowsAvx2(const Image& image, ColorValue* to) {
  const __m256i zero = _mm256_setzero_si256();
  const ColorValue* from = image.texels.data();
  for (int ty = 0; ty < image.height; ++ty, from += image.width, to += ScreenWidth) {
    for (int tx = 0; tx < image.width; tx += 8) {
      const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + tx));
      const __m256i drawn = _mm256_xor_si256(_mm256_cmpeq_epi32(texels, zero), _mm256_set1_epi32(-1));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(to + tx), drawn, texels);
    }
  }
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");

// Each sprite's tile copied with its centre at the same place, skipping transparent texels:
// the least any draw of these sprites has to do, with the widest vectors the draw may use.
void CopySprite(const PlacedSprite& sprite) {
  const Image* image = FindImage(sprite.image);
  const int left = sprite.x - image->width / 2;
  const int top = sprite.y - image->height / 2;
  if (HasAvx2 && image->width % 8 == 0 && left >= 0 && top >= 0 && left + image->width <= ScreenWidth &&
      top + image->height <= ScreenHeight) {
    CopyRowsAvx2(*image, &FramePixels[top * ScreenWidth + left]);
    return;
  }
  const int x0 = std::max(0, -left);
  const int x1 = std::min(image->width, ScreenWidth - left);
  const int y0 = std::max(0, -top);
  const int y1 = std::min(image->height, ScreenHeight - top);
  for (int ty = y0; ty < y1; ++ty) {
    const ColorValue* from = &image->texels[static_cast<std::size_t>(ty * image->width)];
    ColorValue* to = &FramePixels[(top + ty) * ScreenWidth + left];
    for (int tx = x0; tx < x1; ++tx) {
      to[tx] = from[tx] != 0 ? from[tx] : to[tx];
    }
  }
}

void BM_FullPoolMaskedCopyFloor(benchmark::State& state) {
  PrepareFullPool();
  const auto& sprites = FullPoolSprites();
  for (auto _ : state) {
    FillFrame(FrameBlack);
    for (const PlacedSprite& sprite : sprites) CopySprite(sprite);
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(sprites.size());
}

}  // namespace

BENCHMARK(BM_FullPoolMaskedCopyFloor)->Unit(benchmark::kMillisecond);
