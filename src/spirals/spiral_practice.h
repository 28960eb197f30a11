// Practice in the spirals window with --player: the same session as a barrage window's
// (rewind, jumps, slow motion, the frame counter, taking over a replay), kept by the same
// record, with the spirals' loop and the pool as what a keyframe holds.
#pragma once

#include <cstdint>

#include "keylog/key_log.h"
#include "practice/practice_session.h"

// The spirals' loop (settings, angles, player) and the pool, saved and put back whole.
void SaveSpirals(PracticeSnapshot& snapshot);
void RestoreSpirals(const PracticeSnapshot& snapshot);

// A fresh session at frame 0; `presenting` is false for a capture (no slow motion).
void StartSpiralPractice(bool presenting);

// The loop's part before the present with --player: clear, keys, then a rewound, held,
// jumped or played frame, drawn. False, having drawn nothing, when Escape ends the loop.
bool DrawSpiralPracticeFrame();

// The session's next frame played with `bits`: kept and recorded; drawn when `shown`.
void PlaySpiralFrame(KeyBits bits, bool shown);

// `frames` frames played unseen, with the replayed log's keys when `replayed` (else none
// held); the last one drawn when `showLast`.
void JumpSpirals(std::int64_t frames, bool replayed, bool showLast);

// The session back at `frame` (no earlier than 0), as if reached by play.
void RewindSpirals(std::int64_t frame);

// The analysis keys' own state as at start-up (no key held, nothing held or replayed).
void StartSpiralAnalysisKeys();
