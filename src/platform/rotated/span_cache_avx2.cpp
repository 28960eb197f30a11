// The AVX2 fill of a cached entry: each whole group is two groups of eight lanes, each short
// one a single group, placed at this draw's centre.
#include "platform/rotated/span_cache.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>

#include "platform/rotated/fill_avx2.h"

namespace raster_span_cache {
namespace {

using std::uint32_t;

static_assert(Lanes == 2 * raster_avx2::Lanes, "a whole group is two AVX2 groups");

template <bool Transparent, Avx2Fetch Fetch>
__attribute__((target("avx2"))) void Fill(const RotatedDraw& draw, const Spans& spans) {
  const raster_avx2::FillConstants k = raster_avx2::FillConstantsOf(draw);
  // Sums in unsigned 32 bits, which wrap without fault: every value a kept group needs fits
  // 32 bits, so the wrapped sum is that value. At the centre pixel's offsets, DX = DY = 1.
  const auto c = static_cast<uint32_t>(draw.c);
  const auto s = static_cast<uint32_t>(draw.s);
  const uint32_t pixel = static_cast<uint32_t>(draw.y) * ScreenWidth + static_cast<uint32_t>(draw.x);
  const uint32_t u = static_cast<uint32_t>(draw.uAtCentre) + c + s;
  const uint32_t v = static_cast<uint32_t>(draw.vAtCentre) + c - s;
  const uint32_t half = raster_avx2::Lanes;
  const int groups = spans.whole + spans.shorts;
  for (int i = 0; i < groups; ++i) {
    const auto dx = static_cast<uint32_t>(spans.groups.dx[i]);
    const auto dy = static_cast<uint32_t>(spans.groups.dy[i]);
    const uint32_t at = pixel + dy * ScreenWidth + dx;
    const uint32_t uAt = u + 2 * (dx * c + dy * s);
    const uint32_t vAt = v + 2 * (dy * c - dx * s);
    raster_avx2::FillGroup<Transparent, Fetch>(k, static_cast<std::int32_t>(at), static_cast<std::int32_t>(uAt),
                                        static_cast<std::int32_t>(vAt));
    if (i < spans.whole) {
      raster_avx2::FillGroup<Transparent, Fetch>(k, static_cast<std::int32_t>(at + half),
                                          static_cast<std::int32_t>(uAt + 2 * half * c),
                                          static_cast<std::int32_t>(vAt - 2 * half * s));
    }
  }
}

}  // namespace

void FillAvx2(const RotatedDraw& draw, const Spans& spans) {
  const bool loads = CurrentAvx2Fetch() == Avx2Fetch::Loads;
  if (draw.transparent) {
    loads ? Fill<true, Avx2Fetch::Loads>(draw, spans) : Fill<true, Avx2Fetch::Gather>(draw, spans);
  } else {
    loads ? Fill<false, Avx2Fetch::Loads>(draw, spans) : Fill<false, Avx2Fetch::Gather>(draw, spans);
  }
}

}  // namespace raster_span_cache

#else

namespace raster_span_cache {
// Never chosen where the CPU has no AVX2.
void FillAvx2(const RotatedDraw&, const Spans&) {}
}  // namespace raster_span_cache

#endif
