// The AVX-512 fill of listed pixel groups, shared by the rows found per draw and the rows
// taken from the span cache. Only for files built for CPUs checked to have AVX-512.
#pragma once

// GCC 12 warns falsely about the placeholder operand inside many AVX-512 intrinsics.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/rotated/rotate.h"

namespace raster_avx512 {

constexpr int Lanes = 16;       // pixels in a group
constexpr int ListSize = 1024;  // groups listed before they are filled

// The listed groups: Lanes pixels from FramePixels[pixel[i]], the first at U = u[i], V = v[i],
// and the short groups of Lanes / 2 pixels the same way.
struct GroupList {
  alignas(64) std::int32_t pixel[ListSize + Lanes];  // room for a whole register past the end
  alignas(64) std::int32_t u[ListSize + Lanes];
  alignas(64) std::int32_t v[ListSize + Lanes];
  alignas(64) std::int32_t shortPixel[ListSize + Lanes];
  alignas(64) std::int32_t shortU[ListSize + Lanes];
  alignas(64) std::int32_t shortV[ListSize + Lanes];
};

// What filling a group needs from the draw, in lanes.
struct FillConstants {
  __m512i uLane;  // lane i's offset from the group's first pixel
  __m512i vLane;
  __m512i uEnd;  // U and V are inside below these
  __m512i vEnd;
  __m512i rowAndColumn;  // multipliers of ty and tx in the texel index
  const int* origin;
};

__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"))) inline FillConstants FillConstantsOf(
    const RotatedDraw& draw) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return {
      _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<std::int32_t>(2 * draw.c))),
      _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<std::int32_t>(-2 * draw.s))),
      _mm512_set1_epi32(draw.width << RotatedTexelShift),
      _mm512_set1_epi32(draw.height << RotatedTexelShift),
      // tx in the low and ty in the high 16 bits, so one multiply-add makes ty stride +- tx.
      _mm512_set1_epi32(draw.stride << 16 | (draw.mirrored ? 0xFFFF : 1)),
      reinterpret_cast<const int*>(draw.origin),
  };
}

template <bool Transparent>
__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"), always_inline)) inline void FillList(const FillConstants& k,
                                                                                                const GroupList& list,
                                                                                                int count) {
  for (int i = 0; i < count; ++i) {
    const __m512i u = _mm512_add_epi32(_mm512_set1_epi32(list.u[i]), k.uLane);
    const __m512i v = _mm512_add_epi32(_mm512_set1_epi32(list.v[i]), k.vLane);
    // Unsigned compares also catch negative values.
    const __mmask16 inside = _mm512_cmplt_epu32_mask(u, k.uEnd) & _mm512_cmplt_epu32_mask(v, k.vEnd);
    const __m512i pair = _mm512_mask_blend_epi16(0xAAAAAAAAu, _mm512_srli_epi32(u, RotatedTexelShift),
                                                 _mm512_srli_epi32(v, RotatedTexelShift - 16));
    const __m512i index = _mm512_madd_epi16(pair, k.rowAndColumn);
    const __m512i texel = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, index, k.origin, 4);
    const __mmask16 opaque = _mm512_test_epi32_mask(texel, texel);
    ColorValue* to = FramePixels + list.pixel[i];
    if constexpr (Transparent) {
      _mm512_mask_storeu_epi32(to, opaque, texel);
    } else {
      _mm512_mask_storeu_epi32(to, inside,
                               _mm512_mask_mov_epi32(_mm512_set1_epi32(static_cast<int>(FrameBlack)), opaque, texel));
    }
  }
}

// The short groups, as FillList fills the whole ones.
template <bool Transparent>
__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"), always_inline)) inline void FillShortList(
    const FillConstants& k, const GroupList& list, int count) {
  const __m256i uLane = _mm512_castsi512_si256(k.uLane);
  const __m256i vLane = _mm512_castsi512_si256(k.vLane);
  const __m256i uEnd = _mm512_castsi512_si256(k.uEnd);
  const __m256i vEnd = _mm512_castsi512_si256(k.vEnd);
  const __m256i rowAndColumn = _mm512_castsi512_si256(k.rowAndColumn);
  for (int i = 0; i < count; ++i) {
    const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(list.shortU[i]), uLane);
    const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(list.shortV[i]), vLane);
    const __mmask8 inside = _mm256_cmplt_epu32_mask(u, uEnd) & _mm256_cmplt_epu32_mask(v, vEnd);
    const __m256i pair = _mm256_mask_blend_epi16(0xAAAAu, _mm256_srli_epi32(u, RotatedTexelShift),
                                                 _mm256_srli_epi32(v, RotatedTexelShift - 16));
    const __m256i index = _mm256_madd_epi16(pair, rowAndColumn);
    const __m256i texel = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), inside, index, k.origin, 4);
    const __mmask8 opaque = _mm256_test_epi32_mask(texel, texel);
    ColorValue* to = FramePixels + list.shortPixel[i];
    if constexpr (Transparent) {
      _mm256_mask_storeu_epi32(to, opaque, texel);
    } else {
      _mm256_mask_storeu_epi32(to, inside,
                               _mm256_mask_mov_epi32(_mm256_set1_epi32(static_cast<int>(FrameBlack)), opaque, texel));
    }
  }
}

}  // namespace raster_avx512

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
