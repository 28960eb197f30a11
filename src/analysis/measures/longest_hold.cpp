// The longest hold by bisection over layered reachable sets.
//
// The state of a player is its position, the input it keeps and how many frames it has
// kept it, counted up to H; a count of H frees it to change input. Of two states that differ
// only in the count the higher one can do all the lower one can, so each (input, position)
// keeps only its highest count: one byte per position and input, 17 grids in all, whatever
// H is (2.4 MB, where 17 x H sets of bits would take up to 20 MB and 17 x H times the work).
#include "analysis/measures/longest_hold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rows padded to a multiple of 32 bytes, so that each row's loops run whole vectors; the pad
// columns stay 0, as do the margins of the row buffer a move reads shifted.
constexpr int RowStride = (ReachWidth + 31) / 32 * 32;
constexpr int Margin = 32;
constexpr std::size_t GridSize = static_cast<std::size_t>(RowStride) * ReachHeight;

struct HoldGrids {
  int hold = 1;
  // Each of these starts and ends with Margin bytes of 0, read by the shifted first and last rows.
  std::vector<std::uint8_t> counts;      // DistinctStepCount grids: the count held, 0 unreachable
  std::vector<std::uint8_t> nextCounts;  // the same for the frame being made
  std::vector<std::uint8_t> ready;       // 1 where some input has been held H frames (or frame 0's start)
  std::vector<std::uint8_t> nextReady;
  std::vector<std::uint8_t> open;        // 0xff where no bullet hits this frame, else 0
  std::vector<std::uint8_t> row;         // one row's counts before they move
};

// Positions a bullet hits, cleared from the open grid: the hit rule's own rows, as the sets
// of bits take them (RemoveHits).
void CloseHits(std::vector<std::uint8_t>& open, const BulletPoint& bullet, const ContactRadii& radii) {
  int top = 0;
  int bottom = 0;
  if (!HitRowSpan(bullet, radii, top, bottom)) return;
  ForEachHitRun(bullet, radii, top, bottom, [&](int row, int x0, int x1) {
    std::memset(&open[static_cast<std::size_t>(row) * RowStride + static_cast<std::size_t>(x0)], 0,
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
    const std::uint8_t* __restrict c = counts + static_cast<std::ptrdiff_t>(y0) * RowStride - dx;
    const std::uint8_t* __restrict r = ready + static_cast<std::ptrdiff_t>(y0) * RowStride - dx;
    for (int x = 0; x < RowStride; ++x) out[x] = state(c[x], r[x]);
    // Columns pushed past an edge land on it.
    const std::uint8_t* __restrict c0 = counts + static_cast<std::ptrdiff_t>(y0) * RowStride;
    const std::uint8_t* __restrict r0 = ready + static_cast<std::ptrdiff_t>(y0) * RowStride;
    for (int x = 0; x < -dx; ++x) out[0] = std::max(out[0], state(c0[x], r0[x]));
    for (int x = ReachWidth - dx; x < ReachWidth; ++x)
      out[ReachWidth - 1] = std::max(out[ReachWidth - 1], state(c0[x], r0[x]));
  } else {
    for (int x = 0; x < RowStride; ++x) out[x] = 0;
    for (int y = y0; y <= y1; ++y) {
      const std::uint8_t* __restrict c = counts + static_cast<std::size_t>(y) * RowStride;
      const std::uint8_t* __restrict r = ready + static_cast<std::size_t>(y) * RowStride;
      std::uint8_t* __restrict row = s + Margin;
      for (int x = 0; x < RowStride; ++x) row[x] = state(c[x], r[x]);
      const std::uint8_t* __restrict shifted = s + Margin - dx;
      for (int x = 0; x < RowStride; ++x) out[x] = out[x] > shifted[x] ? out[x] : shifted[x];
      // Columns pushed past an edge land on it (the margins and pads hold 0).
      for (int x = 0; x < -dx; ++x) out[0] = std::max(out[0], row[x]);
      for (int x = ReachWidth - dx; x < ReachWidth; ++x) out[ReachWidth - 1] = std::max(out[ReachWidth - 1], row[x]);
    }
  }
  std::uint8_t any = 0;
  for (int x = 0; x < RowStride; ++x) {
    const std::uint8_t v = static_cast<std::uint8_t>(out[x] & open[x]);
    out[x] = v;
    nextReady[x] = static_cast<std::uint8_t>(nextReady[x] | (v == hold ? 1 : 0));
    any = static_cast<std::uint8_t>(any | v);
  }
  return any;
}

[[gnu::always_inline]] inline bool AdvanceHoldBody(HoldGrids& g) {
  const auto hold = static_cast<std::uint8_t>(g.hold);
  std::uint8_t any = 0;
  std::uint8_t* s = g.row.data();
  for (int ty = 0; ty < ReachHeight; ++ty) {
    const std::size_t at = static_cast<std::size_t>(ty) * RowStride;
    std::uint8_t* nextReady = &g.nextReady[Margin + at];
    for (int x = 0; x < RowStride; ++x) nextReady[x] = 0;
    for (int m = 0; m < DistinctStepCount; ++m) {
      const std::size_t grid = static_cast<std::size_t>(m) * GridSize;
      any |= HoldRow(&g.counts[Margin + grid], &g.ready[Margin], &g.open[at], &g.nextCounts[Margin + grid + at],
                     nextReady, s, ty, DistinctSteps[m].dx, DistinctSteps[m].dy, hold);
    }
  }
  std::swap(g.counts, g.nextCounts);
  std::swap(g.ready, g.nextReady);
  return any != 0;
}

[[gnu::target("avx2")]] bool AdvanceHoldAvx2(HoldGrids& g) { return AdvanceHoldBody(g); }
bool AdvanceHoldPlain(HoldGrids& g) { return AdvanceHoldBody(g); }

// One frame for every state; false when none is left.
bool AdvanceHold(HoldGrids& g) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? AdvanceHoldAvx2(g) : AdvanceHoldPlain(g);
}

}  // namespace

