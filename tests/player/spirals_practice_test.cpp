// Practice in the spirals with --player, headless through the real loop: rewinding
// (Backspace), jumping ([ and ]), slow motion (Tab), --from and a recorded session, each
// compared with a straight play, from a clean start, of the keys the session finally holds:
// the loop's state, every bullet and the frame's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "practice/practice_session.h"
#include "practice/saved_frames.h"
#include "bullets/bullet.h"
#include "bullets/controls.h"
#include "core/frame_probe.h"
#include "keylog/key_session.h"
#include "platform/headless/headless.h"
#include "player/player_run.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {

constexpr int Up = 0xC8;
constexpr int Left = 0xCB;
constexpr int Right = 0xCD;

// What a frame shows and everything the next one depends on.
struct Moment {
  std::int64_t frame = -1, hits = 0, grazes = 0, firstHit = 0;
  int x = 0, y = 0, flash = 0, live = 0;
  double angleStep = 0, speed = 0, left = 0, right = 0;
  std::vector<double> bullets;     // x, y of each bullet in list order
  std::vector<ColorValue> pixels;  // the frame but the second row's right part (practice word, FPS)
  bool operator==(const Moment&) const = default;
};

Moment Now() {
  Moment m;
  m.frame = Practice.frame;
  m.hits = SpiralPlayer.hits;
  m.grazes = SpiralPlayer.grazes;
  m.firstHit = SpiralPlayer.firstHitFrame;
  m.x = SpiralPlayer.x;
  m.y = SpiralPlayer.y;
  m.flash = SpiralPlayer.flash;
  m.live = LiveBulletCount;
  m.angleStep = AngleStep;
  m.speed = BulletSpeed;
  m.left = LeftAngle;
  m.right = RightAngle;
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) {
    if (t->update != UpdateBulletNearPlayer) continue;
    m.bullets.push_back(BulletOf(t)->x);
    m.bullets.push_back(BulletOf(t)->y);
  }
  m.pixels = SnapshotFrame();
  // The meter reads the clock, and the practice word says how the frame was reached.
  for (int y = 20; y < 40; ++y)
    for (int x = 240; x < ScreenWidth; ++x) m.pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = 0;
  BlankReplayStatusRow(m.pixels);
  return m;
}

// Per present, the pixels of the practice word's place (left of the FPS line) unlike its
// top-left corner, which no glyph reaches: 0 when no word is shown.
std::vector<int> WordInk;

int InkOfWord() {
  int ink = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 240; x < 417; ++x) ink += PixelAt(x, y) != PixelAt(240, 20) ? 1 : 0;
  return ink;
}

using Keys = std::vector<std::vector<int>>;  // one list of held keys per loop frame

