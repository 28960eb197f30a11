// The span cache of the rotated draw: a draw's row spans relative to its centre, kept per
// image, sampled part, flags and turn, so a sprite that keeps its heading finds its spans
// once and draws them at any place (U and V depend only on the offsets from the centre).
// With transparency on, each span is cut to the pixels that sample drawn texels.
#pragma once

#include <cstdint>

#include "platform/raster/rotate.h"

namespace raster_span_cache {

constexpr int Lanes = 16;          // pixels in a whole group
constexpr int GroupCapacity = 38;  // groups an entry holds, whole and short together

// Everything the spans are found from; a null origin marks an empty entry.
struct Key {
  const ColorValue* origin;
  std::uint32_t generation;  // of the image store, as storage may be reused after a reset
  std::int32_t c;
  std::int32_t s;
  std::int32_t uAtCentre;
  std::int32_t vAtCentre;
  std::int16_t width;
  std::int16_t height;
  std::uint8_t flags;  // 1 transparent, 2 mirrored

  bool operator==(const Key&) const = default;
};

// The groups that cover every pixel such a draw changes (with transparency on, those that
// sample a texel other than 0; else those that sample inside), as offsets (dx, dy) of each
// group's first pixel from the centre pixel (x, y): first the whole groups of Lanes pixels,
// then the short ones of Lanes / 2; no two overlap.
struct alignas(64) Spans {
  Key key;
  bool usable;  // false when the groups do not fit an entry, or were not found unclipped
  std::uint8_t whole;
  std::uint8_t shorts;
  std::int8_t left;  // the covered pixels' extent from the centre, both ends included
  std::int8_t right;
  std::int8_t top;
  std::int8_t bottom;
  std::uint16_t nextSet;  // where the draw that came after this one last time found its entry
  std::uint8_t nextWay;
  std::int8_t dx[GroupCapacity];
  std::int8_t dy[GroupCapacity];
};

// The key of a draw, false when its values do not fit one or the lanes of the fill.
bool KeyOf(const RotatedDraw& draw, Key& key);
// The kept spans for key, or nullptr.
const Spans* LookUp(const Key& key);
// Finds and keeps the spans of a draw whose conservative box, given in its row and column
// fields, lies inside the frame with room to spare (so nothing was clipped); with unclipped
// false it keeps an entry that says the draw takes the usual path.
const Spans& Store(const Key& key, const RotatedDraw& draw, bool unclipped);
// Whether every covered pixel lies in the frame for the centre (x, y).
bool FitsFrame(const Spans& spans, int x, int y);
// Forgets every entry.
void Clear();

// The fill reads the offsets sixteen at a time, and may read this far past the last entry's.
constexpr int ReadPast = Lanes;

// Fills the cached groups of a usable entry that fits the frame at the draw's centre,
// testing each pixel against the rule. AVX-512 only (RotatedDrawPathAvailable).
void FillAvx512(const RotatedDraw& draw, const Spans& spans);

}  // namespace raster_span_cache
