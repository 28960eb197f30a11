// Hits and grazes.
#include "player/contact.h"

#include <cmath>

Contact ContactOf(double dx, double dy, const ContactRadii& radii) {
  const double squared = dx * dx + dy * dy;
  const double hit = radii.hitbox + radii.bullet;
  if (squared < hit * hit) return Contact::Hit;
  const double graze = GrazeReach + radii.bullet;
  if (squared < graze * graze) return Contact::Graze;
  return Contact::None;
}

bool HitRun(double bx, double by, int y, const ContactRadii& radii, int& x0, int& x1) {
  const double reach = radii.hitbox + radii.bullet;
  const double dy = by - y;
  const double left = reach * reach - dy * dy;
  if (!(left > 0.0)) return false;
  const double half = std::sqrt(left);
  if (!(std::fabs(bx) < 1e9)) return false;
  // The square root only places the run; the edges are settled by the rule itself, so a
  // rounding in sqrt can never make the run disagree with ContactOf.
  const auto hits = [&](int x) { return ContactOf(bx - x, dy, radii) == Contact::Hit; };
  int a = static_cast<int>(std::ceil(bx - half));
  int b = static_cast<int>(std::floor(bx + half));
  while (hits(a - 1)) a -= 1;
  while (a <= b && !hits(a)) a += 1;
  while (hits(b + 1)) b += 1;
  while (b >= a && !hits(b)) b -= 1;
  if (a > b) return false;
  x0 = a;
  x1 = b;
  return true;
}
