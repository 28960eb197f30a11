// The AVX2 path's choice of form: the four timed on a turned tile drawn over and over into
// a scratch picture, a few pixels further each time as the full pool's sprites overlap, the
// first time the path asks, unless a test or benchmark chose one.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "platform/rotated/rotate.h"

#if defined(__x86_64__) || defined(__i386__)

#include "platform/rotated/fill_avx2.h"

namespace {

using std::int32_t;
using std::int64_t;

constexpr int Side = 24;   // the tile, as large as the program's bullets
constexpr int Reach = 17;  // the turned tile's half diagonal, rounded up
constexpr int Shifts = 8;  // each round draws up to this many pixels right of and below the last
constexpr int ScratchRows = 2 * Reach + Shifts;
alignas(64) ColorValue Scratch[ScratchRows * ScreenWidth];

// Every group of the box around the tile, rounds times; the time it took.
template <Avx2Form Form>
__attribute__((target("avx2"))) double TimeFills(const raster_avx2::FillConstants& k, const RotatedDraw& draw,
                                                 int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    const int centre = (Reach + round * 3 % Shifts) * ScreenWidth + ScreenWidth / 2 + round * 5 % Shifts;
    for (int dy = -Reach; dy < Reach; ++dy) {
      for (int dx = -Reach; dx < Reach; dx += raster_avx2::Lanes) {
        // The rule's U and V at DX = 2 dx + 1, DY = 2 dy + 1.
        const int64_t u = (2 * dx + 1) * draw.c + (2 * dy + 1) * draw.s + draw.uAtCentre;
        const int64_t v = (2 * dy + 1) * draw.c - (2 * dx + 1) * draw.s + draw.vAtCentre;
        raster_avx2::FillGroup<true, Form>(k, centre + dy * ScreenWidth + dx, static_cast<int32_t>(u),
                                           static_cast<int32_t>(v));
      }
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest form over several alternating trials, each judged by its quickest trial so
// that another process taking the core for a moment does not decide it.
__attribute__((target("avx2"))) Avx2Form TimedForm() {
  static ColorValue tile[Side * Side];
  for (int i = 0; i < Side * Side; ++i) tile[i] = i % 5 == 0 ? 0u : 0xFF000000u | static_cast<ColorValue>(i);
  // Turned by a little over a sixth of a turn, so that each group reads several texel rows.
  const double angle = 1.1;
  const RotatedDraw draw{tile,
                         Side,
                         Side,
                         Side,
                         int64_t{Side} * RotatedOne,
                         int64_t{Side} * RotatedOne,
                         std::llround(std::cos(angle) * RotatedOne),
                         std::llround(std::sin(angle) * RotatedOne),
                         0,
                         0,
                         true,
                         false,
                         0,
                         0,
                         0,
                         0};
  raster_avx2::FillConstants k = raster_avx2::FillConstantsOf(draw);
  k.frame = Scratch;
  constexpr int Trials = 9;
  constexpr int Rounds = 24;
  double best[std::size(Avx2Forms)];
  for (double& time : best) time = 1e9;
  for (int trial = 0; trial < Trials; ++trial) {
    for (std::size_t i = 0; i < std::size(Avx2Forms); ++i) {
      raster_avx2::WithForm(Avx2Forms[i],
                            [&]<Avx2Form Form>() { best[i] = std::fmin(best[i], TimeFills<Form>(k, draw, Rounds)); });
    }
  }
  std::size_t fastest = 0;
  for (std::size_t i = 1; i < std::size(Avx2Forms); ++i) {
    if (best[i] < best[fastest]) fastest = i;
  }
  return Avx2Forms[fastest];
}

bool Chosen = false;
Avx2Form Form = Avx2Form::GatherBlend;

}  // namespace

Avx2Form CurrentAvx2Form() {
  if (!Chosen) {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) Form = TimedForm();
    Chosen = true;
  }
  return Form;
}

#else

namespace {
bool Chosen = false;
Avx2Form Form = Avx2Form::GatherBlend;
}  // namespace

Avx2Form CurrentAvx2Form() { return Form; }

#endif

void UseAvx2Form(Avx2Form form) {
  Form = form;
  Chosen = true;
}

const char* Avx2FormName(Avx2Form form) {
  switch (form) {
    case Avx2Form::GatherBlend:
      return "gather-blend";
    case Avx2Form::GatherMaskStore:
      return "gather-maskstore";
    case Avx2Form::LoadsBlend:
      return "loads-blend";
    case Avx2Form::LoadsMaskStore:
      break;
  }
  return "loads-maskstore";
}
