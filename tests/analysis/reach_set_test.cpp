// The two operations of a frame on a set, checked position by position against the player's
// own move and the one hit rule.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "analysis/reach/exact_analysis.h"
#include "analysis/reach/reach_set.h"

namespace {

std::unique_ptr<ReachSet> EmptySet() {
  auto set = std::make_unique<ReachSet>();
  ClearReach(*set);
  return set;
}

// Every move of every position, one at a time, with MovePlayer.
std::unique_ptr<ReachSet> MovedByHand(const ReachSet& from) {
  auto to = EmptySet();
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x) {
      if (!InReach(from, x, y)) continue;
      for (const PlayerStep& step : DistinctSteps) {
        int mx = x;
        int my = y;
        MovePlayer(mx, my, InputForStep(step));
        AddReach(*to, mx, my);
      }
    }
  return to;
}

void ExpectSame(const ReachSet& want, const ReachSet& got, const char* what) {
  int differences = 0;
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x)
      if (InReach(want, x, y) != InReach(got, x, y) && ++differences <= 5)
        ADD_FAILURE() << what << ": (" << x << ", " << y << ") expected " << InReach(want, x, y);
  EXPECT_EQ(differences, 0) << what;
}

TEST(ReachSetTest, EachStepMakesItsOwnInput) {
  for (const PlayerStep& step : DistinctSteps) {
    const PlayerStep made = StepFor(InputForStep(step));
    EXPECT_EQ(made.dx, step.dx);
    EXPECT_EQ(made.dy, step.dy);
  }
}

TEST(ReachSetTest, OnePositionMovesToSeventeen) {
  auto from = EmptySet();
  AddReach(*from, 320, 360);
  auto to = EmptySet();
  MoveReach(*from, *to);
  EXPECT_EQ(ReachArea(*to), 17);
  // Worked out by hand from the steps: 4 along an axis, (3, 3) diagonally, focused 2 and (1, 1).
  for (const auto& [x, y] : {std::pair{316, 360}, {324, 360}, {320, 356}, {320, 364}, {317, 357}, {323, 363},
                             {318, 360}, {322, 360}, {320, 358}, {320, 362}, {319, 361}, {321, 359}, {320, 360}})
    EXPECT_TRUE(InReach(*to, x, y)) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{319, 360}, {321, 360}, {320, 361}, {318, 358}, {324, 364}, {316, 356}})
    EXPECT_FALSE(InReach(*to, x, y)) << x << ", " << y;
}

TEST(ReachSetTest, CornersClampEachAxisOnItsOwn) {
  auto from = EmptySet();
  AddReach(*from, 89, 88);    // one pixel from the left edge, on the top edge
  AddReach(*from, 551, 391);  // one pixel in from the bottom-right corner
  auto to = EmptySet();
  MoveReach(*from, *to);
  // Left 4 from x 89 stops at 88; up-left (3, 3) from (89, 88) lands on (88, 88); up stays on row 88.
  EXPECT_TRUE(InReach(*to, 88, 88));
  EXPECT_TRUE(InReach(*to, 89, 88));
  EXPECT_TRUE(InReach(*to, 92, 88));   // up-right (3, 3): x 92, y clamped
  EXPECT_TRUE(InReach(*to, 90, 88));   // focused up-right (1, 1) against the top: one pixel right
  EXPECT_TRUE(InReach(*to, 552, 392)); // (3, 3) and (1, 1) both end in the corner
  EXPECT_TRUE(InReach(*to, 552, 391));
  EXPECT_TRUE(InReach(*to, 551, 392));
  EXPECT_FALSE(InReach(*to, 91, 89));  // no step from (89, 88) lands one row down and two right
  ExpectSame(*MovedByHand(*from), *to, "corners");
}

