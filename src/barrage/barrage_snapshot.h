// A running barrage saved whole and put back exactly: its record, the pool's two lists in
// their order, every running task's record, the runners of the tasks that still run one,
// and the live count. Running on after a restore gives the same frames and bullets as
// running on from the save, slot for slot: the analyser tries a barrage forward many
// times from one moment this way.
#pragma once

#include <cstdint>
#include <vector>

#include "barrage/barrage_state.h"
#include "spirals/loop_state.h"
#include "tasks/task_pool.h"

// One running task: which record, its routine and its data, and how many bytes of its
// runner follow in the snapshot's runner bytes (0 when it runs none).
struct SavedTask {
  TaskUpdate update;
  std::int32_t record;
  std::int32_t runnerBytes;
  alignas(8) unsigned char data[sizeof(Task::data)];
};

struct BarrageSnapshot {
  BarrageRun run;
  SpiralRun spirals;  // the spirals' loop, when the pool runs them (SaveSpirals)
  std::int32_t liveBulletCount = 0;
  std::int32_t untouchedRecord = 2;
  std::vector<SavedTask> active;             // the ActiveList, head to tail
  std::vector<std::int32_t> freeRecords;     // the FreeList from its top down to the untouched run
  std::vector<unsigned char> runnerBytes;    // each runner's used part, in the order of `active`
};

// Saves the running barrage into `snapshot`, reusing its storage: the cost grows with the
// tasks running and the slots used since the pool was linked, not with the pool's size.
void SaveBarrage(BarrageSnapshot& snapshot);

// The pool's part of the above alone: the lists, the records, the runners and the live count.
void SavePoolTasks(BarrageSnapshot& snapshot);
void RestorePoolTasks(const BarrageSnapshot& snapshot);

// Puts a saved barrage back in place of whatever runs now (the pool must have been
// created; a program that ran something else since is fine).
void RestoreBarrage(const BarrageSnapshot& snapshot);
