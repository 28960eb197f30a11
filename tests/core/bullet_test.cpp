// Bullets: velocity, heading, drawing place, the culling box, the full pool, the emitters.
#include "bullets/bullet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/frame_probe.h"
#include "display/frame_rate.h"
#include "platform/raster/images.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"

namespace {

constexpr ColorValue Nose = 0xFFFF0000u;  // the tile's top row: the front of the bullet
constexpr ColorValue Body = 0xFF00FF00u;

class BulletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartClean();
    std::vector<ColorValue> texels(24 * 24, Body);
    std::fill(texels.begin(), texels.begin() + 24, Nose);
    BulletImages[0] = AddImage(24, 24, texels);
  }
  static Task* Newest() { return ActiveList->previous; }
  static void Pass() {
    FillFrame(FrameBlack);
    RunTasks();
    ASSERT_EQ(CheckTaskLists(), nullptr);
  }
};

TEST_F(BulletTest, FirstDrawOfABulletFiredAlongXIsAtItsFirstStepPointingRight) {
  SpawnBullet(0, 208.0, 228.0, 0.0, 3.0);
  EXPECT_EQ(LiveBulletCount, 1);
  Pass();
  const BulletData* b = BulletOf(Newest());
  EXPECT_EQ(b->x, 211.0);
  EXPECT_EQ(b->y, 228.0);
  EXPECT_EQ(BulletHeading(b), std::numbers::pi / 2);
  // Centred on (211, 228): x 199..222, y 216..239, with the nose turned to the right edge.
  EXPECT_EQ(CountPixels(199, 216, 223, 240, FrameBlack), 0);
  EXPECT_EQ(CountPixels(198, 210, 225, 246, FrameBlack), 27 * 36 - 24 * 24);
  EXPECT_EQ(CountPixels(222, 216, 223, 240, Nose), 24) << "the nose column";
  EXPECT_EQ(CountPixels(199, 216, 222, 240, Nose), 0);
}

TEST_F(BulletTest, HeadingFollowsTheFiringAngle) {
  const struct {
    double angle;
    double heading;
  } cases[] = {{0.0, std::numbers::pi / 2},
               {std::numbers::pi / 2, std::numbers::pi},  // straight down: drawn upside down
               {std::numbers::pi, -std::numbers::pi / 2},
               {-std::numbers::pi / 2, 0.0},
               {0.3, 0.3 + std::numbers::pi / 2}};
  for (const auto& c : cases) {
    CreateTaskPool();
    SpawnBullet(0, 300.0, 240.0, c.angle, 3.0);
    Pass();
    // atan2 answers in (-pi, pi]; compare on the circle.
    const double difference = std::remainder(BulletHeading(BulletOf(Newest())) - c.heading, 2 * std::numbers::pi);
    EXPECT_NEAR(difference, 0.0, 1e-12) << "firing angle " << c.angle;
  }
  // Fired straight down, the nose is at the bottom row of the square.
  CreateTaskPool();
  SpawnBullet(0, 300.0, 240.0, std::numbers::pi / 2, 3.0);
  Pass();
  EXPECT_EQ(CountPixels(288, 254, 312, 255, Nose), 24);
}

TEST_F(BulletTest, CullingBoxIsInclusiveAndTheMarkedBulletIsDrawnOnceMore) {
  const struct {
    double x, y;
    bool outside;
  } cases[] = {{67.9, 228.0, true},  {68.0, 228.0, true},  {68.5, 228.0, false}, {571.9, 228.0, false},
               {572.0, 228.0, true}, {300.0, 68.0, true},  {300.0, 68.1, false}, {300.0, 411.9, false},
               {300.0, 412.0, true}, {600.0, 500.0, true}, {69.0, 411.0, false}};
  for (const auto& c : cases) {
    CreateTaskPool();
    LiveBulletCount = 0;
    SpawnBullet(0, c.x, c.y, 0.0, 0.0);
    Task* task = Newest();
    Pass();
    EXPECT_EQ(task->update == ReleaseTask, c.outside) << "at (" << c.x << ", " << c.y << ")";
    const int drawnX = static_cast<int>(c.x), drawnY = static_cast<int>(c.y);
    if (drawnX < ScreenWidth && drawnY < ScreenHeight) {
      EXPECT_NE(PixelAt(drawnX, drawnY), FrameBlack) << "drawn in the frame it leaves, at " << c.x;
    }
    Pass();
    EXPECT_EQ(LiveBulletCount, c.outside ? 0 : 1) << "at (" << c.x << ", " << c.y << ")";
    if (c.outside) {
      EXPECT_EQ(CountPixels(0, 0, ScreenWidth, ScreenHeight, FrameBlack), ScreenWidth * ScreenHeight);
    }
  }
}

TEST_F(BulletTest, DrawingTruncatesTowardZero) {
  // Offsets along one axis only, so the heading is a quarter turn and the square stays a square.
  const struct { double x, y; } cases[] = {{211.9, 228.0}, {211.0, 228.7}, {211.5, 228.0}};
  for (const auto& c : cases) {
    CreateTaskPool();
    SpawnBullet(0, c.x, c.y, 0.0, 0.0);
    Pass();
    EXPECT_EQ(CountPixels(199, 216, 223, 240, FrameBlack), 0) << "drawn on (211, 228) from " << c.x << ", " << c.y;
    EXPECT_EQ(CountPixels(0, 0, ScreenWidth, ScreenHeight, FrameBlack), ScreenWidth * ScreenHeight - 24 * 24);
    EXPECT_EQ(BulletOf(Newest())->originX, 211);
    EXPECT_EQ(BulletOf(Newest())->originY, 228);
  }
}

