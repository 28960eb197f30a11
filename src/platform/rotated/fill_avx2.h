// The AVX2 fill of one group of eight pixels, shared by the rows found per draw and the
// rows taken from the span cache. Only for files built for CPUs checked to have AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/rotated/rotate.h"

namespace raster_avx2 {

constexpr int Lanes = 8;  // pixels in a group

// What filling a group needs from the draw, in lanes.
struct FillConstants {
  ColorValue* frame;  // FramePixels, or a scratch picture of the same width while the forms are timed
  __m256i uLast;      // the largest U and V inside the sampled rectangle
  __m256i vLast;
  __m256i uLane;  // lane i's offset from the group's first pixel
  __m256i vLane;
  __m256i uLaneHigh;  // the same for the second group of a whole group, pixels 8 to 15
  __m256i vLaneHigh;
  __m256i rowAndColumn;  // multipliers of ty and tx in the texel index
  const int* origin;
};

__attribute__((target("avx2"))) inline FillConstants FillConstantsOf(const RotatedDraw& draw) {
  const auto uStep = static_cast<std::int32_t>(2 * draw.c);
  const auto vStep = static_cast<std::int32_t>(-2 * draw.s);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return {
      FramePixels,
      _mm256_set1_epi32((draw.width << RotatedTexelShift) - 1),
      _mm256_set1_epi32((draw.height << RotatedTexelShift) - 1),
      _mm256_mullo_epi32(lane, _mm256_set1_epi32(uStep)),
      _mm256_mullo_epi32(lane, _mm256_set1_epi32(vStep)),
      _mm256_mullo_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(Lanes)), _mm256_set1_epi32(uStep)),
      _mm256_mullo_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(Lanes)), _mm256_set1_epi32(vStep)),
      // tx in the low and ty in the high 16 bits, so one multiply-add makes ty stride +- tx.
      _mm256_set1_epi32(draw.stride << 16 | (draw.mirrored ? 0xFFFF : 1)),
      reinterpret_cast<const int*>(draw.origin),
  };
}

constexpr bool Gathers(Avx2Form form) { return form == Avx2Form::GatherBlend || form == Avx2Form::GatherMaskStore; }
constexpr bool MaskStores(Avx2Form form) {
  return form == Avx2Form::GatherMaskStore || form == Avx2Form::LoadsMaskStore;
}

// Runs body.template operator()<form>(), so that each form is its own inlined loop.
template <typename Body>
inline void WithForm(Avx2Form form, Body&& body) {
  switch (form) {
    case Avx2Form::GatherBlend:
      body.template operator()<Avx2Form::GatherBlend>();
      return;
    case Avx2Form::GatherMaskStore:
      body.template operator()<Avx2Form::GatherMaskStore>();
      return;
    case Avx2Form::LoadsBlend:
      body.template operator()<Avx2Form::LoadsBlend>();
      return;
    case Avx2Form::LoadsMaskStore:
      body.template operator()<Avx2Form::LoadsMaskStore>();
      return;
  }
}

// The eight texels at index, 0 where inside is clear, by the form's fetch.
template <Avx2Form Form>
__attribute__((target("avx2"), always_inline)) inline __m256i FetchTexels(const int* origin, __m256i index,
                                                                          __m256i inside) {
  const __m256i zero = _mm256_setzero_si256();
  if constexpr (Gathers(Form)) {
    return _mm256_mask_i32gather_epi32(zero, origin, index, inside, 4);
  } else {
    // A lane outside reads texel 0 of the origin, always in the image, and is then cleared.
    alignas(32) int at[Lanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(index, inside));
    const __m128i low = _mm_insert_epi32(
        _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(origin[at[0]]), origin[at[1]], 1), origin[at[2]], 2),
        origin[at[3]], 3);
    const __m128i high = _mm_insert_epi32(
        _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(origin[at[4]]), origin[at[5]], 1), origin[at[6]], 2),
        origin[at[7]], 3);
    return _mm256_and_si256(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), inside);
  }
}

// Eight pixels from k.frame[pixel], all in the frame, the first at U = u, V = v, each
// tested against the rule; with High, the eight after those.
template <bool Transparent, Avx2Form Form, bool High = false>
__attribute__((target("avx2"), always_inline)) inline void FillGroup(const FillConstants& k, std::int32_t pixel,
                                                                     std::int32_t u0, std::int32_t v0) {
  const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(u0), High ? k.uLaneHigh : k.uLane);
  const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(v0), High ? k.vLaneHigh : k.vLane);
  // Unsigned min also catches negative values: inside exactly when 0 <= U <= uLast.
  const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(u, k.uLast), u),
                                          _mm256_cmpeq_epi32(_mm256_min_epu32(v, k.vLast), v));
  const __m256i pair =
      _mm256_blend_epi16(_mm256_srli_epi32(u, RotatedTexelShift), _mm256_srli_epi32(v, RotatedTexelShift - 16), 0xAA);
  const __m256i index = _mm256_madd_epi16(pair, k.rowAndColumn);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i texel = FetchTexels<Form>(k.origin, index, inside);
  const __m256i empty = _mm256_cmpeq_epi32(texel, zero);
  int* const to = reinterpret_cast<int*>(k.frame + pixel + (High ? Lanes : 0));
  // The pixels drawn, and their values.
  __m256i drawn = inside;
  __m256i value = texel;
  if constexpr (Transparent) {
    drawn = _mm256_andnot_si256(empty, inside);
  } else {
    value = _mm256_or_si256(texel, _mm256_and_si256(empty, _mm256_set1_epi32(static_cast<int>(FrameBlack))));
  }
  if constexpr (MaskStores(Form)) {
    _mm256_maskstore_epi32(to, drawn, value);
  } else {
    // Every pixel of the group lies in the frame, so the whole group may be read and written.
    auto* whole = reinterpret_cast<__m256i*>(to);
    _mm256_storeu_si256(whole, _mm256_blendv_epi8(_mm256_loadu_si256(whole), value, drawn));
  }
}

}  // namespace raster_avx2
