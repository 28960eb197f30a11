// The spirals' practice session: their frame played from kept keys, seen or unseen.
#include "spirals/spiral_practice.h"

#include "bullets/bullet.h"
#include "bullets/controls.h"
#include "display/frame_rate.h"
#include "keylog/key_session.h"
#include "player/player_run.h"
#include "practice/pool_snapshot.h"
#include "practice/saved_frames.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_pool.h"

namespace {
// The frame counter sits where the barrage's does, right of the player's status line; the
// practice word after the speed line.
constexpr int FrameX = 448;
constexpr int FrameY = 420;
constexpr int ModeX = 240;
constexpr int ModeY = 20;

void DrawPracticeStatus(std::int64_t frame) {
  DrawControlsText(AngleStep, BulletSpeed);
  DrawFormattedText(ModeX, ModeY, HudColor, "%s", PracticeMode());
  DrawFormattedText(FrameX, FrameY, HudColor, "frame %lld", static_cast<long long>(frame));
}

// One frame of the spirals with these keys, in the loop's order: the player moves, the
// emitters fire, the keys tune the settings, then the meter and every bullet.
void PlaySpiralKeys(KeyBits bits, bool shown) {
  KeysOfBits(bits, KeyStates);
  StepPlayer(SpiralPlayer, PlayerInputOf(KeyStates));
  FireEmitters();
  TuneSettings(AngleStep, BulletSpeed, KeyStates);
  if (shown) DrawPracticeStatus(Practice.frame + 1);
  SpiralsShown = shown;
  MeteredFrame = shown;
  RunTasks();
  SpiralsShown = true;
  MeteredFrame = true;
}

// The frame the session stands at, drawn again without running anything but the meter.
void DrawShownSpirals() {
  DrawPracticeStatus(Practice.frame);
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update == UpdateFrameRate) {
      UpdateFrameRate(task);
    } else if (task->update == UpdateBulletNearPlayer) {
      DrawBullet(BulletOf(task));
    }
  }
  DrawPlayer(SpiralPlayer);
  DrawPlayerStatus(SpiralPlayer, HudColor);
}
}  // namespace

void SaveSpirals(PracticeSnapshot& snapshot) {
  snapshot.loop = SpiralRun{AngleStep, BulletSpeed, LeftAngle, RightAngle, SpiralPlayer};
  // The spirals' bullets run no runners.
  SavePool(snapshot.pool, nullptr);
}

void RestoreSpirals(const PracticeSnapshot& snapshot) {
  const auto& run = std::any_cast<const SpiralRun&>(snapshot.loop);
  AngleStep = run.angleStep;
  BulletSpeed = run.bulletSpeed;
  LeftAngle = run.leftAngle;
  RightAngle = run.rightAngle;
  SpiralPlayer = run.player;
  RestorePool(snapshot.pool, nullptr);
}

void StartSpiralPractice(bool presenting) { StartPractice(presenting, SaveSpirals, RestoreSpirals); }

void PlaySpiralFrame(KeyBits bits, bool shown) {
  PlaySpiralKeys(bits, shown);
  NotePlayedFrame(bits);
  RecordPlayedFrame(Practice.frame, KeyStates);
}

void JumpSpirals(std::int64_t frames, bool replayed, bool showLast) {
  PlayFrames(PlaySpiralFrame, frames, replayed, showLast);
}

void RewindSpirals(std::int64_t frame) {
  RewindPractice(frame, nullptr, [](KeyBits bits) { PlaySpiralKeys(bits, false); });
}

namespace {
const PracticeLoop SpiralLoop{RewindSpirals, DrawShownSpirals, PlaySpiralFrame};
}  // namespace

bool DrawSpiralPracticeFrame() {
  // 1. A fresh black back buffer.
  if (ClearScreen() != 0) return false;
  // 2. The keyboard (or a replayed log); Escape ends the loop before this frame runs.
  std::uint8_t keys[KeyStateCount];
  bool keyboardMoves = false;
  if (ReadPlayKeys(keys, keyboardMoves) != 0) return false;
  if (keys[KeyEscape] != 0) return false;
  // 3. Rewinding, jumping back or slow motion's held frames show a frame already played.
  const PracticeRequests practice = RunPracticeKeys(keys);
  if (ShowPlayedFrame(SpiralLoop, practice, keyboardMoves)) return true;
  // 4. The frame played (or ] : 5 s played unseen, the last one shown), then the player
  //    over the bullets with this frame's counts.
  PlayOrJumpForward(SpiralLoop, practice, keys, keyboardMoves);
  DrawPlayer(SpiralPlayer);
  DrawPlayerStatus(SpiralPlayer, HudColor);
  return true;
}
