// The layered sets of a held input, a frame at a time, and the held way read back from them.
#include "analysis/reach/held_sets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "analysis/reach/exact_analysis.h"

namespace {

// Positions a bullet hits, cleared from the open grid: the hit rule's own rows, as the sets
// of bits take them (RemoveHits).
void CloseHits(std::vector<std::uint8_t>& open, const BulletPoint& bullet, const ContactRadii& radii) {
  int top = 0;
  int bottom = 0;
  if (!HitRowSpan(bullet, radii, top, bottom)) return;
  ForEachHitRun(bullet, radii, top, bottom, [&](int row, int x0, int x1) {
    std::memset(&open[static_cast<std::size_t>(row) * HeldRowStride + static_cast<std::size_t>(x0)], 0,
                static_cast<std::size_t>(x1 - x0 + 1));
  });
}

// Row `ty` of one input's grid for the frame being made: the states of the rows that move
// onto it (one, or several where the move is clamped at the top or bottom), each kept one
// frame more or begun after a state free to change, moved by the input (columns pushed past
// an edge landing on it), less the positions hit. Returns the row's OR, 0 when it is empty.
// Inlined into a plain and an AVX2 build of the frame.
[[gnu::always_inline]] inline std::uint8_t HoldRow(const std::uint8_t* __restrict counts,
                                                   const std::uint8_t* __restrict ready,
                                                   const std::uint8_t* __restrict open, std::uint8_t* __restrict target,
                                                   std::uint8_t* __restrict nextReady, std::uint8_t* __restrict s,
                                                   int ty, int dx, int dy, std::uint8_t hold) {
  // The source rows: those y whose clamp(y + dy) is ty.
  int y0 = ty - dy;
  int y1 = ty - dy;
  if (ty == 0 && dy < 0) y0 = 0;
  if (ty == ReachHeight - 1 && dy > 0) y1 = ReachHeight - 1;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, ReachHeight - 1);
  std::uint8_t* __restrict out = target;
  // Kept one frame more (a count stops at H), or begun here after a state free to change.
  const auto state = [hold](std::uint8_t count, std::uint8_t begun) {
    std::uint8_t kept = static_cast<std::uint8_t>(count + 1);
    kept = kept < hold ? kept : hold;
    kept = count != 0 ? kept : 0;
    return kept > begun ? kept : begun;
  };
  if (y0 == y1) {
    // One source row: read it shifted (the pads, and the margins before the first row and
    // after the last, hold 0, so columns moved in from outside the box come in empty).
    const std::uint8_t* __restrict c = counts + static_cast<std::ptrdiff_t>(y0) * HeldRowStride - dx;
    const std::uint8_t* __restrict r = ready + static_cast<std::ptrdiff_t>(y0) * HeldRowStride - dx;
    for (int x = 0; x < HeldRowStride; ++x) out[x] = state(c[x], r[x]);
    // Columns pushed past an edge land on it.
    const std::uint8_t* __restrict c0 = counts + static_cast<std::ptrdiff_t>(y0) * HeldRowStride;
    const std::uint8_t* __restrict r0 = ready + static_cast<std::ptrdiff_t>(y0) * HeldRowStride;
    for (int x = 0; x < -dx; ++x) out[0] = std::max(out[0], state(c0[x], r0[x]));
    for (int x = ReachWidth - dx; x < ReachWidth; ++x)
      out[ReachWidth - 1] = std::max(out[ReachWidth - 1], state(c0[x], r0[x]));
  } else {
    for (int x = 0; x < HeldRowStride; ++x) out[x] = 0;
    for (int y = y0; y <= y1; ++y) {
      const std::uint8_t* __restrict c = counts + static_cast<std::size_t>(y) * HeldRowStride;
      const std::uint8_t* __restrict r = ready + static_cast<std::size_t>(y) * HeldRowStride;
      std::uint8_t* __restrict row = s + HeldMargin;
      for (int x = 0; x < HeldRowStride; ++x) row[x] = state(c[x], r[x]);
      const std::uint8_t* __restrict shifted = s + HeldMargin - dx;
      for (int x = 0; x < HeldRowStride; ++x) out[x] = out[x] > shifted[x] ? out[x] : shifted[x];
      // Columns pushed past an edge land on it (the margins and pads hold 0).
      for (int x = 0; x < -dx; ++x) out[0] = std::max(out[0], row[x]);
      for (int x = ReachWidth - dx; x < ReachWidth; ++x) out[ReachWidth - 1] = std::max(out[ReachWidth - 1], row[x]);
    }
  }
  std::uint8_t any = 0;
  for (int x = 0; x < HeldRowStride; ++x) {
    const std::uint8_t v = static_cast<std::uint8_t>(out[x] & open[x]);
    out[x] = v;
    nextReady[x] = static_cast<std::uint8_t>(nextReady[x] | (v == hold ? 1 : 0));
    any = static_cast<std::uint8_t>(any | v);
  }
  return any;
}

