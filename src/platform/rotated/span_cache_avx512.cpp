// The AVX-512 fill of a cached entry: the groups' offsets become frame pixels and U and V
// at this draw's centre, sixteen groups at a time, then the usual lists are filled.
#include "platform/rotated/span_cache.h"

#if defined(__x86_64__) || defined(__i386__)

#include "platform/rotated/fill_avx512.h"

namespace raster_span_cache {
namespace {

// Sixteen groups' first pixel, U and V from their offsets; 32-bit sums that wrap are exact,
// as every value a kept group needs fits 32 bits.
struct Place {
  __m512i pixel;
  __m512i u;
  __m512i v;
  __m512i uPerDx;  // 2C: U and V move by these per pixel across and down
  __m512i uPerDy;
  __m512i vPerDx;
  __m512i vPerDy;

  __attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline void Groups(const std::int8_t* dxFrom,
                                                                                         const std::int8_t* dyFrom,
                                                                                         std::int32_t* pixelTo,
                                                                                         std::int32_t* uTo,
                                                                                         std::int32_t* vTo) const {
    const __m512i dx = _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dxFrom)));
    const __m512i dy = _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dyFrom)));
    const __m512i row = _mm512_add_epi32(_mm512_slli_epi32(dy, 9), _mm512_slli_epi32(dy, 7));  // dy 640
    _mm512_store_si512(pixelTo, _mm512_add_epi32(pixel, _mm512_add_epi32(row, dx)));
    _mm512_store_si512(
        uTo, _mm512_add_epi32(u, _mm512_add_epi32(_mm512_mullo_epi32(dx, uPerDx), _mm512_mullo_epi32(dy, uPerDy))));
    _mm512_store_si512(
        vTo, _mm512_add_epi32(v, _mm512_add_epi32(_mm512_mullo_epi32(dx, vPerDx), _mm512_mullo_epi32(dy, vPerDy))));
  }
};

static_assert(ScreenWidth == 640, "the row offset is made of two shifts");

template <bool Transparent>
__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"))) void Fill(const RotatedDraw& draw, const Spans& spans) {
  const auto c = static_cast<std::int32_t>(draw.c);
  const auto s = static_cast<std::int32_t>(draw.s);
  // At the centre pixel's offsets (0, 0), DX = DY = 1.
  const Place place{
      _mm512_set1_epi32(draw.y * ScreenWidth + draw.x),
      _mm512_set1_epi32(static_cast<std::int32_t>(draw.c + draw.s + draw.uAtCentre)),
      _mm512_set1_epi32(static_cast<std::int32_t>(draw.c - draw.s + draw.vAtCentre)),
      _mm512_set1_epi32(2 * c),
      _mm512_set1_epi32(2 * s),
      _mm512_set1_epi32(-2 * s),
      _mm512_set1_epi32(2 * c),
  };
  raster_avx512::GroupList list;
  for (int i = 0; i < spans.whole; i += Lanes) {
    place.Groups(spans.groups.dx + i, spans.groups.dy + i, list.pixel + i, list.u + i, list.v + i);
  }
  const std::int8_t* shortDx = spans.groups.dx + spans.whole;
  const std::int8_t* shortDy = spans.groups.dy + spans.whole;
  for (int i = 0; i < spans.shorts; i += Lanes) {
    place.Groups(shortDx + i, shortDy + i, list.shortPixel + i, list.shortU + i, list.shortV + i);
  }
  const raster_avx512::FillConstants fill = raster_avx512::FillConstantsOf(draw);
  raster_avx512::FillList<Transparent>(fill, list, spans.whole);
  raster_avx512::FillShortList<Transparent>(fill, list, spans.shorts);
}

static_assert(GroupCapacity + Lanes <= raster_avx512::ListSize, "a register's worth past the groups fits the lists");
static_assert(Lanes == raster_avx512::Lanes);

}  // namespace

void FillAvx512(const RotatedDraw& draw, const Spans& spans) {
  if (draw.transparent) {
    Fill<true>(draw, spans);
  } else {
    Fill<false>(draw, spans);
  }
}

}  // namespace raster_span_cache

#else

namespace raster_span_cache {
// Never chosen where the CPU has no AVX-512.
void FillAvx512(const RotatedDraw&, const Spans&) {}
}  // namespace raster_span_cache

#endif
