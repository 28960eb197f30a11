// A running barrage saved whole and put back exactly: its record and the pool with the
// runners. Running on after a restore gives the same frames and bullets as running on from
// the save, slot for slot: the analyser tries a barrage forward many times from one moment
// this way, and practice keeps its keyframes so.
#pragma once

#include "barrage/barrage_state.h"
#include "practice/pool_snapshot.h"
#include "practice/practice_session.h"

struct BarrageSnapshot {
  BarrageRun run;
  PoolSnapshot pool;
};

// Saves the running barrage into `snapshot`, reusing its storage.
void SaveBarrage(BarrageSnapshot& snapshot);

// Puts a saved barrage back in place of whatever runs now (the pool must have been
// created; a program that ran something else since is fine).
void RestoreBarrage(const BarrageSnapshot& snapshot);

// The same for a practice session's saved frames.
void SaveBarrageFrame(PracticeSnapshot& snapshot);
void RestoreBarrageFrame(const PracticeSnapshot& snapshot);