// One frame from the grids `counts`, `ready` (margins included) to `nextCounts`,
// `nextReady`, through `open`; false when no state is left.
struct HeldStep {
  const std::uint8_t* counts;
  const std::uint8_t* ready;
  const HeldRows* rows;
  std::uint8_t* nextCounts;
  std::uint8_t* nextReady;
  HeldRows* nextRows;
  const std::uint8_t* open;
  std::uint8_t* row;
  int hold;
};

[[gnu::always_inline]] inline bool AdvanceHoldBody(const HeldStep& h) {
  const auto hold = static_cast<std::uint8_t>(h.hold);
  // The rows a move can reach from the rows with states.
  const int from = std::max(0, h.rows->lo - 4);
  const int to = std::min(ReachHeight - 1, h.rows->hi + 4);
  HeldRows& next = *h.nextRows;
  for (int ty = next.dirtyLo; ty <= next.dirtyHi; ++ty) {
    if (ty >= from && ty <= to) continue;
    const std::size_t at = static_cast<std::size_t>(ty) * HeldRowStride;
    std::memset(&h.nextReady[HeldMargin + at], 0, HeldRowStride);
    for (int m = 0; m < DistinctStepCount; ++m)
      std::memset(&h.nextCounts[HeldMargin + static_cast<std::size_t>(m) * HeldGridSize + at], 0, HeldRowStride);
  }
  next = HeldRows{ReachHeight, -1, from, to};
  for (int ty = from; ty <= to; ++ty) {
    const std::size_t at = static_cast<std::size_t>(ty) * HeldRowStride;
    std::uint8_t* nextReady = &h.nextReady[HeldMargin + at];
    for (int x = 0; x < HeldRowStride; ++x) nextReady[x] = 0;
    std::uint8_t any = 0;
    for (int m = 0; m < DistinctStepCount; ++m) {
      const std::size_t grid = static_cast<std::size_t>(m) * HeldGridSize;
      any |= HoldRow(&h.counts[HeldMargin + grid], &h.ready[HeldMargin], &h.open[at],
                     &h.nextCounts[HeldMargin + grid + at], nextReady, h.row, ty, DistinctSteps[m].dx,
                     DistinctSteps[m].dy, hold);
    }
    if (any != 0) {
      next.lo = std::min(next.lo, ty);
      next.hi = ty;
    }
  }
  return next.hi >= 0;
}

[[gnu::target("avx2")]] bool AdvanceHoldAvx2(const HeldStep& h) { return AdvanceHoldBody(h); }
bool AdvanceHoldPlain(const HeldStep& h) { return AdvanceHoldBody(h); }

bool AdvanceHold(const HeldStep& h) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? AdvanceHoldAvx2(h) : AdvanceHoldPlain(h);
}

void KeepFrame(const HeldGrids& g, HeldFrame& frame) {
  frame.counts.assign(g.counts.begin(), g.counts.end());
  frame.ready.assign(g.ready.begin(), g.ready.end());
  frame.rows = g.rows;
}

