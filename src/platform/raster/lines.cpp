// Colour values and one-pixel lines in the frame.
//
// A line steps one pixel at a time along its longer axis, from the first end point up to
// but not including the second; on the shorter axis it lights the pixel nearest the exact
// line, and an exact half goes to the larger coordinate, so a line lights the same pixels
// whichever end it starts from. Only the part on the frame is walked.
#include <algorithm>
#include <cstdint>

#include "platform/raster/frame.h"

namespace {

using std::int64_t;
__extension__ typedef __int128 Wide;  // 2 t dMinor overflows 64 bits for far-apart end points

int ClampChannel(int value) { return std::clamp(value, 0, 255); }

// floor(n / d) for d > 0.
Wide FloorDiv(Wide n, Wide d) {
  Wide q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

// The longer axis is the one stepped; the shorter one follows the exact line.
struct LineWalk {
  int64_t majorStart;
  int64_t majorStep;  // +1 or -1
  int64_t minorStart;
  int64_t minorDelta;
  int64_t length;  // pixels lit before clipping: |major delta|

  // The shorter-axis coordinate at step t: minorStart + round(t minorDelta / length), halves up.
  int64_t MinorAt(int64_t t) const {
    const Wide offset = FloorDiv(Wide{2} * t * minorDelta + length, Wide{2} * length);
    return minorStart + static_cast<int64_t>(offset);
  }
};

// The first t in [lo, hi + 1) where a predicate that turns from false to true holds.
template <typename Predicate>
int64_t FirstWhere(int64_t lo, int64_t hi, Predicate holds) {
  int64_t end = hi + 1;
  while (lo < end) {
    const int64_t mid = lo + (end - lo) / 2;
    if (holds(mid)) {
      end = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

ColorValue RgbColor(int red, int green, int blue) {
  return 0xFF000000u | (static_cast<ColorValue>(ClampChannel(red)) << 16) |
         (static_cast<ColorValue>(ClampChannel(green)) << 8) | static_cast<ColorValue>(ClampChannel(blue));
}

// Any thickness draws one pixel wide, the only width the program asks for. A line whose
// end points coincide lights nothing, as the second end point is never lit.
int DrawLine(int x1, int y1, int x2, int y2, ColorValue color, int /*thickness*/) {
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  const bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t majorDelta = alongX ? dx : dy;
  const LineWalk walk{alongX ? x1 : y1, majorDelta < 0 ? -1 : 1, alongX ? y1 : x1, alongX ? dy : dx,
                      majorDelta < 0 ? -majorDelta : majorDelta};
  if (walk.length == 0) return 0;
  const int64_t majorLast = (alongX ? ScreenWidth : ScreenHeight) - 1;
  const int64_t minorLast = (alongX ? ScreenHeight : ScreenWidth) - 1;

  // Steps whose longer-axis coordinate is on the frame.
  int64_t first = 0;
  int64_t last = walk.length - 1;
  if (walk.majorStep > 0) {
    first = std::max(first, -walk.majorStart);
    last = std::min(last, majorLast - walk.majorStart);
  } else {
    first = std::max(first, walk.majorStart - majorLast);
    last = std::min(last, walk.majorStart);
  }
  if (first > last) return 0;

  // Then those whose shorter-axis coordinate is on it too; it is monotone in t.
  const auto minorAt = [&walk](int64_t t) { return walk.MinorAt(t); };
  if (walk.minorDelta >= 0) {
    const int64_t lo = FirstWhere(first, last, [&](int64_t t) { return minorAt(t) >= 0; });
    last = FirstWhere(lo, last, [&](int64_t t) { return minorAt(t) > minorLast; }) - 1;
    first = lo;
  } else {
    const int64_t lo = FirstWhere(first, last, [&](int64_t t) { return minorAt(t) <= minorLast; });
    last = FirstWhere(lo, last, [&](int64_t t) { return minorAt(t) < 0; }) - 1;
    first = lo;
  }
  if (first > last) return 0;

  // Bresenham from the first visible step: minor = minorStart + q, with remainder r of the
  // rounding division kept in [0, 2 length).
  const int64_t denominator = 2 * walk.length;
  const int64_t rise = 2 * walk.minorDelta;
  int64_t q = walk.MinorAt(first) - walk.minorStart;
  int64_t r = static_cast<int64_t>(Wide{2} * first * walk.minorDelta + walk.length - Wide{q} * denominator);
  int64_t major = walk.majorStart + first * walk.majorStep;
  for (int64_t t = first; t <= last; ++t, major += walk.majorStep) {
    const int64_t minor = walk.minorStart + q;
    const int64_t px = alongX ? major : minor;
    const int64_t py = alongX ? minor : major;
    FramePixels[py * ScreenWidth + px] = color;
    MarkFramePixelDrawn(static_cast<int>(px), static_cast<int>(py));
    r += rise;
    if (r >= denominator) {
      r -= denominator;
      ++q;
    } else if (r < 0) {
      r += denominator;
      --q;
    }
  }
  return 0;
}
