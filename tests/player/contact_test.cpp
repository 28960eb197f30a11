// The one rule for hits and grazes, by hand: the edges of both circles with the default
// radii and with others, and the row runs the analyser uses agreeing with the rule.
#include "player/contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

const char* Name(Contact c) { return c == Contact::Hit ? "Hit" : c == Contact::Graze ? "Graze" : "None"; }

struct ContactCase {
  double dx, dy;
  double hitbox, bullet;
  Contact want;
};

const ContactCase ContactCases[] = {
    // Radii 2 + 4: a hit below 6 px between the centres, a graze below 16 + 4 = 20 px.
    {0.0, 0.0, 2, 4, Contact::Hit},
    {5.99, 0.0, 2, 4, Contact::Hit},
    {6.0, 0.0, 2, 4, Contact::Graze},
    {-5.99, 0.0, 2, 4, Contact::Hit},
    {0.0, -6.0, 2, 4, Contact::Graze},
    {0.0, 5.99, 2, 4, Contact::Hit},
    {4.0, 4.0, 2, 4, Contact::Hit},     // 32 < 36
    {4.25, 4.25, 2, 4, Contact::Graze}, // 36.125
    {19.99, 0.0, 2, 4, Contact::Graze},
    {20.0, 0.0, 2, 4, Contact::None},
    {0.0, -19.99, 2, 4, Contact::Graze},
    {-12.0, 16.0, 2, 4, Contact::None},  // exactly 20
    {-12.0, 15.99, 2, 4, Contact::Graze},
    {100.0, 100.0, 2, 4, Contact::None},
    // Radii 1 + 3: hit below 4, graze below 19.
    {3.99, 0.0, 1, 3, Contact::Hit},
    {4.0, 0.0, 1, 3, Contact::Graze},
    {18.99, 0.0, 1, 3, Contact::Graze},
    {19.0, 0.0, 1, 3, Contact::None},
    // The graze reach grows with the bullet, not with the hitbox: radii 5 + 1.
    {5.99, 0.0, 5, 1, Contact::Hit},
    {16.99, 0.0, 5, 1, Contact::Graze},
    {17.0, 0.0, 5, 1, Contact::None},
    // Radii 0 + 0: nothing can hit, a graze below 16.
    {0.0, 0.0, 0, 0, Contact::Graze},
    {15.99, 0.0, 0, 0, Contact::Graze},
    {16.0, 0.0, 0, 0, Contact::None},
    // A bullet somewhere no number reaches touches nothing.
    {NAN, 0.0, 2, 4, Contact::None},
    {INFINITY, 0.0, 2, 4, Contact::None},
};

TEST(Contact, EdgesWorkedByHand) {
  for (const ContactCase& c : ContactCases) {
    const Contact got = ContactOf(c.dx, c.dy, ContactRadii{c.hitbox, c.bullet});
    EXPECT_EQ(Name(got), Name(c.want)) << "dx " << c.dx << " dy " << c.dy << " radii " << c.hitbox << " + " << c.bullet;
  }
}

TEST(Contact, DefaultRadiiAreTwoAndFour) {
  EXPECT_EQ(ContactRadii{}.hitbox, 2.0);
  EXPECT_EQ(ContactRadii{}.bullet, 4.0);
}

struct RunCase {
  double bx, by;
  int row;
  bool any;
  int x0, x1;
};

// A bullet at (320, 356), radii 2 + 4: on row y, |dx| may reach the largest whole number
// whose square is below 36 - (356 - y)^2.
const RunCase RunCases[] = {
    {320.0, 356.0, 356, true, 315, 325},  // |dx|^2 < 36: up to 5
    {320.0, 356.0, 354, true, 315, 325},  // < 32: 5
    {320.0, 356.0, 360, true, 316, 324},  // < 20: 4
    {320.0, 356.0, 361, true, 317, 323},  // < 11: 3
    {320.0, 356.0, 350, false, 0, 0},     // dy 6: none
    {320.0, 356.0, 362, false, 0, 0},
    // Half a pixel across: |320.5 - x| < 6 for x from 315 to 326.
    {320.5, 356.0, 356, true, 315, 326},
    // dy 5.99: dx^2 < 0.1199, only the pixel under the bullet.
    {320.0, 350.01, 356, true, 320, 320},
    {320.3, 350.01, 356, true, 320, 320},   // 0.09 + 35.88 < 36
    {320.4, 350.01, 356, false, 0, 0},      // 0.16 + 35.88 > 36
};

TEST(HitRun, RunsWorkedByHand) {
  for (const RunCase& c : RunCases) {
    int x0 = -1, x1 = -1;
    const bool any = HitRun(c.bx, c.by, c.row, ContactRadii{}, x0, x1);
    EXPECT_EQ(any, c.any) << "bullet (" << c.bx << ", " << c.by << ") row " << c.row;
    if (any && c.any) {
      EXPECT_EQ(std::make_pair(x0, x1), std::make_pair(c.x0, c.x1)) << "bullet (" << c.bx << ", " << c.by << ") row " << c.row;
    }
  }
}

// A small generator of its own so the points are the same on every machine.
struct Points {
  std::uint64_t state = 0x853c49e6748fea9bull;
  double Next(double low, double high) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return low + (high - low) * static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

TEST(HitRun, AgreesWithContactOfAtEveryPixelNearManyBullets) {
  Points points;
  const ContactRadii radiiSet[] = {{2.0, 4.0}, {1.0, 3.0}, {0.5, 0.5}, {6.0, 10.0}, {0.0, 0.0}};
  int runs = 0;
  for (int i = 0; i < 20000; ++i) {
    const ContactRadii radii = radiiSet[i % 5];
    double bx = points.Next(60.0, 580.0), by = points.Next(60.0, 420.0);
    // Every fourth bullet sits on whole or half pixels, where the edges fall exactly.
    if (i % 4 == 1) bx = std::round(bx), by = std::round(by);
    if (i % 4 == 2) bx = std::round(bx) + 0.5, by = std::round(by) + 0.5;
    const int reach = static_cast<int>(radii.hitbox + radii.bullet) + 2;
    for (int y = static_cast<int>(by) - reach; y <= static_cast<int>(by) + reach; ++y) {
      int x0 = 0, x1 = -1;
      const bool any = HitRun(bx, by, y, radii, x0, x1);
      runs += any ? 1 : 0;
      if (any) {
        ASSERT_LE(x0, x1);
      }
      for (int x = static_cast<int>(bx) - reach; x <= static_cast<int>(bx) + reach; ++x) {
        const bool hit = ContactOf(bx - x, by - y, radii) == Contact::Hit;
        const bool inRun = any && x >= x0 && x <= x1;
        ASSERT_EQ(inRun, hit) << "bullet (" << bx << ", " << by << ") pixel (" << x << ", " << y << ") radii "
                              << radii.hitbox << " + " << radii.bullet;
      }
    }
  }
  EXPECT_GT(runs, 20000);  // the comparison was not vacuous
}

TEST(HitRun, NoRunForBulletsNoNumberReaches) {
  int x0 = 0, x1 = 0;
  EXPECT_FALSE(HitRun(NAN, 100.0, 100, ContactRadii{}, x0, x1));
  EXPECT_FALSE(HitRun(100.0, NAN, 100, ContactRadii{}, x0, x1));
  EXPECT_FALSE(HitRun(INFINITY, 100.0, 100, ContactRadii{}, x0, x1));
  EXPECT_FALSE(HitRun(1e300, 100.0, 100, ContactRadii{}, x0, x1));
}

}  // namespace
