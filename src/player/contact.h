// The one rule that decides whether a bullet hits or grazes the player. The window,
// capture and the analyser all ask it, so that a hit means the same everywhere.
#pragma once

// The hitbox is a circle around the player's centre and every bullet a circle around its
// own; radii in pixels.
struct ContactRadii {
  double hitbox = 2.0;
  double bullet = 4.0;
};

// How far beyond its own radius a bullet's centre may pass and still graze.
constexpr double GrazeReach = 16.0;

enum class Contact { None, Graze, Hit };

// dx, dy: the bullet's centre less the player's. A hit when the centres are closer than the
// sum of the radii; a graze when the bullet's centre is closer than GrazeReach plus its own
// radius without hitting.
Contact ContactOf(double dx, double dy, const ContactRadii& radii);

// The whole pixels x of row y at which a player centre would be hit by a bullet at (bx, by):
// false when none, else the run [x0, x1]. Agrees with ContactOf at every pixel.
bool HitRun(double bx, double by, int y, const ContactRadii& radii, int& x0, int& x1);

// HitRun for every row from y0 to y1 at once: row y's run in x0s[y - y0] .. x1s[y - y0],
// empty (x0 > x1) where it has none. The analyser's loop over a bullet's rows.
void HitRuns(double bx, double by, int y0, int y1, const ContactRadii& radii, int* x0s, int* x1s);
