// Reachable sets as rows of bits.
#include "analysis/reach/reach_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Carries the set of positions the player can be at from one frame to the next, using word
// operations on rows of bits. AdvanceReach is the frame step: MoveReach builds the new set from
// the old one, then RemoveHits clears what each bullet covers, with its rows from HitRowSpan and
// its runs from ForEachHitRun. ReachArea and ReachEmpty look at whole words, so the bits past the
// box must stay 0.
constexpr int LastBit = ReachWidth - 1;
// The bits of the last word that lie inside the box.
constexpr std::uint64_t LastWordMask = (ReachWidth % 64 == 0) ? ~0ull : ((1ull << (ReachWidth % 64)) - 1);

using Row = std::uint64_t[ReachRowWords];

bool AnyBits(const std::uint64_t* row, int from, int to) {
  for (int i = from; i <= to; ++i)
    if ((row[i >> 6] >> (i & 63)) & 1u) return true;
  return false;
}

void SetBit(std::uint64_t* row, int i) { row[i >> 6] |= 1ull << (i & 63); }

// out = row moved dx columns (|dx| <= 4), positions pushed past an edge landing on it.
void ShiftRow(const std::uint64_t* row, int dx, std::uint64_t* out) {
  // No shift has to be handled apart: the carry below would shift a 64-bit word by 64 - 0 = 64,
  // which is undefined.
  if (dx == 0) {
    std::memcpy(out, row, sizeof(Row));
    return;
  }
  if (dx > 0) {
    const int k = dx;
    for (int w = ReachRowWords - 1; w >= 0; --w)
      out[w] = (row[w] << k) | (w > 0 ? row[w - 1] >> (64 - k) : 0);
    // Cuts off what moved past the box. With 465 columns the last word holds 465 - 448 = 17 of
    // them, so only its low 17 bits are kept.
    out[ReachRowWords - 1] &= LastWordMask;
    // Puts back what the cut lost: for dx = 4, columns 461 to 464 would pass the edge, and any of
    // them set means the player ends on column 464.
    if (AnyBits(row, LastBit - k + 1, LastBit)) SetBit(out, LastBit);
  } else {
    const int k = -dx;
    for (int w = 0; w < ReachRowWords; ++w)
      out[w] = (row[w] >> k) | (w + 1 < ReachRowWords ? row[w + 1] << (64 - k) : 0);
    // For dx = -4, columns 0 to 3 fall off the low end and land on column 0.
    if (AnyBits(row, 0, k - 1)) SetBit(out, 0);
  }
}

// out[x] = row[x + dx] (|dx| <= 4), a column pushed past an edge reading the edge's bit:
// where a position lands when it moves dx and MovePlayer holds it inside the box.
void UnshiftRow(const std::uint64_t* row, int dx, std::uint64_t* out) {
  if (dx == 0) {
    std::memcpy(out, row, sizeof(Row));
    return;
  }
  if (dx > 0) {
    const int k = dx;
    for (int w = 0; w < ReachRowWords; ++w)
      out[w] = (row[w] >> k) | (w + 1 < ReachRowWords ? row[w + 1] << (64 - k) : 0);
    if (AnyBits(row, LastBit, LastBit))
      for (int i = LastBit - k + 1; i <= LastBit; ++i) SetBit(out, i);
  } else {
    const int k = -dx;
    for (int w = ReachRowWords - 1; w >= 0; --w)
      out[w] = (row[w] << k) | (w > 0 ? row[w - 1] >> (64 - k) : 0);
    out[ReachRowWords - 1] &= LastWordMask;
    if (AnyBits(row, 0, 0))
      for (int i = 0; i < k; ++i) SetBit(out, i);
  }
}

