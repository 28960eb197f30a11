// The barrage's tasks: its bullets (each with a runner when it has an action of its own)
// and the emitter's top runners, all in the one pool. Runner state lives in an array
// beside the pool, one record per slot, allocated once.
#pragma once

#include <cstdint>

#include "bulletml/runner.h"
#include "tasks/task_pool.h"

// The layout of a barrage bullet's data area.
struct BarrageBulletData {
  Mover mover;
  double heading;       // radians clockwise from up: the way it last moved, as drawn
  // sin and cos of mover.direction, and the velocity the heading was taken from, kept
  // so that a bullet whose motion did not change costs no trigonometry.
  double cachedDirection;
  double sine;
  double cosine;
  double lastVx;
  double lastVy;
  std::int32_t image;   // PlainBulletImage or ActiveBulletImage
  std::int32_t active;  // 1 while its runner has commands or changes to run
  std::int32_t grazed;  // 1 once it grazed the player, who is grazed once per bullet
};
static_assert(sizeof(BarrageBulletData) <= sizeof(Task::data));

// The layout of a top runner's data area.
struct TopRunnerData {
  std::int32_t action;   // the top action's node
  std::int32_t counted;  // 1 once its timing may differ with the player and all it fires is counted as dependent
};
static_assert(sizeof(TopRunnerData) <= sizeof(Task::data));

// One runner record per pool slot, indexed by the slot's place after the sentinels.
extern Runner SlotRunners[TaskSlotCount];

BarrageBulletData* BarrageBulletOf(Task* task);
Runner& RunnerOf(Task* task);

// Marks a bullet as one whose path may depend on where the player is, running `action`
// (NoNode for none left to run), and notes what that makes shared with the player.
void NoteDependentBullet(Mover& mover, std::int32_t action);
// Tasks in the pool besides bullets and top runners (the frame meter), at most.
constexpr int OtherTaskSlots = 8;
// Fires one bullet (the runners' shot hook); a full pool refuses it and counts the refusal.
void SpawnBarrageBullet(const Mover& shot, std::int32_t action, const double* params, int paramCount);
// The bullet's routine: its runner's frame, then move, the player's test (a hit removes it
// before it is drawn), draw turned along the motion, cull.
void UpdateBarrageBullet(Task* task);
// False while frames are played without being shown (a jump, a rewind's replay): the
// bullets then move and hit without being drawn.
extern bool BulletsDrawn;
// Draws a bullet where it is, without running it (while paused).
void DrawBarrageBullet(Task* task);

// Starts one runner task per top action of *Barrage.document.
void StartTopRunners();
// A top runner's routine: one frame of its action for the emitter.
void UpdateTopRunner(Task* task);

// Ends every bullet and runner at once (before a restart); the meter stays.
void ClearBarrageTasks();

// The world the runners share this frame; the pass that runs them reads it.
extern RunWorld BarrageWorld;
// Prepares BarrageWorld for the current Barrage.frame.
void PrepareBarrageWorld();
