// Start-up, the frame loop and shutdown.
#include "spirals/program.h"

#include <algorithm>
#include <cstdint>

#include "beside/beside_state.h"
#include "bullets/bullet.h"
#include "bullets/controls.h"
#include "display/frame_rate.h"
#include "keylog/key_session.h"
#include "spirals/loop_state.h"
#include "spirals/spiral_practice.h"
#include "tasks/task_pool.h"

namespace {
// Brings up everything the loop needs; false when the platform did not come up.
bool StartUp(const SpiralSetup& setup) {
  if (SelectWindowMode(true) != 0) return false;
  if (StartPlatform() != 0) return false;
  SelectBackBuffer();
  // A missing or broken sheet only leaves the bullets invisible.
  LoadTiledImage(setup.sheetPath.c_str(), BulletImageCount, BulletImageCount, 1, SheetTileSize, SheetTileSize, BulletImages);
  CreateTaskPool();
  SpawnFrameRateTask();
  return true;
}
}  // namespace

void FireEmitters() {
  LeftAngle += AngleStep;
  Task* left = SpawnBullet(LeftEmitterImage, LeftEmitterX, EmitterY, LeftAngle, BulletSpeed);
  RightAngle -= AngleStep;
  Task* right = SpawnBullet(RightEmitterImage, RightEmitterX, EmitterY, RightAngle, BulletSpeed);
  if (PlayerOn) {
    if (left != nullptr) left->update = UpdateBulletNearPlayer;
    if (right != nullptr) right->update = UpdateBulletNearPlayer;
  }
}

void UpdateBulletNearPlayer(Task* task) {
  BulletData* b = BulletOf(task);
  MoveBullet(b);
  if (TouchPlayer(SpiralPlayer, b->x, b->y, b->grazed)) {
    task->update = ReleaseTask;
    return;
  }
  if (SpiralsShown) DrawBullet(b);
  if (OutsideCullBox(b->x, b->y)) task->update = ReleaseTask;
}

bool DrawFrame() {
  // 1. A fresh black back buffer.
  if (ClearScreen() != 0) return false;
  // 2. The keyboard (or a replayed log); Escape ends the loop before this frame fires or
  //    draws anything. The player, when played, moves before anything fires.
  if (ReadSessionKeys(KeyStates) != 0) return false;
  if (KeyStates[KeyEscape] != 0) return false;
  if (PlayerOn) StepPlayer(SpiralPlayer, PlayerInputOf(KeyStates));
  // 3. Each emitter turns and fires one bullet.
  FireEmitters();
  // 4. The keys tune the next frame's settings; the status text is drawn.
  RunControls(AngleStep, BulletSpeed, KeyStates);
  // 5. The meter, then every bullet, oldest first (each tested against the player as it moves);
  //    then the player over them, with this frame's counts.
  RunTasks();
  if (PlayerOn) {
    DrawPlayer(SpiralPlayer);
    DrawPlayerStatus(SpiralPlayer, HudColor);
  }
  return true;
}

bool RunFrame() {
  // With --player the window is a practice session (rewind, jumps, slow motion).
  if (!(PlayerOn ? DrawSpiralPracticeFrame() : DrawFrame())) return false;
  // 6. Show the frame; this is the loop's only pacing.
  PresentFrame();
  // 7. Window messages; a closed window ends the loop.
  return PumpMessages() == 0;
}

bool SheetDrawable(const std::string& path) {
  return CheckTiledImage(path.c_str(), SheetTileSize, SheetTileSize) == 0;
}

SpiralSetup SpiralSetupFrom(const ProgramOptions& options) {
  SpiralSetup setup;
  if (!options.sheetPath.empty()) setup.sheetPath = options.sheetPath;
  setup.angleStep = options.angleStep.value_or(setup.angleStep);
  setup.bulletSpeed = options.speed.value_or(setup.bulletSpeed);
  setup.player = options.player;
  setup.presenting = options.capturePath.empty();
  setup.fromFrame = options.fromFrame;
  setup.radii = RadiiOr(options.hitbox, options.bulletRadius);
  setup.analysis = !options.noAnalysis;
  setup.overlay = options.overlay;
  setup.overlayClearance = options.overlayClearance;
  // A capture's --frames is the frame it writes; a window's is the analysis's span.
  setup.analysisSpan = setup.presenting ? options.lastFrame : 0;
  return setup;
}

int RunProgram(const SpiralSetup& setup) {
  ResetProgramState();
  AngleStep = setup.angleStep;
  BulletSpeed = setup.bulletSpeed;
  PlayerOn = setup.player;
  SpiralPlayer.radii = setup.radii;
  if (!StartUp(setup)) return -1;
  if (PlayerOn) StartSpiralPractice(setup.presenting);
  StartSpiralAnalysisKeys();
  // The analysis beside play needs the player; a capture runs it only for its overlay and
  // waits for each answer.
  Beside.enabled = PlayerOn && setup.analysis && (setup.presenting || setup.overlay);
  Beside.waits = !setup.presenting;
  Beside.overlay = setup.overlay;
  Beside.atClearance = setup.overlayClearance;
  Beside.span = setup.analysisSpan;
  if (PumpMessages() == 0 && (!PlayerOn || PlayUpTo(PlaySpiralFrame, setup.fromFrame))) {
    while (RunFrame()) {
    }
  }
  // Quitting ends the analysis too: no child is left running or unreaped.
  StopBesideAnalysis();
  StopPlatform();
  return 0;
}
