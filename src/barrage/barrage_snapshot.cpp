// Saving and restoring a running barrage.
#include "barrage/barrage_snapshot.h"

#include <cstddef>
#include <cstring>

#include "barrage/barrage_tasks.h"

namespace {
// A runner's used part: everything before its frames, then the frames and parameters in use.
constexpr std::size_t RunnerHead = offsetof(Runner, frames);

bool RunsARunner(const Task* task) {
  if (task->update == UpdateTopRunner) return true;
  if (task->update != UpdateBarrageBullet) return false;
  return BarrageBulletOf(const_cast<Task*>(task))->active != 0;
}

std::size_t UsedBytes(const Runner& runner) {
  return RunnerHead + sizeof(RunnerFrame) * static_cast<std::size_t>(runner.depth) +
         sizeof(double) * static_cast<std::size_t>(runner.paramTop);
}
}  // namespace

void SaveBarrage(BarrageSnapshot& snapshot) {
  snapshot.run = Barrage;
  SavePoolTasks(snapshot);
}

void RestoreBarrage(const BarrageSnapshot& snapshot) {
  Barrage = snapshot.run;
  RestorePoolTasks(snapshot);
}

void SavePoolTasks(BarrageSnapshot& snapshot) {
  snapshot.liveBulletCount = LiveBulletCount;
  snapshot.untouchedRecord = UntouchedRecord;
  snapshot.active.clear();
  snapshot.freeRecords.clear();
  snapshot.runnerBytes.clear();
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    SavedTask& saved = snapshot.active.emplace_back();
    saved.update = task->update;
    saved.record = static_cast<std::int32_t>(task - TaskPool);
    saved.runnerBytes = 0;
    std::memcpy(saved.data, task->data, sizeof saved.data);
    if (!RunsARunner(task)) continue;
    const Runner& runner = RunnerOf(task);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&runner);
    snapshot.runnerBytes.insert(snapshot.runnerBytes.end(), bytes, bytes + RunnerHead);
    const auto* frames = reinterpret_cast<const unsigned char*>(runner.frames);
    const std::size_t frameBytes = sizeof(RunnerFrame) * static_cast<std::size_t>(runner.depth);
    snapshot.runnerBytes.insert(snapshot.runnerBytes.end(), frames, frames + frameBytes);
    const auto* params = reinterpret_cast<const unsigned char*>(runner.params);
    const std::size_t paramBytes = sizeof(double) * static_cast<std::size_t>(runner.paramTop);
    snapshot.runnerBytes.insert(snapshot.runnerBytes.end(), params, params + paramBytes);
    saved.runnerBytes = static_cast<std::int32_t>(UsedBytes(runner));
  }
  for (Task* task = FreeList->next; task != FreeList && task - TaskPool < UntouchedRecord; task = task->next) {
    snapshot.freeRecords.push_back(static_cast<std::int32_t>(task - TaskPool));
  }
}

void RestorePoolTasks(const BarrageSnapshot& snapshot) {
  LiveBulletCount = snapshot.liveBulletCount;
  // Records taken since the save go back into the untouched run, linked as at its creation.
  for (std::int32_t k = snapshot.untouchedRecord; k < UntouchedRecord; ++k) {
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
    Runner& runner = RunnerOf(task);
    auto* bytes = reinterpret_cast<unsigned char*>(&runner);
    std::memcpy(bytes, runnerBytes, RunnerHead);
    const std::size_t frameBytes = sizeof(RunnerFrame) * static_cast<std::size_t>(runner.depth);
    std::memcpy(runner.frames, runnerBytes + RunnerHead, frameBytes);
    const std::size_t paramBytes = sizeof(double) * static_cast<std::size_t>(runner.paramTop);
    std::memcpy(runner.params, runnerBytes + RunnerHead + frameBytes, paramBytes);
    runnerBytes += saved.runnerBytes;
  }
  previous->next = ActiveList;
  ActiveList->previous = previous;

  Task* top = FreeList;
  for (const std::int32_t record : snapshot.freeRecords) {
    top->next = &TaskPool[record];
    top = top->next;
  }
  top->next = UntouchedRecord < TaskRecordCount ? &TaskPool[UntouchedRecord] : FreeList;
}
