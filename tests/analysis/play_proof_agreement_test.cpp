// Play and proof agree. For every noiz2sa barrage the exact method answers (and for the
// spirals), at radii whose sum runs from 6 to 104, the reachable area the analysis reports
// for each frame equals a second computation written apart from it: the bullets are the ones
// play itself tests, taken as play runs with the player standing at the start, and a
// position is hit when play's rule, ContactOf, says so. Every "proven" way through then
// replays in play without a hit.
//
// Play's tests are seen through the graze flag: a player whose hitbox is minus the bullet
// radius is never hit (the sum is 0) and grazes every bullet it is tested against (the graze
// reach is 16 px plus a radius of 10^9), so a bullet whose flag was cleared before the frame
// and is set after it was tested in that frame, wherever it went after the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run/pattern_feed.h"
#include "bullets/bullet.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"

namespace {

constexpr int Width = PlayerMaxX - PlayerMinX + 1;   // 465
constexpr int Height = PlayerMaxY - PlayerMinY + 1;  // 305
constexpr double Unhittable = 1e9;

// One move of the player as per-axis tables taken from MovePlayer: where x goes, where y goes.
struct AxisMove {
  int toX[Width];
  int toY[Height];
  int dx, dy;  // the move away from the box's edges
  int x0, x1;  // the columns whose target is x + dx
};

// Every distinct move MovePlayer makes, from all 32 combinations of the five keys.
std::vector<AxisMove> MovesFromPlay() {
  std::vector<AxisMove> moves;
  std::set<std::pair<int, int>> seen;
  for (int bits = 0; bits < 32; ++bits) {
    const PlayerInput input{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    int cx = 320, cy = 240;
    MovePlayer(cx, cy, input);
    if (!seen.insert({cx - 320, cy - 240}).second) continue;
    AxisMove m{};
    m.dx = cx - 320;
    m.dy = cy - 240;
    m.x0 = Width;
    m.x1 = -1;
    for (int x = 0; x < Width; ++x) {
      int px = x + PlayerMinX, py = 240;
      MovePlayer(px, py, input);
      m.toX[x] = px - PlayerMinX;
      if (m.toX[x] == x + m.dx) {
        m.x0 = std::min(m.x0, x);
        m.x1 = std::max(m.x1, x);
      }
    }
    for (int y = 0; y < Height; ++y) {
      int px = 320, py = y + PlayerMinY;
      MovePlayer(px, py, input);
      m.toY[y] = py - PlayerMinY;
    }
    // The tables stand for the move only if each axis is moved on its own everywhere.
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        int px = x + PlayerMinX, py = y + PlayerMinY;
        MovePlayer(px, py, input);
        if (px - PlayerMinX != m.toX[x] || py - PlayerMinY != m.toY[y]) {
          ADD_FAILURE() << "MovePlayer is not per axis at " << px << ", " << py;
          return moves;
        }
      }
    }
    moves.push_back(m);
  }
  return moves;
}

// The reachable positions as one byte each, row by row.
using Grid = std::vector<std::uint8_t>;

void Spread(const std::vector<AxisMove>& moves, const Grid& from, Grid& to) {
  std::fill(to.begin(), to.end(), 0);
  bool rowUsed[Height];
  for (int y = 0; y < Height; ++y) rowUsed[y] = std::memchr(&from[static_cast<std::size_t>(y) * Width], 1, Width) != nullptr;
  for (const AxisMove& m : moves) {
    for (int y = 0; y < Height; ++y) {
      if (!rowUsed[y]) continue;
      const std::uint8_t* src = &from[static_cast<std::size_t>(y) * Width];
      std::uint8_t* dst = &to[static_cast<std::size_t>(m.toY[y]) * Width];
      // The columns that move by dx, eight at a time, then the rest through the table.
      int x = m.x0;
      for (; x + 8 <= m.x1 + 1; x += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, src + x, 8);
        std::memcpy(&b, dst + x + m.dx, 8);
        b |= a;
        std::memcpy(dst + x + m.dx, &b, 8);
      }
      for (; x <= m.x1; ++x) dst[x + m.dx] |= src[x];
      for (int e = 0; e < m.x0; ++e) dst[m.toX[e]] |= src[e];
      for (int e = m.x1 + 1; e < Width; ++e) dst[m.toX[e]] |= src[e];
    }
  }
}

bool Hits(double bx, double by, int x, int y, const ContactRadii& radii) {
  return ContactOf(bx - x, by - y, radii) == Contact::Hit;
}