// Whether any bit of columns x0 .. x1 (x0 <= x1) in rows r0 .. r1 is set.
bool AnyInWindow(const ReachSet& set, int r0, int r1, int x0, int x1) {
  // For x0 = 70 and x1 = 130 the words are 1 and 2: `low` drops bits 0 to 5 of word 1, and `high`
  // keeps bits 0 to 2 of word 2. Within a single word both masks apply at once.
  const int w0 = x0 >> 6;
  const int w1 = x1 >> 6;
  const std::uint64_t low = ~0ull << (x0 & 63);
  const std::uint64_t high = ~0ull >> (63 - (x1 & 63));
  std::uint64_t any = 0;
  if (w0 == w1) {
    for (int r = r0; r <= r1; ++r) any |= set.rows[r][w0] & low & high;
  } else {
    for (int r = r0; r <= r1; ++r) {
      any |= set.rows[r][w0] & low;
      for (int w = w0 + 1; w < w1; ++w) any |= set.rows[r][w];
      any |= set.rows[r][w1] & high;
    }
  }
  return any != 0;
}

// Clears bits x0 .. x1 of a row.
void ClearRun(std::uint64_t* row, int x0, int x1) {
  // The masks are those of AnyInWindow, here inverted to clear. x0 must not exceed x1;
  // ForEachHitRun passes only such runs.
  const int w0 = x0 >> 6;
  const int w1 = x1 >> 6;
  const std::uint64_t low = ~0ull << (x0 & 63);
  const std::uint64_t high = ~0ull >> (63 - (x1 & 63));
  if (w0 == w1) {
    row[w0] &= ~(low & high);
    return;
  }
  row[w0] &= ~low;
  for (int w = w0 + 1; w < w1; ++w) row[w] = 0;
  row[w1] &= ~high;
}

}  // namespace

void ClearReach(ReachSet& set) { std::memset(set.rows, 0, sizeof(set.rows)); }

void AddReach(ReachSet& set, int x, int y) {
  // SetBit does not check its index, so a position outside the box has to be dropped here.
  if (x < PlayerMinX || x > PlayerMaxX || y < PlayerMinY || y > PlayerMaxY) return;
  SetBit(set.rows[y - PlayerMinY], x - PlayerMinX);
}

bool InReach(const ReachSet& set, int x, int y) {
  if (x < PlayerMinX || x > PlayerMaxX || y < PlayerMinY || y > PlayerMaxY) return false;
  const int i = x - PlayerMinX;
  return ((set.rows[y - PlayerMinY][i >> 6] >> (i & 63)) & 1u) != 0;
}

bool ReachEmpty(const ReachSet& set) {
  for (const auto& row : set.rows)
    for (const std::uint64_t word : row)
      if (word != 0) return false;
  return true;
}

std::int64_t ReachArea(const ReachSet& set) {
  std::int64_t area = 0;
  for (const auto& row : set.rows)
    for (const std::uint64_t word : row) area += std::popcount(word);
  return area;
}

void MoveReach(const ReachSet& from, ReachSet& to) {
  // The moved rows are ORed into `to`, so it must start empty; `from` must be another set, or this
  // would wipe it.
  ClearReach(to);
  // The steps grouped by their vertical part: the horizontal parts that go with each dy.
  struct Group {
    int dy;
    int count;
    int dx[5];
  };
  // Seventeen steps: standing still, 2 or 4 pixels along one axis, and 1 or 3 along both. They
  // have to agree with DistinctSteps, since the way through is read back with those.
  static constexpr Group Groups[] = {
      {0, 5, {0, -2, 2, -4, 4}}, {-4, 1, {0}}, {4, 1, {0}},     {-2, 1, {0}},     {2, 1, {0}},
      {-3, 2, {-3, 3}},          {3, 2, {-3, 3}}, {-1, 2, {-1, 1}}, {1, 2, {-1, 1}},
  };
  // Each row is shifted once per dx and the result shared by all groups; index dx + 4 turns -4 ..
  // 4 into 0 .. 8.
  Row shifted[9];  // the row moved by dx = -4 .. 4
  for (int r = 0; r < ReachHeight; ++r) {
    const std::uint64_t* row = from.rows[r];
    std::uint64_t any = 0;
    for (int w = 0; w < ReachRowWords; ++w) any |= row[w];
    if (any == 0) continue;
    for (int dx = -4; dx <= 4; ++dx) ShiftRow(row, dx, shifted[dx + 4]);
    for (const Group& group : Groups) {
      // Clamping gives the vertical edge the same rule as ShiftRow gives the sides: from row 2, a
      // dy of -4 lands on row 0.
      std::uint64_t* target = to.rows[std::clamp(r + group.dy, 0, ReachHeight - 1)];
      for (int i = 0; i < group.count; ++i) {
        const std::uint64_t* source = shifted[group.dx[i] + 4];
        for (int w = 0; w < ReachRowWords; ++w) target[w] |= source[w];
      }
    }
  }
}

