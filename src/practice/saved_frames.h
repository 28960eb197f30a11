// The frames a practice session keeps whole, and the rewind that walks back through them.
//
// A frame r frames after the floor stands at level t when r is an odd multiple of 2^t (the
// floor at every level). Seen from frame f, a frame of level t is kept while f lies at
// most KeptPerLevel · 2^t frames after it: a few of every 2^t-th frame over the last few
// 2^t frames, so a session of n frames keeps about KeptPerLevel · log2 n frames whatever
// its length. While playing, only every KeyframeSpacing-th frame is saved (levels 2 and
// up); a rewind keeps the same rule from the frame it shows, all levels, and makes the
// frames the rule asks for ahead of the frames it will show, a bounded number of frames
// played each step, the nearest need first. Each frame of level t is then made from the
// one 2^t below it, once, so a held rewind costs about half a played frame per level each
// step and never waits for a long stretch to be played again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keylog/key_log.h"

// Keyframes fall on every 4th frame from the floor while playing.
constexpr std::int64_t KeyframeSpacing = 4;
// How many frames of each level stay kept behind the frame a session stands at.
constexpr std::int64_t KeptPerLevel = 3;
// Above this, the keyframes of the lowest levels are left out, a level at a time; a rewind
// makes no frames ahead while the saved frames hold more.
constexpr std::size_t SavedFramesBudgetBytes = 160u << 20;

// Drops every saved frame and keeps what runs now as frame `floor`, the new floor.
void StartSavedFrames(std::int64_t floor);

// Keeps what runs now as frame `frame`, the newest, and drops the frames the rule no
// longer keeps from there.
void KeepKeyframe(std::int64_t frame);

// Whether the frame is kept, seen from frame `from`, at every level (a rewind's rule).
bool KeptFrom(std::int64_t frame, std::int64_t from);

// Puts back the saved frame nearest at or below `frame` in place of what runs and returns
// its frame, or -1 when there is none.
std::int64_t RestoreNearest(std::int64_t frame);

// Rewinds the session to `frame`, held between the floor and the frame shown. First, up
// to a bounded number of frames are played to make the frames the next rewound steps
// need; then the nearest saved frame is put back and the kept keys played on, unseen, up
// to `frame`. `prepare` (when given) is told the keys of each frame a walk starts from,
// `play` plays one frame's kept keys unseen. The session and the recording then end at
// `frame`. The frame-rate meter's own record is left as it runs, since it measures the
// real clock.
void RewindPractice(std::int64_t frame, void (*prepare)(KeyBits previous), void (*play)(KeyBits bits));

// Frames a rewind step plays ahead at most, for a session standing `span` frames after
// its floor: about half a frame for each level the span holds, and one more.
std::int64_t FramesAheadPerStep(std::int64_t span);

// Bytes held by the saved frames, their spare storage and the keys.
std::size_t PracticeBytes();
