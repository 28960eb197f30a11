// Bullets and top runners of the barrage: running, moving, drawing, culling, ending.
#include "barrage/barrage_tasks.h"

#include <cmath>
#include <new>
#include <numbers>

#include "barrage/barrage_state.h"
#include "bullets/bullet.h"
#include "display/frame_rate.h"
#include "tasks/task_extras.h"

Runner SlotRunners[TaskSlotCount];
RunWorld BarrageWorld{};

namespace {
constexpr double RadiansPerDegree = std::numbers::pi / 180.0;

// A runner stopped for running too long: its line on screen and on stderr.
void ReportOverrun(std::int32_t line) {
  const bool shared = BarrageWorld.budget < 0;
  ShowError(Barrage.document->path + ":" + std::to_string(line) + ": more than " +
            std::to_string(shared ? MaxStepsPerFrame : MaxRunnerStepsPerFrame) +
            (shared ? " steps in one frame by all runners together" : " steps in one frame (a repeat without a wait?)") +
            "; this runner was stopped");
}
}  // namespace

void NoteDependentBullet(Mover& mover, std::int32_t action) {
  PlayerDependence& dependence = Barrage.dependence;
  mover.dependent = true;
  dependence.seen = true;
  // Its life, and so how many draws it makes, may differ with the player.
  if (action != NoNode && Barrage.document->drawsRandom[static_cast<std::size_t>(action)] != 0)
    dependence.randomShared = true;
}

BarrageBulletData* BarrageBulletOf(Task* task) {
  return std::launder(reinterpret_cast<BarrageBulletData*>(task->data));
}

Runner& RunnerOf(Task* task) { return SlotRunners[task - TaskPool - 2]; }

void PrepareBarrageWorld() {
  BarrageWorld = RunWorld{Barrage.document.get(), Barrage.frame,      Barrage.rank,     Barrage.targetX,
                          Barrage.targetY,        &Barrage.random,    SpawnBarrageBullet, MaxStepsPerFrame,
                          false,                  &Barrage.dependence, &Barrage.emitter};
}

void SpawnBarrageBullet(const Mover& shot, std::int32_t action, const double* params, int paramCount) {
  PlayerDependence& dependence = Barrage.dependence;
  Task* task = AcquireTask(UpdateBarrageBullet);
  // With dependent bullets about, how full the pool is may differ with the player: a shot
  // refused here might not be on another way, and one taken here might be refused there
  // once the pool is half full (the guard assumes dependent bullets never differ by more).
  if (dependence.seen && (task == nullptr || LiveBulletCount >= TaskSlotCount / 2))
    dependence.allShots = dependence.randomShared = true;
  if (task == nullptr) {
    Barrage.refusedShots += 1;
    return;
  }
  LiveBulletCount += 1;
  const bool active = action != NoNode;
  const double radians = shot.direction * RadiansPerDegree;
  new (task->data) BarrageBulletData{shot,           radians, shot.direction, std::sin(radians), std::cos(radians), 0.0, 0.0,
                                     active ? ActiveBulletImage : PlainBulletImage, active ? 1 : 0, 0};
  if (active) StartRunner(RunnerOf(task), *Barrage.document, action, params, paramCount, Barrage.frame);
  if (shot.dependent || dependence.allShots) NoteDependentBullet(BarrageBulletOf(task)->mover, action);
}

