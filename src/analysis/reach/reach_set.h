// The positions the player can be at in one frame, as one bit per whole-pixel centre of
// the box the player's centre stays in, and the two things a frame does to them: every
// move from every position, and the removal of the positions a bullet hits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "player/contact.h"
#include "player/player.h"

constexpr int ReachWidth = PlayerMaxX - PlayerMinX + 1;   // 465 columns
constexpr int ReachHeight = PlayerMaxY - PlayerMinY + 1;  // 305 rows
constexpr int ReachRowWords = (ReachWidth + 63) / 64;     // 8 words; the bits past the box stay 0

// Row y - PlayerMinY, bit (x - PlayerMinX) of that row: set when (x, y) is reachable.
struct ReachSet {
  std::uint64_t rows[ReachHeight][ReachRowWords];
};

// A bullet's centre in one frame.
struct BulletPoint {
  double x;
  double y;
};

void ClearReach(ReachSet& set);
void AddReach(ReachSet& set, int x, int y);
bool InReach(const ReachSet& set, int x, int y);  // false outside the box
bool ReachEmpty(const ReachSet& set);
std::int64_t ReachArea(const ReachSet& set);  // positions in the set
// A position of a set that is not empty: the first row by row for choice 0, otherwise the
// one that many (modulo the area) positions further on.
void PickPosition(const ReachSet& set, std::uint64_t choice, int& x, int& y);

// to = every position one frame's move takes a position of `from` to: each of DistinctSteps,
// each axis kept inside the box on its own, as MovePlayer does.
void MoveReach(const ReachSet& from, ReachSet& to);

// from = every position from which one frame's move lands in `to`: the positions p with
// MovePlayer(p, step) in `to` for some step of DistinctSteps (each axis clamped on its own).
void BackReach(const ReachSet& to, ReachSet& from);

// Keeps in `set` only the positions that are also in `mask`.
void IntersectReach(ReachSet& set, const ReachSet& mask);

// Removes from `set` every centre the bullet hits (HitRun decides each row). When `heat` is
// not null, each removed row run also adds one to it: +1 at heat[row][x0], -1 at
// heat[row][x1 + 1], over rows of ReachWidth + 1 counters, summed along the row later.
void RemoveHits(ReachSet& set, const BulletPoint& bullet, const ContactRadii& radii, std::int32_t* heat);

// The rows of the box a bullet can hit, top to bottom; false when it cannot reach the box
// (or is not a number).
bool HitRowSpan(const BulletPoint& bullet, const ContactRadii& radii, int& top, int& bottom);

// Calls visit(row, x0, x1) for each row of the box from `top` to `bottom` (as HitRowSpan
// gives them) on which the bullet hits columns x0..x1, counted from the box's left edge.
template <typename Visit>
void ForEachHitRun(const BulletPoint& bullet, const ContactRadii& radii, int top, int bottom, Visit visit) {
  constexpr int ChunkRows = 32;
  int starts[ChunkRows];
  int ends[ChunkRows];
  for (int first = top; first <= bottom; first += ChunkRows) {
    const int last = std::min(bottom, first + ChunkRows - 1);
    HitRuns(bullet.x, bullet.y, first, last, radii, starts, ends);
    for (int y = first; y <= last; ++y) {
      const int x0 = std::max(starts[y - first], PlayerMinX) - PlayerMinX;
      const int x1 = std::min(ends[y - first], PlayerMaxX) - PlayerMinX;
      if (x0 <= x1) visit(y - PlayerMinY, x0, x1);
    }
  }
}


// One frame: to = every move from `from`, less every position one of the bullets hits.
void AdvanceReach(const ReachSet& from, ReachSet& to, const BulletPoint* bullets, std::size_t count,
                  const ContactRadii& radii, std::int32_t* heat);

// Keeps the positions whose four neighbours are all in the set (a neighbour outside the box
// counts as in it): the set shrunk by one pixel from every edge it has inside the box.
void ErodeReach(const ReachSet& from, ReachSet& to);

// The bounding box of the set's positions; false when it is empty.
bool ReachBounds(const ReachSet& set, int& x0, int& y0, int& x1, int& y1);
