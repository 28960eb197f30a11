// Builds the full pool from the pattern itself: the two emitters fire at the speed floor,
// the pass moves, draws and culls, until every slot is taken.
#include "full_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "bullets/bullet.h"
#include "bullets/controls.h"
#include "display/frame_rate.h"
#include "platform/raster/images.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {

// At the floor speed the pattern on its own levels off near 4,500 live bullets, because
// they leave the culling box before two shots a frame can fill the pool; the warm-up
// therefore fires this many pairs a frame, turning by the angle step between pairs.
constexpr int WarmUpPairsPerFrame = 3;
constexpr int WarmUpFrameLimit = 20000;

struct Snapshot {
  Task pool[TaskRecordCount];
  std::int32_t liveBullets;
  double angleStep, bulletSpeed, leftAngle, rightAngle;
  ColorValue hudColor;
  std::int32_t clock;
};

bool Prepared = false;
Snapshot* Saved = nullptr;  // 1.5 MB, so on the heap
std::vector<PlacedSprite> Sprites;

}  // namespace

void RunFrameWithoutPresent() {
  DrawFrame();
  Headless.clock += 16;
}

void StartBenchHeadless() {
  ResetHeadless();
  Headless.recordLog = false;
  ResetProgramState();
  ResetImages();
  if (LoadTiledImage(PATTERNBED_SHEET, BulletImageCount, BulletImageCount, 1, 24, 24, BulletImages) != 0) {
    std::fprintf(stderr, "cannot load %s\n", PATTERNBED_SHEET);
    std::exit(1);
  }
  CreateTaskPool();
  SpawnFrameRateTask();
}

void PrepareFullPool() {
  if (Prepared) return;
  Prepared = true;
  StartBenchHeadless();
  BulletSpeed = MinimumBulletSpeed;
  for (int frame = 0; frame < WarmUpFrameLimit && LiveBulletCount < TaskSlotCount - 1; ++frame) {
    for (int pair = 1; pair < WarmUpPairsPerFrame; ++pair) FireEmitters();
    RunFrameWithoutPresent();
  }
  if (LiveBulletCount != TaskSlotCount - 1) {
    std::fprintf(stderr, "the pool did not fill: %d bullets\n", static_cast<int>(LiveBulletCount));
    std::exit(1);
  }

  Saved = new Snapshot;
  std::copy(std::begin(TaskPool), std::end(TaskPool), std::begin(Saved->pool));
  Saved->liveBullets = LiveBulletCount;
  Saved->angleStep = AngleStep;
  Saved->bulletSpeed = BulletSpeed;
  Saved->leftAngle = LeftAngle;
  Saved->rightAngle = RightAngle;
  Saved->hudColor = HudColor;
  Saved->clock = Headless.clock;

  // The same move the pass makes next, without making it.
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) {
    if (t->update != UpdateBullet) continue;
    BulletData b = *BulletOf(t);
    b.x += b.vx;
    b.y += b.vy;
    Sprites.push_back({static_cast<int>(b.x), static_cast<int>(b.y), BulletHeading(&b), BulletImages[b.image]});
  }
}

void RestoreFullPool() {
  std::copy(std::begin(Saved->pool), std::end(Saved->pool), std::begin(TaskPool));
  LiveBulletCount = Saved->liveBullets;
  AngleStep = Saved->angleStep;
  BulletSpeed = Saved->bulletSpeed;
  LeftAngle = Saved->leftAngle;
  RightAngle = Saved->rightAngle;
  HudColor = Saved->hudColor;
  Headless.clock = Saved->clock;
}

const std::vector<PlacedSprite>& FullPoolSprites() { return Sprites; }