void BackReach(const ReachSet& to, ReachSet& from) {
  ClearReach(from);
  Row shifted[9];  // a row of `to` read dx = -4 .. 4 columns over
  for (int source = 0; source < ReachHeight; ++source) {
    const std::uint64_t* row = to.rows[source];
    std::uint64_t any = 0;
    for (int w = 0; w < ReachRowWords; ++w) any |= row[w];
    if (any == 0) continue;
    for (int dx = -4; dx <= 4; ++dx) UnshiftRow(row, dx, shifted[dx + 4]);
    // Every row r whose step (dx, dy) lands on this row: r + dy clamped is `source`.
    for (const PlayerStep& step : DistinctSteps) {
      const std::uint64_t* bits = shifted[step.dx + 4];
      for (int r = std::max(0, source - step.dy - 4); r <= std::min(ReachHeight - 1, source - step.dy + 4); ++r) {
        if (std::clamp(r + step.dy, 0, ReachHeight - 1) != source) continue;
        for (int w = 0; w < ReachRowWords; ++w) from.rows[r][w] |= bits[w];
      }
    }
  }
}

void IntersectReach(ReachSet& set, const ReachSet& mask) {
  for (int r = 0; r < ReachHeight; ++r)
    for (int w = 0; w < ReachRowWords; ++w) set.rows[r][w] &= mask.rows[r][w];
}

bool HitRowSpan(const BulletPoint& bullet, const ContactRadii& radii, int& top, int& bottom) {
  const double reach = radii.hitbox + radii.bullet;
  // Far from the box (or not a number): no row of the box can be hit.
  if (!(bullet.x > PlayerMinX - reach - 1.0 && bullet.x < PlayerMaxX + reach + 1.0 &&
        bullet.y > PlayerMinY - reach - 1.0 && bullet.y < PlayerMaxY + reach + 1.0))
    return false;
  // The test above has already turned away far and NaN values, which could not be cast to int.
  // Rounding goes outward: y = 100.5 with a reach of 3.25 gives rows 97 to 104 before the box
  // limits them.
  top = std::max(PlayerMinY, static_cast<int>(std::floor(bullet.y - reach)));
  bottom = std::min(PlayerMaxY, static_cast<int>(std::ceil(bullet.y + reach)));
  return true;
}

void RemoveHits(ReachSet& set, const BulletPoint& bullet, const ContactRadii& radii, std::int32_t* heat) {
  int top = 0;
  int bottom = 0;
  if (!HitRowSpan(bullet, radii, top, bottom)) return;
  // Nothing left to remove under the bullet: most bullets of a dense pattern lie where
  // others already emptied the set, and most of a sparse one lie far from it.
  if (heat == nullptr) {
    // Skipped when heat is counted, because a hit zone adds to the heat even where the set is
    // already empty. The window is the square around the bullet, rounded outward to whole pixels.
    const double reach = radii.hitbox + radii.bullet;
    const int left = std::max(0, static_cast<int>(std::floor(bullet.x - reach)) - PlayerMinX);
    const int right = std::min(ReachWidth - 1, static_cast<int>(std::ceil(bullet.x + reach)) - PlayerMinX);
    if (left > right || !AnyInWindow(set, top - PlayerMinY, bottom - PlayerMinY, left, right)) return;
  }
  ForEachHitRun(bullet, radii, top, bottom, [&](int row, int x0, int x1) {
    ClearRun(set.rows[row], x0, x1);
    if (heat != nullptr) {
      std::int32_t* counts = heat + static_cast<std::ptrdiff_t>(row) * (ReachWidth + 1);
      // Only the ends of a run are marked: columns 10 to 12 give +1 at 10 and -1 at 13, and the
      // running sum is 1 on just those three. A run ending on column 464 writes to 465, hence the
      // extra counter in each row.
      counts[x0] += 1;
      counts[x1 + 1] -= 1;
    }
  });
}

