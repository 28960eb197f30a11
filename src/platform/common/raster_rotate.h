// The pieces of the rotated image draw: the fixed-point turn it samples with and the kernels
// that fill one row's span once rotated_draw.cpp has found where that span lies.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// 1.0 in the fixed point of the turn (20 fraction bits).
constexpr std::int64_t RotatedOne = std::int64_t{1} << 20;
// U and V carry one more bit than RotatedOne because they count half pixels.
constexpr int RotatedTexelShift = 21;

// Cosine and sine of the turn divided by the scale, in RotatedOne units. False when the
// scale is not a finite value of at least 2^-20 or the angle is not finite: nothing is drawn.
bool QuantiseRotation(double scale, double angle, std::int64_t& c, std::int64_t& s);

// One row's run of pixels that all sample inside the image: texel (u >> RotatedTexelShift,
// v >> RotatedTexelShift) for the first pixel, then u and v move by their steps per pixel.
struct RotatedSpan {
  const ColorValue* texels;
  int width;
  std::int64_t u;
  std::int64_t v;
  std::int64_t uStep;
  std::int64_t vStep;
  ColorValue* destination;
  int count;
};

using RotatedSpanFill = void (*)(const RotatedSpan& span);

// The fill for the draw's flags.
RotatedSpanFill ChooseRotatedSpanFill(bool transparent, bool mirrored);
