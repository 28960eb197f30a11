// The barrage program's own state: the running barrage as one record, the keys and the
// message on screen. Changed only by the barrage loop, its controls and its tasks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bulletml/document.h"
#include "bulletml/random.h"
#include "bulletml/runner.h"
#include "platform/platform.h"
#include "player/player_run.h"
#include "tasks/task_pool.h"

// Where the emitter sits and faces; it never moves.
constexpr double BarrageEmitterX = 320.0;
constexpr double BarrageEmitterY = 140.0;
constexpr double EmitterDirection = 180.0;
// Where the target that `aim` means starts: the player's start.
constexpr double TargetStartX = PlayerStartX;
constexpr double TargetStartY = PlayerStartY;
// The live settings' starting values, steps and limits.
constexpr double DefaultRank = 0.5;
constexpr double DefaultSpeedScale = 1.0;
constexpr double RankStepPerFrame = 0.01;
constexpr double SpeedScaleStepPerFrame = 0.01;
constexpr double MinimumSpeedScale = 0.1;
constexpr std::uint32_t DefaultSeed = 1;
// Frames between the last top action's end and the barrage's next start.
constexpr std::int64_t RestartDelay = 60;

// The tiles: bullets without an action of their own, and bullets with one.
constexpr int PlainBulletImage = 0;
constexpr int ActiveBulletImage = 1;

// Everything the barrage's next frame depends on besides the task pool and the runner
// records: one value, so that a running barrage can be saved and put back whole.
struct BarrageRun {
  std::shared_ptr<const Document> document;  // the running barrage; no nodes before the first good load
  std::uint32_t seed;
  double rank;
  double speedScale;
  double targetX;  // the player's centre, as the runners read it
  double targetY;
  PlayerRun player;
  Mover emitter;
  RandomState random;
  std::int64_t frame;           // frames run since the barrage (re)started; 0 before the first
  std::int64_t topsStartFrame;  // the frame the top actions start next; 0 while they run
  std::int32_t runningTops;     // top runners still running
  std::int64_t refusedShots;    // shots a full pool refused since the last restart
  std::int64_t playedFrames;    // frames the session played as it now stands, paused ones included
  std::int64_t shownFrame;      // the frame whose picture shows: while paused, the one that paused
  // The bullet count and the refused shots as that frame's status line drew them, before its
  // pass: a paused, rewound or jumped-to frame says what it said when it was played.
  std::int32_t shownBullets;
  std::int64_t shownRefused;
  bool paused;
  bool targetRead;  // some runner aimed at the target since the last restart
  PlayerDependence dependence;  // what may carry the player's position into bullets that never aimed
};

extern BarrageRun Barrage;
extern std::string ShownError;  // "FILE:LINE: what is wrong", or empty
extern std::uint8_t BarrageKeys[KeyStateCount];
extern std::uint8_t PreviousBarrageKeys[KeyStateCount];

// The record as before start-up: no document, the defaults.
BarrageRun StartingBarrageRun();
// Every piece of barrage state as before start-up: that record, no keys, no error.
void ResetBarrageState();

// Shows an error on screen until ClearShownError, and writes it to stderr once.
void ShowError(const std::string& message);
void ClearShownError();
