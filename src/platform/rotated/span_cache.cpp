// The span cache's table and the finding of an entry's spans, row by row, by the same
// conservative estimate the lanes use: each span is a hair wider than the pixels that
// sample inside, which the fill's per-pixel test makes exact. With transparency on, the
// rule itself then trims each span to its first and last pixel that draws a texel; for the
// portable rows it trims each span to the pixels that sample inside in any case.
#include "platform/rotated/span_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/rotated/lanes.h"

namespace raster_span_cache {
namespace {

using std::int64_t;

// Eight ways a set and room for three times the full pool's sprites, so that hardly any set
// holds more sprites than ways, where each frame would evict what the next one needs.
constexpr int SetBits = 12;
constexpr int Sets = 1 << SetBits;
constexpr int Ways = 8;

static_assert(sizeof(Spans) == 128, "an entry fills two cache lines");
static_assert(Sets <= 1 << 16 && Ways <= 1 << 8, "an entry names the next one in 16 and 8 bits");

struct Entries {
  Spans entries[Sets][Ways];  // 4 MB, touched only as entries are used
  std::int8_t readPast[ReadPast];
};
Entries Table;
// A few bits of each entry's key, to pass over most other ways without reading them.
std::uint32_t Tags[Sets][Ways];
std::uint8_t Victim[Sets];  // the way a miss replaces next, in turn
// The turn each entry was last drawn with, all bits 0 (a scale of 0, which no draw has) when
// none: kept beside the entries, which have no room for it.
Turn Turns[Sets][Ways];
Spans* Last = nullptr;      // the entry the last draw used

// Sprites are drawn in the same order frame after frame, so each entry remembers the one
// the next draw used, and that one is fetched from memory while this draw fills its pixels.
Spans& Follow(int set, int way) {
  Spans& spans = Table.entries[set][way];
  if (Last != nullptr) {
    Last->nextSet = static_cast<std::uint16_t>(set);
    Last->nextWay = static_cast<std::uint8_t>(way);
  }
  Last = &spans;
  const Spans& next = Table.entries[spans.nextSet][spans.nextWay];
  __builtin_prefetch(&Tags[spans.nextSet]);
  __builtin_prefetch(&Turns[spans.nextSet][spans.nextWay]);
  __builtin_prefetch(&next);
  __builtin_prefetch(reinterpret_cast<const char*>(&next) + 64);
  return spans;
}

std::uint64_t HashOf(const Key& key) {
  std::uint64_t mix = (std::uint64_t{static_cast<std::uint32_t>(key.c)} << 32 | static_cast<std::uint32_t>(key.s)) *
                      0x9E3779B97F4A7C15u;
  mix ^= (std::uint64_t{static_cast<std::uint32_t>(key.uAtCentre)} << 32 | static_cast<std::uint32_t>(key.vAtCentre)) *
         0xC2B2AE3D27D4EB4Fu;
  mix ^= (std::uint64_t{static_cast<std::uint32_t>(key.width)} << 32 | static_cast<std::uint32_t>(key.height)) *
         0x165667B19E3779F9u;
  mix ^= (reinterpret_cast<std::uintptr_t>(key.origin) + (std::uint64_t{key.generation} << 40) + key.flags) *
         0x94D049BB133111EBu;
  mix ^= mix >> 29;
  return mix * 0xBF58476D1CE4E5B9u;
}

std::uint32_t SetOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> (64 - SetBits)); }
// Never 0, which marks a way that was never filled.
std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash) | 1u; }

bool FitsOffset(int64_t value) { return value >= -128 && value <= 127; }

// Whether the pixel k columns right of the centre on row r samples inside the sampled
// rectangle, and (with texel true) a texel other than 0 there, by the rule itself.
bool Samples(const RotatedDraw& draw, int64_t k, int64_t r, bool texel) {
  const int64_t dx = 2 * k + 1;
  const int64_t dy = 2 * r + 1;
  const int64_t u = dx * draw.c + dy * draw.s + draw.uAtCentre;
  const int64_t v = dy * draw.c - dx * draw.s + draw.vAtCentre;
  if (u < 0 || v < 0 || u >= int64_t{draw.width} << RotatedTexelShift ||
      v >= int64_t{draw.height} << RotatedTexelShift) {
    return false;
  }
  const int64_t tx = u >> RotatedTexelShift;
  const int64_t ty = v >> RotatedTexelShift;
  return !texel || draw.origin[ty * draw.stride + (draw.mirrored ? -tx : tx)] != 0;
}

