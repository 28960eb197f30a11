// The frame's copy-out: only marked chunks are read and cleared, and only those or the ones
// the target does not hold black are written.
#include "platform/raster/frame_copy.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t ChunkBytes = FrameChunkPixels * sizeof(ColorValue);

bool ChunkIsBlack(const ColorValue* chunk) {
  for (int i = 0; i < FrameChunkPixels; ++i) {
    if (chunk[i] != FrameBlack) return false;
  }
  return true;
}

// Copies one chunk out, or writes black where it was not drawn, and says whether the target
// now holds black there.
bool CopyChunkPortable(std::uint8_t* target, ColorValue* source, bool drawn) {
  if (!drawn) {
    std::fill_n(reinterpret_cast<ColorValue*>(target), FrameChunkPixels, FrameBlack);
    return true;
  }
  std::memcpy(target, source, ChunkBytes);
  const bool black = ChunkIsBlack(source);
  std::fill_n(source, FrameChunkPixels, FrameBlack);
  return black;
}

#if defined(__x86_64__)
bool CopyChunkStreaming(std::uint8_t* target, ColorValue* source, bool drawn) {
  auto* to = reinterpret_cast<__m128i*>(target);
  auto* from = reinterpret_cast<__m128i*>(source);
  const __m128i black = _mm_set1_epi32(static_cast<int>(FrameBlack));
  if (!drawn) {
    for (int i = 0; i < 4; ++i) _mm_stream_si128(to + i, black);
    return true;
  }
  __m128i differs = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i pixels = _mm_load_si128(from + i);
    _mm_stream_si128(to + i, pixels);
    _mm_store_si128(from + i, black);
    differs = _mm_or_si128(differs, _mm_xor_si128(pixels, black));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differs, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// The pass over the rows that both copies share: each chunk drawn, or not known black in
// the target, goes through copy(row, chunk, source, drawn), which says whether the target now
// holds black there; the marks are cleared as it goes.
template <typename CopyChunk>
void CopyMarkedChunks(FrameCopyShadow& shadow, CopyChunk copy) {
  for (int y = 0; y < ScreenHeight; ++y) {
    const std::uint64_t drawn = FrameDrawnChunks[y];
    std::uint64_t black = shadow.blackChunks[y];
    std::uint64_t pending = (drawn | ~black) & FrameEveryChunk;
    ColorValue* source = FramePixels + y * ScreenWidth;
    while (pending != 0) {
      const int chunk = __builtin_ctzll(pending);
      const std::uint64_t bit = std::uint64_t{1} << chunk;
      pending &= pending - 1;
      const bool nowBlack = copy(y, chunk, source + chunk * FrameChunkPixels, (drawn & bit) != 0);
      black = nowBlack ? black | bit : black & ~bit;
    }
    shadow.blackChunks[y] = black;
    FrameDrawnChunks[y] = 0;
  }
}

// A shadow that follows a target of this origin and pitch, forgetting what it knew of another.
void FollowTarget(FrameCopyShadow& shadow, const void* target, std::ptrdiff_t pitch) {
  if (shadow.pixels == target && shadow.pitch == pitch) return;
  shadow = FrameCopyShadow{};
  shadow.pixels = target;
  shadow.pitch = pitch;
}
}  // namespace

void CopyFrameAndClear(std::uint8_t* target, std::ptrdiff_t pitch, FrameCopyShadow& shadow) {
  FollowTarget(shadow, target, pitch);
  bool (*copyChunk)(std::uint8_t*, ColorValue*, bool) = CopyChunkPortable;
#if defined(__x86_64__)
  const bool aligned = reinterpret_cast<std::uintptr_t>(target) % 16 == 0 && pitch % 16 == 0;
  if (aligned) copyChunk = CopyChunkStreaming;
#endif
  CopyMarkedChunks(shadow, [&](int y, int chunk, ColorValue* source, bool drawn) {
    return copyChunk(target + y * pitch + chunk * ChunkBytes, source, drawn);
  });
#if defined(__x86_64__)
  if (aligned) _mm_sfence();  // the streamed rows are in memory before the target is read
#endif
}

namespace {
// One chunk widened `scale` times into `scale` target rows, or black where it was not drawn;
// says whether the target now holds black there.
template <int Scale>
bool CopyChunkScaled(std::uint8_t* target, std::ptrdiff_t pitch, ColorValue* source, bool drawn) {
  ColorValue wide[FrameChunkPixels * Scale];
  bool black = true;
  if (!drawn) {
    std::fill_n(wide, FrameChunkPixels * Scale, FrameBlack);
  } else {
    for (int i = 0; i < FrameChunkPixels; ++i) {
      const ColorValue pixel = source[i];
      black = black && pixel == FrameBlack;
      for (int k = 0; k < Scale; ++k) wide[i * Scale + k] = pixel;
    }
    std::fill_n(source, FrameChunkPixels, FrameBlack);
  }
  for (int r = 0; r < Scale; ++r) std::memcpy(target + r * pitch, wide, sizeof wide);
  return black;
}

template <int Scale>
void CopyScaled(std::uint8_t* target, std::ptrdiff_t pitch, FrameCopyShadow& shadow) {
  CopyMarkedChunks(shadow, [&](int y, int chunk, ColorValue* source, bool drawn) {
    return CopyChunkScaled<Scale>(target + y * Scale * pitch + chunk * ChunkBytes * Scale, pitch, source, drawn);
  });
}
}  // namespace

void CopyFrameScaledAndClear(std::uint8_t* target, std::ptrdiff_t pitch, int scale, FrameCopyShadow& shadow) {
  if (scale <= 1) {
    CopyFrameAndClear(target, pitch, shadow);
    return;
  }
  // The shadow's pitch is the target's per frame row, so that a change of scale is a new target.
  FollowTarget(shadow, target, pitch * scale);
  switch (scale) {
    case 2: CopyScaled<2>(target, pitch, shadow); break;
    case 3: CopyScaled<3>(target, pitch, shadow); break;
    default: CopyScaled<4>(target, pitch, shadow); break;
  }
}
