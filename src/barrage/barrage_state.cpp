// The barrage's state and its reset.
#include "barrage/barrage_state.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

Document BarrageDocument;
std::uint32_t BarrageSeed = DefaultSeed;
double Rank = DefaultRank;
double SpeedScale = DefaultSpeedScale;
double TargetX = TargetStartX;
double TargetY = TargetStartY;
PlayerRun BarragePlayer;
Mover Emitter{BarrageEmitterX, BarrageEmitterY, EmitterDirection, 0.0, 0.0, 0.0};
RandomState BarrageRandom = SeededRandom(DefaultSeed);
std::int64_t BarrageFrame = 0;
std::int64_t TopsStartFrame = 0;
std::int32_t RunningTops = 0;
std::int64_t RefusedShots = 0;
bool Paused = false;
std::string ShownError;
std::uint8_t BarrageKeys[KeyStateCount];
std::uint8_t PreviousBarrageKeys[KeyStateCount];

void ResetBarrageState() {
  BarrageDocument = Document{};
  BarrageSeed = DefaultSeed;
  Rank = DefaultRank;
  SpeedScale = DefaultSpeedScale;
  TargetX = TargetStartX;
  TargetY = TargetStartY;
  BarragePlayer = PlayerRun{};
  Emitter = Mover{BarrageEmitterX, BarrageEmitterY, EmitterDirection, 0.0, 0.0, 0.0};
  BarrageRandom = SeededRandom(DefaultSeed);
  BarrageFrame = 0;
  TopsStartFrame = 0;
  RunningTops = 0;
  RefusedShots = 0;
  Paused = false;
  ShownError.clear();
  std::fill(std::begin(BarrageKeys), std::end(BarrageKeys), 0);
  std::fill(std::begin(PreviousBarrageKeys), std::end(PreviousBarrageKeys), 0);
}

void ShowError(const std::string& message) {
  if (message == ShownError) return;
  ShownError = message;
  std::fprintf(stderr, "patternbed: %s\n", message.c_str());
}

void ClearShownError() { ShownError.clear(); }