void ErodeReach(const ReachSet& from, ReachSet& to) {
  for (int r = 0; r < ReachHeight; ++r) {
    const std::uint64_t* row = from.rows[r];
    // In the first and last row the missing neighbour is replaced by the row itself, so the box's
    // edge removes nothing. `to` must not be `from`, since each row is read again for the next
    // one.
    const std::uint64_t* above = from.rows[std::max(r - 1, 0)];
    const std::uint64_t* below = from.rows[std::min(r + 1, ReachHeight - 1)];
    for (int w = 0; w < ReachRowWords; ++w) {
      // Bit i's left neighbour is bit i - 1, its right one bit i + 1; past the box, itself.
      const std::uint64_t left = (row[w] << 1) | (w > 0 ? row[w - 1] >> 63 : row[0] & 1u);
      std::uint64_t right = (row[w] >> 1) | (w + 1 < ReachRowWords ? row[w + 1] << 63 : 0);
      // Column 464 has only an unused 0 bit to its right, so its own bit stands in for that
      // neighbour.
      if (w == (ReachWidth - 1) / 64) right |= row[w] & (1ull << ((ReachWidth - 1) % 64));
      to.rows[r][w] = row[w] & left & right & above[w] & below[w];
    }
  }
}

void AdvanceReach(const ReachSet& from, ReachSet& to, const BulletPoint* bullets, std::size_t count,
                  const ContactRadii& radii, std::int32_t* heat) {
  // Moves come first, so a position is judged where the frame ends, against the bullets of that
  // same frame.
  MoveReach(from, to);
  for (std::size_t i = 0; i < count; ++i) RemoveHits(to, bullets[i], radii, heat);
}

bool ReachBounds(const ReachSet& set, int& x0, int& y0, int& x1, int& y1) {
  int left = ReachWidth;
  int right = -1;
  int top = ReachHeight;
  int bottom = -1;
  for (int r = 0; r < ReachHeight; ++r) {
    for (int w = 0; w < ReachRowWords; ++w) {
      const std::uint64_t word = set.rows[r][w];
      if (word == 0) continue;
      top = std::min(top, r);
      bottom = std::max(bottom, r);
      left = std::min(left, w * 64 + std::countr_zero(word));
      // Empty words were skipped, so both counts find a set bit: bits 3 and 10 of word 1 give
      // columns 67 and 74.
      right = std::max(right, w * 64 + 63 - std::countl_zero(word));
    }
  }
  // `bottom` is still -1 only if no word had a bit, and the four results are then left untouched.
  if (bottom < 0) return false;
  x0 = left + PlayerMinX;
  x1 = right + PlayerMinX;
  y0 = top + PlayerMinY;
  y1 = bottom + PlayerMinY;
  return true;
}

void PickPosition(const ReachSet& set, std::uint64_t choice, int& x, int& y) {
  const std::int64_t area = ReachArea(set);
  std::int64_t skip = choice == 0 ? 0 : static_cast<std::int64_t>(choice % static_cast<std::uint64_t>(area));
  for (int r = 0; r < ReachHeight; ++r) {
    for (int w = 0; w < ReachRowWords; ++w) {
      std::uint64_t word = set.rows[r][w];
      const int count = std::popcount(word);
      if (skip >= count) {
        skip -= count;
        continue;
      }
      for (; skip > 0; --skip) word &= word - 1;
      x = PlayerMinX + w * 64 + std::countr_zero(word);
      y = PlayerMinY + r;
      return;
    }
  }
}