// Clears every position a bullet at (bx, by) hits: per row, the hit x form one run around
// the nearest whole x, whose ends a bisection finds with ContactOf.
void ClearHits(double bx, double by, const ContactRadii& radii, Grid& grid) {
  const double reach = radii.hitbox + radii.bullet;
  if (!(std::abs(bx) < 1e7 && std::abs(by) < 1e7)) return;
  const int yTop = std::max(PlayerMinY, static_cast<int>(by - reach) - 1);
  const int yBottom = std::min(PlayerMaxY, static_cast<int>(by + reach) + 1);
  const int span = static_cast<int>(reach) + 2;
  for (int y = yTop; y <= yBottom; ++y) {
    const int mid = static_cast<int>(std::lround(bx));
    if (!Hits(bx, by, mid, y, radii)) continue;
    int lo = mid, hi = mid + span;  // Hits(lo), not Hits(hi)
    while (hi - lo > 1) {
      const int m = (lo + hi) / 2;
      if (Hits(bx, by, m, y, radii)) lo = m; else hi = m;
    }
    const int right = lo;
    lo = mid - span;
    hi = mid;  // not Hits(lo), Hits(hi)
    while (hi - lo > 1) {
      const int m = (lo + hi) / 2;
      if (Hits(bx, by, m, y, radii)) hi = m; else lo = m;
    }
    const int left = hi;
    const int a = std::max(left, PlayerMinX), b = std::min(right, PlayerMaxX);
    if (a <= b)
      std::memset(&grid[static_cast<std::size_t>(y - PlayerMinY) * Width + (a - PlayerMinX)], 0,
                  static_cast<std::size_t>(b - a + 1));
  }
}

// The cells are 0 or 1: eight at a time, their sum is the top byte of the word times 0x0101...
std::int64_t Area(const Grid& grid) {
  std::int64_t area = 0;
  std::size_t i = 0;
  for (; i + 8 <= grid.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, &grid[i], 8);
    area += static_cast<std::int64_t>((w * 0x0101010101010101ull) >> 56);
  }
  for (; i < grid.size(); ++i) area += grid[i];
  return area;
}

// Clears the graze flag of every bullet, then runs one played frame standing still; fills
// the centres of the bullets play tested in it.
void PlayedFrame(bool barrage, std::vector<BulletPoint>& tested) {
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) {
    if (t->update == UpdateBarrageBullet) BarrageBulletOf(t)->grazed = 0;
    if (t->update == UpdateBulletNearPlayer) BulletOf(t)->grazed = 0;
  }
  if (barrage) {
    AdvancePlayedFrame(PlayerInput{});
  } else {
    ASSERT_TRUE(DrawFrame());
  }
  PresentFrame();
  tested.clear();
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) {
    if (barrage && (t->update == UpdateBarrageBullet || t->update == ReleaseTask)) {
      const BarrageBulletData* b = BarrageBulletOf(t);
      if (b->grazed != 0) tested.push_back({b->mover.x, b->mover.y});
    } else if (!barrage && (t->update == UpdateBulletNearPlayer || t->update == ReleaseTask)) {
      const BulletData* b = BulletOf(t);
      if (b->grazed != 0) tested.push_back({b->x, b->y});
    }
  }
}

class PlayAndProof : public AnalysisTest {
 protected:
  std::vector<AxisMove> moves = MovesFromPlay();

  // Analyses the pattern and checks its answer against play; returns the answer.
  AnalysisAnswer Check(ProgramOptions options) {
    options.budgetSeconds = 0;  // only the exact method's answers are checked here
    const AnalysisAnswer answer = Analyze(options);
    if (answer.method != Method::Exact) {
      ADD_FAILURE() << "not answered exactly";
      return answer;
    }
    const bool barrage = !options.patternPath.empty();
    const ContactRadii radii = RadiiOf(options);
    // Play, the player standing at the start, every test a graze.
    PatternFeed feed;
    StartPatternFeed(feed, options, barrage);
    if (barrage) {
      Barrage.player.radii = ContactRadii{-Unhittable, Unhittable};
    } else {
      PlayerOn = true;
      SpiralPlayer = PlayerRun{};
      SpiralPlayer.radii = ContactRadii{-Unhittable, Unhittable};
    }
    Grid now(static_cast<std::size_t>(Width) * Height, 0), next = now;
    now[static_cast<std::size_t>(PlayerStartY - PlayerMinY) * Width + (PlayerStartX - PlayerMinX)] = 1;
    std::vector<BulletPoint> tested;
    std::int64_t hitsAlongTheWay = 0;
    for (std::size_t f = 0; f < answer.area.size(); ++f) {
      PlayedFrame(barrage, tested);
      Spread(moves, now, next);
      for (const BulletPoint& b : tested) ClearHits(b.x, b.y, radii, next);
      const std::int64_t area = Area(next);
      if (area != answer.area[f]) {
        ADD_FAILURE() << "frame " << f + 1 << ": the analysis has " << answer.area[f] << ", play's bullets " << area;
        break;
      }
      if (answer.verdict == Verdict::Dodgeable) {
        const PlayerStep& at = answer.path[f + 1];
        for (const BulletPoint& b : tested) hitsAlongTheWay += Hits(b.x, b.y, at.dx, at.dy, radii) ? 1 : 0;
      }
      if (area == 0) break;
      std::swap(now, next);
    }
    StopPatternFeed(feed);
    PlayerOn = false;
    if (answer.verdict == Verdict::Dodgeable) {
      EXPECT_EQ(hitsAlongTheWay, 0);
      if (barrage) {
        EXPECT_EQ(HitsInPlay(options, answer.inputs), 0);
      }
    } else {
      // The last region still reachable is the one play's bullets leave.
      std::int64_t differ = 0;
      for (std::size_t i = 0; i < now.size(); ++i) differ += answer.region[i] != now[i] ? 1 : 0;
      EXPECT_EQ(differ, 0) << "positions of the last region that differ";
    }
    return answer;
  }
};

