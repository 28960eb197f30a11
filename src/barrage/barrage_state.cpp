// The barrage's state and its reset.
#include "barrage/barrage_state.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// Holds the barrage's shared state; program start and reset both take the record from
// StartingBarrageRun, so they cannot drift apart.
BarrageRun Barrage = StartingBarrageRun();
std::string ShownError;
std::uint8_t BarrageKeys[KeyStateCount];
std::uint8_t PreviousBarrageKeys[KeyStateCount];

BarrageRun StartingBarrageRun() {
  // The values follow BarrageRun's field order, so a field added or moved there must be matched
  // here. The document is empty rather than null, so it can be dereferenced before a load.
  return BarrageRun{std::make_shared<const Document>(),
                    DefaultSeed,
                    DefaultRank,
                    DefaultSpeedScale,
                    TargetStartX,
                    TargetStartY,
                    PlayerRun{},
                    Mover{BarrageEmitterX, BarrageEmitterY, EmitterDirection, 0.0, 0.0, 0.0},
                    SeededRandom(DefaultSeed),
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    false,
                    false,
                    PlayerDependence{}};
}

// Leaves the task pool alone: bullets and runners still in it are ended by ClearBarrageTasks.
void ResetBarrageState() {
  Barrage = StartingBarrageRun();
  ShownError.clear();
  std::fill(std::begin(BarrageKeys), std::end(BarrageKeys), 0);
  std::fill(std::begin(PreviousBarrageKeys), std::end(PreviousBarrageKeys), 0);
}

void ShowError(const std::string& message) {
  // Only the latest message is compared: A, A, B, A prints A, B, A.
  if (message == ShownError) return;
  ShownError = message;
  std::fprintf(stderr, "patternbed: %s\n", message.c_str());
}

void ClearShownError() { ShownError.clear(); }
