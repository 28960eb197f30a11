// The spirals with --player, through the real loop: the player moves before the emitters
// fire, every bullet is tested by the routine that removes a hit one, and without --player
// nothing of the player is there at all.
#include <gtest/gtest.h>

#include <vector>

#include "bullets/bullet.h"
#include "core/frame_probe.h"
#include "platform/headless/headless.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {

// Runs `frames` frames holding `key` (0: none), then Escape; returns each frame's tasks'
// routines seen at the last present.
std::vector<TaskUpdate> RunSpirals(bool player, int key, int frames) {
  StartClean();
  Headless.keyScript = [key, frames](int read, std::uint8_t* keys) {
    if (read >= frames) keys[KeyEscape] = 1;
    else if (key != 0) keys[key] = 1;
  };
  std::vector<TaskUpdate> routines;
  Headless.onPresent = [&](int) {
    routines.clear();
    for (Task* t = ActiveList->next; t != ActiveList; t = t->next) routines.push_back(t->update);
  };
  SpiralSetup setup;
  setup.player = player;
  EXPECT_EQ(RunProgram(setup), 0);
  return routines;
}

int Count(const std::vector<TaskUpdate>& routines, TaskUpdate routine) {
  int n = 0;
  for (const TaskUpdate r : routines) n += r == routine ? 1 : 0;
  return n;
}

TEST(SpiralsPlayer, OnlyWithPlayerAreBulletsTestedAndThePlayerMoved) {
  std::vector<TaskUpdate> routines = RunSpirals(false, KeyUp, 30);
  EXPECT_EQ(Count(routines, UpdateBulletNearPlayer), 0);
  EXPECT_EQ(Count(routines, UpdateBullet), 60) << "two bullets a frame, none culled yet";
  EXPECT_EQ(SpiralPlayer.frame, 0) << "no player without --player";

  routines = RunSpirals(true, KeyUp, 30);
  EXPECT_EQ(Count(routines, UpdateBullet), 0);
  // Every bullet is tested; a hit one ends (released at its next turn, so one hit in the
  // last frame still shows as ReleaseTask).
  EXPECT_EQ(Count(routines, UpdateBulletNearPlayer) + Count(routines, ReleaseTask), 60);
  EXPECT_GE(SpiralPlayer.hits, Count(routines, ReleaseTask));
  EXPECT_EQ(SpiralPlayer.frame, 30);
  EXPECT_EQ(SpiralPlayer.y, 360 - 30 * 4);
  EXPECT_EQ(SpiralPlayer.x, 320);

  // Standing at the start, the arms reach it within two seconds: hits are counted and the
  // hit bullets end.
  routines = RunSpirals(true, 0, 120);
  EXPECT_GT(SpiralPlayer.hits, 0);
  EXPECT_GT(SpiralPlayer.firstHitFrame, 0);
  EXPECT_EQ(Count(routines, UpdateBullet), 0);
}

}  // namespace