TEST_F(BulletTest, MissingSpritesStillFlyCountAndCull) {
  BulletImages[0] = 0;
  SpawnBullet(0, 560.0, 228.0, 0.0, 3.0);
  for (int i = 0; i < 4; ++i) Pass();  // 563, 566, 569, 572: marked
  EXPECT_EQ(LiveBulletCount, 1);
  EXPECT_EQ(CountPixels(0, 0, ScreenWidth, ScreenHeight, FrameBlack), ScreenWidth * ScreenHeight);
  Pass();
  EXPECT_EQ(LiveBulletCount, 0);
}

TEST_F(BulletTest, FullPoolSilentlyRefusesBothBulletsOfAFrame) {
  SpawnFrameRateTask();
  // Room for 9,999 bullets beside the meter, and not one more.
  for (int i = 0; i < 9999; ++i) SpawnBullet(0, 320.0, 240.0, 0.0, 0.0);
  ASSERT_EQ(LiveBulletCount, 9999) << "the meter holds the remaining slot";
  Task* newest = Newest();
  EXPECT_EQ(newest->update, UpdateBullet);
  SpawnBullet(0, 320.0, 240.0, 0.0, 0.0);
  EXPECT_EQ(LiveBulletCount, 9999);
  EXPECT_EQ(Newest(), newest);

  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(LiveBulletCount, 9999);
  EXPECT_EQ(Newest(), newest) << "neither emitter's bullet was created";
  EXPECT_NEAR(LeftAngle, 0.3, 1e-15) << "the emitters still turn";
  EXPECT_EQ(CheckTaskLists(), nullptr);
}

TEST_F(BulletTest, NthBulletsFireAtPlusAndMinusNTimesTheStep) {
  Headless.keyScript = [](int read, std::uint8_t* keys) { keys[0x01] = read >= 40 ? 1 : 0; };
  ASSERT_EQ(RunProgram(), 0);
  // The meter comes first, then left and right bullets alternate in firing order.
  int n = 0;
  Task* t = ActiveList->next->next;
  for (; t != ActiveList && n < 10; t = t->next->next, ++n) {
    const BulletData* left = BulletOf(t);
    const BulletData* right = BulletOf(t->next);
    const double angle = 0.3 * (n + 1);
    EXPECT_NEAR(left->vx, std::cos(angle) * 3.0, 1e-12) << "left bullet " << n + 1;
    EXPECT_NEAR(left->vy, std::sin(angle) * 3.0, 1e-12) << "left bullet " << n + 1;
    EXPECT_NEAR(right->vy, std::sin(-angle) * 3.0, 1e-12) << "right bullet " << n + 1;
    EXPECT_EQ(left->originX, 208);
    EXPECT_EQ(right->originX, 408);
    EXPECT_EQ(left->image, 0);
    EXPECT_EQ(right->image, 1);
  }
  EXPECT_EQ(n, 10);
  EXPECT_NEAR(LeftAngle, 0.3 * 40, 1e-9) << "angles accumulate without reduction";
  EXPECT_EQ(BulletOf(ActiveList->next->next)->originY, 228);
  EXPECT_EQ(BulletOf(ActiveList->next->next->next)->originY, 228);
  EXPECT_NEAR(RightAngle, -0.3 * 40, 1e-9);
}

// Each bullet keeps the speed it was fired with while S changes the setting: after 20 frames
// of S the first two bullets (fired at 3.0 along +-0.3 rad from (208, 228) and (408, 228))
// have made 20 steps of 3 pixels, one in the frame that fired them.
TEST_F(BulletTest, BulletsFlyFromTheEmittersAtTheSpeedTheyWereFiredWith) {
  Headless.keyScript = [](int read, std::uint8_t* keys) {
    keys[0x1F] = read < 20 ? 1 : 0;
    keys[0x01] = read >= 20 ? 1 : 0;
  };
  ASSERT_EQ(RunProgram(), 0);
  ASSERT_NEAR(BulletSpeed, 3.2, 1e-9);
  const BulletData* left = BulletOf(ActiveList->next->next);
  const BulletData* right = BulletOf(ActiveList->next->next->next);
  EXPECT_NEAR(left->x, 208 + 20 * 3.0 * std::cos(0.3), 1e-9);
  EXPECT_NEAR(left->y, 228 + 20 * 3.0 * std::sin(0.3), 1e-9);
  EXPECT_NEAR(right->x, 408 + 20 * 3.0 * std::cos(-0.3), 1e-9);
  EXPECT_NEAR(right->y, 228 + 20 * 3.0 * std::sin(-0.3), 1e-9);
  // The newest pair was fired in frame 20 at 3.19, the speed after 19 frames of S.
  EXPECT_NEAR(std::hypot(BulletOf(ActiveList->previous)->vx, BulletOf(ActiveList->previous)->vy), 3.19, 1e-9);
}

}  // namespace
