// Start-up, the frame loop and shutdown.
#include "spirals/program.h"

#include "bullets/bullet.h"
#include "bullets/controls.h"
#include "display/frame_rate.h"
#include "spirals/loop_state.h"
#include "tasks/task_pool.h"

namespace {
constexpr int SheetTileSize = 24;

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
  SpawnBullet(LeftEmitterImage, LeftEmitterX, EmitterY, LeftAngle, BulletSpeed);
  RightAngle -= AngleStep;
  SpawnBullet(RightEmitterImage, RightEmitterX, EmitterY, RightAngle, BulletSpeed);
}

bool DrawFrame() {
  // 1. A fresh black back buffer.
  if (ClearScreen() != 0) return false;
  // 2. The keyboard; Escape ends the loop before this frame fires or draws anything.
  if (ReadKeyStates(KeyStates) != 0) return false;
  if (KeyStates[KeyEscape] != 0) return false;
  // 3. Each emitter turns and fires one bullet.
  FireEmitters();
  // 4. The keys tune the next frame's settings; the status text is drawn.
  RunControls(AngleStep, BulletSpeed, KeyStates);
  // 5. The meter, then every bullet, oldest first.
  RunTasks();
  return true;
}

bool RunFrame() {
  if (!DrawFrame()) return false;
  // 6. Show the frame; this is the loop's only pacing.
  PresentFrame();
  // 7. Window messages; a closed window ends the loop.
  return PumpMessages() == 0;
}

SpiralSetup SpiralSetupFrom(const ProgramOptions& options) {
  SpiralSetup setup;
  if (!options.sheetPath.empty()) setup.sheetPath = options.sheetPath;
  setup.angleStep = options.angleStep.value_or(setup.angleStep);
  setup.bulletSpeed = options.speed.value_or(setup.bulletSpeed);
  return setup;
}

int RunProgram(const SpiralSetup& setup) {
  ResetProgramState();
  AngleStep = setup.angleStep;
  BulletSpeed = setup.bulletSpeed;
  if (!StartUp(setup)) return -1;
  if (PumpMessages() == 0) {
    while (RunFrame()) {
    }
  }
  StopPlatform();
  return 0;
}
