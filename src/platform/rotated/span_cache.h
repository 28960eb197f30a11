// The span cache of the rotated draw: a draw's row spans relative to its centre, kept per
// image, sampled part, flags and turn, so a sprite that keeps its heading finds its spans
// once and draws them at any place (U and V depend only on the offsets from the centre).
// With transparency on, each span is cut to the pixels that sample drawn texels. The vector
// paths keep groups of pixels that their lanes test one by one; the portable path keeps
// each row's exact run, whose pixels need no test of the rule.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/rotated/lanes.h"
#include "platform/rotated/rotate.h"

namespace raster_span_cache {

constexpr int Lanes = 16;          // pixels in a whole group
constexpr int GroupCapacity = 38;  // groups an entry holds, whole and short together
constexpr int RowCapacity = 38;    // rows an entry holds

// What an entry lists, by the path that fills it.
enum class Layout : std::uint8_t {
  Groups,  // AVX-512 and AVX2: a whole group is two of AVX2's eight lanes, a short one is one
  Rows,    // portable
};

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
  std::uint8_t flags;  // 1 transparent, 2 mirrored, 4 the Rows layout

  bool operator==(const Key&) const = default;
};

// Groups: offsets (dx, dy) of each group's first pixel from the centre pixel (x, y), first
// the whole groups of Lanes pixels, then the short ones of Lanes / 2; no two overlap.
struct GroupOffsets {
  std::int8_t dx[GroupCapacity];
  std::int8_t dy[GroupCapacity];
};

// Rows: row top + i from the centre runs count[i] pixels (maybe none) from column first[i];
// every one of them samples inside the image.
struct RowRuns {
  std::int8_t first[RowCapacity];
  std::uint8_t count[RowCapacity];
};

// What covers every pixel such a draw changes (with transparency on, those that sample a
// texel other than 0; else those that sample inside), relative to the centre pixel.
struct alignas(64) Spans {
  Key key;
  bool usable;  // false when the spans do not fit an entry, or were not found unclipped
  std::uint8_t whole;  // whole groups, or with the Rows layout rows
  std::uint8_t shorts;
  std::int8_t left;  // the covered pixels' extent from the centre, both ends included
  std::int8_t right;
  std::int8_t top;
  std::int8_t bottom;
  std::uint16_t nextSet;  // where the draw that came after this one last time found its entry
  std::uint8_t nextWay;
  union {
    GroupOffsets groups;
    RowRuns rows;
  };
};

// A draw's turn as asked for, by the bits of its angle and scale, before they are quantised.
struct Turn {
  std::uint64_t angle;
  std::uint64_t scale;

  bool operator==(const Turn&) const = default;
};

inline bool FitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The key of a draw, false when its values do not fit one or the lanes of the fill. Inline,
// as every draw makes one and its values are still in registers.
inline bool KeyOf(const RotatedDraw& draw, Layout layout, Key& key) {
  if (!raster_lanes::FitsLanes<Lanes>(draw) || !FitsInt32(draw.c) || !FitsInt32(draw.s) || !FitsInt32(draw.uAtCentre) ||
      !FitsInt32(draw.vAtCentre)) {
    return false;
  }
  key = {draw.origin,
         ImageStoreGeneration(),
         static_cast<std::int32_t>(draw.c),
         static_cast<std::int32_t>(draw.s),
         static_cast<std::int32_t>(draw.uAtCentre),
         static_cast<std::int32_t>(draw.vAtCentre),
         static_cast<std::int16_t>(draw.width),
         static_cast<std::int16_t>(draw.height),
         static_cast<std::uint8_t>((draw.transparent ? 1 : 0) | (draw.mirrored ? 2 : 0) |
                                   (layout == Layout::Rows ? 4 : 0))};
  return true;
}
// The kept spans for key, or nullptr. The entry the next draw is expected to use is tried
// before the key is hashed.
const Spans* LookUp(const Key& key);
// Sprites come in the same order frame after frame and most keep their turn, so each entry
// remembers the turn whose C and S its key holds: C and S of turn, without the sine and
// cosine, when the entry the next draw is expected to use was last drawn with it; else false.
bool ExpectedTurn(const Turn& turn, std::int64_t& c, std::int64_t& s);
// Notes that turn quantises to the C and S of spans' key; only a draw that found them so may.
void NoteTurn(const Spans& spans, const Turn& turn);
// Finds and keeps the spans of a draw whose conservative box, given in its row and column
// fields, lies inside the frame with room to spare (so nothing was clipped); with unclipped
// false it keeps an entry that says the draw takes the usual path.
const Spans& Store(const Key& key, const RotatedDraw& draw, bool unclipped);
// Whether every covered pixel lies in the frame for the centre (x, y).
inline bool FitsFrame(const Spans& spans, int x, int y) {
  return std::int64_t{x} + spans.left >= 0 && std::int64_t{x} + spans.right < ScreenWidth &&
         std::int64_t{y} + spans.top >= 0 && std::int64_t{y} + spans.bottom < ScreenHeight;
}
// Forgets every entry.
void Clear();

// The fill reads the offsets sixteen at a time, and may read this far past the last entry's.
constexpr int ReadPast = Lanes;

// Fill a usable entry that fits the frame at the draw's centre: the groups, testing each
// pixel against the rule, on a CPU that has the instructions (RotatedDrawPathAvailable);
// or the rows.
void FillAvx512(const RotatedDraw& draw, const Spans& spans);
void FillAvx2(const RotatedDraw& draw, const Spans& spans);
void FillRows(const RotatedDraw& draw, const Spans& spans);

}  // namespace raster_span_cache
