// The pattern run frame by frame for the analysis.
#include "analysis/pattern_feed.h"

#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "bullets/bullet.h"
#include "display/frame_rate.h"
#include "platform/platform.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {

// Turns the running program into a source of bullets for the analysis. StartPatternFeed sets up an
// offscreen run, and each NextFrame call draws and presents one frame, then reads the bullets off
// the task list. Rewind reaches a frame by starting again and replaying, while the steered
// callbacks save and restore moments. The tasks and Barrage are global, so only one feed can run
// at a time.
bool IsBarrage(const PatternFeed& feed) { return !feed.options.patternPath.empty(); }

int NextFrame(void* context, std::vector<BulletPoint>& bullets) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  const bool barrage = IsBarrage(feed);
  // Tested before drawing, so the restart frame itself is not delivered: with restartFrame 601,
  // the call made at frame 600 returns FeedEnd.
  if (barrage && feed.endAtRestart && feed.restartFrame != 0 && feed.frame + 1 >= feed.restartFrame) return FeedEnd;
  // The program's own frame, as the window and capture run it.
  if (!(barrage ? DrawBarrageFrame() : DrawFrame())) return FeedFailed;
  PresentFrame();
  feed.frame += 1;
  if (barrage) {
    // Only the first frame that read the target is kept. With stopWhenAimed the feed fails there,
    // before `bullets` is refilled, and aimedFrame tells the caller why.
    if (Barrage.targetRead && feed.aimedFrame == 0) feed.aimedFrame = feed.frame;
    if (feed.aimedFrame != 0 && feed.stopWhenAimed) return FeedFailed;
    if (Barrage.topsStartFrame != 0 && feed.restartFrame == 0) feed.restartFrame = Barrage.topsStartFrame;
  }
  CollectBullets(barrage, bullets);
  return FeedFrame;
}

bool Rewind(void* context, std::int64_t frame) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  // A copy is needed: StartPatternFeed resets the whole feed, and a reference to feed.options
  // would be cleared before it was read.
  const ProgramOptions options = feed.options;
  StopPatternFeed(feed);
  StartPatternFeed(feed, options);
  std::vector<BulletPoint> ignored;
  // The replay starts at frame 1, so its cost grows with the frame asked for.
  while (feed.frame < frame)
    if (NextFrame(&feed, ignored) != FeedFrame) return false;
  return true;
}

int SteeredStep(void* context, const PlayerInput& input, std::vector<BulletPoint>& bullets) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  // The target stands where the player is after this frame's move, so that aimed shots
  // fired in the frame aim at it there.
  MovePlayer(feed.playerX, feed.playerY, input);
  Barrage.targetX = feed.playerX;
  Barrage.targetY = feed.playerY;
  return NextFrame(context, bullets);
}

void SaveMoment(void* context, int slot) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  // The list grows to fit the slot. RestoreMoment does not grow it, so a slot must be saved before
  // it is restored.
  if (static_cast<int>(feed.moments.size()) <= slot) feed.moments.resize(static_cast<std::size_t>(slot) + 1);
  PatternFeed::Moment& m = feed.moments[static_cast<std::size_t>(slot)];
  SaveBarrage(m.barrage);
  m.frame = feed.frame;
  m.playerX = feed.playerX;
  m.playerY = feed.playerY;
}

void RestoreMoment(void* context, int slot) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  const PatternFeed::Moment& m = feed.moments[static_cast<std::size_t>(slot)];
  RestoreBarrage(m.barrage);
  feed.frame = m.frame;
  feed.playerX = m.playerX;
  feed.playerY = m.playerY;
}

}  // namespace

SteeredWorld PatternSteeredWorld(PatternFeed& feed) { return SteeredWorld{&feed, SteeredStep, SaveMoment, RestoreMoment}; }

void StartPatternFeed(PatternFeed& feed, const ProgramOptions& options) {
  feed = PatternFeed{};
  feed.options = options;
  // --frames N asks for frames 1 to N, restarts and all.
  feed.endAtRestart = options.lastFrame == 0;
  OffscreenRun run;
  // The run gets the largest limit whatever options.lastFrame says; that option only decides
  // endAtRestart here.
  run.lastFrame = MaxCaptureFrame;
  SelectOffscreen(run);
  ResetProgramState();
  if (IsBarrage(feed)) {
    SelectWindowMode(true);
    StartPlatform();
    SelectBackBuffer();
    CreateTaskPool();
    SpawnFrameRateTask();
    StartBarrage(options);
  } else {
    const SpiralSetup setup = SpiralSetupFrom(options);
    AngleStep = setup.angleStep;
    BulletSpeed = setup.bulletSpeed;
    SelectWindowMode(true);
    StartPlatform();
    SelectBackBuffer();
    CreateTaskPool();
    SpawnFrameRateTask();
  }
}

void StopPatternFeed(PatternFeed& feed) {
  // IsBarrage reads feed.options, so they must still be those the feed was started with.
  if (IsBarrage(feed)) ClearBarrageTasks();
  StopPlatform();
  feed.frame = 0;
}

BulletFeed PatternBulletFeed(PatternFeed& feed) { return BulletFeed{&feed, NextFrame, Rewind}; }

void CollectBullets(bool barrage, std::vector<BulletPoint>& bullets) {
  bullets.clear();
  // The list is a ring with ActiveList as its head, which is not a task to read. Tasks are told
  // apart by their update function, so others, such as the frame rate's, are passed over.
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (barrage && task->update == UpdateBarrageBullet) {
      const Mover& m = BarrageBulletOf(task)->mover;
      bullets.push_back({m.x, m.y});
    } else if (!barrage && task->update == UpdateBullet) {
      const BulletData* b = BulletOf(task);
      bullets.push_back({b->x, b->y});
    }
  }
}
