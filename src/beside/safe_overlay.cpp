// Reading the safe sets back and drawing them.
#include "beside/safe_overlay.h"

#include <unistd.h>
#include <zlib.h>

#include <cmath>

#include "beside/beside_state.h"
#include "platform/platform.h"

namespace {
// The last set read, kept: a paused frame draws the same one again.
struct SetCache {
  int sets = -1;
  std::int64_t offset = -1;
  std::vector<std::uint64_t> rows;
};
SetCache Cache;

// Lights columns x0 .. x1 of screen row y.
void DrawRun(int x0, int x1, int y, ColorValue color) { DrawLine(x0, y, x1 + 1, y, color, 1); }
}  // namespace

ColorValue SafeTint() { return RgbColor(0, 56, 24); }
ColorValue WayTint() { return RgbColor(0, 72, 112); }
// The report picture's magenta, so that both mark the tightest moment alike.
ColorValue TightMark() { return RgbColor(255, 51, 255); }

bool PackSafeSet(const void* rows, std::string& packed) {
  uLongf size = compressBound(SafeSetBytes);
  packed.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, static_cast<const Bytef*>(rows), SafeSetBytes, 1) !=
      Z_OK)
    return false;
  packed.resize(size);
  return true;
}

bool ReadSafeSet(std::int64_t frame, std::vector<std::uint64_t>& rows) {
  rows.clear();
  const BesideAnswer& answer = Beside.answer;
  if (!BesideAnswered() || frame < 1 || frame > static_cast<std::int64_t>(answer.safe.size())) return false;
  const SafeSetPlace& place = answer.safe[static_cast<std::size_t>(frame - 1)];
  if (Cache.sets == Beside.child.sets && Cache.offset == place.offset) {
    rows = Cache.rows;
    return true;
  }
  std::string packed(static_cast<std::size_t>(place.size), '\0');
  if (pread(Beside.child.sets, packed.data(), packed.size(), place.offset) != static_cast<ssize_t>(packed.size()))
    return false;
  rows.assign(SafeSetBytes / sizeof(std::uint64_t), 0);
  uLongf size = SafeSetBytes;
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK ||
      size != SafeSetBytes) {
    rows.clear();
    return false;
  }
  Cache = SetCache{Beside.child.sets, place.offset, rows};
  return true;
}

void DrawSafeOverlay(std::int64_t frame) {
  if (!Beside.overlay || !BesideAnswered()) return;
  const BesideAnswer& answer = Beside.answer;
  if (answer.exact) {
    std::vector<std::uint64_t> rows;
    if (!ReadSafeSet(frame, rows)) return;
    for (int r = 0; r < SafeHeight; ++r) {
      const std::uint64_t* row = rows.data() + static_cast<std::size_t>(r) * SafeRowWords;
      int start = -1;
      for (int x = 0; x <= SafeWidth; ++x) {
        const bool in = x < SafeWidth && ((row[x >> 6] >> (x & 63)) & 1u) != 0;
        if (in && start < 0) start = x;
        if (!in && start >= 0) {
          DrawRun(start + PlayerMinX, x - 1 + PlayerMinX, r + PlayerMinY, SafeTint());
          start = -1;
        }
      }
    }
    return;
  }
  // The search keeps one way, not the sets: where it goes over the next second.
  const auto& path = answer.path;
  for (std::int64_t f = frame; f < frame + WayAheadFrames && f + 1 < static_cast<std::int64_t>(path.size()); ++f) {
    const BesidePoint& a = path[static_cast<std::size_t>(f)];
    const BesidePoint& b = path[static_cast<std::size_t>(f + 1)];
    DrawLine(a.x, a.y, b.x, b.y, WayTint(), 3);
  }
}

void DrawTightRegion() {
  const BesideAnswer& a = Beside.answer;
  if (!BesideAnswered() || a.closesFrame == 0) return;
  const ColorValue mark = TightMark();
  // As the report draws it: the box two pixels outside the region, so that a region of one
  // position still shows one, and a cross 13 pixels across on its centre.
  const int left = a.regionLeft - 2, top = a.regionTop - 2, right = a.regionRight + 2, bottom = a.regionBottom + 2;
  DrawLine(left, top, right + 1, top, mark, 1);
  DrawLine(left, bottom, right + 1, bottom, mark, 1);
  DrawLine(left, top, left, bottom + 1, mark, 1);
  DrawLine(right, top, right, bottom + 1, mark, 1);
  const int x = static_cast<int>(std::lround(a.closesX));
  const int y = static_cast<int>(std::lround(a.closesY));
  DrawLine(x - 6, y, x + 7, y, mark, 1);
  DrawLine(x, y - 6, x, y + 7, mark, 1);
}
