// The player inside the barrage's frame, worked out by hand: a shot straight down from the
// emitter at (320, 140) with speed S lands at (320, 140 + S) in the frame it is fired, so S
// sets the distance to the player at (320, 360) exactly. Hits against grazes at both
// edges, hit bullets never drawn, the player moving before the bullets (and `aim` aiming at
// its new centre), one graze per bullet, the flash, pause and restart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "barrage/barrage_controls.h"
#include "barrage/barrage_snapshot.h"
#include "bulletml/barrage_fixture.h"
#include "platform/raster/images.h"
#include "spirals/loop_state.h"

namespace {

// One shot at `when` (a frame from 1), straight down at `speed`, with an optional action.
std::string Shot(const std::string& speed, int when = 1, const std::string& action = "") {
  const std::string wait = when > 1 ? "<wait>" + std::to_string(when - 1) + "</wait>" : "";
  return Pattern(R"(<action label="top">)" + wait + R"(<fire><direction type="absolute">180</direction><speed>)" +
                 speed + "</speed><bullet>" + action + "</bullet></fire></action>");
}

constexpr ColorValue Green = 0xFF00FF00u;

class PlayerInBarrage : public BarrageTest {
 protected:
  std::map<int, std::vector<int>> held;  // keys held in each frame, counted from 1
  void SetUp() override {
    BarrageTest::SetUp();
    // Every bullet a green square, so a drawn bullet shows.
    std::vector<ColorValue> texels(8 * 8, Green);
    BulletImages[0] = BulletImages[1] = AddImage(8, 8, texels);
    Headless.keyScript = [this](int read, std::uint8_t* keys) {
      const auto found = held.find(read + 1);
      if (found != held.end())
        for (const int key : found->second) keys[key] = 1;
    };
  }
  static int GreenPixels() {
    int n = 0;
    for (const ColorValue p : FramePixels) n += p == Green ? 1 : 0;
    return n;
  }
};

TEST_F(PlayerInBarrage, AShotHitsOrGrazesInTheFrameItIsFired) {
  struct Case {
    const char* speed;
    int hits, grazes;
  };
  const Case cases[] = {
      {"220", 1, 0},     // lands on the centre
      {"214.01", 1, 0},  // 5.99 px above it
      {"214", 0, 1},     // 6.00 px: radii 2 + 4 do not reach
      {"225.99", 1, 0},  // 5.99 px below
      {"226", 0, 1},
      {"200.01", 0, 1},  // 19.99 px: within 16 + 4
      {"200", 0, 0},     // 20.00 px: no graze
      {"239.99", 0, 1},
      {"240", 0, 0},
  };
  for (const Case& c : cases) {
    StartClean();
    SetUp();
    held.clear();
    Start(Write("s.xml", Shot(c.speed)));
    Frame();
    EXPECT_EQ(Barrage.player.hits, c.hits) << "speed " << c.speed;
    EXPECT_EQ(Barrage.player.grazes, c.grazes) << "speed " << c.speed;
    EXPECT_EQ(Barrage.player.firstHitFrame, c.hits == 1 ? 1 : 0) << "speed " << c.speed;
    // A hit bullet is removed before it is drawn; any other bullet shows.
    EXPECT_EQ(GreenPixels() > 0, c.hits == 0) << "speed " << c.speed;
    EXPECT_EQ(Bullets().size(), c.hits == 1 ? 0u : 1u) << "speed " << c.speed;
    Frame();
    EXPECT_EQ(LiveBulletCount, c.hits == 1 ? 0 : 1) << "speed " << c.speed << ": counted out once released";
  }
}

TEST_F(PlayerInBarrage, OtherRadiiMoveBothEdges) {
  // Hitbox 1 and bullets 3: a hit below 4 px, a graze below 19.
  const std::pair<const char*, std::pair<int, int>> cases[] = {
      {"216.01", {1, 0}}, {"216", {0, 1}}, {"201.01", {0, 1}}, {"201", {0, 0}}};
  for (const auto& [speed, want] : cases) {
    StartClean();
    SetUp();
    held.clear();
    ProgramOptions options;
    options.hitbox = 1.0;
    options.bulletRadius = 3.0;
    Start(Write("s.xml", Shot(speed)), options);
    Frame();
    EXPECT_EQ(std::make_pair(static_cast<int>(Barrage.player.hits), static_cast<int>(Barrage.player.grazes)), want)
        << "speed " << speed;
  }
}

TEST_F(PlayerInBarrage, ThePlayerMovesBeforeTheBulletsAreTested) {
  // The shot lands 6 px below the start: a graze where the player stood, a hit where Down
  // has taken it this frame (2 px), and further off after Up (10 px).
  const std::pair<int, std::pair<int, int>> cases[] = {{0, {0, 1}}, {KeyDown, {1, 0}}, {KeyUp, {0, 1}}};
  for (const auto& [key, want] : cases) {
    StartClean();
    SetUp();
    held.clear();
    if (key != 0) held[1] = {key};
    Start(Write("s.xml", Shot("226")));
    Frame();
    EXPECT_EQ(std::make_pair(static_cast<int>(Barrage.player.hits), static_cast<int>(Barrage.player.grazes)), want)
        << "key " << key;
    EXPECT_EQ(Barrage.player.y, key == KeyDown ? 364 : key == KeyUp ? 356 : 360);
  }
}

TEST_F(PlayerInBarrage, AimAimsAtThePlayersNewCentre) {
  // Left for 10 frames: the player is at (280, 360) when the shot is fired in frame 10,
  // sqrt(40^2 + 220^2) = 223.6068 px from the emitter. Aimed there and 5.9 px further, it
  // lands 5.9 px past the centre: a hit. Aimed at (284, 360), where the player stood before
  // this frame's move, it would land about 7 px off: a graze.
  for (int f = 1; f <= 10; ++f) held[f] = {KeyLeft};
  Start(Write("a.xml", Pattern(R"(<action label="top"><wait>9</wait><fire><direction type="aim">0</direction>
    <speed>229.50679774997897</speed><bullet/></fire></action>)")));
  Frames(10);
  EXPECT_EQ(Barrage.player.x, 280);
  EXPECT_EQ(Barrage.player.hits, 1);
  EXPECT_EQ(Barrage.player.grazes, 0);
  EXPECT_EQ(Barrage.player.firstHitFrame, 10);
}

TEST_F(PlayerInBarrage, ABulletGrazesOnceHoweverLongItStaysClose) {
  // Two shots that stop 15 px and 18 px above the player and stay there.
  const std::string stop = "<action><wait>1</wait><changeSpeed><speed>0</speed><term>1</term></changeSpeed></action>";
  Start(Write("g.xml", Pattern(R"(<action label="top">
    <fire><direction type="absolute">180</direction><speed>205</speed><bullet>)" + stop + R"(</bullet></fire>
    <fire><direction type="absolute">180</direction><speed>202</speed><bullet>)" + stop + R"(</bullet></fire>
    </action>)")));
  Frames(60);
  ASSERT_EQ(Bullets().size(), 2u);
  EXPECT_EQ(Bullets()[0]->mover.y, 345.0);
  EXPECT_EQ(Barrage.player.grazes, 2);
  EXPECT_EQ(Barrage.player.hits, 0);
}

TEST_F(PlayerInBarrage, AHitFlashesThirtyFramesAndThePlayerPlaysOn) {
  // Shots on the centre in frames 1 and 41.
  Start(Write("f.xml", Pattern(R"(<action label="top">
    <fire><direction type="absolute">180</direction><speed>220</speed><bullet/></fire><wait>40</wait>
    <fire><direction type="absolute">180</direction><speed>220</speed><bullet/></fire></action>)")));
  Frame();
  EXPECT_EQ(Barrage.player.flash, 30);
  Frames(29);  // frame 30: the 30th frame of flashing
  EXPECT_EQ(Barrage.player.flash, 1);
  Frame();
  EXPECT_EQ(Barrage.player.flash, 0);
  Frames(10);  // frame 41
  EXPECT_EQ(Barrage.player.hits, 2);
  EXPECT_EQ(Barrage.player.firstHitFrame, 1) << "the first hit since the last restart";
  EXPECT_EQ(Barrage.player.flash, 30);
}

TEST_F(PlayerInBarrage, PausedThePlayerStandsAndARestartPutsItBackKeepingTheCounts) {
  Start(Write("r.xml", Shot("220", 3)));
  held[1] = {KeyLeft};
  held[2] = {KeySpace, KeyLeft};  // pauses in frame 2: the player does not move
  held[3] = {KeyLeft};
  Frames(3);
  EXPECT_EQ(Barrage.player.x, 316);
  EXPECT_EQ(Barrage.frame, 1);
  held[4] = {KeySpace, KeyRight};  // resumes: moves in frame 4 and 5
  held[5] = {KeyRight};
  Frames(2);
  EXPECT_EQ(Barrage.player.x, 324);
  EXPECT_EQ(Barrage.frame, 3);
  EXPECT_EQ(Barrage.player.hits, 1) << "the shot of barrage frame 3 lands 4 px off";
  EXPECT_EQ(Barrage.player.firstHitFrame, 3);
  held[6] = {KeyR};
  Frame();
  EXPECT_EQ(std::make_pair(Barrage.player.x, Barrage.player.y), std::make_pair(320, 360));
  EXPECT_EQ(Barrage.player.firstHitFrame, 0);
  EXPECT_EQ(Barrage.player.flash, 0);
  EXPECT_EQ(Barrage.player.hits, 1) << "the counts run on";
}

TEST_F(PlayerInBarrage, AdvancePlayedFrameDrivesThePlayerWithoutKeys) {
  Start(Write("d.xml", Shot("226", 2)));
  AdvancePlayedFrame(PlayerInput{false, false, false, true, true});  // focused down: 2 px
  EXPECT_EQ(Barrage.player.y, 362);
  AdvancePlayedFrame(PlayerInput{false, false, false, true, false});  // down: 4 px, then the shot lands 0 px off
  EXPECT_EQ(Barrage.player.y, 366);
  EXPECT_EQ(Barrage.player.hits, 1);
  EXPECT_EQ(Barrage.player.firstHitFrame, 2);
  EXPECT_EQ(Barrage.frame, 2);
}

TEST_F(PlayerInBarrage, ASavedBarrageHoldsThePlayerAndRunsOnTheSame) {
  // Shots on the start in frames 1, 6, 11, ...: frame 1's lands 4 px from the player, who
  // has moved right (a hit); frame 6's 16 px off (a graze); back on the start from frame 10,
  // the shots of frames 11, 16, 21 and 26 hit.
  Start(Write("p.xml", Pattern(R"(<action label="top"><repeat><times>100</times><action>
    <fire><direction type="absolute">180</direction><speed>220</speed><bullet/></fire><wait>5</wait>
    </action></repeat></action>)")));
  for (int f = 0; f < 5; ++f) AdvancePlayedFrame(PlayerInput{false, true, false, false, false});
  ASSERT_EQ(Barrage.player.x, 340);
  BarrageSnapshot saved;
  SaveBarrage(saved);
  const auto play = [] {
    for (int f = 0; f < 5; ++f) AdvancePlayedFrame(PlayerInput{true, false, false, false, false});
    for (int f = 0; f < 20; ++f) AdvancePlayedFrame(PlayerInput{});
    return std::vector<std::int64_t>{Barrage.player.x,     Barrage.player.y,    Barrage.player.hits,
                                     Barrage.player.grazes, Barrage.player.flash, Barrage.player.firstHitFrame,
                                     Barrage.player.frame};
  };
  const std::vector<std::int64_t> first = play();
  EXPECT_EQ(first[2], 5);
  EXPECT_EQ(first[3], 1);
  RestoreBarrage(saved);
  EXPECT_EQ(Barrage.player.x, 340);
  EXPECT_EQ(Barrage.player.hits, 1);
  EXPECT_EQ(Barrage.player.grazes, 0);
  EXPECT_EQ(Barrage.player.frame, 5);
  EXPECT_EQ(play(), first);
}

}  // namespace
