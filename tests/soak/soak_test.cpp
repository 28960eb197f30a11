// A long headless run: random key holds, the lists checked every frame, the pool kept
// full for long stretches, memory flat. PATTERNBED_SOAK_FRAMES sets the length.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "bullets/bullet.h"
#include "bullets/controls.h"
#include "display/frame_rate.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {

int SoakFrames() {
  const char* set = std::getenv("PATTERNBED_SOAK_FRAMES");
  return set != nullptr ? std::atoi(set) : 200000;
}

long ResidentPages() {
  long size = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident;
}

int BulletTasks() {
  int count = 0;
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) count += t->update != UpdateFrameRate ? 1 : 0;
  return count;
}

// The pattern alone never fills the pool (at the floor speed it settles near 4,500 bullets),
// so the soak tops it up with slow bullets from the emitters, as a long history would.
void FillPool(std::mt19937& random) {
  std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
  while (LiveBulletCount < TaskSlotCount - 1)
    SpawnBullet(LiveBulletCount & 1, LiveBulletCount & 1 ? RightEmitterX : LeftEmitterX, EmitterY, angle(random),
                MinimumBulletSpeed);
}

// A bullet fired in the frame just drawn has made exactly one step from its emitter.
bool FiredThisFrame(const Task* task) {
  if (task == ActiveList || task->update != UpdateBullet) return false;
  const BulletData* b = BulletOf(const_cast<Task*>(task));
  return b->x == b->originX + b->vx && b->y == b->originY + b->vy;
}

TEST(SoakTest, RandomKeyHoldsAtTheFullPoolKeepTheListsSoundAndMemoryFlat) {
  const int frames = SoakFrames();
  ResetHeadless();
  std::mt19937 random(20261213);
  const int keys[] = {KeyA, KeyZ, KeyS, KeyX, KeyX, KeyX, 0x10 /* Q */, 0x39 /* space */, 0x2A /* left shift */};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(keys)) - 1);
  std::uniform_int_distribution<int> runLength(1, 400);
  int held = -1, heldFor = 0;
  Headless.keyScript = [&](int read, std::uint8_t* state) {
    if (read >= frames) {
      state[KeyEscape] = 1;
      return;
    }
    if (heldFor-- <= 0) {
      held = random() % 3 == 0 ? -1 : keys[pick(random)];
      heldFor = runLength(random);
    }
    if (held >= 0) state[held] = 1;
  };

  int fullFrames = 0;
  int refusedFrames = 0;  // frames that began with the pool full and so added no bullet
  int addedWhileFull = 0;
  bool fullBefore = false;
  long residentAfterWarmUp = 0;
  std::int32_t highest = 0;
  Headless.clockStepPerPresent = 16;
  Headless.recordLog = false;
  Headless.onPresent = [&](int present) {
    const char* broken = CheckTaskLists();
    ASSERT_EQ(broken, nullptr) << "frame " << present << ": " << broken;
    ASSERT_EQ(LiveBulletCount, BulletTasks()) << "frame " << present;
    ASSERT_GE(BulletSpeed, MinimumBulletSpeed);
    // A frame that begins with all 9,999 bullet slots taken (culled bullets are released
    // only in the pass, after the spawns) must refuse both of its spawns: its newest bullet
    // is not one that made its first step from an emitter in this frame.
    if (fullBefore) {
      if (FiredThisFrame(ActiveList->previous)) {
        ++addedWhileFull;
      } else {
        ++refusedFrames;
      }
    }
    if (LiveBulletCount == 9999) ++fullFrames;
    highest = std::max(highest, LiveBulletCount);
    // The top-up's bullets make their first step in the next frame, like fresh ones.
    const bool toppedUp = present % 5000 == 0;
    if (toppedUp) FillPool(random);
    fullBefore = LiveBulletCount == 9999 && !toppedUp;
    if (present == 1000) residentAfterWarmUp = ResidentPages();
  };
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(Headless.presents, frames);
  EXPECT_EQ(highest, 9999) << "the pool filled";
  EXPECT_GT(refusedFrames, 0) << "no frame began with the pool full";
  EXPECT_EQ(addedWhileFull, 0) << "frames that began with the pool full and still added a bullet";
#if !defined(__SANITIZE_ADDRESS__)
  // Nothing allocates after start-up: the resident size stays within a few pages.
  EXPECT_LE(ResidentPages() - residentAfterWarmUp, 64) << "pages grew over " << frames << " frames";
#endif
  std::printf("soaked %d frames, pool full in %d of them, spawns refused in %d\n", frames, fullFrames, refusedFrames);
}

}  // namespace
