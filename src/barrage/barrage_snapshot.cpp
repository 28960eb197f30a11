// Saving and restoring a running barrage.
#include "barrage/barrage_snapshot.h"

#include "barrage/barrage_tasks.h"

namespace {
// The runner a barrage task runs now: a top action's, or a bullet's while its action runs.
Runner* RunningRunner(Task* task) {
  if (task->update == UpdateTopRunner) return &RunnerOf(task);
  if (task->update == UpdateBarrageBullet && BarrageBulletOf(task)->active != 0) return &RunnerOf(task);
  return nullptr;
}
}  // namespace

void SaveBarrage(BarrageSnapshot& snapshot) {
  snapshot.run = Barrage;
  SavePool(snapshot.pool, RunningRunner);
}

void RestoreBarrage(const BarrageSnapshot& snapshot) {
  Barrage = snapshot.run;
  RestorePool(snapshot.pool, RunningRunner);
}

void SaveBarrageFrame(PracticeSnapshot& snapshot) {
  // A kept record is reused in place: only a first save allocates.
  if (auto* run = std::any_cast<BarrageRun>(&snapshot.loop)) {
    *run = Barrage;
  } else {
    snapshot.loop = Barrage;
  }
  SavePool(snapshot.pool, RunningRunner);
}

void RestoreBarrageFrame(const PracticeSnapshot& snapshot) {
  Barrage = std::any_cast<const BarrageRun&>(snapshot.loop);
  RestorePool(snapshot.pool, RunningRunner);
}
