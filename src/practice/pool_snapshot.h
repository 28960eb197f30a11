// The task pool saved whole and put back exactly: the two lists in their order, every
// running task's record, the runners of the tasks that still run one, and the live count.
// Running on after a restore gives the same frames and bullets as running on from the
// save, slot for slot. Which tasks carry a runner, and where it is, only their owner knows:
// it says so through `RunnerOfTask`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bulletml/runner.h"
#include "tasks/task_pool.h"

// The runner a task runs now, or nullptr when it runs none.
using RunnerOfTask = Runner* (*)(Task* task);

// One running task: which record, its routine and its data, and how many bytes of its
// runner follow in the snapshot's runner bytes (0 when it runs none).
struct SavedTask {
  TaskUpdate update;
  std::int32_t record;
  std::int32_t runnerBytes;
  alignas(8) unsigned char data[sizeof(Task::data)];
};

struct PoolSnapshot {
  std::int32_t liveBulletCount = 0;
  std::int32_t untouchedRecord = 2;
  std::vector<SavedTask> active;           // the ActiveList, head to tail
  std::vector<std::int32_t> freeRecords;   // the FreeList from its top down to the untouched run
  std::vector<unsigned char> runnerBytes;  // each runner's used part, in the order of `active`
};

// Saves the pool into `snapshot`, reusing its storage: the cost grows with the tasks
// running and the slots used since the pool was linked, not with the pool's size.
// `runnerOf` may be nullptr for a pool whose tasks run no runners.
void SavePool(PoolSnapshot& snapshot, RunnerOfTask runnerOf);

// Puts a saved pool back in place of whatever runs now (the pool must have been created).
// After a task's record is back, `runnerOf` finds where its runner goes.
void RestorePool(const PoolSnapshot& snapshot, RunnerOfTask runnerOf);

// The bytes the snapshot holds, room left over from growing included.
std::size_t PoolSnapshotBytes(const PoolSnapshot& snapshot);
