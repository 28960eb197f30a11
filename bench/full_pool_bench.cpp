// The program's own frame over the full pool, and the floor: the same sprites copied
// unturned with only the transparency test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "full_pool.h"
#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/raster/masked_copy.h"
#include "platform/rotated/rotate.h"
#include "tasks/task_pool.h"

namespace {

// The program's frame with one filler chosen, which the case puts back as it was after; on
// the AVX2 path, with the texel fetch its first draw chose, or with the one given.
void BM_FullPoolFrame(benchmark::State& state, RotatedDrawPath path, const Avx2Form* form) {
  PrepareFullPool();
  const RotatedDrawPath before = CurrentRotatedDrawPath();
  const Avx2Form formBefore = CurrentAvx2Form();
  UseRotatedDrawPath(path);
  if (form != nullptr) UseAvx2Form(*form);
  if (path == RotatedDrawPath::Avx2) state.SetLabel(std::string("form: ") + Avx2FormName(CurrentAvx2Form()));
  for (auto _ : state) {
    state.PauseTiming();
    RestoreFullPool();
    state.ResumeTiming();
    RunFrameWithoutPresent();
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  UseRotatedDrawPath(before);
  UseAvx2Form(formBefore);
  state.counters["sprites"] = static_cast<double>(FullPoolSprites().size());
}

// BM_FullPoolFrame/avx512, /avx2 and /portable for every filler this CPU runs, and the AVX2
// path with each of its forms forced (/avx2:gather-blend and so on); with
// PATTERNBED_DRAW_PATH=portable, avx2 or avx512, that path alone.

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
    const std::string name = std::string("BM_FullPoolFrame/") + path.name;
    benchmark::RegisterBenchmark(name.c_str(), BM_FullPoolFrame, path.path, nullptr)->Unit(benchmark::kMillisecond);
    if (path.path != RotatedDrawPath::Avx2) continue;
    for (const Avx2Form& form : Avx2Forms) {
      benchmark::RegisterBenchmark((name + ":" + Avx2FormName(form)).c_str(), BM_FullPoolFrame, path.path, &form)
          ->Unit(benchmark::kMillisecond);
    }
  }
  if (!known) std::fprintf(stderr, "PATTERNBED_DRAW_PATH names no path: use avx512, avx2 or portable\n");
  return true;
}

[[maybe_unused]] const bool FrameCasesRegistered = RegisterFrameCases();

// Each sprite's tile copied with its centre at the same place, skipping transparent texels:
// the least any draw of these sprites has to do.
void CopySprites(const std::vector<PlacedSprite>& sprites, MaskedCopyForm form) {
  FillFrame(FrameBlack);
  for (const PlacedSprite& sprite : sprites) {
    const Image* image = FindImage(sprite.image);
    CopyImageMasked(*image, sprite.x - image->width / 2, sprite.y - image->height / 2, form);
  }
}

// The copy forms this processor runs, fastest first as far as known: the floor is the
// fastest of them, which the case finds by timing.
std::vector<MaskedCopyForm> CopyForms() {
  std::vector<MaskedCopyForm> forms;
  for (MaskedCopyForm form : {MaskedCopyForm::MaskStore, MaskedCopyForm::Blend, MaskedCopyForm::Plain}) {
    if (MaskedCopyFormAvailable(form)) forms.push_back(form);
  }
  return forms;
}

// The form whose quickest of several alternating trials is quickest, so that a moment of
// another process on the core does not decide it.
MaskedCopyForm FastestCopyForm(const std::vector<PlacedSprite>& sprites) {
  const std::vector<MaskedCopyForm> forms = CopyForms();
  std::vector<double> best(forms.size(), 1e9);
  for (int trial = 0; trial < 15; ++trial) {
    for (std::size_t i = 0; i < forms.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      CopySprites(sprites, forms[i]);
      benchmark::ClobberMemory();
      best[i] = std::min(best[i], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  return forms[static_cast<std::size_t>(std::min_element(best.begin(), best.end()) - best.begin())];
}

// The floor: with no form given, the fastest this processor runs, named in the label.
void BM_FullPoolMaskedCopyFloor(benchmark::State& state, const MaskedCopyForm* given) {
  PrepareFullPool();
  const auto& sprites = FullPoolSprites();
  // Timed once: the library calls the case again for each count of iterations it tries.
  static const MaskedCopyForm fastest = FastestCopyForm(sprites);
  const MaskedCopyForm form = given != nullptr ? *given : fastest;
  state.SetLabel(std::string("form: ") + MaskedCopyFormName(form));
  for (auto _ : state) {
    CopySprites(sprites, form);
    benchmark::DoNotOptimize(FramePixels);
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(sprites.size());
}

// BM_FullPoolMaskedCopyFloor, then the floor with each form forced (/maskstore, /blend, /plain).
const MaskedCopyForm AllCopyForms[] = {MaskedCopyForm::MaskStore, MaskedCopyForm::Blend, MaskedCopyForm::Plain};

bool RegisterFloorCases() {
  benchmark::RegisterBenchmark("BM_FullPoolMaskedCopyFloor", BM_FullPoolMaskedCopyFloor, nullptr)
      ->Unit(benchmark::kMillisecond);
  for (const MaskedCopyForm& form : AllCopyForms) {
    if (!MaskedCopyFormAvailable(form)) continue;
    benchmark::RegisterBenchmark((std::string("BM_FullPoolMaskedCopyFloor/") + MaskedCopyFormName(form)).c_str(),
                                 BM_FullPoolMaskedCopyFloor, &form)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}

[[maybe_unused]] const bool FloorCasesRegistered = RegisterFloorCases();

}  // namespace