void UpdateBarrageBullet(Task* task) {
  BarrageBulletData* b = BarrageBulletOf(task);
  Mover& m = b->mover;
  if (b->active != 0) {
    std::int32_t line = 0;
    const bool wasDependent = m.dependent;
    const RunnerResult result = StepRunner(RunnerOf(task), m, BarrageWorld, line);
    const Runner& runner = RunnerOf(task);
    if (m.dependent && !wasDependent) NoteDependentBullet(m, runner.depth > 0 ? runner.frames[0].node : NoNode);
    switch (result) {
      case RunnerResult::Vanished: task->update = ReleaseTask; return;
      case RunnerResult::Overrun: ReportOverrun(line); break;
      default: break;
    }
    if (runner.depth == 0 && !ChangesInProgress(runner)) b->active = 0;
  }
  if (m.direction != b->cachedDirection) {
    const double radians = m.direction * RadiansPerDegree;
    b->cachedDirection = m.direction;
    b->sine = std::sin(radians);
    b->cosine = std::cos(radians);
    if (m.speed == 0.0 && m.mx == 0.0 && m.my == 0.0) b->heading = radians;
  }
  const double vx = (b->sine * m.speed + m.mx) * Barrage.speedScale;
  const double vy = (m.my - b->cosine * m.speed) * Barrage.speedScale;
  m.x += vx;
  m.y += vy;
  // Drawn along the motion; a bullet at rest keeps facing its direction.
  if (vx != b->lastVx || vy != b->lastVy) {
    b->lastVx = vx;
    b->lastVy = vy;
    b->heading = (vx != 0.0 || vy != 0.0) ? std::atan2(vx, -vy) : m.direction * RadiansPerDegree;
  }
  // The player moved before this frame's runners, so this is the test after both have moved.
  if (TouchPlayer(Barrage.player, m.x, m.y, b->grazed)) {
    task->update = ReleaseTask;
    return;
  }
  if (BulletsDrawn) DrawBarrageBullet(task);
  if (OutsideCullBox(m.x, m.y)) task->update = ReleaseTask;
}

bool BulletsDrawn = true;

void DrawBarrageBullet(Task* task) {
  const BarrageBulletData* b = BarrageBulletOf(task);
  // A bullet flung this far is culled in this frame and could not show; its place would not fit an int.
  constexpr double Far = 1e9;
  if (std::fabs(b->mover.x) >= Far || std::fabs(b->mover.y) >= Far) return;
  DrawRotatedImage(static_cast<int>(b->mover.x), static_cast<int>(b->mover.y), 1.0, b->heading,
                   BulletImages[b->image], true, false);
}

void StartTopRunners() {
  Barrage.runningTops = 0;
  for (const std::int32_t top : Barrage.document->tops) {
    Task* task = AcquireTask(UpdateTopRunner);
    if (task == nullptr) {
      Barrage.refusedShots += 1;
      continue;
    }
    new (task->data) TopRunnerData{top};
    StartRunner(RunnerOf(task), *Barrage.document, top, nullptr, 0, Barrage.frame);
    Barrage.runningTops += 1;
  }
  Barrage.topsStartFrame = Barrage.runningTops > 0 ? 0 : Barrage.frame + RestartDelay;
}

void UpdateTopRunner(Task* task) {
  std::int32_t line = 0;
  const RunnerResult result = StepRunner(RunnerOf(task), Barrage.emitter, BarrageWorld, line);
  // The emitter stays where it is, whatever its actions say about its motion.
  Barrage.emitter.x = BarrageEmitterX;
  Barrage.emitter.y = BarrageEmitterY;
  if (result == RunnerResult::Running) return;
  // A finished top action ends once its turns and changes of the emitter have run out.
  if (result == RunnerResult::Finished && ChangesInProgress(RunnerOf(task))) return;
  if (result == RunnerResult::Overrun) ReportOverrun(line);
  task->update = ReleaseUncountedTask;
  Barrage.runningTops -= 1;
  if (Barrage.runningTops == 0) Barrage.topsStartFrame = Barrage.frame + RestartDelay;
}

void ClearBarrageTasks() {
  Task* task = ActiveList->next;
  while (task != ActiveList) {
    Task* following = task->next;
    if (task->update == UpdateBarrageBullet || task->update == ReleaseTask) {
      ReleaseTask(task);
    } else if (task->update == UpdateTopRunner || task->update == ReleaseUncountedTask) {
      ReleaseUncountedTask(task);
    }
    task = following;
  }
  Barrage.runningTops = 0;
}