// Lists the groups of every row of the draw's box into spans; false when they do not fit.
bool FindGroups(const RotatedDraw& draw, Spans& spans) {
  const int64_t c = draw.c;
  const int64_t s = draw.s;
  const raster_lanes::Axis u(2 * c, int64_t{draw.width} << RotatedTexelShift);
  const raster_lanes::Axis v(-2 * s, int64_t{draw.height} << RotatedTexelShift);
  const int64_t kFirst = draw.columnFirst - int64_t{draw.x};
  const int64_t kLast = draw.columnLast - int64_t{draw.x};
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  bool any = false;
  int whole = 0, shorts = 0;
  std::int8_t shortDx[GroupCapacity], shortDy[GroupCapacity];
  for (int64_t r = draw.rowFirst - int64_t{draw.y}; r <= draw.rowLast - int64_t{draw.y}; ++r) {
    // U and V at k = px - x = 0, that is DX = 1, on the row DY = 2r + 1.
    const int64_t dy = 2 * r + 1;
    int64_t first = 0;
    int64_t last = 0;
    raster_lanes::EstimateRowSpan(u, v, c + dy * s + draw.uAtCentre, dy * c - s + draw.vAtCentre, kFirst, kLast, first,
                                  last);
    if (draw.transparent) {
      while (first <= last && !Samples(draw, first, r, true)) ++first;
      while (last > first && !Samples(draw, last, r, true)) --last;
    }
    const int64_t count = last - first + 1;
    if (count <= 0) continue;
    // Whole groups, then a short one when the rest is 1 to Lanes / 2 pixels, as the AVX-512 rows do.
    int64_t rowWhole = count / Lanes;
    const int64_t rest = count % Lanes;
    rowWhole += rest > Lanes / 2 ? 1 : 0;
    const bool rowShort = rest > 0 && rest <= Lanes / 2;
    const int64_t end = first + rowWhole * Lanes + (rowShort ? Lanes / 2 : 0) - 1;
    if (!FitsOffset(r) || !FitsOffset(first) || !FitsOffset(end) ||
        whole + shorts + rowWhole + (rowShort ? 1 : 0) > GroupCapacity) {
      return false;
    }
    for (int64_t g = 0; g < rowWhole; ++g, ++whole) {
      spans.groups.dx[whole] = static_cast<std::int8_t>(first + g * Lanes);
      spans.groups.dy[whole] = static_cast<std::int8_t>(r);
    }
    if (rowShort) {
      shortDx[shorts] = static_cast<std::int8_t>(first + rowWhole * Lanes);
      shortDy[shorts] = static_cast<std::int8_t>(r);
      ++shorts;
    }
    left = any ? std::min(left, first) : first;
    right = any ? std::max(right, end) : end;
    top = any ? top : r;
    bottom = r;
    any = true;
  }
  std::copy(shortDx, shortDx + shorts, spans.groups.dx + whole);
  std::copy(shortDy, shortDy + shorts, spans.groups.dy + whole);
  spans.whole = static_cast<std::uint8_t>(whole);
  spans.shorts = static_cast<std::uint8_t>(shorts);
  spans.left = static_cast<std::int8_t>(left);
  spans.right = static_cast<std::int8_t>(right);
  spans.top = static_cast<std::int8_t>(top);
  spans.bottom = static_cast<std::int8_t>(bottom);
  return true;
}

