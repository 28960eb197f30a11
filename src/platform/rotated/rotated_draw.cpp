// Draws an image turned about its centre into the frame: checks and quantises the draw,
// finds the rows it may touch and hands them to the fastest row filler the CPU runs, or
// takes them from the span cache when the draw lies wholly in the frame.
//
// The pixel rule, exact so that every way of filling the rows gives the same bits:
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
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/rotated/rotate.h"
#include "platform/rotated/span_cache.h"

namespace {

using std::int64_t;

// Below this scale even the largest image covers less than a pixel; rejecting it also bounds C and S.
constexpr double MinScale = 1.0 / (1 << 20);
// Bounds every intermediate of the rule well inside 64 bits.
constexpr int MaxImageSide = 1 << 15;

// The part of the image a draw samples: with transparency on, only the rectangle that
// holds drawn texels, as the rest would draw nothing.
TexelRect SampledRectangle(const Image& image, bool transparent) {
  return transparent ? image.drawn : TexelRect{0, 0, image.width, image.height};
}

// The frame pixels whose centres the sampled part can cover, a pixel wider on every side,
// clipped to the frame; empty (first > last) when none.
struct Box {
  int left;
  int right;
  int top;
  int bottom;
};

// floor(value) - 1 and ceil(value) + 1, after clamping into a little more than [0, size).
int BelowFloor(double value, int size) { return static_cast<int>(std::clamp(value, -4.0, size + 4.0) + 8.0) - 9; }
int AboveCeiling(double value, int size) { return static_cast<int>(std::clamp(value, -4.0, size + 4.0) + 8.0) - 6; }

// The sampled rectangle's sides in texels, relative to the image centre.
struct Sides {
  double uFrom;
  double uTo;
  double vFrom;
  double vTo;
};

// The sides of part, whose columns before mirroring start at columnFrom.
Sides SidesOf(const Image& image, const TexelRect& part, int columnFrom) {
  return {columnFrom - image.width / 2.0, columnFrom + part.width - image.width / 2.0, part.top - image.height / 2.0,
          part.top + part.height - image.height / 2.0};
}

// From the same quantised C and S that the rule samples with: the sampled rectangle
// turned onto the screen around (x, y).
Box BoxOf(int x, int y, const Sides& sides, int64_t c, int64_t s) {
  const double qc = static_cast<double>(c) / RotatedOne;
  const double qs = static_cast<double>(s) / RotatedOne;
  const double det = qc * qc + qs * qs;
  if (det == 0.0) return {0, ScreenWidth - 1, 0, ScreenHeight - 1};  // every pixel samples one spot
  const double inverse = 1.0 / det;
  const double uMid = (sides.uFrom + sides.uTo) / 2;
  const double vMid = (sides.vFrom + sides.vTo) / 2;
  const double uHalf = (sides.uTo - sides.uFrom) / 2;
  const double vHalf = (sides.vTo - sides.vFrom) / 2;
  const double xMid = x + (uMid * qc - vMid * qs) * inverse - 0.5;
  const double yMid = y + (uMid * qs + vMid * qc) * inverse - 0.5;
  const double xHalf = (uHalf * std::fabs(qc) + vHalf * std::fabs(qs)) * inverse;
  const double yHalf = (uHalf * std::fabs(qs) + vHalf * std::fabs(qc)) * inverse;
  return {std::max(BelowFloor(xMid - xHalf, ScreenWidth), 0),
          std::min(AboveCeiling(xMid + xHalf, ScreenWidth), ScreenWidth - 1),
          std::max(BelowFloor(yMid - yHalf, ScreenHeight), 0),
          std::min(AboveCeiling(yMid + yHalf, ScreenHeight), ScreenHeight - 1)};
}

// llround for |value| < 2^52, without a library call: halves go away from zero.
int64_t RoundHalfAway(double value) {
  auto whole = static_cast<int64_t>(value);
  const double rest = value - static_cast<double>(whole);
  whole += rest >= 0.5 ? 1 : (rest <= -0.5 ? -1 : 0);
  return whole;
}

bool CpuRuns(RotatedDrawPath path) {
#if defined(__x86_64__) || defined(__i386__)
  // Callers may run before the runtime's own start-up code has read the CPU's features.
  __builtin_cpu_init();
  switch (path) {
    case RotatedDrawPath::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
    case RotatedDrawPath::Avx2:
      return __builtin_cpu_supports("avx2");
    case RotatedDrawPath::Portable:
      return true;
  }
  return false;
#else
  return path == RotatedDrawPath::Portable;
#endif
}

RotatedDrawPath BestPath() {
  for (RotatedDrawPath path : {RotatedDrawPath::Avx512, RotatedDrawPath::Avx2}) {
    if (CpuRuns(path)) return path;
  }
  return RotatedDrawPath::Portable;
}

RotatedDrawPath ActivePath = BestPath();

raster_span_cache::Turn TurnOf(double scale, double angle) {
  return {std::bit_cast<std::uint64_t>(angle), std::bit_cast<std::uint64_t>(scale)};
}

// The rule's C and S: cosine and sine of the turn divided by the scale, in RotatedOne units.
// False when the scale is not a finite value of at least 2^-20 or the angle is not finite.
bool Quantise(double scale, double angle, int64_t& c, int64_t& s) {
  if (!std::isfinite(scale) || !std::isfinite(angle) || !(scale >= MinScale)) return false;
  // A sprite drawn again with the same bits of angle and scale finds C and S already made.
  if (raster_span_cache::ExpectedTurn(TurnOf(scale, angle), c, s)) return true;
  double cosine = std::cos(angle) * RotatedOne;
  double sine = std::sin(angle) * RotatedOne;
  // Dividing by 1 changes nothing, so the program's own draws skip it.
  if (scale != 1.0) {
    cosine /= scale;
    sine /= scale;
  }
  // Both values are at most 2^40 in size, well within RoundHalfAway's range.
  c = RoundHalfAway(cosine);
  s = RoundHalfAway(sine);
  return true;
}

// Draws from the span cache when the draw's spans, found once for its key and the active
// path's layout with the draw centred in the frame, lie wholly in the frame here; false when
// the usual path must draw.
bool DrawFromSpanCache(const RotatedDraw& draw, const raster_span_cache::Turn& turn, const Image& image,
                       const TexelRect& part, int columnFrom) {
  const raster_span_cache::Layout layout =
      ActivePath == RotatedDrawPath::Portable ? raster_span_cache::Layout::Rows : raster_span_cache::Layout::Groups;
  raster_span_cache::Key key{};
  if (!raster_span_cache::KeyOf(draw, layout, key)) return false;
  const raster_span_cache::Spans* spans = raster_span_cache::LookUp(key);
  if (spans == nullptr) {
    RotatedDraw centred = draw;
    centred.x = ScreenWidth / 2;
    centred.y = ScreenHeight / 2;
    const Box box = BoxOf(centred.x, centred.y, SidesOf(image, part, columnFrom), draw.c, draw.s);
    // A box that reaches the frame's outer pixels may have been clipped there.
    const bool unclipped = box.left > 0 && box.right < ScreenWidth - 1 && box.top > 0 && box.bottom < ScreenHeight - 1;
    centred.rowFirst = box.top;
    centred.rowLast = box.bottom;
    centred.columnFirst = box.left;
    centred.columnLast = box.right;
    spans = &raster_span_cache::Store(key, centred, unclipped);
  }
  raster_span_cache::NoteTurn(*spans, turn);
  if (!spans->usable || !raster_span_cache::FitsFrame(*spans, draw.x, draw.y)) return false;
  MarkFrameDrawn(draw.x + spans->left, draw.x + spans->right, draw.y + spans->top, draw.y + spans->bottom);
  switch (ActivePath) {
    case RotatedDrawPath::Avx512:
      raster_span_cache::FillAvx512(draw, *spans);
      break;
    case RotatedDrawPath::Avx2:
      raster_span_cache::FillAvx2(draw, *spans);
      break;
    case RotatedDrawPath::Portable:
      raster_span_cache::FillRows(draw, *spans);
      break;
  }
  return true;
}

}  // namespace

