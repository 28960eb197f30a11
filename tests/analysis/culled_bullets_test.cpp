// The bullets the analysis tests in a frame are the bullets play tests: one that crosses the
// culling box's edge is still tested in that frame, before it is culled. That reaches into
// the player's box once hitbox + bullet radius passes 20 (the box's edge is 20 px inside the
// culling line), so the cases here put a bullet on or past the line with sums around 20.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_fixture.h"
#include "analysis/run/pattern_feed.h"
#include "barrage/barrage_state.h"

namespace {

// One shot straight up from the emitter at (320, 140) in frame 100, at `speed`: it moves in
// the frame it is fired, to (320, 140 - speed) exactly (direction 0 has sine 0 and cosine 1).
std::string ShotUpInFrame100(const std::string& speed) {
  return Pattern(R"(<action label="top"><wait>99</wait><fire><direction type="absolute">0</direction><speed>)" + speed +
                 "</speed><bullet/></fire></action>");
}

class CulledBullets : public AnalysisTest {};

TEST_F(CulledBullets, AShotOnOrPastTheCullingLineStillTakesItsHitZoneOutOfItsFrame) {
  // The positions the shot takes out of frame 100's set, against the same file with the
  // shot flung far away. By frame 100 every position within 30 px of the top edge's middle
  // is reachable from (320, 360) (272 px up and 22 across take 70 frames), so the count is
  // the hit zone's part of the box: the positions (x, y), y >= 88, with
  // (x - 320)^2 + (y - by)^2 < R^2, R = hitbox + bullet radius, by = 140 - speed.
  struct Case {
    const char* speed;
    double hitbox, bullet;
    std::int64_t removed;
  };
  const Case cases[] = {
      // by 68, on the line (culled in this frame). R 20: row 88 is 20 away, not less.
      {"72", 2, 18, 0},
      // R 20.5: only row 88 (dy 20), dx^2 < 20.25: |dx| <= 4, 9 positions.
      {"72", 2, 18.5, 9},
      // R 30: rows 88 .. 97 (dy 20 .. 29), |dx| <= 22, 21, 20, 19, 17, 16, 14, 13, 10, 7:
      // 45 + 43 + 41 + 39 + 35 + 33 + 29 + 27 + 21 + 15 = 328 (dy 30 reaches no one).
      {"72", 2, 28, 328},
      {"72", 10, 20, 328},  // only the sum counts
      {"72", 28, 2, 328},
      // by 60, 8 past the line: dy 28 and 29, |dx| <= 10 and 7: 21 + 15.
      {"80", 2, 28, 36},
      // by 69, inside the line (culled a frame later): dy 19 adds |dx| <= 23 (539 > 529), 47.
      {"71", 2, 28, 375},
  };
  const std::string far = Write("far.xml", ShotUpInFrame100("10000"));
  for (const Case& c : cases) {
    const std::string path = Write("shot.xml", ShotUpInFrame100(c.speed));
    const AnalysisAnswer shot = Analyze(OptionsFor(path, 100, c.hitbox, c.bullet));
    const AnalysisAnswer none = Analyze(OptionsFor(far, 100, c.hitbox, c.bullet));
    ASSERT_EQ(shot.method, Method::Exact) << c.speed;
    ASSERT_EQ(shot.verdict, Verdict::Dodgeable) << c.speed;
    ASSERT_EQ(shot.area.size(), 100u);
    ASSERT_EQ(none.area.size(), 100u);
    EXPECT_EQ(none.area[99] - shot.area[99], c.removed)
        << "speed " << c.speed << ", hitbox " << c.hitbox << ", bullet " << c.bullet;
    EXPECT_EQ(none.area[98], shot.area[98]) << "nothing before the shot";
    // The way through replays in play without a hit.
    EXPECT_EQ(HitsInPlay(OptionsFor(path, 100, c.hitbox, c.bullet), shot.inputs), 0) << c.speed;
  }
}

TEST_F(CulledBullets, TheWayThroughTheIssuesBarrageAtBulletRadius30ReplaysWithoutAHit) {
  // noiz2sa's middle/[Ikaruga]_rf_l.xml over 600 frames with bullet radius 30 (sum 32): when
  // culled bullets were left out, its "proven" way took 4 hits in play, the first in frame 480.
  const std::string path = std::string(Noiz2saFolder) + "/middle/[Ikaruga]_rf_l.xml";
  const ProgramOptions options = OptionsFor(path, 600, 2, 30);
  const AnalysisAnswer answer = Analyze(options);
  ASSERT_EQ(answer.method, Method::Exact);
  ASSERT_EQ(answer.verdict, Verdict::Dodgeable);
  ASSERT_EQ(answer.inputs.size(), 600u);
  EXPECT_EQ(HitsInPlay(options, answer.inputs), 0);
}

TEST_F(CulledBullets, TheSteeredBarrageReportsTheBulletThatHitThePlayer) {
  // A shot straight down at 220 px a frame lands on the player standing at (320, 360) in
  // frame 1; play removes it, but it was tested, so the search sees it where it hit.
  const std::string path = Write("hit.xml", Pattern(R"(<action label="top"><fire><direction type="absolute">180</direction>
    <speed>220</speed><bullet/></fire><wait>10</wait></action>)"));
  std::string error;
  ASSERT_TRUE(CheckPatternFile(path, error)) << error;
  PatternFeed feed;
  StartPatternFeed(feed, OptionsFor(path, 10, 2, 4), true);
  const SteeredWorld world = PatternSteeredWorld(feed);
  std::vector<BulletPoint> bullets;
  bool hit = false;
  ASSERT_EQ(world.step(world.context, PlayerInput{}, bullets, hit), FeedFrame);
  EXPECT_TRUE(hit);
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_NEAR(bullets[0].x, 320.0, 1e-9);
  EXPECT_DOUBLE_EQ(bullets[0].y, 360.0);
  // The next frame has no bullet left to test.
  ASSERT_EQ(world.step(world.context, PlayerInput{}, bullets, hit), FeedFrame);
  EXPECT_FALSE(hit);
  EXPECT_TRUE(bullets.empty());
  StopPatternFeed(feed);
}

}  // namespace