// Lists each row of the draw's box as its exact run into spans; false when they do not fit.
// The pixels that sample inside a row lie in one run, as the sampled rectangle is convex,
// so trimming the estimate at both ends leaves only such pixels.
bool FindRows(const RotatedDraw& draw, Spans& spans) {
  const int64_t c = draw.c;
  const int64_t s = draw.s;
  const raster_lanes::Axis u(2 * c, int64_t{draw.width} << RotatedTexelShift);
  const raster_lanes::Axis v(-2 * s, int64_t{draw.height} << RotatedTexelShift);
  const int64_t kFirst = draw.columnFirst - int64_t{draw.x};
  const int64_t kLast = draw.columnLast - int64_t{draw.x};
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  int rows = 0;  // from top to the last row with pixels so far
  bool any = false;
  for (int64_t r = draw.rowFirst - int64_t{draw.y}; r <= draw.rowLast - int64_t{draw.y}; ++r) {
    const int64_t dy = 2 * r + 1;
    int64_t first = 0;
    int64_t last = 0;
    raster_lanes::EstimateRowSpan(u, v, c + dy * s + draw.uAtCentre, dy * c - s + draw.vAtCentre, kFirst, kLast, first,
                                  last);
    while (first <= last && !Samples(draw, first, r, draw.transparent)) ++first;
    while (last > first && !Samples(draw, last, r, draw.transparent)) --last;
    const int64_t count = last - first + 1;
    if (count <= 0) continue;
    if (!any) top = r;
    const int64_t row = r - top;
    if (!FitsOffset(r) || !FitsOffset(first) || !FitsOffset(last) || count > 255 || row >= RowCapacity) return false;
    // Rows between runs that draw nothing.
    for (; rows < row; ++rows) spans.rows.count[rows] = 0;
    spans.rows.first[row] = static_cast<std::int8_t>(first);
    spans.rows.count[row] = static_cast<std::uint8_t>(count);
    rows = static_cast<int>(row) + 1;
    left = any ? std::min(left, first) : first;
    right = any ? std::max(right, last) : last;
    bottom = r;
    any = true;
  }
  spans.whole = static_cast<std::uint8_t>(rows);
  spans.shorts = 0;
  spans.left = static_cast<std::int8_t>(left);
  spans.right = static_cast<std::int8_t>(right);
  spans.top = static_cast<std::int8_t>(top);
  spans.bottom = static_cast<std::int8_t>(bottom);
  return true;
}

}  // namespace

const Spans* LookUp(const Key& key) {
  if (Last != nullptr && Table.entries[Last->nextSet][Last->nextWay].key == key) {
    return &Follow(Last->nextSet, Last->nextWay);
  }
  const std::uint64_t hash = HashOf(key);
  const std::uint32_t set = SetOf(hash);
  const std::uint32_t tag = TagOf(hash);
  // The way whose tag matches, found without a branch per way; a second match is rare.
  unsigned matches = 0;
  for (int way = 0; way < Ways; ++way) matches |= (Tags[set][way] == tag ? 1u : 0u) << way;
  while (matches != 0) {
    const int way = __builtin_ctz(matches);
    if (Table.entries[set][way].key == key) return &Follow(static_cast<int>(set), way);
    matches &= matches - 1;
  }
  return nullptr;
}

const Spans& Store(const Key& key, const RotatedDraw& draw, bool unclipped) {
  const std::uint64_t hash = HashOf(key);
  const std::uint32_t set = SetOf(hash);
  const int way = Victim[set];
  Victim[set] = static_cast<std::uint8_t>((way + 1) % Ways);
  Tags[set][way] = TagOf(hash);
  Turns[set][way] = {};
  Spans& spans = Follow(static_cast<int>(set), way);
  spans.key = key;
  spans.usable = unclipped && ((key.flags & 4) != 0 ? FindRows(draw, spans) : FindGroups(draw, spans));
  return spans;
}

bool ExpectedTurn(const Turn& turn, int64_t& c, int64_t& s) {
  if (Last == nullptr || !(Turns[Last->nextSet][Last->nextWay] == turn)) return false;
  const Key& key = Table.entries[Last->nextSet][Last->nextWay].key;
  c = key.c;
  s = key.s;
  return true;
}

void NoteTurn(const Spans& spans, const Turn& turn) {
  const auto entry = static_cast<std::size_t>(&spans - &Table.entries[0][0]);
  Turns[entry / Ways][entry % Ways] = turn;
}

void Clear() {
  for (auto& set : Tags) {
    for (std::uint32_t& tag : set) tag = 0;
  }
  for (auto& set : Table.entries) {
    for (Spans& spans : set) spans.key = {};
  }
  for (auto& set : Turns) {
    for (Turn& turn : set) turn = {};
  }
  // The entries' links to the next draw's entry stay: they are only a guess.
}

}  // namespace raster_span_cache
