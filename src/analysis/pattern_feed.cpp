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

bool IsBarrage(const PatternFeed& feed) { return !feed.options.patternPath.empty(); }

int NextFrame(void* context, std::vector<BulletPoint>& bullets) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  const bool barrage = IsBarrage(feed);
  if (barrage && feed.restartFrame != 0 && feed.frame + 1 >= feed.restartFrame) return FeedEnd;
  // The program's own frame, as the window and capture run it.
  if (!(barrage ? DrawBarrageFrame() : DrawFrame())) return FeedFailed;
  PresentFrame();
  feed.frame += 1;
  if (barrage) {
    if (Barrage.targetRead && feed.aimedFrame == 0) feed.aimedFrame = feed.frame;
    if (Barrage.topsStartFrame != 0 && feed.restartFrame == 0) feed.restartFrame = Barrage.topsStartFrame;
  }
  CollectBullets(barrage, bullets);
  return FeedFrame;
}

bool Rewind(void* context, std::int64_t frame) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  const ProgramOptions options = feed.options;
  StopPatternFeed(feed);
  StartPatternFeed(feed, options);
  std::vector<BulletPoint> ignored;
  while (feed.frame < frame)
    if (NextFrame(&feed, ignored) != FeedFrame) return false;
  return true;
}

}  // namespace

void StartPatternFeed(PatternFeed& feed, const ProgramOptions& options) {
  feed = PatternFeed{};
  feed.options = options;
  OffscreenRun run;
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
  if (IsBarrage(feed)) ClearBarrageTasks();
  StopPlatform();
  feed.frame = 0;
}

BulletFeed PatternBulletFeed(PatternFeed& feed) { return BulletFeed{&feed, NextFrame, Rewind}; }

void CollectBullets(bool barrage, std::vector<BulletPoint>& bullets) {
  bullets.clear();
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