TEST(ReachSetTest, MovesAgreeWithMovePlayerOnRandomSets) {
  std::mt19937 random(20);
  for (const double density : {0.001, 0.05, 0.5}) {
    auto from = EmptySet();
    std::bernoulli_distribution pick(density);
    for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
      for (int x = PlayerMinX; x <= PlayerMaxX; ++x)
        if (pick(random)) AddReach(*from, x, y);
    auto to = EmptySet();
    MoveReach(*from, *to);
    ExpectSame(*MovedByHand(*from), *to, "random set");
  }
}

TEST(ReachSetTest, HitsRemovedAgreeWithContactOf) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(70.0, 570.0);
  const ContactRadii radii[] = {{}, {0.5, 0.5}, {2.0, 10.25}};
  for (const ContactRadii& r : radii) {
    for (int i = 0; i < 40; ++i) {
      // Random places, whole and half pixels, and the edges of the box.
      BulletPoint b{anywhere(random), anywhere(random)};
      if (i % 4 == 1) b = {std::round(b.x), std::round(b.y) + 0.5};
      if (i % 4 == 2) b = {PlayerMinX - 3.5 + i % 3, PlayerMaxY + 2.0};
      if (i % 4 == 3) b = {PlayerMaxX + 0.75, b.y};
      auto set = EmptySet();
      for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
        for (int x = PlayerMinX; x <= PlayerMaxX; ++x) AddReach(*set, x, y);
      std::vector<std::int32_t> heat(static_cast<std::size_t>(ReachHeight) * (ReachWidth + 1), 0);
      RemoveHits(*set, b, r, heat.data());
      auto want = EmptySet();
      for (int y = PlayerMinY; y <= PlayerMaxY; ++y) {
        std::int32_t sum = 0;
        for (int x = PlayerMinX; x <= PlayerMaxX; ++x) {
          const bool hit = ContactOf(b.x - x, b.y - y, r) == Contact::Hit;
          if (!hit) AddReach(*want, x, y);
          sum += heat[static_cast<std::size_t>(y - PlayerMinY) * (ReachWidth + 1) + (x - PlayerMinX)];
          ASSERT_EQ(sum, hit ? 1 : 0) << "heat at " << x << ", " << y;
        }
      }
      ExpectSame(*want, *set, "hits");
    }
  }
}

TEST(ReachSetTest, HitsRemovedFromAPartSetAgreeWithContactOf) {
  // Without a heat map a bullet over nothing left is passed over: the result must not change.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> anywhere(80.0, 560.0);
  std::bernoulli_distribution pick(0.02);
  auto set = EmptySet();
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x)
      if (pick(random) || (x > 300 && x < 340)) AddReach(*set, x, y);
  auto want = std::make_unique<ReachSet>(*set);
  std::vector<BulletPoint> bullets;
  for (int i = 0; i < 2000; ++i) bullets.push_back({anywhere(random), anywhere(random)});
  for (const BulletPoint& b : bullets) RemoveHits(*set, b, ContactRadii{}, nullptr);
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x)
      for (const BulletPoint& b : bullets)
        if (ContactOf(b.x - x, b.y - y, ContactRadii{}) == Contact::Hit) {
          want->rows[y - PlayerMinY][(x - PlayerMinX) >> 6] &= ~(1ull << ((x - PlayerMinX) & 63));
          break;
        }
  ExpectSame(*want, *set, "part set");
}

TEST(ReachSetTest, FarOrBrokenBulletsHitNothing) {
  for (const BulletPoint b : {BulletPoint{1e300, 200}, BulletPoint{200, -1e300}, BulletPoint{std::nan(""), 200},
                              BulletPoint{81.9, 200}, BulletPoint{200, 398.0}}) {
    auto set = EmptySet();
    for (int y = PlayerMinY; y <= PlayerMaxY; ++y)
      for (int x = PlayerMinX; x <= PlayerMaxX; ++x) AddReach(*set, x, y);
    RemoveHits(*set, b, ContactRadii{}, nullptr);
    EXPECT_EQ(ReachArea(*set), static_cast<std::int64_t>(ReachWidth) * ReachHeight) << b.x << ", " << b.y;
  }
}

}  // namespace
