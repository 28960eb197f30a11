// Hits and grazes.
#include "player/contact.h"

#include <cmath>

namespace {

// The hit rule itself: the centres closer than the sum of the radii.
inline bool IsHit(double dx, double dy, double reach) { return dx * dx + dy * dy < reach * reach; }

// Whole numbers below and above v, for |v| < 2^31 (cheaper than floor and ceil here).
inline int FloorInt(double v) {
  const int i = static_cast<int>(v);
  return i > v ? i - 1 : i;
}
inline int CeilInt(double v) {
  const int i = static_cast<int>(v);
  return i < v ? i + 1 : i;
}

// The same sum as IsHit, with dy * dy and reach * reach worked out once for the row.
inline bool IsHitRow(double dx, double dySquared, double reachSquared) { return dx * dx + dySquared < reachSquared; }

// HitRun's work, inlined into both routines that read runs.
[[gnu::always_inline]] inline bool RowRun(double bx, double by, int y, double reach, int& x0, int& x1) {
  const double dy = by - y;
  const double dySquared = dy * dy;
  const double reachSquared = reach * reach;
  const double left = reachSquared - dySquared;
  if (!(left > 0.0)) return false;
  if (!(std::fabs(bx) < 1e9)) return false;
  const double half = std::sqrt(left);
  // The square root only places the run; the edges are settled by the rule itself, so a
  // rounding in sqrt can never make the run disagree with ContactOf.
  const auto hits = [&](int x) { return IsHitRow(bx - x, dySquared, reachSquared); };
  int a = CeilInt(bx - half);
  int b = FloorInt(bx + half);
  if (!(hits(a) && !hits(a - 1) && hits(b) && !hits(b + 1))) [[unlikely]] {
    while (hits(a - 1)) a -= 1;
    while (a <= b && !hits(a)) a += 1;
    while (hits(b + 1)) b += 1;
    while (b >= a && !hits(b)) b -= 1;
    if (a > b) return false;
  }
  x0 = a;
  x1 = b;
  return true;
}

}  // namespace

Contact ContactOf(double dx, double dy, const ContactRadii& radii) {
  if (IsHit(dx, dy, radii.hitbox + radii.bullet)) return Contact::Hit;
  const double graze = GrazeReach + radii.bullet;
  if (dx * dx + dy * dy < graze * graze) return Contact::Graze;
  return Contact::None;
}

bool HitRun(double bx, double by, int y, const ContactRadii& radii, int& x0, int& x1) {
  return RowRun(bx, by, y, radii.hitbox + radii.bullet, x0, x1);
}

void HitRuns(double bx, double by, int y0, int y1, const ContactRadii& radii, int* x0s, int* x1s) {
  const double reach = radii.hitbox + radii.bullet;
  for (int y = y0; y <= y1; ++y) {
    int& a = x0s[y - y0];
    int& b = x1s[y - y0];
    if (!RowRun(bx, by, y, reach, a, b)) {
      a = 1;
      b = 0;
    }
  }
}
