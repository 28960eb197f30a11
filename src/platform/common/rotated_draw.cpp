// Draws an image turned about its centre into the frame: finds, row by row, the exact span
// of pixels whose sample falls inside the image, then fills that span with stepped texels.
//
// The pixel rule, exact so that every way of filling a span gives the same bits:
//   C = llround(cos(angle) * 2^20 / scale),  S = llround(sin(angle) * 2^20 / scale)
//   for the pixel (px, py), in half pixels from the centre (x, y):
//     DX = 2 (px - x) + 1,  DY = 2 (py - y) + 1
//   U = DX C + DY S + width 2^20,  V = DY C - DX S + height 2^20
//   tx = floor(U / 2^21),  ty = floor(V / 2^21)
// The pixel is drawn when 0 <= tx < width and 0 <= ty < height, with texel (tx, ty), or
// (width - 1 - tx, ty) when mirrored. A texel of 0 is skipped with transparency on and drawn
// black with it off. Quarter turns come out as exact turns of the image because the tiny
// cosines and sines that double precision leaves there quantise to 0.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/common/frame.h"
#include "platform/common/images.h"
#include "platform/common/raster_rotate.h"

namespace {

using std::int64_t;

// Below this scale even the largest image covers less than a pixel; rejecting it also bounds C and S.
constexpr double MinScale = 1.0 / (1 << 20);
// Bounds every intermediate of the rule well inside 64 bits.
constexpr int MaxImageSide = 1 << 15;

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

// How far from the centre, in pixels, the image can reach along x and along y.
struct Reach {
  double x;
  double y;
};

// How far the turned image reaches, from the same quantised C and S that the rule samples with.
Reach ReachOf(const Image& image, int64_t c, int64_t s) {
  const double qc = std::fabs(static_cast<double>(c)) / RotatedOne;
  const double qs = std::fabs(static_cast<double>(s)) / RotatedOne;
  const double det = qc * qc + qs * qs;
  if (det == 0.0) return {1e300, 1e300};  // every pixel samples the middle texel
  return {(image.width * qc + image.height * qs) / (2.0 * det),
          (image.width * qs + image.height * qc) / (2.0 * det)};
}

}  // namespace

bool QuantiseRotation(double scale, double angle, int64_t& c, int64_t& s) {
  if (!std::isfinite(scale) || !std::isfinite(angle) || !(scale >= MinScale)) return false;
  c = std::llround(std::cos(angle) * RotatedOne / scale);
  s = std::llround(std::sin(angle) * RotatedOne / scale);
  return true;
}

int DrawRotatedImage(int x, int y, double scale, double angle, ImageHandle handle,
                     bool transparent, bool mirrored) {
  const Image* image = FindImage(handle);
  if (image == nullptr) return -1;
  const int w = image->width;
  const int h = image->height;
  if (w <= 0 || h <= 0 || w > MaxImageSide || h > MaxImageSide ||
      image->texels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    return 0;
  }
  int64_t c = 0;
  int64_t s = 0;
  if (!QuantiseRotation(scale, angle, c, s)) return 0;

  // A conservative box first, a row or column wider than the exact shape on every side.
  const Reach reach = ReachOf(*image, c, s);
  if (x + reach.x + 1.0 < 0.0 || x - reach.x - 1.0 > ScreenWidth) return 0;
  const double top = std::clamp(std::floor(y - reach.y - 0.5) - 1.0, 0.0, ScreenHeight - 1.0);
  const double bottom = std::clamp(std::ceil(y + reach.y - 0.5) + 1.0, 0.0, ScreenHeight - 1.0);
  const int rowFirst = static_cast<int>(top);
  const int rowLast = static_cast<int>(bottom);

  const Axis u(2 * c, int64_t{w} * 2 * RotatedOne);
  const Axis v(-2 * s, int64_t{h} * 2 * RotatedOne);
  const int64_t dy = 2 * (int64_t{rowFirst} - y) + 1;
  // U and V at k = 0 (DX = 1) on the first row; each row down adds 2S to U and 2C to V.
  int64_t uRow = c + dy * s + int64_t{w} * RotatedOne;
  int64_t vRow = dy * c - s + int64_t{h} * RotatedOne;

  const RotatedSpanFill fill = ChooseRotatedSpanFill(transparent, mirrored);
  RotatedSpan span{image->texels.data(), w, 0, 0, u.step, v.step, nullptr, 0};
  for (int py = rowFirst; py <= rowLast; ++py, uRow += 2 * s, vRow += 2 * c) {
    int64_t lo = -int64_t{x};
    int64_t hi = ScreenWidth - 1 - int64_t{x};
    u.Narrow(uRow, lo, hi);
    v.Narrow(vRow, lo, hi);
    if (lo > hi) continue;
    span.u = uRow + lo * u.step;
    span.v = vRow + lo * v.step;
    span.destination = &FramePixels[py * ScreenWidth + static_cast<int>(x + lo)];
    span.count = static_cast<int>(hi - lo + 1);
    fill(span);
  }
  return 0;
}