ProbeResult ProbeHold(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii, int hold,
                      const ProbeWatch& watch) {
  ProbeResult result;
  if (!feed.rewind(feed.context, 0)) return result;
  HoldGrids g;
  g.hold = std::clamp(hold, 1, MaxHold);
  g.counts.assign(GridSize * DistinctStepCount + 2 * Margin, 0);
  g.nextCounts.assign(GridSize * DistinctStepCount + 2 * Margin, 0);
  g.ready.assign(GridSize + 2 * Margin, 0);
  g.nextReady.assign(GridSize + 2 * Margin, 0);
  g.open.assign(GridSize, 0);
  g.row.assign(RowStride + 2 * Margin, 0);
  // Frame 0: the start, free to begin any input in frame 1, which then counts from 1.
  g.ready[Margin + static_cast<std::size_t>(PlayerStartY - PlayerMinY) * RowStride + (PlayerStartX - PlayerMinX)] = 1;
  std::vector<BulletPoint> bullets;
  for (std::int64_t t = 1; t <= frames; ++t) {
    const int got = feed.next(feed.context, bullets);
    if (got == FeedFailed) return result;
    if (got == FeedEnd) break;
    for (int y = 0; y < ReachHeight; ++y)
      std::fill_n(g.open.begin() + static_cast<std::ptrdiff_t>(y) * RowStride, ReachWidth, 0xff);
    for (const BulletPoint& b : bullets) CloseHits(g.open, b, radii);
    if (watch.frame != nullptr) watch.frame(watch.context, t, frames);
    if (!AdvanceHold(g)) {
      result.outcome = ProbeOutcome::Closed;
      result.closedFrame = t;
      return result;
    }
  }
  result.outcome = ProbeOutcome::Open;
  return result;
}

HoldAnswer MeasureHold(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii,
                       const ProbeWatch& watch) {
  HoldAnswer answer;
  answer.measured = true;
  int open = 0;            // the largest hold known to get through (0: none yet)
  int shut = MaxHold + 1;  // the smallest known not to
  bool settled = true;
  // The top first: many patterns allow any hold, and then one run answers.
  const ProbeResult top = ProbeHold(feed, frames, radii, MaxHold, watch);
  if (top.outcome == ProbeOutcome::Open) {
    open = MaxHold;
  } else {
    shut = MaxHold;
    settled = top.outcome == ProbeOutcome::Closed;
  }
  while (shut - open > 1) {
    const int middle = open + (shut - open) / 2;
    const ProbeResult probe = ProbeHold(feed, frames, radii, middle, watch);
    if (probe.outcome == ProbeOutcome::Open) {
      open = middle;
    } else {
      shut = middle;
      settled = probe.outcome == ProbeOutcome::Closed;
    }
  }
  answer.frames = open;
  answer.proven = settled;
  // "At least 60" bounds nothing from above.
  if (settled && open < MaxHold) answer.atMost = open;
  return answer;
}

HoldAnswer HoldOfWay(const std::vector<PlayerStep>& steps) {
  HoldAnswer answer;
  answer.measured = true;
  int shortest = MaxHold;
  std::size_t begun = 0;
  for (std::size_t t = 1; t <= steps.size(); ++t) {
    const bool ends = t == steps.size() || steps[t].dx != steps[begun].dx || steps[t].dy != steps[begun].dy;
    if (!ends) continue;
    // The last input may be cut short by the end.
    if (t != steps.size()) shortest = std::min(shortest, static_cast<int>(t - begun));
    begun = t;
  }
  answer.frames = shortest;
  return answer;
}