const NamedRotatedDrawPath RotatedDrawPathNames[3] = {
    {"avx512", RotatedDrawPath::Avx512},
    {"avx2", RotatedDrawPath::Avx2},
    {"portable", RotatedDrawPath::Portable},
};

bool RotatedDrawPathAvailable(RotatedDrawPath path) { return CpuRuns(path); }

RotatedDrawPath CurrentRotatedDrawPath() { return ActivePath; }

bool UseRotatedDrawPath(RotatedDrawPath path) {
  if (!RotatedDrawPathAvailable(path)) return false;
  ActivePath = path;
  return true;
}

int DrawRotatedImage(int x, int y, double scale, double angle, ImageHandle handle, bool transparent, bool mirrored) {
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
  if (!Quantise(scale, angle, c, s)) return 0;

  const TexelRect part = SampledRectangle(*image, transparent);
  if (part.width <= 0 || part.height <= 0) return 0;
  // The sampled columns before mirroring, which turns column tx into w - 1 - tx.
  const int columnFrom = mirrored ? w - part.left - part.width : part.left;
  RotatedDraw draw{
      image->texels.data() + part.top * w + (mirrored ? part.left + part.width - 1 : part.left),
      w,
      part.width,
      part.height,
      int64_t{w} * RotatedOne - (int64_t{columnFrom} << RotatedTexelShift),
      int64_t{h} * RotatedOne - (int64_t{part.top} << RotatedTexelShift),
      c,
      s,
      x,
      y,
      transparent,
      mirrored,
      0,
      -1,
      0,
      -1,
  };
  if (DrawFromSpanCache(draw, TurnOf(scale, angle), *image, part, columnFrom)) return 0;
  const Box box = BoxOf(x, y, SidesOf(*image, part, columnFrom), c, s);
  if (box.left > box.right || box.top > box.bottom) return 0;
  MarkFrameDrawn(box.left, box.right, box.top, box.bottom);
  draw.rowFirst = box.top;
  draw.rowLast = box.bottom;
  draw.columnFirst = box.left;
  draw.columnLast = box.right;
  switch (ActivePath) {
    case RotatedDrawPath::Avx512:
      DrawRotatedRowsAvx512(draw);
      break;
    case RotatedDrawPath::Avx2:
      DrawRotatedRowsAvx2(draw);
      break;
    case RotatedDrawPath::Portable:
      DrawRotatedRowsPortable(draw);
      break;
  }
  return 0;
}
