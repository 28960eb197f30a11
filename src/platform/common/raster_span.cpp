// The portable span fills of the rotated image draw, one per combination of flags.
#include "platform/common/frame.h"
#include "platform/common/raster_rotate.h"

namespace {

// No bounds are checked here: the span must already be cut so that each of its pixels lands on a
// column and row inside the image.
template <bool Transparent, bool Mirrored>
void FillSpan(const RotatedSpan& span) {
  std::int64_t u = span.u;
  std::int64_t v = span.v;
  for (int i = 0; i < span.count; ++i, u += span.uStep, v += span.vStep) {
    // The shift drops the fraction: u = 5 << 20 is column 2.5 and reads column 2.
    auto tx = static_cast<int>(u >> RotatedTexelShift);
    const auto ty = static_cast<int>(v >> RotatedTexelShift);
    // With a width of 8, column 0 reads column 7.
    if constexpr (Mirrored) tx = span.width - 1 - tx;
    const ColorValue texel = span.texels[ty * span.width + tx];
    if constexpr (Transparent) {
      if (texel != 0) span.destination[i] = texel;
    } else {
      span.destination[i] = texel != 0 ? texel : FrameBlack;
    }
  }
}

}  // namespace

RotatedSpanFill ChooseRotatedSpanFill(bool transparent, bool mirrored) {
  if (transparent) return mirrored ? FillSpan<true, true> : FillSpan<true, false>;
  return mirrored ? FillSpan<false, true> : FillSpan<false, false>;
}
