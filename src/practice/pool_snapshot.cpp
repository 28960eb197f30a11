// Saving and restoring the task pool.
#include "practice/pool_snapshot.h"

#include <cstring>

namespace {
// A runner's used part: everything before its frames, then the frames and parameters in use.
constexpr std::size_t RunnerHead = offsetof(Runner, frames);

// Both sizes come from the runner's own counters: a depth of 2 and a paramTop of 3 save two frames
// and three doubles. Entries above those are not saved, and a restore leaves them as they are.
std::size_t FrameBytes(const Runner& runner) { return sizeof(RunnerFrame) * static_cast<std::size_t>(runner.depth); }
std::size_t ParamBytes(const Runner& runner) { return sizeof(double) * static_cast<std::size_t>(runner.paramTop); }
}  // namespace

// Packs the runners end to end in active-list order with no offsets stored, so RestorePool has to
// read them in the same order. With a null runnerOf no runner is saved.
void SavePool(PoolSnapshot& snapshot, RunnerOfTask runnerOf) {
  snapshot.liveBulletCount = LiveBulletCount;
  snapshot.untouchedRecord = UntouchedRecord;
  snapshot.active.clear();
  snapshot.freeRecords.clear();
  snapshot.runnerBytes.clear();
  // The records take their room at once: grown by doubling, a kept snapshot could hold twice it.
  std::size_t running = 0;
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) running += 1;
  snapshot.active.reserve(running);
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    SavedTask& saved = snapshot.active.emplace_back();
    saved.update = task->update;
    saved.record = static_cast<std::int32_t>(task - TaskPool);
    // Stays 0 for a task without a runner, which tells RestorePool to skip the runner copy.
    saved.runnerBytes = 0;
    std::memcpy(saved.data, task->data, sizeof saved.data);
    const Runner* runner = runnerOf != nullptr ? runnerOf(task) : nullptr;
    if (runner == nullptr) continue;
    const auto* head = reinterpret_cast<const unsigned char*>(runner);
    snapshot.runnerBytes.insert(snapshot.runnerBytes.end(), head, head + RunnerHead);
    const auto* frames = reinterpret_cast<const unsigned char*>(runner->frames);
    snapshot.runnerBytes.insert(snapshot.runnerBytes.end(), frames, frames + FrameBytes(*runner));
    const auto* params = reinterpret_cast<const unsigned char*>(runner->params);
    snapshot.runnerBytes.insert(snapshot.runnerBytes.end(), params, params + ParamBytes(*runner));
    saved.runnerBytes = static_cast<std::int32_t>(RunnerHead + FrameBytes(*runner) + ParamBytes(*runner));
  }
  // The untouched records are still linked by number, so the walk stops at the first of them: with
  // UntouchedRecord at 5, only free records among 0 to 4 are listed, in list order.
  for (Task* task = FreeList->next; task != FreeList && task - TaskPool < UntouchedRecord; task = task->next) {
    snapshot.freeRecords.push_back(static_cast<std::int32_t>(task - TaskPool));
  }
}

void RestorePool(const PoolSnapshot& snapshot, RunnerOfTask runnerOf) {
  LiveBulletCount = snapshot.liveBulletCount;
  // Records taken since the save go back into the untouched run, linked as at its creation.
  for (std::int32_t k = snapshot.untouchedRecord; k < UntouchedRecord; ++k) {
    // Saved at 5 and now at 8, records 5, 6 and 7 are linked on to 8. The loop needs the current
    // UntouchedRecord, so it runs before the assignment below.
    TaskPool[k].next = k + 1 < TaskRecordCount ? &TaskPool[k + 1] : FreeList;
  }
  UntouchedRecord = snapshot.untouchedRecord;

  Task* previous = ActiveList;
  const unsigned char* runnerBytes = snapshot.runnerBytes.data();
  for (const SavedTask& saved : snapshot.active) {
    Task* task = &TaskPool[saved.record];
    task->update = saved.update;
    std::memcpy(task->data, saved.data, sizeof saved.data);
    task->previous = previous;
    previous->next = task;
    previous = task;
    if (saved.runnerBytes == 0) continue;
    // The result is used unchecked: a snapshot with runner bytes needs a runnerOf that finds a
    // runner for the restored task.
    Runner* runner = runnerOf(task);
    std::memcpy(reinterpret_cast<unsigned char*>(runner), runnerBytes, RunnerHead);
    // The head has to be copied first, because FrameBytes and ParamBytes read depth and paramTop
    // from this runner.
    std::memcpy(runner->frames, runnerBytes + RunnerHead, FrameBytes(*runner));
    std::memcpy(runner->params, runnerBytes + RunnerHead + FrameBytes(*runner), ParamBytes(*runner));
    runnerBytes += saved.runnerBytes;
  }
  // With no saved tasks, previous is still ActiveList and the list closes on itself, empty.
  previous->next = ActiveList;
  ActiveList->previous = previous;

  Task* top = FreeList;
  for (const std::int32_t record : snapshot.freeRecords) {
    top->next = &TaskPool[record];
    top = top->next;
  }
  // Joins the free records to the untouched run, or closes the list when no untouched record is
  // left.
  top->next = UntouchedRecord < TaskRecordCount ? &TaskPool[UntouchedRecord] : FreeList;
}

std::size_t PoolSnapshotBytes(const PoolSnapshot& snapshot) {
  // Counts capacity rather than size, so room reserved but not filled is included.
  return snapshot.active.capacity() * sizeof(SavedTask) + snapshot.freeRecords.capacity() * sizeof(std::int32_t) +
         snapshot.runnerBytes.capacity();
}
