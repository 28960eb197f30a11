// The AVX2 fill of a cached entry: each whole group is two groups of eight lanes, each short
// one a single group, placed at this draw's centre. The groups' first pixels, U and V are
// found eight groups at a time, so that each group's fill starts from three loads.
#include "platform/rotated/span_cache.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>

#include "platform/rotated/fill_avx2.h"

namespace raster_span_cache {
namespace {

using std::int32_t;

static_assert(Lanes == 2 * raster_avx2::Lanes, "a whole group is two AVX2 groups");
static_assert(ScreenWidth == 640, "the row offset is made of two shifts");
static_assert(ReadPast >= raster_avx2::Lanes, "the offsets are read eight at a time");

template <bool Transparent, Avx2Form Form>
__attribute__((target("avx2"))) void Fill(const RotatedDraw& draw, const Spans& spans) {
  const raster_avx2::FillConstants k = raster_avx2::FillConstantsOf(draw);
  // Sums in 32-bit lanes, which wrap without fault: every value a kept group needs fits 32
  // bits, so the wrapped sum is that value. At the centre pixel's offsets, DX = DY = 1.
  const auto c = static_cast<int32_t>(draw.c);
  const auto s = static_cast<int32_t>(draw.s);
  const __m256i pixel = _mm256_set1_epi32(draw.y * ScreenWidth + draw.x);
  const __m256i u = _mm256_set1_epi32(static_cast<int32_t>(draw.c + draw.s + draw.uAtCentre));
  const __m256i v = _mm256_set1_epi32(static_cast<int32_t>(draw.c - draw.s + draw.vAtCentre));
  const __m256i twoC = _mm256_set1_epi32(static_cast<int32_t>(2u * static_cast<std::uint32_t>(c)));
  const __m256i twoS = _mm256_set1_epi32(static_cast<int32_t>(2u * static_cast<std::uint32_t>(s)));
  // Read once: the pixel stores might, for all the compiler knows, change the entry.
  const int whole = spans.whole;
  const int groups = whole + spans.shorts;
  alignas(32) int32_t pixelAt[GroupCapacity + raster_avx2::Lanes];
  alignas(32) int32_t uAt[GroupCapacity + raster_avx2::Lanes];
  alignas(32) int32_t vAt[GroupCapacity + raster_avx2::Lanes];
  for (int i = 0; i < groups; i += raster_avx2::Lanes) {
    const __m256i dx = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(spans.groups.dx + i)));
    const __m256i dy = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(spans.groups.dy + i)));
    const __m256i row = _mm256_add_epi32(_mm256_slli_epi32(dy, 9), _mm256_slli_epi32(dy, 7));  // dy 640
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixelAt + i), _mm256_add_epi32(pixel, _mm256_add_epi32(row, dx)));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(uAt + i),
        _mm256_add_epi32(u, _mm256_add_epi32(_mm256_mullo_epi32(dx, twoC), _mm256_mullo_epi32(dy, twoS))));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(vAt + i),
        _mm256_add_epi32(v, _mm256_sub_epi32(_mm256_mullo_epi32(dy, twoC), _mm256_mullo_epi32(dx, twoS))));
  }
  for (int i = 0; i < whole; ++i) {
    raster_avx2::FillGroup<Transparent, Form, false>(k, pixelAt[i], uAt[i], vAt[i]);
    raster_avx2::FillGroup<Transparent, Form, true>(k, pixelAt[i], uAt[i], vAt[i]);
  }
  for (int i = whole; i < groups; ++i) {
    raster_avx2::FillGroup<Transparent, Form, false>(k, pixelAt[i], uAt[i], vAt[i]);
  }
}

}  // namespace

void FillAvx2(const RotatedDraw& draw, const Spans& spans) {
  raster_avx2::WithForm(CurrentAvx2Form(), [&]<Avx2Form Form>() {
    draw.transparent ? Fill<true, Form>(draw, spans) : Fill<false, Form>(draw, spans);
  });
}

}  // namespace raster_span_cache

#else

namespace raster_span_cache {
// Never chosen where the CPU has no AVX2.
void FillAvx2(const RotatedDraw&, const Spans&) {}
}  // namespace raster_span_cache

#endif
