// Start-up, the barrage's frame loop and shutdown; the same steps as the spirals' loop,
// with a pattern file in place of the two emitters.
#include "barrage/barrage_program.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

#include "barrage/barrage_controls.h"
#include "barrage/barrage_library.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "barrage/pattern_watch.h"
#include "bulletml/loader.h"
#include "bullets/bullet.h"
#include "display/frame_rate.h"
#include "keylog/key_session.h"
#include "spirals/loop_state.h"
#include "tasks/task_extras.h"

namespace {
constexpr int SheetTileSize = 24;

// Brings up the platform and the pool; false when the platform did not come up.
bool StartUp(const ProgramOptions& options) {
  if (SelectWindowMode(true) != 0) return false;
  // Barrage windows run side by side, so that two versions of a pattern can be compared.
  SelectSingleCopy(false);
  if (StartPlatform() != 0) return false;
  SelectBackBuffer();
  const std::string sheet = options.sheetPath.empty() ? "gliv.png" : options.sheetPath;
  // A missing or broken sheet only leaves the bullets invisible.
  LoadTiledImage(sheet.c_str(), BulletImageCount, BulletImageCount, 1, SheetTileSize, SheetTileSize, BulletImages);
  CreateTaskPool();
  SpawnFrameRateTask();
  return true;
}

// While paused: the meter runs (rate, border) and every bullet is drawn where it stands.
void DrawPausedTasks() {
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update == UpdateFrameRate) {
      UpdateFrameRate(task);
    } else if (task->update == UpdateBarrageBullet) {
      DrawBarrageBullet(task);
    }
  }
}

// A good load replaces the barrage; a failed one keeps what runs and shows why.
void TakeWatchResult(WatchResult result, Document& loaded, const std::string& error) {
  if (result == WatchResult::Loaded) {
    ClearShownError();
    ReplaceBarrage(std::move(loaded));
  } else if (result == WatchResult::Failed) {
    ShowError(error);
  }
}
}  // namespace

bool CheckPatternFile(const std::string& path, std::string& error) {
  Document document;
  return LoadBulletMLFile(path, document, error);
}

void RestartBarrage() {
  ClearBarrageTasks();
  Barrage.random = SeededRandom(Barrage.seed);
  Barrage.emitter = Mover{BarrageEmitterX, BarrageEmitterY, EmitterDirection, 0.0, 0.0, 0.0};
  Barrage.frame = 0;
  Barrage.topsStartFrame = Barrage.document->nodes.empty() ? 0 : 1;
  Barrage.runningTops = 0;
  Barrage.refusedShots = 0;
  Barrage.targetRead = false;
  RestartPlayer(Barrage.player);
  Barrage.targetX = Barrage.player.x;
  Barrage.targetY = Barrage.player.y;
}

void ReplaceBarrage(Document&& document) {
  // The old bullets' runners point into the old document: they end before it does.
  ClearBarrageTasks();
  Barrage.document = std::make_shared<const Document>(std::move(document));
  RestartBarrage();
}

void StartBarrage(const ProgramOptions& options) {
  ResetBarrageState();
  Barrage.seed = options.seed.value_or(DefaultSeed);
  Barrage.rank = options.rank.value_or(DefaultRank);
  Barrage.speedScale = options.speedScale.value_or(DefaultSpeedScale);
  Barrage.player.radii = RadiiOr(options.hitbox, options.bulletRadius);
  Barrage.random = SeededRandom(Barrage.seed);
  std::string error;
  // A library that cannot be listed was refused before the window opened.
  if (!OpenShelf(options.patternPaths, error)) ShowError(error);
  StartWatching(FirstPatternPath(options.patternPath));
  Document loaded;
  TakeWatchResult(LoadWatchedPattern(loaded, error), loaded, error);
}

void AdvanceBarrage() {
  Barrage.frame += 1;
  PrepareBarrageWorld();
  if (Barrage.topsStartFrame != 0 && Barrage.frame == Barrage.topsStartFrame) StartTopRunners();
  RunTasksToNewTail();
  if (BarrageWorld.targetRead) Barrage.targetRead = true;
}

void AdvancePlayedFrame(const PlayerInput& input) {
  StepPlayer(Barrage.player, input);
  Barrage.targetX = Barrage.player.x;
  Barrage.targetY = Barrage.player.y;
  AdvanceBarrage();
}

bool DrawBarrageFrame() {
  // 1. A fresh black back buffer.
  if (ClearScreen() != 0) return false;
  // 2. The keyboard (or a replayed log); Escape ends the loop before this frame runs or draws anything.
  std::copy(std::begin(BarrageKeys), std::end(BarrageKeys), std::begin(PreviousBarrageKeys));
  if (ReadSessionKeys(BarrageKeys) != 0) return false;
  if (BarrageKeys[KeyEscape] != 0) return false;
  // 3. A saved pattern file replaces the barrage.
  {
    Document loaded;
    std::string error;
    TakeWatchResult(PollWatchedPattern(loaded, error), loaded, error);
  }
  // 4. The keys tune the settings, restart, pause or step; the text is drawn.
  const BarrageRequests requests = RunBarrageControls(BarrageKeys, PreviousBarrageKeys);
  if (requests.restart) RestartBarrage();
  if (requests.flip != 0) {
    Document loaded;
    std::string error;
    const WatchResult result = FlipShelf(requests.flip, loaded, error);
    if (result == WatchResult::Loaded) {
      ClearShownError();
      ReplaceBarrage(std::move(loaded));
    } else if (result == WatchResult::Failed) {
      // The last file's barrage would be taken for this one's: the field stays empty.
      ReplaceBarrage(Document{});
      ShowError(error);
    }
  }
  DrawBarrageStatus(ShelfPlace());
  // 5. The player moves, then the barrage's frame: the meter, the emitter's runners, then
  //    every bullet, oldest first, each tested against the player as it moves. Paused, the
  //    player stands too. The player is drawn over the bullets, with this frame's counts.
  if (!Barrage.paused || requests.step) {
    AdvancePlayedFrame(PlayerInputOf(BarrageKeys));
  } else {
    DrawPausedTasks();
  }
  DrawPlayer(Barrage.player);
  DrawPlayerStatus(Barrage.player, HudColor);
  // 6. An error stays readable over the bullets.
  DrawBarrageError();
  return true;
}

bool RunBarrageFrame() {
  if (!DrawBarrageFrame()) return false;
  // 7. Show the frame; this is the loop's only pacing.
  PresentFrame();
  // 8. Window messages; a closed window ends the loop.
  return PumpMessages() == 0;
}

int RunBarrageProgram(const ProgramOptions& options) {
  ResetProgramState();
  std::string error;
  if (!OpenShelf(options.patternPaths, error)) {
    std::fprintf(stderr, "patternbed: %s\n", error.c_str());
    return UsageExitCode;
  }
  if (!StartUp(options)) return -1;
  StartBarrage(options);
  if (PumpMessages() == 0) {
    while (RunBarrageFrame()) {
    }
  }
  StopPlatform();
  return 0;
}
