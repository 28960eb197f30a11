// The portable fill of a cached entry: each row's run at this draw's centre, stepping the
// texel along it. Every pixel of a run samples inside, so only the texel is tested.
#include <cstddef>
#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/rotated/span_cache.h"

namespace raster_span_cache {
namespace {

using std::int64_t;

template <bool Transparent, bool Mirrored>
void Fill(const RotatedDraw& draw, const Spans& spans) {
  const int64_t c = draw.c;
  const int64_t s = draw.s;
  const ColorValue* origin = draw.origin;
  const std::ptrdiff_t stride = draw.stride;
  const int rows = spans.whole;
  const std::int8_t* firsts = spans.rows.first;
  const std::uint8_t* counts = spans.rows.count;
  ColorValue* row = FramePixels + (draw.y + spans.top) * ScreenWidth + draw.x;
  // U and V at k = 0 (DX = 1) on the top row; each row down adds 2S to U and 2C to V.
  const int64_t dy = 2 * int64_t{spans.top} + 1;
  int64_t uRow = c + dy * s + draw.uAtCentre;
  int64_t vRow = dy * c - s + draw.vAtCentre;
  const int64_t uStep = 2 * c;
  const int64_t vStep = -2 * s;
  for (int i = 0; i < rows; ++i, row += ScreenWidth, uRow += 2 * s, vRow += 2 * c) {
    const int first = firsts[i];
    int64_t u = uRow + first * uStep;
    int64_t v = vRow + first * vStep;
    ColorValue* to = row + first;
    ColorValue* const end = to + counts[i];
    for (; to != end; ++to, u += uStep, v += vStep) {
      const std::ptrdiff_t tx = u >> RotatedTexelShift;
      const std::ptrdiff_t ty = v >> RotatedTexelShift;
      const ColorValue texel = origin[ty * stride + (Mirrored ? -tx : tx)];
      if constexpr (Transparent) {
        *to = texel != 0 ? texel : *to;
      } else {
        *to = texel != 0 ? texel : FrameBlack;
      }
    }
  }
}

}  // namespace

void FillRows(const RotatedDraw& draw, const Spans& spans) {
  if (draw.transparent) {
    draw.mirrored ? Fill<true, true>(draw, spans) : Fill<true, false>(draw, spans);
  } else {
    draw.mirrored ? Fill<false, true>(draw, spans) : Fill<false, false>(draw, spans);
  }
}

}  // namespace raster_span_cache
