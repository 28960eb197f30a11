// The check that a draw fits 32-bit lanes, which both vector paths of the rotated draw make,
// and the AVX2 path's row walk. Each row's span comes from floating point, a hair wider than
// the pixels that sample inside, and grows to whole groups of lanes; the lanes test every
// pixel against the rule exactly, so a span only has to be wide enough. The groups of many
// rows are listed first and filled in one plain loop, which keeps the branches predictable
// and lets the texel loads of one group overlap the next.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/raster/frame.h"
#include "platform/rotated/rotate.h"

namespace raster_lanes {

using std::int64_t;

// Where along a row one coordinate (value + k step, k = px - x) lies in [0, limit).
struct Axis {
  int64_t step;
  int64_t limit;
  double inverse = 0.0;  // 1 / step
  double low = 0.0;      // the span runs from -value/step + low to -value/step + high
  double high = 0.0;

  Axis(int64_t stepValue, int64_t limitValue) : step(stepValue), limit(limitValue) {
    if (step == 0) return;
    inverse = 1.0 / static_cast<double>(step);
    const double across = static_cast<double>(limit) * inverse;
    // Rounding in the estimate stays far below this slack, which only ever adds a pixel.
    constexpr double Slack = 1.0 / 256;
    low = std::min(0.0, across) - Slack;
    high = std::max(0.0, across) + Slack;
  }

  // Narrows [lo, hi] to where the coordinate is inside; empties it when that is nowhere.
  void Narrow(int64_t value, double& lo, double& hi) const {
    if (step == 0) {
      if (value < 0 || value >= limit) hi = lo - 1.0;
      return;
    }
    const double at = -static_cast<double>(value) * inverse;
    lo = std::max(lo, at + low);
    hi = std::min(hi, at + high);
  }
};

// The columns k = px - x in [kFirst, kLast] of a row whose U and V (at k = 0) may lie
// inside, as first..last; empty when first > last.
inline void EstimateRowSpan(const Axis& u, const Axis& v, int64_t uRow, int64_t vRow, int64_t kFirst, int64_t kLast,
                            int64_t& first, int64_t& last) {
  double lo = static_cast<double>(kFirst);
  double hi = static_cast<double>(kLast);
  u.Narrow(uRow, lo, hi);
  v.Narrow(vRow, lo, hi);
  // Within [kFirst - 1, kLast + 1], so truncation is safe: first = ceil(lo), last = floor(hi).
  lo = std::min(lo, static_cast<double>(kLast + 1));
  hi = std::max(hi, static_cast<double>(kFirst - 1));
  first = static_cast<int64_t>(lo);
  first += static_cast<double>(first) < lo ? 1 : 0;
  last = static_cast<int64_t>(hi);
  last -= static_cast<double>(last) > hi ? 1 : 0;
}

// Whether every U and V the lanes can meet, up to a group past a span, fits 32 bits, and
// texel rows and columns fit the 16-bit halves the index is multiplied from.
template <int Lanes>
bool FitsLanes(const RotatedDraw& draw) {
  constexpr int64_t Limit = int64_t{1} << 30;
  const int64_t overreach = (Lanes + 2) * 2 * (std::llabs(draw.c) + std::llabs(draw.s));
  return draw.stride < (1 << 15) && (int64_t{draw.width} << RotatedTexelShift) + overreach < Limit &&
         (int64_t{draw.height} << RotatedTexelShift) + overreach < Limit;
}

// Lanes pixels in a frame row, from FramePixels[pixel], the first at U = u, V = v.
struct Group {
  std::int32_t pixel;
  std::int32_t u;
  std::int32_t v;
};

// Calls fill(group) for groups that together cover every pixel of the draw that samples
// inside; every pixel of a group lies in the frame.
template <int Lanes, typename Fill>
inline void ForEachGroup(const RotatedDraw& draw, Fill&& fill) {
  const Axis u(2 * draw.c, int64_t{draw.width} << RotatedTexelShift);
  const Axis v(-2 * draw.s, int64_t{draw.height} << RotatedTexelShift);
  const int64_t dy = 2 * (int64_t{draw.rowFirst} - draw.y) + 1;
  // U and V at k = 0 (DX = 1) on the first row; each row down adds 2S to U and 2C to V.
  int64_t uRow = draw.c + dy * draw.s + draw.uAtCentre;
  int64_t vRow = dy * draw.c - draw.s + draw.vAtCentre;
  // In k = px - x: the box's columns, and the last column at which a group may start.
  const int64_t kFirst = draw.columnFirst - int64_t{draw.x};
  const int64_t kLast = draw.columnLast - int64_t{draw.x};
  const int64_t kFrameEnd = ScreenWidth - int64_t{draw.x};
  // Every row lists this many groups, of which only its own count are kept.
  const int perRow = (draw.columnLast - draw.columnFirst + Lanes) / Lanes;
  constexpr int ListSize = 1024;
  Group list[ListSize];
  int listed = 0;
  int64_t pixelRow = int64_t{draw.rowFirst} * ScreenWidth + draw.x;
  for (int py = draw.rowFirst; py <= draw.rowLast; ++py, uRow += 2 * draw.s, vRow += 2 * draw.c) {
    int64_t first = 0;
    int64_t last = 0;
    EstimateRowSpan(u, v, uRow, vRow, kFirst, kLast, first, last);
    const int64_t count = std::max<int64_t>(last - first + 1, 0);
    const auto groups = static_cast<int>((count + Lanes - 1) / Lanes);
    // A span running off the right edge starts earlier instead; its extra pixels are tested too.
    const int64_t start = std::min(first, kFrameEnd - int64_t{groups} * Lanes);
    for (int g = 0; g < perRow; ++g) {
      const int64_t k = start + int64_t{g} * Lanes;
      list[listed + g] = {static_cast<std::int32_t>(pixelRow + k), static_cast<std::int32_t>(uRow + k * u.step),
                          static_cast<std::int32_t>(vRow + k * v.step)};
    }
    listed += groups;
    pixelRow += ScreenWidth;
    if (listed > ListSize - perRow || py == draw.rowLast) {
      for (int i = 0; i < listed; ++i) fill(list[i]);
      listed = 0;
    }
  }
}

}  // namespace raster_lanes
