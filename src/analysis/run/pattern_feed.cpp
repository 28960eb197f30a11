// The pattern run frame by frame for the analysis.
#include "analysis/run/pattern_feed.h"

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

// The bullets that hit the steered player in the frame just run: play released them inside
// the culling box, where CollectBullets leaves them out.
void AddHitBullets(std::vector<BulletPoint>& bullets) {
  const PlayerRun& player = Barrage.player;
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update != ReleaseTask) continue;
    const Mover& m = BarrageBulletOf(task)->mover;
    if (!OutsideCullBox(m.x, m.y) && ContactOf(m.x - player.x, m.y - player.y, player.radii) == Contact::Hit)
      bullets.push_back({m.x, m.y});
  }
}

// One frame of the pattern with the player moved by `input`; true when a bullet hit it.
// A barrage's frame is the played frame the loop runs (AdvancePlayedFrame), without the
// keys, text and drawing around it, which change nothing that moves.
int RunFrame(PatternFeed& feed, const PlayerInput& input, std::vector<BulletPoint>& bullets, bool& hit) {
  const bool barrage = IsBarrage(feed);
  if (barrage && feed.endAtRestart && feed.restartFrame != 0 && feed.frame + 1 >= feed.restartFrame) return FeedEnd;
  if (barrage) {
    const std::int64_t hitsBefore = Barrage.player.hits;
    AdvancePlayedFrame(input);
    hit = Barrage.player.hits != hitsBefore;
  } else {
    if (!DrawFrame()) return FeedFailed;
    hit = false;
  }
  PresentFrame();
  feed.frame += 1;
  if (barrage) {
    if (Barrage.targetRead && feed.aimedFrame == 0) feed.aimedFrame = feed.frame;
    if (feed.aimedFrame != 0 && feed.stopWhenAimed) return FeedFailed;
    // Once a top runner's timing may differ with the player, the restart may come on another
    // way as soon as RestartDelay frames after it: only the frames before that are every way's.
    if (feed.restartFrame == 0 && Barrage.dependence.topsSharedFrame != 0)
      feed.restartFrame = Barrage.dependence.topsSharedFrame + RestartDelay;
    if (Barrage.topsStartFrame != 0 && feed.restartFrame == 0) feed.restartFrame = Barrage.topsStartFrame;
  }
  CollectBullets(barrage, feed.fixedOnly, bullets);
  if (hit) AddHitBullets(bullets);
  return FeedFrame;
}

int NextFrame(void* context, std::vector<BulletPoint>& bullets) {
  bool hit = false;
  return RunFrame(*static_cast<PatternFeed*>(context), PlayerInput{}, bullets, hit);
}

bool Rewind(void* context, std::int64_t frame) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  const ProgramOptions options = feed.options;
  const bool steered = feed.steered;
  const bool stopWhenAimed = feed.stopWhenAimed;
  const bool fixedOnly = feed.fixedOnly;
  StopPatternFeed(feed);
  StartPatternFeed(feed, options, steered);
  // Run again, the feed must still fail at the first aimed frame, or hand out only the
  // fixed bullets, or it would hand out bullets that depend on where the player is.
  feed.stopWhenAimed = stopWhenAimed;
  feed.fixedOnly = fixedOnly;
  std::vector<BulletPoint> ignored;
  while (feed.frame < frame)
    if (NextFrame(&feed, ignored) != FeedFrame) return false;
  return true;
}

int SteeredStep(void* context, const PlayerInput& input, std::vector<BulletPoint>& bullets, bool& hit) {
  return RunFrame(*static_cast<PatternFeed*>(context), input, bullets, hit);
}

void SaveMoment(void* context, int slot) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  if (static_cast<int>(feed.moments.size()) <= slot) feed.moments.resize(static_cast<std::size_t>(slot) + 1);
  PatternFeed::Moment& m = feed.moments[static_cast<std::size_t>(slot)];
  SaveBarrage(m.barrage);
  m.frame = feed.frame;
}

void RestoreMoment(void* context, int slot) {
  PatternFeed& feed = *static_cast<PatternFeed*>(context);
  const PatternFeed::Moment& m = feed.moments[static_cast<std::size_t>(slot)];
  RestoreBarrage(m.barrage);
  feed.frame = m.frame;
}

void SetUntouchable(void* context, bool on) {
  const PatternFeed& feed = *static_cast<PatternFeed*>(context);
  Barrage.player.radii = on ? ContactRadii{0.0, 0.0} : RadiiOr(feed.options.hitbox, feed.options.bulletRadius);
}

}  // namespace

SteeredWorld PatternSteeredWorld(PatternFeed& feed) {
  return SteeredWorld{&feed, SteeredStep, SaveMoment, RestoreMoment, SetUntouchable};
}

void StartPatternFeed(PatternFeed& feed, const ProgramOptions& options, bool steered) {
  feed = PatternFeed{};
  feed.steered = steered;
  feed.options = options;
  // --frames N asks for frames 1 to N, restarts and all.
  feed.endAtRestart = options.lastFrame == 0;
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
    // A failed load leaves the field empty; the analysis checked the file before it started.
    std::string error;
    StartBarrageRun(options, error);
    // Standing still for the exact method, the player must not take bullets away: no
    // radius hits anything. A steered run puts the real radii back.
    if (!feed.steered) Barrage.player.radii = ContactRadii{0.0, 0.0};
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

void CollectBullets(bool barrage, bool fixedOnly, std::vector<BulletPoint>& bullets) {
  bullets.clear();
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    // A bullet released in this frame is still listed until the next pass. Play culls only
    // after its test against the player, so one on or outside the culling box was tested
    // in this frame and counts; one inside it vanished before it moved, untested, or hit
    // a steered player (which RunFrame adds back).
    const bool released = task->update == ReleaseTask;
    if (barrage && (task->update == UpdateBarrageBullet || released)) {
      const Mover& m = BarrageBulletOf(task)->mover;
      if (fixedOnly && m.dependent) continue;
      if (!released || OutsideCullBox(m.x, m.y)) bullets.push_back({m.x, m.y});
    } else if (!barrage && (task->update == UpdateBullet || released)) {
      const BulletData* b = BulletOf(task);
      if (!released || OutsideCullBox(b->x, b->y)) bullets.push_back({b->x, b->y});
    }
  }
}
