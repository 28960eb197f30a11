// Practice in a window: the session as it stands, frame by frame, so that it can be
// rewound, jumped through and slowed. The keys of every played frame are kept, and the
// running pool and loop at chosen frames (saved_frames); any earlier frame is put back by
// restoring the saved frame below it and playing on from there with the kept keys. The
// loop plays the frames (the barrage's or the spirals' program); this record only keeps
// and finds them.
#pragma once

#include <any>
#include <cstdint>
#include <vector>

#include "keylog/key_log.h"
#include "platform/platform.h"
#include "practice/pool_snapshot.h"

// How far [ and ] jump: 5 s at 60 frames a second.
constexpr std::int64_t JumpFrames = 300;

// One moment of a session saved whole: the pool, and the loop's own record (the barrage's
// or the spirals'), which only that loop reads.
struct PracticeSnapshot {
  PoolSnapshot pool;
  std::any loop;
};

struct SavedFrame {
  std::int64_t frame = 0;
  bool passing = false;  // where a rewind's walk to a frame it needs stopped for now; dropped once past
  PracticeSnapshot snapshot;
};

struct PracticeSession {
  std::int64_t frame = 0;               // the frame shown: frames played in the session as it stands
  std::int64_t floor = 0;               // the earliest frame a rewind reaches: 0, or the last flip or reload
  bool floorPending = false;            // a flip or reload replaced the barrage: the next played frame is the floor
  std::vector<KeyBits> keys;            // keys[f - 1]: the keys frame f played
  std::vector<SavedFrame> saved;        // in frame order, the first at the floor
  std::vector<PracticeSnapshot> spare;  // the storage of dropped frames, for the next saves
  int coarseness = 0;                   // keyframe levels left out while over budget
  int slowness = 1;                     // 1, 2 or 4: the pattern advances every slowness-th loop frame
  int slowPhase = 0;
  bool presenting = true;        // a window; a capture writes every played frame once, at full speed
  bool rewinding = false;        // Backspace held this loop frame
  std::uint8_t previousTab = 0;  // the practice keys as the last loop frame read them
  std::uint8_t previousLeft = 0;
  std::uint8_t previousRight = 0;
  // What a saved frame holds: the running barrage, or the spirals' loop with the pool.
  void (*save)(PracticeSnapshot&) = nullptr;
  void (*restore)(const PracticeSnapshot&) = nullptr;
};

extern PracticeSession Practice;

// What the practice keys ask of this loop frame.
struct PracticeRequests {
  bool rewind;  // Backspace held: one frame back
  int jump;     // -1 when [ went down, 1 when ] went down, 0 for neither or both
  bool hold;    // slow motion: this loop frame shows the last frame again
};

// Reads Backspace, [, ] and Tab; Tab cycles the speed when it goes down.
PracticeRequests RunPracticeKeys(const std::uint8_t keys[KeyStateCount]);

// A window loop's own ways of moving through its session.
struct PracticeLoop {
  void (*rewindTo)(std::int64_t frame);                                    // to a frame already played
  void (*drawShown)();                                                     // the frame shown, again
  void (*play)(KeyBits bits, bool shown);                                  // one frame played
};

// Rewinding, jumping back or slow motion's held frame: shows a frame already played and
// returns true. Otherwise returns false, and the loop runs what comes before its frame.
bool ShowPlayedFrame(const PracticeLoop& loop, const PracticeRequests& practice, bool keyboardMoves);
// The frame played with these keys, or with ] 5 s played unseen and the last one shown.
void PlayOrJumpForward(const PracticeLoop& loop, const PracticeRequests& practice,
                       const std::uint8_t keys[KeyStateCount], bool keyboardMoves);

// `frames` frames played in turn by `play`, with the replayed log's keys when `replayed`
// (else none held); the last one shown when `showLast`: ], --from and the tests' long runs.
void PlayFrames(void (*play)(KeyBits bits, bool shown), std::int64_t frames, bool replayed, bool showLast);

// --from: frames 1 to `fromFrame - 1` played unseen by `play` with the replayed log's keys,
// in stretches with the window's messages between them, so that closing the window still
// works. False when it was closed.
bool PlayUpTo(void (*play)(KeyBits bits, bool shown), std::int64_t fromFrame);

// The keys a frame plays: the practice keys act on the session, not in it.
KeyBits PlayedBitsOf(const std::uint8_t keys[KeyStateCount]);

// A fresh session at frame 0 with what runs now as its first saved frame, saved and put
// back by `save` and `restore` from here on.
void StartPractice(bool presenting, void (*save)(PracticeSnapshot&), void (*restore)(const PracticeSnapshot&));

// After frame `Practice.frame + 1` was played with `bits`: counts it, keeps its keys and,
// when due, a keyframe; a pending floor is set here.
void NotePlayedFrame(KeyBits bits);

// The keys frame `frame` played (0 for frame 0, before anything was played).
KeyBits PlayedBits(std::int64_t frame);

// The status's practice word: "  REWIND", "  SLOW 1/2", "  SLOW 1/4" or "".
const char* PracticeMode();
