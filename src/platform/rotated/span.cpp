// The portable rows of the rotated image draw: each row's exact span of pixels that sample
// inside the image, found by integer division, then filled by stepping the texel along it.
#include <algorithm>
#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/rotated/rotate.h"

namespace {

using std::int64_t;

// floor(n / d) for d > 0, from a floating estimate that the loops make exact.
int64_t FloorDiv(int64_t n, int64_t d, double inverse) {
  auto q = static_cast<int64_t>(static_cast<double>(n) * inverse);
  while (q * d > n) --q;
  while ((q + 1) * d <= n) ++q;
  return q;
}

// One texel coordinate along a row: start + k step at k = px - x, inside while 0 <= it < limit.
struct Axis {
  int64_t step;
  int64_t limit;
  int64_t size;  // |step|
  double inverse;

  Axis(int64_t stepValue, int64_t limitValue)
      : step(stepValue),
        limit(limitValue),
        size(stepValue < 0 ? -stepValue : stepValue),
        inverse(size != 0 ? 1.0 / static_cast<double>(size) : 0.0) {}

  // Narrows [lo, hi] to the k where the coordinate is inside.
  void Narrow(int64_t start, int64_t& lo, int64_t& hi) const {
    if (step > 0) {
      lo = std::max(lo, -FloorDiv(start, size, inverse));
      hi = std::min(hi, FloorDiv(limit - 1 - start, size, inverse));
    } else if (step < 0) {
      lo = std::max(lo, -FloorDiv(limit - 1 - start, size, inverse));
      hi = std::min(hi, FloorDiv(start, size, inverse));
    } else if (start < 0 || start >= limit) {
      hi = lo - 1;
    }
  }
};

// A run of pixels that all sample inside the image, starting at texel coordinates (u, v).
struct Span {
  ColorValue* destination;
  int count;
  int64_t u;
  int64_t v;
};

template <bool Transparent, bool Mirrored>
void FillSpan(const RotatedDraw& draw, const Span& span, int64_t uStep, int64_t vStep) {
  int64_t u = span.u;
  int64_t v = span.v;
  for (int i = 0; i < span.count; ++i, u += uStep, v += vStep) {
    const auto tx = static_cast<int>(u >> RotatedTexelShift);
    const auto ty = static_cast<int>(v >> RotatedTexelShift);
    const ColorValue texel = draw.origin[ty * draw.stride + (Mirrored ? -tx : tx)];
    if constexpr (Transparent) {
      if (texel != 0) span.destination[i] = texel;
    } else {
      span.destination[i] = texel != 0 ? texel : FrameBlack;
    }
  }
}

template <bool Transparent, bool Mirrored>
void DrawRows(const RotatedDraw& draw) {
  const int64_t c = draw.c;
  const int64_t s = draw.s;
  const Axis u(2 * c, int64_t{draw.width} << RotatedTexelShift);
  const Axis v(-2 * s, int64_t{draw.height} << RotatedTexelShift);
  const int64_t dy = 2 * (int64_t{draw.rowFirst} - draw.y) + 1;
  // U and V at k = 0 (DX = 1) on the first row; each row down adds 2S to U and 2C to V.
  int64_t uRow = c + dy * s + draw.uAtCentre;
  int64_t vRow = dy * c - s + draw.vAtCentre;
  for (int py = draw.rowFirst; py <= draw.rowLast; ++py, uRow += 2 * s, vRow += 2 * c) {
    int64_t lo = -int64_t{draw.x};
    int64_t hi = ScreenWidth - 1 - int64_t{draw.x};
    u.Narrow(uRow, lo, hi);
    v.Narrow(vRow, lo, hi);
    if (lo > hi) continue;
    const Span span{&FramePixels[py * ScreenWidth + static_cast<int>(draw.x + lo)], static_cast<int>(hi - lo + 1),
                    uRow + lo * u.step, vRow + lo * v.step};
    FillSpan<Transparent, Mirrored>(draw, span, u.step, v.step);
  }
}

}  // namespace

void DrawRotatedRowsPortable(const RotatedDraw& draw) {
  if (draw.transparent) {
    draw.mirrored ? DrawRows<true, true>(draw) : DrawRows<true, false>(draw);
  } else {
    draw.mirrored ? DrawRows<false, true>(draw) : DrawRows<false, false>(draw);
  }
}
