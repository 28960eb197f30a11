// Bullets and top runners of the barrage: running, moving, drawing, culling, ending.
#include "barrage/barrage_tasks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "barrage/barrage_state.h"
#include "bulletml/family_bound.h"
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

FamilyBounds Families;
// The document the bounds are of, held so that a new one cannot take its address.
std::shared_ptr<const Document> FamiliesOwner;
// Whether the runner now running is counted as dependent with all it fires: its shots are
// then counted in it already. Null outside the pass.
const bool* ShooterCounted = nullptr;
// Steps spent in this frame so far by the runners not counted as dependent: the same on every way.
std::int64_t FixedSteps = 0;

FamilyBound FamilyOf(std::int32_t action) {
  if (FamiliesOwner != Barrage.document) {
    FamiliesOwner = Barrage.document;
    Families = FamilyBounds{};
  }
  return BoundOfAction(Families, *Barrage.document, Barrage.rank, action);
}

// Every later shot, runner and draw may differ with the player.
void ShareEverything(PlayerDependence& dependence) {
  dependence.allShots = dependence.randomShared = dependence.allRunners = true;
}

// A task whose life, and whatever it fires, may differ with the player, counted at most as
// much as its action could ever make.
void CountDependent(std::int32_t action) {
  PlayerDependence& dependence = Barrage.dependence;
  const FamilyBound family = FamilyOf(action);
  dependence.dependentTasks += 1.0 + family.tasks;
  dependence.dependentSteps += family.frameSteps;
}

// Whether a slot is free on every way: the fixed tasks hold the same slots on all of them,
// and the dependent ones at most what they were counted as. The bound uses only what every
// way shares, so that all ways agree on when it fails.
bool PoolSameOnEveryWay() {
  const PlayerDependence& dependence = Barrage.dependence;
  if (dependence.dependentTasks <= 0.0) return true;
  const double fixedHeld = static_cast<double>(dependence.fixedBullets) + dependence.fixedReleased[0] +
                           dependence.fixedReleased[1] + static_cast<double>(Barrage.document->tops.size()) +
                           OtherTaskSlots;
  return fixedHeld + dependence.dependentTasks < TaskSlotCount;
}

// Before a runner not counted as dependent runs its commands: if the runners before it on
// some way could spend enough of the frame's budget to hold it back or stop it, which
// runners run may differ with the player from here.
void CheckStepBudget(const Runner& runner, std::int32_t rootAction) {
  PlayerDependence& dependence = Barrage.dependence;
  if (dependence.allRunners || dependence.dependentSteps <= 0.0) return;
  if (runner.depth <= 0 || Barrage.frame < runner.resumeFrame) return;
  const double own = std::min(FamilyOf(rootAction).ownSteps, static_cast<double>(MaxRunnerStepsPerFrame)) + 1.0;
  if (static_cast<double>(FixedSteps) + dependence.dependentSteps + own > MaxStepsPerFrame) ShareEverything(dependence);
}

// A fixed bullet ends: its slot stays held until the pass after this one reaches it.
void EndFixedBullet() {
  Barrage.dependence.fixedBullets -= 1;
  Barrage.dependence.fixedReleased[0] += 1;
}

void EndBullet(Task* task) {
  if (!BarrageBulletOf(task)->mover.dependent) EndFixedBullet();
  task->update = ReleaseTask;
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
  PlayerDependence& dependence = Barrage.dependence;
  dependence.fixedReleased[1] = dependence.fixedReleased[0];
  dependence.fixedReleased[0] = 0;
  FixedSteps = 0;
  BarrageWorld = RunWorld{Barrage.document.get(), Barrage.frame,      Barrage.rank,     Barrage.targetX,
                          Barrage.targetY,        &Barrage.random,    SpawnBarrageBullet, MaxStepsPerFrame,
                          false,                  &Barrage.dependence, &Barrage.emitter};
}