// The end of the way: a position of the last grids (the deepest, or one picked from the
// choice) and the input there kept longest, a free one first.
void PickEnd(const HeldFrame& last, const HeldPlanSettings& settings, int& m, int& x, int& y) {
  auto any = std::make_unique<ReachSet>();
  ClearReach(*any);
  std::vector<std::uint8_t> row(HeldRowStride);
  for (int py = PlayerMinY; py <= PlayerMaxY; ++py) {
    std::fill(row.begin(), row.end(), 0);
    for (int k = 0; k < DistinctStepCount; ++k) {
      const std::uint8_t* c = &last.counts[HeldAt(k, PlayerMinX, py)];
      for (int cx = 0; cx < HeldRowStride; ++cx) row[cx] = static_cast<std::uint8_t>(row[cx] | c[cx]);
    }
    for (int cx = 0; cx < ReachWidth; ++cx)
      if (row[cx] != 0) AddReach(*any, PlayerMinX + cx, py);
  }
  if (settings.deepestEnd) {
    auto shrunk = std::make_unique<ReachSet>();
    for (;;) {
      ErodeReach(*any, *shrunk);
      if (ReachEmpty(*shrunk) || std::memcmp(shrunk->rows, any->rows, sizeof any->rows) == 0) break;
      std::swap(any, shrunk);
    }
  }
  PickPosition(*any, settings.endChoice, x, y);
  m = 0;
  for (int k = 0; k < DistinctStepCount; ++k)
    if (last.counts[HeldAt(k, x, y)] > last.counts[HeldAt(m, x, y)]) m = k;
}

