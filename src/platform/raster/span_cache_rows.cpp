// The portable fill of a cached entry: each row's run at this draw's centre, stepping the
// texel along it. Every pixel of a run samples inside, so only the texel is tested.
#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/raster/span_cache.h"

namespace raster_span_cache {
namespace {

using std::int64_t;

template <bool Transparent, bool Mirrored>
void Fill(const RotatedDraw& draw, const Spans& spans) {
  const int64_t c = draw.c;
  const int64_t s = draw.s;
  const ColorValue* origin = draw.origin;
  const int stride = draw.stride;
  ColorValue* row = FramePixels + (draw.y + spans.top) * ScreenWidth + draw.x;
  // U and V at k = 0 (DX = 1) on the top row; each row down adds 2S to U and 2C to V.
  const int64_t dy = 2 * int64_t{spans.top} + 1;
  int64_t uRow = c + dy * s + draw.uAtCentre;
  int64_t vRow = dy * c - s + draw.vAtCentre;
  // Inside the image U and V fit 32 bits, so the steps along a run do too.
  const auto uStep = static_cast<std::int32_t>(2 * c);
  const auto vStep = static_cast<std::int32_t>(-2 * s);
  for (int i = 0; i < spans.whole; ++i, row += ScreenWidth, uRow += 2 * s, vRow += 2 * c) {
    const int first = spans.rows.first[i];
    const int count = spans.rows.count[i];
    auto u = static_cast<std::int32_t>(uRow + first * int64_t{uStep});
    auto v = static_cast<std::int32_t>(vRow + first * int64_t{vStep});
    ColorValue* to = row + first;
    for (int j = 0; j < count; ++j, u += uStep, v += vStep) {
      const int tx = u >> RotatedTexelShift;
      const int ty = v >> RotatedTexelShift;
      const ColorValue texel = origin[ty * stride + (Mirrored ? -tx : tx)];
      if constexpr (Transparent) {
        to[j] = texel != 0 ? texel : to[j];
      } else {
        to[j] = texel != 0 ? texel : FrameBlack;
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