void SpawnBarrageBullet(const Mover& shot, std::int32_t action, const double* params, int paramCount) {
  PlayerDependence& dependence = Barrage.dependence;
  // With dependent tasks about, a shot might be refused on another way unless a slot is
  // provably free on every way; if not, which shots exist may differ from here on.
  if (!dependence.allShots && !PoolSameOnEveryWay()) dependence.allShots = dependence.randomShared = true;
  const bool dependent = shot.dependent || dependence.allShots;
  // A dependent shot of a runner counted with all it fires is in that count already.
  if (dependent && (ShooterCounted == nullptr || !*ShooterCounted)) CountDependent(action);
  Task* task = AcquireTask(UpdateBarrageBullet);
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
  if (dependent) {
    NoteDependentBullet(BarrageBulletOf(task)->mover, action);
  } else {
    dependence.fixedBullets += 1;
  }
}

void UpdateBarrageBullet(Task* task) {
  BarrageBulletData* b = BarrageBulletOf(task);
  Mover& m = b->mover;
  if (b->active != 0) {
    std::int32_t line = 0;
    const bool wasDependent = m.dependent;
    Runner& runner = RunnerOf(task);
    const std::int32_t root = runner.depth > 0 ? runner.frames[0].node : NoNode;
    if (!wasDependent) CheckStepBudget(runner, root);
    const std::int32_t budget = BarrageWorld.budget;
    ShooterCounted = &m.dependent;
    const RunnerResult result = StepRunner(runner, m, BarrageWorld, line);
    ShooterCounted = nullptr;
    if (!wasDependent) FixedSteps += budget - BarrageWorld.budget;
    if (m.dependent && !wasDependent) {
      // From here its life may differ with the player: counted with all its action could still fire.
      Barrage.dependence.fixedBullets -= 1;
      CountDependent(root);
      NoteDependentBullet(m, runner.depth > 0 ? runner.frames[0].node : NoNode);
    }
    switch (result) {
      case RunnerResult::Vanished: EndBullet(task); return;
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
    EndBullet(task);
    return;
  }
  if (BulletsDrawn) DrawBarrageBullet(task);
  if (OutsideCullBox(m.x, m.y)) EndBullet(task);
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
  PlayerDependence& dependence = Barrage.dependence;
  // A run that a top runner whose timing may differ ended starts in a frame that may differ:
  // all of it may differ with the player.
  if (dependence.topsSharedFrame != 0) ShareEverything(dependence);
  Barrage.runningTops = 0;
  for (const std::int32_t top : Barrage.document->tops) {
    if (!dependence.allRunners && !PoolSameOnEveryWay()) ShareEverything(dependence);
    Task* task = AcquireTask(UpdateTopRunner);
    if (task == nullptr) {
      Barrage.refusedShots += 1;
      continue;
    }
    new (task->data) TopRunnerData{top, 0};
    StartRunner(RunnerOf(task), *Barrage.document, top, nullptr, 0, Barrage.frame);
    Barrage.runningTops += 1;
  }
  Barrage.topsStartFrame = Barrage.runningTops > 0 ? 0 : Barrage.frame + RestartDelay;
}

void UpdateTopRunner(Task* task) {
  std::int32_t line = 0;
  Runner& runner = RunnerOf(task);
  TopRunnerData* top = std::launder(reinterpret_cast<TopRunnerData*>(task->data));
  if (top->counted == 0) CheckStepBudget(runner, top->action);
  const std::int32_t budget = BarrageWorld.budget;
  ShooterCounted = &runner.dependent;
  const RunnerResult result = StepRunner(runner, Barrage.emitter, BarrageWorld, line);
  ShooterCounted = nullptr;
  if (top->counted == 0) FixedSteps += budget - BarrageWorld.budget;
  if (runner.dependent && top->counted == 0) {
    // Its timing, and so the frame the barrage restarts in, may differ with the player.
    top->counted = 1;
    CountDependent(top->action);
    if (Barrage.dependence.topsSharedFrame == 0) Barrage.dependence.topsSharedFrame = Barrage.frame;
  }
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
