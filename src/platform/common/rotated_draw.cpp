// Draws an image turned about its centre into the frame: checks and quantises the draw,
// finds the rows it may touch and hands them to the fastest row filler the CPU runs.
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

// The part of the image a draw samples, in texels.
struct Rectangle {
  int left;
  int top;
  int width;
  int height;
};

// All of the image; a texel outside the sampled part must be one that draws nothing.
Rectangle SampledRectangle(const Image& image, bool /*transparent*/) { return {0, 0, image.width, image.height}; }

// The frame pixels whose centres the sampled part can cover, a pixel wider on every side.
struct Box {
  double left;
  double right;
  double top;
  double bottom;
};

// From the same quantised C and S that the rule samples with: the rectangle's corners,
// relative to the image centre, turned onto the screen.
Box BoxOf(int x, int y, double uFrom, double uTo, double vFrom, double vTo, int64_t c, int64_t s) {
  const double qc = static_cast<double>(c) / RotatedOne;
  const double qs = static_cast<double>(s) / RotatedOne;
  const double det = qc * qc + qs * qs;
  if (det == 0.0) return {0.0, ScreenWidth - 1.0, 0.0, ScreenHeight - 1.0};  // all pixels sample one spot
  const double uMid = (uFrom + uTo) / 2;
  const double vMid = (vFrom + vTo) / 2;
  const double uHalf = (uTo - uFrom) / 2;
  const double vHalf = (vTo - vFrom) / 2;
  const double xMid = (uMid * qc - vMid * qs) / det;
  const double yMid = (uMid * qs + vMid * qc) / det;
  const double xHalf = (uHalf * std::fabs(qc) + vHalf * std::fabs(qs)) / det;
  const double yHalf = (uHalf * std::fabs(qs) + vHalf * std::fabs(qc)) / det;
  return {std::floor(x + xMid - xHalf - 0.5) - 1.0, std::ceil(x + xMid + xHalf - 0.5) + 1.0,
          std::floor(y + yMid - yHalf - 0.5) - 1.0, std::ceil(y + yMid + yHalf - 0.5) + 1.0};
}

bool CpuRuns(RotatedDrawPath path) {
#if defined(__x86_64__) || defined(__i386__)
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

}  // namespace

bool RotatedDrawPathAvailable(RotatedDrawPath path) { return CpuRuns(path); }

RotatedDrawPath CurrentRotatedDrawPath() { return ActivePath; }

bool UseRotatedDrawPath(RotatedDrawPath path) {
  if (!RotatedDrawPathAvailable(path)) return false;
  ActivePath = path;
  return true;
}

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

  const Rectangle part = SampledRectangle(*image, transparent);
  if (part.width <= 0 || part.height <= 0) return 0;
  // The sampled columns before mirroring, which turns column tx into w - 1 - tx.
  const int columnFrom = mirrored ? w - part.left - part.width : part.left;
  const Box box = BoxOf(x, y, columnFrom - w / 2.0, columnFrom + part.width - w / 2.0, part.top - h / 2.0,
                        part.top + part.height - h / 2.0, c, s);
  if (box.right < 0.0 || box.left > ScreenWidth - 1.0 || box.bottom < 0.0 || box.top > ScreenHeight - 1.0) return 0;

  const RotatedDraw draw{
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
      static_cast<int>(std::max(box.top, 0.0)),
      static_cast<int>(std::min(box.bottom, ScreenHeight - 1.0)),
      static_cast<int>(std::max(box.left, 0.0)),
      static_cast<int>(std::min(box.right, ScreenWidth - 1.0)),
  };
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
