// The AVX2 rows of the rotated image draw: eight pixels at a time, each tested exactly.
#include "platform/raster/rotate.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "platform/raster/lanes.h"

namespace {

constexpr int Lanes = 8;

// The draw's constants in lanes.
struct Constants {
  __m256i uLast;  // the largest U and V inside the sampled rectangle
  __m256i vLast;
  __m256i uLane;  // lane i's offset from the group's first pixel
  __m256i vLane;
  __m256i rowAndColumn;  // multipliers of ty and tx in the texel index
  const int* origin;
};

template <bool Transparent>
struct FillGroup {
  const Constants& k;

  __attribute__((target("avx2"))) void operator()(const raster_lanes::Group& group) const {
    const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(group.u), k.uLane);
    const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(group.v), k.vLane);
    // Unsigned min also catches negative values: inside exactly when 0 <= U <= uLast.
    const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(u, k.uLast), u),
                                            _mm256_cmpeq_epi32(_mm256_min_epu32(v, k.vLast), v));
    // tx in the low and ty in the high 16 bits, so one multiply-add makes ty stride +- tx.
    const __m256i pair =
        _mm256_blend_epi16(_mm256_srli_epi32(u, RotatedTexelShift), _mm256_srli_epi32(v, RotatedTexelShift - 16), 0xAA);
    const __m256i index = _mm256_madd_epi16(pair, k.rowAndColumn);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i texel = _mm256_mask_i32gather_epi32(zero, k.origin, index, inside, 4);
    const __m256i empty = _mm256_cmpeq_epi32(texel, zero);
    int* to = reinterpret_cast<int*>(FramePixels + group.pixel);
    if constexpr (Transparent) {
      _mm256_maskstore_epi32(to, _mm256_andnot_si256(empty, inside), texel);
    } else {
      const __m256i black = _mm256_set1_epi32(static_cast<int>(FrameBlack));
      _mm256_maskstore_epi32(to, inside, _mm256_or_si256(texel, _mm256_and_si256(empty, black)));
    }
  }
};

template <bool Transparent>
__attribute__((target("avx2"))) void DrawGroups(const RotatedDraw& draw) {
  const auto uStep = static_cast<std::int32_t>(2 * draw.c);
  const auto vStep = static_cast<std::int32_t>(-2 * draw.s);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const Constants k{
      _mm256_set1_epi32((draw.width << RotatedTexelShift) - 1),
      _mm256_set1_epi32((draw.height << RotatedTexelShift) - 1),
      _mm256_mullo_epi32(lane, _mm256_set1_epi32(uStep)),
      _mm256_mullo_epi32(lane, _mm256_set1_epi32(vStep)),
      _mm256_set1_epi32(draw.stride << 16 | (draw.mirrored ? 0xFFFF : 1)),
      reinterpret_cast<const int*>(draw.origin),
  };
  raster_lanes::ForEachGroup<Lanes>(draw, FillGroup<Transparent>{k});
}

}  // namespace

void DrawRotatedRowsAvx2(const RotatedDraw& draw) {
  if (!raster_lanes::FitsLanes<Lanes>(draw)) {
    DrawRotatedRowsPortable(draw);
  } else if (draw.transparent) {
    DrawGroups<true>(draw);
  } else {
    DrawGroups<false>(draw);
  }
}

#else

void DrawRotatedRowsAvx2(const RotatedDraw& draw) { DrawRotatedRowsPortable(draw); }

#endif
