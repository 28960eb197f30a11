// The AVX-512 rows of the rotated image draw. The spans of eight rows are found at once in
// double lanes, each grows to whole groups of sixteen pixels, or ends in a group of eight when
// that is enough, and the groups are packed into lists that plain loops then fill, testing
// every pixel against the rule exactly, so a span only has to be wide enough. An eight-lane
// gather costs less than a sixteen-lane one, hence the short groups.
#include "platform/rotated/rotate.h"

#if defined(__x86_64__) || defined(__i386__)

// GCC 12 warns falsely about the placeholder operand inside many AVX-512 intrinsics.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/raster/frame.h"
#include "platform/rotated/fill_avx512.h"
#include "platform/rotated/lanes.h"

namespace {

using std::int64_t;

using raster_avx512::Lanes;
using raster_avx512::ListSize;
constexpr int RowsPerBlock = 8;  // rows whose spans are found together
constexpr double Infinity = std::numeric_limits<double>::infinity();

// One texel coordinate as the rows see it: at k = px - x = 0 on row r (from the first row)
// it is start + r rowStep, and along the row it moves by step per pixel.
struct AxisRows {
  double start;
  double rowStep;
  double negInverse = 0.0;  // -1 / step, or 0 for a zero step
  double low = -Infinity;   // the span's ends: value * negInverse + low and + high
  double high = Infinity;
  double validFrom = -Infinity;  // with a zero step a row has pixels inside only when
  double validTo = Infinity;     // validFrom <= value < validTo

  AxisRows(int64_t startValue, int64_t rowStepValue, int64_t step, int64_t limit)
      : start(static_cast<double>(startValue)), rowStep(static_cast<double>(rowStepValue)) {
    if (step == 0) {
      validFrom = 0.0;
      validTo = static_cast<double>(limit);
      return;
    }
    const double inverse = 1.0 / static_cast<double>(step);
    negInverse = -inverse;
    const double across = static_cast<double>(limit) * inverse;
    // Rounding in the estimate stays far below this slack, which only ever adds a pixel.
    constexpr double Slack = 1.0 / 256;
    low = std::min(0.0, across) - Slack;
    high = std::max(0.0, across) + Slack;
  }
};

// Stores a whole register into the list.
__attribute__((target("avx512f,avx512vl"))) void Store(std::int32_t* to, __m256i values) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), values);
}