// One step back from frame f (the player at (x, y), keeping input m, which must have been
// kept at least `need` frames by then) to frame f - 1 with grids `before`: the same input one
// frame less, or, where the input may begin at f, another input kept the whole hold. False
// when neither is there (the grids do not come from one run).
bool StepBack(const HeldFrame& before, int hold, bool first, int& m, int& x, int& y, int& need) {
  const PlayerInput input = InputForStep(DistinctSteps[m]);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && need > 1) break;
    for (int py = y - 4; py <= y + 4; ++py) {
      for (int px = x - 4; px <= x + 4; ++px) {
        if (px < PlayerMinX || px > PlayerMaxX || py < PlayerMinY || py > PlayerMaxY) continue;
        int mx = px;
        int my = py;
        MovePlayer(mx, my, input);
        if (mx != x || my != y) continue;
        if (pass == 0) {
          if (before.counts[HeldAt(m, px, py)] < std::max(1, need - 1)) continue;
          need = std::max(1, need - 1);
        } else {
          if (before.ready[HeldReadyAt(px, py)] == 0) continue;
          // Frame 0's free start keeps no input; any other free state keeps one the hold through.
          int kept = -1;
          for (int k = 0; k < DistinctStepCount && kept < 0; ++k)
            if (before.counts[HeldAt(k, px, py)] >= hold) kept = k;
          if (kept < 0 && !first) continue;
          m = std::max(kept, 0);
          need = hold;
        }
        x = px;
        y = py;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void StartHeldGrids(HeldGrids& g, int hold) {
  g.hold = std::clamp(hold, 1, 255);
  g.counts.assign(HeldGridSize * DistinctStepCount + 2 * HeldMargin, 0);
  g.nextCounts.assign(HeldGridSize * DistinctStepCount + 2 * HeldMargin, 0);
  g.ready.assign(HeldGridSize + 2 * HeldMargin, 0);
  g.nextReady.assign(HeldGridSize + 2 * HeldMargin, 0);
  g.open.assign(HeldGridSize, 0);
  g.row.assign(HeldRowStride + 2 * HeldMargin, 0);
  g.rows = HeldRows{};
  g.nextRows = HeldRows{};
}

void PlaceHeldStart(HeldGrids& g, int x, int y, int input, int kept) {
  x = std::clamp(x, PlayerMinX, PlayerMaxX);
  y = std::clamp(y, PlayerMinY, PlayerMaxY);
  const int row = y - PlayerMinY;
  g.rows.lo = std::min(g.rows.lo, row);
  g.rows.hi = std::max(g.rows.hi, row);
  g.rows.dirtyLo = std::min(g.rows.dirtyLo, row);
  g.rows.dirtyHi = std::max(g.rows.dirtyHi, row);
  if (input < 0 || input >= DistinctStepCount) {
    g.ready[HeldReadyAt(x, y)] = 1;
    return;
  }
  const int count = std::clamp(kept, 1, g.hold);
  g.counts[HeldAt(input, x, y)] = static_cast<std::uint8_t>(count);
  if (count >= g.hold) g.ready[HeldReadyAt(x, y)] = 1;
}

void OpenHeldFrame(HeldGrids& g, const std::vector<BulletPoint>& bullets, const ContactRadii& radii) {
  for (int y = 0; y < ReachHeight; ++y)
    std::fill_n(g.open.begin() + static_cast<std::ptrdiff_t>(y) * HeldRowStride, ReachWidth, 0xff);
  for (const BulletPoint& b : bullets) CloseHits(g.open, b, radii);
}

bool AdvanceHeldGrids(HeldGrids& g) {
  const bool any = AdvanceHold(
      HeldStep{g.counts.data(), g.ready.data(), &g.rows, g.nextCounts.data(), g.nextReady.data(), &g.nextRows,
               g.open.data(), g.row.data(), g.hold});
  std::swap(g.counts, g.nextCounts);
  std::swap(g.ready, g.nextReady);
  std::swap(g.rows, g.nextRows);
  return any;
}

std::vector<PlayerStep> PlanHeldWay(const std::vector<std::vector<BulletPoint>>& frames,
                                    const HeldPlanSettings& settings, HeldPlanSpace& space) {
  const std::int64_t total = static_cast<std::int64_t>(frames.size());
  const std::int64_t block = std::max(1, settings.blockFrames);
  HeldGrids& g = space.grids;
  StartHeldGrids(g, settings.hold);
  PlaceHeldStart(g, settings.startX, settings.startY, settings.startInput, settings.startKept);
  // 1. Forward, keeping the grids at every multiple of the block.
  std::vector<HeldFrame>& starts = space.starts;
  std::size_t kept = 1;
  if (starts.empty()) starts.emplace_back();
  KeepFrame(g, starts[0]);
  std::int64_t last = total;  // the last frame with a state left
  for (std::int64_t f = 1; f <= total; ++f) {
    OpenHeldFrame(g, frames[static_cast<std::size_t>(f - 1)], settings.radii);
    if (!AdvanceHeldGrids(g)) {
      last = f - 1;
      break;
    }
    if (f % block == 0 && f < total) {
      if (starts.size() <= kept) starts.emplace_back();
      KeepFrame(g, starts[kept++]);
    }
  }
  std::vector<PlayerStep> steps(static_cast<std::size_t>(last), PlayerStep{0, 0});
  if (last == 0) return steps;
  // 2. Backward, a block at a time, its grids made again from the block's first.
  std::vector<HeldFrame>& grids = space.block;
  int m = 0;
  int x = 0;
  int y = 0;
  int need = 1;  // the way's last input may be cut short by the plan's end
  for (std::int64_t b = (last - 1) / block; b >= 0; --b) {
    const std::int64_t first = b * block;
    const std::int64_t end = std::min(last, first + block);
    if (grids.size() < static_cast<std::size_t>(end - first) + 1) grids.resize(static_cast<std::size_t>(end - first) + 1);
    for (std::size_t i = 1; i <= static_cast<std::size_t>(end - first); ++i) {
      grids[i].counts.resize(g.counts.size());
      grids[i].ready.resize(g.ready.size());
    }
    std::swap(grids[0], starts[static_cast<std::size_t>(b)]);
    for (std::int64_t f = first + 1; f <= end; ++f) {
      OpenHeldFrame(g, frames[static_cast<std::size_t>(f - 1)], settings.radii);
      const HeldFrame& from = grids[static_cast<std::size_t>(f - first - 1)];
      HeldFrame& to = grids[static_cast<std::size_t>(f - first)];
      AdvanceHold(HeldStep{from.counts.data(), from.ready.data(), &from.rows, to.counts.data(), to.ready.data(),
                           &to.rows, g.open.data(), g.row.data(), g.hold});
    }
    if (end == last) PickEnd(grids[static_cast<std::size_t>(end - first)], settings, m, x, y);
    for (std::int64_t f = end; f > first; --f) {
      const int input = m;
      if (!StepBack(grids[static_cast<std::size_t>(f - first - 1)], g.hold, f == 1, m, x, y, need)) {
        steps.clear();
        return steps;
      }
      steps[static_cast<std::size_t>(f - 1)] = DistinctSteps[input];
    }
  }
  return steps;
}