Keys Repeat(std::vector<int> keys, int frames) { return Keys(static_cast<std::size_t>(frames), keys); }
Keys Then(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the spirals with --player over `keys`, then Escape. Returns each present's moment.
std::vector<Moment> PlaySpirals(const Keys& keys, std::int64_t from = 0, bool keepSession = false) {
  StartClean();
  if (!keepSession) Session = KeySession{};
  Headless.keyScript = [&keys](int read, std::uint8_t* state) {
    if (read >= static_cast<int>(keys.size())) {
      state[KeyEscape] = 1;
      return;
    }
    for (const int key : keys[static_cast<std::size_t>(read)]) state[key] = 1;
  };
  std::vector<Moment> moments;
  WordInk.clear();
  Headless.onPresent = [&](int) {
    moments.push_back(Now());
    WordInk.push_back(InkOfWord());
  };
  SpiralSetup setup;
  setup.player = true;
  setup.fromFrame = from;
  EXPECT_EQ(RunProgram(setup), 0);
  Headless.keyScript = nullptr;
  Headless.onPresent = nullptr;
  return moments;
}

class SpiralsPractice : public ::testing::Test {
 protected:
  void TearDown() override { Session = KeySession{}; }
};

TEST_F(SpiralsPractice, RewindingAcrossAHitTakesBackTheHitAndItsFlash) {
  // Standing at the start the arms reach the player within two seconds.
  const std::int64_t hit = PlaySpirals(Repeat({}, 120)).back().firstHit;
  ASSERT_GT(hit, 0);
  const int h = static_cast<int>(hit);
  // Still until 10 frames into the hit's flash, Backspace for 15 loop frames (frame h - 5,
  // before the hit), then right for 40.
  const Keys session = Then(Then(Repeat({}, h + 10), Repeat({KeyBackspace}, 15)), Repeat({Right}, 40));
  const std::vector<Moment> played = PlaySpirals(session);
  ASSERT_EQ(played.size(), session.size());
  const Moment& flashing = played[static_cast<std::size_t>(h + 9)];
  EXPECT_EQ(flashing.frame, h + 10);
  EXPECT_GT(flashing.hits, 0);
  EXPECT_GT(flashing.flash, 0);
  const Moment& rewound = played[static_cast<std::size_t>(h + 24)];
  EXPECT_EQ(rewound.frame, h - 5);
  EXPECT_EQ(rewound.hits, 0);
  EXPECT_EQ(rewound.flash, 0);
  EXPECT_EQ(rewound.firstHit, 0);
  EXPECT_EQ(played.back().frame, h + 35);
  EXPECT_EQ(played.back().x, 320 + 40 * 4);
  EXPECT_EQ(PlaySpirals(Then(Repeat({}, h - 5), Repeat({Right}, 40))).back(), played.back());
}

TEST_F(SpiralsPractice, RewindingToTheStartStopsAtAnEmptyFieldWithTheSettingsAsStarted) {
  // Up with A held for 20 frames (angle step 0.3 + 20 x 0.001 = 0.32), Backspace for 25 loop
  // frames: frame 19, ..., 1, then 0 five times; then left for 30.
  const Keys session = Then(Then(Repeat({Up, KeyA}, 20), Repeat({KeyBackspace}, 25)), Repeat({Left}, 30));
  const std::vector<Moment> played = PlaySpirals(session);
  ASSERT_EQ(played.size(), session.size());
  EXPECT_NEAR(played[19].angleStep, 0.32, 1e-9);
  EXPECT_EQ(played[19].y, 360 - 20 * 4);
  EXPECT_EQ(played[38].frame, 1);
  EXPECT_EQ(played[38].live, 2) << "frame 1 fired one bullet from each emitter";
  for (const std::size_t i : {39u, 44u}) {
    EXPECT_EQ(played[i].frame, 0);
    EXPECT_EQ(played[i].live, 0);
    EXPECT_DOUBLE_EQ(played[i].angleStep, 0.3);
    EXPECT_EQ(played[i].x, 320);
    EXPECT_EQ(played[i].y, 360);
  }
  EXPECT_EQ(played.back().frame, 30);
  EXPECT_EQ(played.back().x, 320 - 30 * 4);
  EXPECT_DOUBLE_EQ(played.back().angleStep, 0.3);
  EXPECT_EQ(PlaySpirals(Repeat({Left}, 30)).back(), played.back());
}

TEST_F(SpiralsPractice, JumpsGoFiveSecondsBackAndOnWithNoKeyHeld) {
  // A for 350 frames, [ (frame 50), ] (300 frames on with no key: frame 350), Z for 10.
  const Keys session = Then(Then(Then(Repeat({KeyA}, 350), Repeat({KeyBracketLeft}, 1)), Repeat({KeyBracketRight}, 1)),
                            Repeat({KeyZ}, 10));
  const std::vector<Moment> played = PlaySpirals(session);
  ASSERT_EQ(played.size(), session.size());
  EXPECT_EQ(played[350].frame, 50);
  EXPECT_NEAR(played[350].angleStep, 0.35, 1e-9);
  EXPECT_EQ(played[351].frame, 350);
  EXPECT_EQ(played.back().frame, 360);
  // 0.3 + 50 x 0.001 - 10 x 0.001
  EXPECT_NEAR(played.back().angleStep, 0.34, 1e-9);
  EXPECT_EQ(PlaySpirals(Then(Then(Repeat({KeyA}, 50), Repeat({}, 300)), Repeat({KeyZ}, 10))).back(), played.back());
}

TEST_F(SpiralsPractice, SlowMotionShowsEachFrameTwiceAndSaysSo) {
  // 10 frames, Tab (half speed: its own loop frame holds), right for 40 loop frames: 20 played.
  const Keys session = Then(Then(Repeat({}, 10), Repeat({KeyTab}, 1)), Repeat({Right}, 40));
  const std::vector<Moment> played = PlaySpirals(session);
  EXPECT_EQ(played.back().frame, 30);
  EXPECT_EQ(played.back().x, 320 + 20 * 4);
  EXPECT_EQ(played[11].frame, 11);
  EXPECT_EQ(played[12].frame, 11) << "held";
  EXPECT_EQ(WordInk[9], 0) << "nothing there at full speed";
  EXPECT_GT(WordInk.back(), 0) << "SLOW 1/2 in the status";
  const Moment straight = PlaySpirals(Then(Repeat({}, 10), Repeat({Right}, 20))).back();
  EXPECT_EQ(WordInk.back(), 0);
  EXPECT_EQ(straight, played.back());
}

TEST_F(SpiralsPractice, FromStartsAtTheFrameAStraightPlayReaches) {
  // --from 100: frames 1 to 99 unseen with no key; the first read plays frame 100.
  const std::vector<Moment> played = PlaySpirals(Repeat({Right}, 11), 100);
  ASSERT_EQ(played.size(), 11u);
  EXPECT_EQ(played.front().frame, 100);
  EXPECT_EQ(played.back().x, 320 + 11 * 4);
  EXPECT_EQ(PlaySpirals(Then(Repeat({}, 99), Repeat({Right}, 11))).back(), played.back());
}

TEST_F(SpiralsPractice, ARecordedSessionHoldsItAsItFinallyStandsAndReplaysToItsLastFrame) {
  const std::string dir = ::testing::TempDir() + "spirals_practice_record";
  std::filesystem::create_directories(dir);
  const std::string log = dir + "/session.keys";
  std::string error;
  ASSERT_TRUE(StartKeySession("", log, {}, error)) << error;
  // Up 30 with S held, Backspace 20 (frame 10), right 25: frame 35.
  const Keys session = Then(Then(Repeat({Up, KeyS}, 30), Repeat({KeyBackspace}, 20)), Repeat({Right}, 25));
  const Moment last = PlaySpirals(session, 0, true).back();
  ASSERT_TRUE(EndKeySession(error)) << error;
  EXPECT_EQ(last.frame, 35);
  EXPECT_EQ(last.y, 360 - 10 * 4);
  EXPECT_NEAR(last.speed, 3.0 + 10 * 0.01, 1e-9);
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  const Moment replayed = PlaySpirals(Repeat({}, 35), 0, true).back();
  EXPECT_EQ(replayed, last);
  // A take-over, recorded: replaying, an arrow on the keyboard plays from that frame on, and
  // the written log holds the replayed frames and then the played ones.
  const std::string taken = dir + "/taken.keys";
  ASSERT_TRUE(StartKeySession(log, taken, {}, error)) << error;
  const Moment took = PlaySpirals(Then(Repeat({}, 10), Repeat({Left}, 5)), 0, true).back();
  ASSERT_TRUE(EndKeySession(error)) << error;
  EXPECT_EQ(took.frame, 15);
  EXPECT_EQ(took.y, 360 - 10 * 4) << "the log's Up for frames 1 to 10";
  EXPECT_EQ(took.x, 320 - 5 * 4);
  EXPECT_NEAR(took.speed, 3.0 + 10 * 0.01, 1e-9);
  ASSERT_TRUE(StartKeySession(taken, "", {}, error)) << error;
  EXPECT_EQ(PlaySpirals(Repeat({}, 15), 0, true).back(), took);
  std::filesystem::remove_all(dir);
}

TEST_F(SpiralsPractice, ARewoundFrameShowsTheCountItsPlayedFrameShowed) {
  // 301 frames standing, Backspace once: frame 300 again, as a straight play of 300 shows it.
  // By then the arms reach the culling box: frame 300's pass releases 3 bullets (151 after
  // frame 299, 2 fired, 150 after), so a count drawn after the pass would say 150, not 153.
  const std::vector<Moment> played = PlaySpirals(Then(Repeat({}, 301), Repeat({KeyBackspace}, 1)));
  ASSERT_EQ(played.size(), 302u);
  EXPECT_EQ(played[298].live, 151);
  EXPECT_EQ(played[299].live, 150);
  const Moment& rewound = played.back();
  ASSERT_EQ(rewound.frame, 300);
  const Moment straight = PlaySpirals(Repeat({}, 300)).back();
  EXPECT_TRUE(rewound.pixels == straight.pixels);
  EXPECT_EQ(rewound, straight);
}

}  // namespace