template <bool Transparent>
__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"))) void DrawBlocks(const RotatedDraw& draw) {
  const int64_t c = draw.c;
  const int64_t s = draw.s;
  const int64_t dy = 2 * (int64_t{draw.rowFirst} - draw.y) + 1;
  // U and V at k = 0 (DX = 1) on the first row; each row down adds 2S to U and 2C to V.
  const int64_t uRow = c + dy * s + draw.uAtCentre;
  const int64_t vRow = dy * c - s + draw.vAtCentre;
  const AxisRows uAxis(uRow, 2 * s, 2 * c, int64_t{draw.width} << RotatedTexelShift);
  const AxisRows vAxis(vRow, 2 * c, -2 * s, int64_t{draw.height} << RotatedTexelShift);
  const int rows = draw.rowLast - draw.rowFirst + 1;
  // Every row packs this many groups, of which only its own count are kept.
  const int perRow = (draw.columnLast - draw.columnFirst + Lanes) / Lanes;

  const __m512d rowIndexD = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i rowIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512d kFirst = _mm512_set1_pd(draw.columnFirst - draw.x);
  const __m512d kLast = _mm512_set1_pd(draw.columnLast - draw.x);
  const __m512d kBeforeFirst = _mm512_set1_pd(draw.columnFirst - draw.x - 1);
  const __m512d kAfterLast = _mm512_set1_pd(draw.columnLast - draw.x + 1);
  const __m256i frameEnd = _mm256_set1_epi32(ScreenWidth - draw.x);
  const __m256i one = _mm256_set1_epi32(1);
  // Wrapping 32-bit sums are exact here: every kept group's U, V and pixel fit 32 bits.
  // U, V and pixel at k = 0 on the block's eight rows, moved on by a block each time.
  __m256i uRows = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(uRow)),
                                   _mm256_mullo_epi32(rowIndex, _mm256_set1_epi32(static_cast<std::int32_t>(2 * s))));
  __m256i vRows = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(vRow)),
                                   _mm256_mullo_epi32(rowIndex, _mm256_set1_epi32(static_cast<std::int32_t>(2 * c))));
  __m256i pixelRows = _mm256_add_epi32(_mm256_set1_epi32(draw.rowFirst * ScreenWidth + draw.x),
                                       _mm256_mullo_epi32(rowIndex, _mm256_set1_epi32(ScreenWidth)));
  const __m256i uBlock = _mm256_set1_epi32(static_cast<std::int32_t>(2 * s * RowsPerBlock));
  const __m256i vBlock = _mm256_set1_epi32(static_cast<std::int32_t>(2 * c * RowsPerBlock));
  const __m256i pixelBlock = _mm256_set1_epi32(ScreenWidth * RowsPerBlock);
  const __m256i uAlong = _mm256_set1_epi32(static_cast<std::int32_t>(2 * c));
  const __m256i vAlong = _mm256_set1_epi32(static_cast<std::int32_t>(-2 * s));
  const __m256i uGroup = _mm256_set1_epi32(static_cast<std::int32_t>(2 * c * Lanes));
  const __m256i vGroup = _mm256_set1_epi32(static_cast<std::int32_t>(-2 * s * Lanes));

  const raster_avx512::FillConstants fill = raster_avx512::FillConstantsOf(draw);
  raster_avx512::GroupList list;
  int listed = 0;  // kept apart from the list, whose stores could otherwise alias it
  int listedShort = 0;
  for (int r0 = 0; r0 < rows; r0 += RowsPerBlock) {
    const __m512d r = _mm512_add_pd(_mm512_set1_pd(r0), rowIndexD);
    const __m512d uValue = _mm512_fmadd_pd(r, _mm512_set1_pd(uAxis.rowStep), _mm512_set1_pd(uAxis.start));
    const __m512d vValue = _mm512_fmadd_pd(r, _mm512_set1_pd(vAxis.rowStep), _mm512_set1_pd(vAxis.start));
    __m512d lo = _mm512_max_pd(_mm512_fmadd_pd(uValue, _mm512_set1_pd(uAxis.negInverse), _mm512_set1_pd(uAxis.low)),
                               _mm512_fmadd_pd(vValue, _mm512_set1_pd(vAxis.negInverse), _mm512_set1_pd(vAxis.low)));
    __m512d hi = _mm512_min_pd(_mm512_fmadd_pd(uValue, _mm512_set1_pd(uAxis.negInverse), _mm512_set1_pd(uAxis.high)),
                               _mm512_fmadd_pd(vValue, _mm512_set1_pd(vAxis.negInverse), _mm512_set1_pd(vAxis.high)));
    // Clamped to the box, give or take one, so the conversions below cannot overflow.
    lo = _mm512_min_pd(_mm512_max_pd(lo, kFirst), kAfterLast);
    hi = _mm512_max_pd(_mm512_min_pd(hi, kLast), kBeforeFirst);
    const __mmask8 valid =
        static_cast<__mmask8>((0xFFu >> std::max(0, RowsPerBlock - (rows - r0))) &
                              _mm512_cmp_pd_mask(uValue, _mm512_set1_pd(uAxis.validFrom), _CMP_GE_OQ) &
                              _mm512_cmp_pd_mask(uValue, _mm512_set1_pd(uAxis.validTo), _CMP_LT_OQ) &
                              _mm512_cmp_pd_mask(vValue, _mm512_set1_pd(vAxis.validFrom), _CMP_GE_OQ) &
                              _mm512_cmp_pd_mask(vValue, _mm512_set1_pd(vAxis.validTo), _CMP_LT_OQ));
    const __m256i first = _mm512_cvt_roundpd_epi32(lo, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256i last = _mm512_cvt_roundpd_epi32(hi, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256i count = _mm256_maskz_mov_epi32(
        valid, _mm256_max_epi32(_mm256_add_epi32(_mm256_sub_epi32(last, first), one), _mm256_setzero_si256()));
    // Whole groups, then a short one when the rest is 1 to Lanes / 2 pixels.
    const __m256i rest = _mm256_and_si256(count, _mm256_set1_epi32(Lanes - 1));
    const __m256i groups = _mm256_add_epi32(
        _mm256_srli_epi32(count, 4), _mm256_srli_epi32(_mm256_add_epi32(rest, _mm256_set1_epi32(Lanes / 2 - 1)), 4));
    const __mmask8 short8 = _mm256_mask_cmple_epi32_mask(_mm256_cmpgt_epi32_mask(rest, _mm256_setzero_si256()), rest,
                                                         _mm256_set1_epi32(Lanes / 2));
    const __m256i covered =
        _mm256_add_epi32(_mm256_slli_epi32(groups, 4), _mm256_maskz_mov_epi32(short8, _mm256_set1_epi32(Lanes / 2)));
    // A span running off the right edge starts earlier instead; its extra pixels are tested too.
    const __m256i start = _mm256_min_epi32(first, _mm256_sub_epi32(frameEnd, covered));
    __m256i u = _mm256_add_epi32(uRows, _mm256_mullo_epi32(start, uAlong));
    __m256i v = _mm256_add_epi32(vRows, _mm256_mullo_epi32(start, vAlong));
    __m256i pixel = _mm256_add_epi32(pixelRows, start);
    uRows = _mm256_add_epi32(uRows, uBlock);
    vRows = _mm256_add_epi32(vRows, vBlock);
    pixelRows = _mm256_add_epi32(pixelRows, pixelBlock);
    for (int g = 0; g < perRow; ++g) {
      const __mmask8 kept = _mm256_cmpgt_epi32_mask(groups, _mm256_set1_epi32(g));
      // Packed in a register and stored whole: the lanes past the kept ones are overwritten later.
      Store(list.pixel + listed, _mm256_maskz_compress_epi32(kept, pixel));
      Store(list.u + listed, _mm256_maskz_compress_epi32(kept, u));
      Store(list.v + listed, _mm256_maskz_compress_epi32(kept, v));
      listed += __builtin_popcount(kept);
      pixel = _mm256_add_epi32(pixel, _mm256_set1_epi32(Lanes));
      u = _mm256_add_epi32(u, uGroup);
      v = _mm256_add_epi32(v, vGroup);
    }
    // The short groups start where the whole ones end: pixel, u and v moved on by groups.
    const __m256i groupsBehind = _mm256_sub_epi32(_mm256_set1_epi32(perRow), groups);
    Store(list.shortPixel + listedShort,
          _mm256_maskz_compress_epi32(short8, _mm256_sub_epi32(pixel, _mm256_slli_epi32(groupsBehind, 4))));
    Store(list.shortU + listedShort,
          _mm256_maskz_compress_epi32(short8, _mm256_sub_epi32(u, _mm256_mullo_epi32(groupsBehind, uGroup))));
    Store(list.shortV + listedShort,
          _mm256_maskz_compress_epi32(short8, _mm256_sub_epi32(v, _mm256_mullo_epi32(groupsBehind, vGroup))));
    listedShort += __builtin_popcount(short8);
    if (listed > ListSize - RowsPerBlock * perRow || listedShort > ListSize - RowsPerBlock) {
      raster_avx512::FillList<Transparent>(fill, list, listed);
      raster_avx512::FillShortList<Transparent>(fill, list, listedShort);
      listed = 0;
      listedShort = 0;
    }
  }
  raster_avx512::FillList<Transparent>(fill, list, listed);
  raster_avx512::FillShortList<Transparent>(fill, list, listedShort);
}

// Beyond what the lanes need, the row walk's 32-bit column numbers need a centre near the frame.
bool FitsBlocks(const RotatedDraw& draw) {
  constexpr int Near = 1 << 24;
  return raster_lanes::FitsLanes<Lanes>(draw) && std::abs(draw.x) < Near && std::abs(draw.y) < Near &&
         (draw.columnLast - draw.columnFirst + Lanes) / Lanes * RowsPerBlock <= ListSize;
}

}  // namespace

void DrawRotatedRowsAvx512(const RotatedDraw& draw) {
  if (!FitsBlocks(draw)) {
    DrawRotatedRowsPortable(draw);
  } else if (draw.transparent) {
    DrawBlocks<true>(draw);
  } else {
    DrawBlocks<false>(draw);
  }
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

void DrawRotatedRowsAvx512(const RotatedDraw& draw) { DrawRotatedRowsPortable(draw); }

#endif
