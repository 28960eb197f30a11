// Reading the safe sets back and drawing them.
#include "beside/safe_overlay.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "beside/beside_state.h"
#include "platform/platform.h"
#include "player/player_run.h"

namespace {
// The last set read, kept: a paused frame draws the same one again. It belongs to one answer
// (Beside.answers counts them) and one frame of it.
struct SetCache {
  std::uint64_t answer = 0;
  bool clearance = false;  // the sets at the clearance radius, not the given one
  std::int64_t frame = 0;
  std::vector<std::uint64_t> rows = std::vector<std::uint64_t>(SafeSetBytes / sizeof(std::uint64_t));
  std::string packed;
};
SetCache Cache;

// Lights columns x0 .. x1 of screen row y.
void DrawRun(int x0, int x1, int y, ColorValue color) { DrawLine(x0, y, x1 + 1, y, color, 1); }

// The first column from `x` on whose bit is `set` in the row, or SafeWidth for none.
int NextColumn(const std::uint64_t* row, int x, bool set) {
  while (x < SafeWidth) {
    std::uint64_t word = row[x >> 6] >> (x & 63);
    if (!set) word = ~word;
    if (word != 0) return std::min(SafeWidth, x + std::countr_zero(word));
    x = (x | 63) + 1;
  }
  return SafeWidth;
}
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

const std::uint64_t* ReadSafeSet(std::int64_t frame) {
  const BesideAnswer& answer = Beside.answer;
  const std::vector<SafeSetPlace>& sets = Beside.atClearance ? answer.clearanceSafe : answer.safe;
  if (!BesideAnswered() || frame < 1 || frame > static_cast<std::int64_t>(sets.size())) return nullptr;
  if (Cache.answer == Beside.answers && Cache.clearance == Beside.atClearance && Cache.frame == frame)
    return Cache.rows.data();
  Cache.frame = 0;
  const SafeSetPlace& place = sets[static_cast<std::size_t>(frame - 1)];
  Cache.packed.resize(static_cast<std::size_t>(place.size));
  if (pread(Beside.child.sets, Cache.packed.data(), Cache.packed.size(), place.offset) !=
      static_cast<ssize_t>(Cache.packed.size()))
    return nullptr;
  uLongf size = SafeSetBytes;
  if (uncompress(reinterpret_cast<Bytef*>(Cache.rows.data()), &size, reinterpret_cast<const Bytef*>(Cache.packed.data()),
                 Cache.packed.size()) != Z_OK ||
      size != SafeSetBytes)
    return nullptr;
  Cache.answer = Beside.answers;
  Cache.clearance = Beside.atClearance;
  Cache.frame = frame;
  return Cache.rows.data();
}

void DrawSafeOverlay(std::int64_t frame) {
  Beside.shownFrame = frame;
  if (!Beside.overlay || !BesideAnswered()) return;
  const BesideAnswer& answer = Beside.answer;
  // Past the frames analysed there is nothing true to draw; the analysis's line says so.
  if (PastAnalysed()) return;
  if (answer.exact) {
    const std::uint64_t* rows = ReadSafeSet(frame);
    if (rows == nullptr) return;
    for (int r = 0; r < SafeHeight; ++r) {
      const std::uint64_t* row = rows + static_cast<std::size_t>(r) * SafeRowWords;
      for (int x = NextColumn(row, 0, true); x < SafeWidth;) {
        const int end = NextColumn(row, x, false);
        DrawRun(x + PlayerMinX, end - 1 + PlayerMinX, r + PlayerMinY, SafeTint());
        x = NextColumn(row, end, true);
      }
    }
    return;
  }
  // The search keeps one way, not the sets: where it goes over the next second; at the
  // clearance radius, the way found at that radius, with a circle of it where it stands.
  const auto& path = Beside.atClearance ? answer.clearancePath : answer.path;
  for (std::int64_t f = frame; f < frame + WayAheadFrames && f + 1 < static_cast<std::int64_t>(path.size()); ++f) {
    const BesidePoint& a = path[static_cast<std::size_t>(f)];
    const BesidePoint& b = path[static_cast<std::size_t>(f + 1)];
    DrawLine(a.x, a.y, b.x, b.y, WayTint(), 3);
  }
  if (Beside.atClearance && answer.clearance >= 0 && frame < static_cast<std::int64_t>(path.size())) {
    const BesidePoint& at = path[static_cast<std::size_t>(frame)];
    DrawRing(at.x, at.y, static_cast<int>(std::lround(answer.clearance)), WayTint());
  }
}

bool PastAnalysed() {
  return BesideAnswered() && Beside.answer.frames > 0 && Beside.shownFrame > Beside.answer.frames;
}

void DrawTightRegion(int playerX, int playerY) {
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
  // The hitbox at which this moment is the tightest: a circle of the clearance radius on the player.
  if (a.clearance >= 0) DrawRing(playerX, playerY, static_cast<int>(std::lround(a.clearance)), mark);
}
