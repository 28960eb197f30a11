// The spirals' practice session: their frame played from kept keys, seen or unseen.
#include "spirals/spiral_practice.h"

#include <algorithm>

#include "beside/beside_keys.h"
#include "beside/beside_state.h"
#include "beside/safe_overlay.h"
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
// T shows the tightest moment this many frames (one second) before the set closes.
constexpr std::int64_t TightLeadFrames = 60;
// The keys that end T's held frame: the arrows, both Shifts and Space.
constexpr int HoldEndingCodes[] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2A, 0x36, 0x39};

// The analysis keys as the last loop frame read them; T's frame held; the replay W started.
std::uint8_t PreviousAnalysisKeys[3] = {};
bool Held = false;
bool PlayingWay = false;
// The bullet count the frame standing showed when it was played: the bullets listed before
// its pass, which a held or rewound frame shows again.
std::int32_t ShownBullets = 0;

void DrawPracticeStatus(std::int64_t frame) {
  DrawControlsText(AngleStep, BulletSpeed, ShownBullets);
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
  ShownBullets = LiveBulletCount;
  if (shown) DrawPracticeStatus(Practice.frame + 1);
  // The safe region lies under the bullets.
  if (shown) DrawSafeOverlay(Practice.frame + 1);
  SpiralsShown = shown;
  MeteredFrame = shown;
  RunTasks();
  SpiralsShown = true;
  MeteredFrame = true;
}

// The frame the session stands at, drawn again without running anything but the meter.
void DrawShownSpirals() {
  DrawPracticeStatus(Practice.frame);
  DrawSafeOverlay(Practice.frame);
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update == UpdateFrameRate) {
      UpdateFrameRate(task);
    } else if (task->update == UpdateBulletNearPlayer) {
      DrawBullet(BulletOf(task));
    } else if (task->update == ReleaseTask && OutsideCullBox(BulletOf(task)->x, BulletOf(task)->y)) {
      // Culled by the last pass, which drew it once more (a bullet that hit was not drawn).
      DrawBullet(BulletOf(task));
    }
  }
  DrawPlayer(SpiralPlayer);
  DrawPlayerStatus(SpiralPlayer, HudColor);
  DrawReplayStatus(HudColor);
  if (Held) DrawTightRegion(SpiralPlayer.x, SpiralPlayer.y);
  DrawBesideLine();
}

// What the window runs now, as the command line's --analyze --player would be asked it.
ProgramOptions RunningAnalysisOptions() {
  ProgramOptions o;
  o.player = true;
  o.angleStep = AngleStep;
  o.speed = BulletSpeed;
  o.hitbox = SpiralPlayer.radii.hitbox;
  o.bulletRadius = SpiralPlayer.radii.bullet;
  return o;
}
}  // namespace

void SaveSpirals(PracticeSnapshot& snapshot) {
  snapshot.loop = SpiralRun{AngleStep, BulletSpeed, LeftAngle, RightAngle, SpiralPlayer, ShownBullets};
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
  ShownBullets = run.shownBullets;
  RestorePool(snapshot.pool, nullptr);
}

void StartSpiralPractice(bool presenting) {
  // Frame 0, kept as the first saved frame, shows the field as it stands now.
  ShownBullets = LiveBulletCount;
  StartPractice(presenting, SaveSpirals, RestoreSpirals);
}

void StartSpiralAnalysisKeys() {
  std::fill(std::begin(PreviousAnalysisKeys), std::end(PreviousAnalysisKeys), 0);
  Held = false;
  PlayingWay = false;
}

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

// The session back at its frame 0 with the settings analysed (what a fresh window with them
// holds: nothing has fired yet), replaying `log` as --keys would from the start.
bool StartOverReplaying(const std::string& log, std::int64_t frames) {
  const double angleStep = *Beside.asked.angleStep;
  const double speed = *Beside.asked.speed;
  Practice.rewinding = false;
  RewindSpirals(0);
  AngleStep = angleStep;
  BulletSpeed = speed;
  StartSpiralPractice(Practice.presenting);
  DropRecordedFrames(0);
  std::string error;
  return ReplayLogText("the analysis's way", log, "way", frames, error);
}

// W, T and V as they go down. True when the frame was shown already.
bool RunAnalysisKeys(const std::uint8_t keys[KeyStateCount]) {
  const AnalysisKeyPresses pressed = ReadAnalysisKeys(keys, PreviousAnalysisKeys);
  if (PlayingWay && !Session.replaying && !Session.replayEnded) PlayingWay = false;
  const ProgramOptions running = pressed.way || pressed.tight ? RunningAnalysisOptions() : ProgramOptions{};
  if (pressed.way) {
    // W again stops the way while it plays; once it has run out, W plays it again.
    if (PlayingWay && Session.replaying) {
      EndReplay();
      PlayingWay = false;
    } else if (WayReady(running) && StartOverReplaying(Beside.answer.wayLog, WayFrames())) {
      PlayingWay = true;
      Held = false;
      DrawShownSpirals();
      return true;
    }
  }
  if (pressed.tight && TightReady(running) && Practice.frame > Beside.answer.frames) {
    // Past the frames analysed: the field stays as it is, and the line says why.
    NotePastAnalysed();
  } else if (pressed.tight && TightReady(running) && StartOverReplaying(Beside.answer.clearanceLog, 0)) {
    PlayingWay = false;
    JumpSpirals(std::max<std::int64_t>(1, Beside.answer.closesFrame - TightLeadFrames), true, true);
    // The player stands where the way put it; from here the keyboard plays.
    EndReplay();
    Held = true;
    DrawPlayer(SpiralPlayer);
    DrawPlayerStatus(SpiralPlayer, HudColor);
    DrawReplayStatus(HudColor);
    DrawTightRegion(SpiralPlayer.x, SpiralPlayer.y);
    DrawBesideLine();
    return true;
  }
  // T's frame stays until an arrow, Shift or Space goes down, as a paused barrage does.
  if (Held) {
    for (const int code : HoldEndingCodes)
      if (keys[code] != 0) Held = false;
    if (Held) {
      DrawShownSpirals();
      return true;
    }
  }
  return false;
}
}  // namespace

bool DrawSpiralPracticeFrame() {
  // 1. A fresh black back buffer. The analysis beside play is asked about the settings the
  //    spirals run with now (once they stand still after a change), and read.
  if (ClearScreen() != 0) return false;
  AskBesideAnalysis(RunningAnalysisOptions(), false, false);
  StepBesideAnalysis();
  // 2. The keyboard (or a replayed log); Escape ends the loop before this frame runs.
  std::uint8_t keys[KeyStateCount];
  bool keyboardMoves = false;
  if (ReadPlayKeys(keys, keyboardMoves) != 0) return false;
  if (keys[KeyEscape] != 0) return false;
  // 2b. W plays the analysis's way through, T jumps to its tightest moment and holds it, V
  //     shows the safe region.
  if (RunAnalysisKeys(keys)) return true;
  // 3. Rewinding, jumping back or slow motion's held frames show a frame already played.
  const PracticeRequests practice = RunPracticeKeys(keys);
  if (ShowPlayedFrame(SpiralLoop, practice, keyboardMoves)) return true;
  // 4. The frame played (or ] : 5 s played unseen, the last one shown), then the player
  //    over the bullets with this frame's counts.
  PlayOrJumpForward(SpiralLoop, practice, keys, keyboardMoves);
  DrawPlayer(SpiralPlayer);
  DrawPlayerStatus(SpiralPlayer, HudColor);
  DrawReplayStatus(HudColor);
  DrawBesideLine();
  return true;
}
