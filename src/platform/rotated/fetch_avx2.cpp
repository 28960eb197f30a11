// The AVX2 path's choice of texel fetch: both forms timed on a turned tile drawn into a
// scratch picture, the first time the path asks, unless a test or benchmark chose one.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "platform/rotated/rotate.h"

#if defined(__x86_64__) || defined(__i386__)

#include "platform/rotated/fill_avx2.h"

namespace {

using std::int32_t;
using std::int64_t;

constexpr int Side = 24;         // the tile, as large as the program's bullets
constexpr int ScratchRows = 40;  // enough for the tile turned, with a row to spare
constexpr int Reach = 17;        // the turned tile's half diagonal, rounded up
alignas(64) ColorValue Scratch[ScratchRows * ScreenWidth];

// Every group of a box around the tile, turned by a little under a fifth of a turn so that
// each group reads from several texel rows, drawn rounds times; the time it took.
template <Avx2Fetch Fetch>
__attribute__((target("avx2"))) double TimeFills(const raster_avx2::FillConstants& k, const RotatedDraw& draw,
                                                 int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (int dy = -Reach; dy < Reach; ++dy) {
      for (int dx = -Reach; dx < Reach; dx += raster_avx2::Lanes) {
        // The rule's U and V at DX = 2 dx + 1, DY = 2 dy + 1.
        const int64_t u = (2 * dx + 1) * draw.c + (2 * dy + 1) * draw.s + draw.uAtCentre;
        const int64_t v = (2 * dy + 1) * draw.c - (2 * dx + 1) * draw.s + draw.vAtCentre;
        raster_avx2::FillGroup<true, Fetch>(k, (dy + ScratchRows / 2) * ScreenWidth + ScreenWidth / 2 + dx,
                                            static_cast<int32_t>(u), static_cast<int32_t>(v));
      }
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The faster form over several alternating trials, each form judged by its quickest trial
// so that another process taking the core for a moment does not decide it.
__attribute__((target("avx2"))) Avx2Fetch TimedFetch() {
  static ColorValue tile[Side * Side];
  for (int i = 0; i < Side * Side; ++i) tile[i] = i % 5 == 0 ? 0u : 0xFF000000u | static_cast<ColorValue>(i);
  const double angle = 1.1;
  const RotatedDraw draw{tile,
                         Side,
                         Side,
                         Side,
                         int64_t{Side} * RotatedOne,
                         int64_t{Side} * RotatedOne,
                         std::llround(std::cos(angle) * RotatedOne),
                         std::llround(std::sin(angle) * RotatedOne),
                         ScreenWidth / 2,
                         ScratchRows / 2,
                         true,
                         false,
                         0,
                         ScratchRows - 1,
                         0,
                         ScreenWidth - 1};
  raster_avx2::FillConstants k = raster_avx2::FillConstantsOf(draw);
  k.frame = Scratch;
  constexpr int Trials = 9;
  constexpr int Rounds = 24;
  double gather = 1e9;
  double loads = 1e9;
  for (int trial = 0; trial < Trials; ++trial) {
    gather = std::fmin(gather, TimeFills<Avx2Fetch::Gather>(k, draw, Rounds));
    loads = std::fmin(loads, TimeFills<Avx2Fetch::Loads>(k, draw, Rounds));
  }
  return loads < gather ? Avx2Fetch::Loads : Avx2Fetch::Gather;
}

bool Chosen = false;
Avx2Fetch Form = Avx2Fetch::Gather;

}  // namespace

Avx2Fetch CurrentAvx2Fetch() {
  if (!Chosen) {
    __builtin_cpu_init();
    Form = __builtin_cpu_supports("avx2") ? TimedFetch() : Avx2Fetch::Gather;
    Chosen = true;
  }
  return Form;
}

#else

namespace {
bool Chosen = false;
Avx2Fetch Form = Avx2Fetch::Gather;
}  // namespace

Avx2Fetch CurrentAvx2Fetch() { return Form; }

#endif

void UseAvx2Fetch(Avx2Fetch fetch) {
  Form = fetch;
  Chosen = true;
}

const char* Avx2FetchName(Avx2Fetch fetch) { return fetch == Avx2Fetch::Gather ? "gather" : "loads"; }