TEST_F(PlayAndProof, TheAnalysedAreaIsPlaysOnEveryExactlyAnalysedNoiz2saBarrage) {
  // The nine barrages the exact method answers at the default seed and rank (at ranks 0,
  // 0.5 and 1 alike, over 600 frames); the others aim within their first frames. Each runs
  // at three of nine radius pairs, one small sum, one middling, one large, in turn, so that
  // every pair is met three times: sums 6 (the defaults), 21 and 24 (just past the 20 at
  // which culled bullets reach the box), 32, 64 and 104, split between hitbox and bullet
  // in different ways (only the sum decides a hit). Frames 1 .. 300 hold the first bullets
  // to reach every edge of the box and be culled there; all 27 are dodgeable that far. The
  // sanitizer stage, ten times slower, runs 80 frames at two pairs each.
  const char* const files[] = {
      "boss/[Progear]_round_3_boss_back_burst.xml", "boss/[Progear]_round_5_middle_boss_rockets.xml",
      "boss/[daiouzyou]_r1_boss_1.xml",             "middle/4waccel.xml",
      "middle/[Ikaruga]_rf_l.xml",                  "middle/spread2blt.xml",
      "middle/spread_bf.xml",                       "middle/vrtlas.xml",
      "zako/[Ikaruga]_r5_vrp.xml",
  };
  const std::pair<double, double> radii[] = {{2, 4},   {0, 21},  {4, 20},  {2, 30}, {12, 20},
                                             {40, 24}, {2, 62},  {100, 4}, {4, 100}};
  const bool short_ = CorpusFrames(3600) < 3600;
  const std::int64_t frames = short_ ? 80 : 300;
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < (short_ ? 2 : 3); ++k) {
      const auto& [hitbox, bullet] = radii[(i + 3 * k) % 9];
      SCOPED_TRACE(std::string(files[i]) + ", hitbox " + std::to_string(hitbox) + ", bullet " + std::to_string(bullet));
      Check(OptionsFor(std::string(Noiz2saFolder) + "/" + files[i], frames, hitbox, bullet));
    }
  }
}

TEST_F(PlayAndProof, AClosingIsPlaysOnANoiz2saBarrage) {
  // The rockets at sum 42 close before frame 400: the areas up to the closing, and the last
  // region still reachable, are play's.
  const AnalysisAnswer answer =
      Check(OptionsFor(std::string(Noiz2saFolder) + "/boss/[Progear]_round_5_middle_boss_rockets.xml", 400, 2, 40));
  EXPECT_EQ(answer.verdict, Verdict::Undodgeable);
}

TEST_F(PlayAndProof, TheAnalysedAreaIsPlaysForTheSpirals) {
  struct Case {
    double speed, angleStep, hitbox, bullet;
  };
  // The default spirals at the default radii and past 20; fast ones that stay dodgeable at
  // sum 22, so that a way through is replayed where culled bullets reach the box.
  const Case cases[] = {{3, 0.3, 2, 4}, {3, 0.3, 2, 30}, {8, 0.5, 1, 21}, {8, 0.5, 100, 4}};
  const std::int64_t frames = CorpusFrames(3600) < 3600 ? 100 : 300;
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + ", hitbox " + std::to_string(c.hitbox) + ", bullet " +
                 std::to_string(c.bullet));
    ProgramOptions options = OptionsFor("", frames, c.hitbox, c.bullet);
    options.speed = c.speed;
    options.angleStep = c.angleStep;
    Check(options);
  }
}

}  // namespace
