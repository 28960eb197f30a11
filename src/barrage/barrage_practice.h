// Practice in a barrage window: the session as it stands, frame by frame, so that it can be
// rewound, jumped through and slowed. The keys of every played frame are kept, and the
// barrage itself every few frames (keyframes, thinner with age); any earlier frame is put
// back by restoring the keyframe below it and playing on from there with the kept keys.
// The loop plays the frames (barrage_program); this record only keeps and finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "barrage/barrage_snapshot.h"
#include "keylog/key_log.h"
#include "platform/platform.h"

// The practice keys, PC set-1 scan codes: Backspace rewinds while held, [ and ] jump,
// Tab cycles full, half and quarter speed.
constexpr int KeyBackspace = 0x0E;
constexpr int KeyTab = 0x0F;
constexpr int KeyBracketLeft = 0x1A;
constexpr int KeyBracketRight = 0x1B;

// How far [ and ] jump: 5 s at 60 frames a second.
constexpr std::int64_t JumpFrames = 300;
// Keyframes: one every KeyframeSpacing frames over the last DenseFrames frames (a 2 s rewind
// from the present stays among them); beyond, the spacing doubles with each doubling of
// age, times a scale that doubles whenever the keyframes would hold more than
// KeyframeBudgetBytes. One keyframe at the full pool holds ~3.4 MB, at 300 bullets ~0.1 MB.
constexpr std::int64_t KeyframeSpacing = 4;
constexpr std::int64_t DenseFrames = 128;
constexpr std::size_t KeyframeBudgetBytes = 128u << 20;
// While rewinding, the frames just before the shown one that a replay from a keyframe
// passed through are kept, within this many bytes and frames, so that the next rewound
// frames cost a restore each.
constexpr std::size_t RewindCacheBytes = 16u << 20;
constexpr std::int64_t RewindCacheFrames = 60;

struct PracticeKeyframe {
  std::int64_t frame = 0;
  BarrageSnapshot barrage;
};

struct BarragePractice {
  std::int64_t frame = 0;          // the frame shown: frames played in the session as it stands
  std::int64_t floor = 0;          // the earliest frame a rewind reaches: 0, or the last flip or reload
  bool floorPending = false;       // a flip or reload replaced the barrage: the next played frame is the floor
  std::vector<KeyBits> keys;       // keys[f - 1]: the keys frame f played
  std::vector<PracticeKeyframe> keyframes;  // in frame order, the first at the floor
  std::vector<PracticeKeyframe> cache;      // during a rewind: frames just before the shown one; -1: free
  std::size_t keyframeBytes = 0;
  std::int64_t keyframeScale = 1;  // the older keyframes' spacing multiplier, doubled when over budget
  int slowness = 1;                // 1, 2 or 4: the pattern advances every slowness-th loop frame
  int slowPhase = 0;
  bool presenting = true;          // a window; a capture writes every played frame once, at full speed
  bool rewinding = false;          // Backspace held this loop frame
  std::uint8_t previousTab = 0;    // the practice keys as the last loop frame read them
  std::uint8_t previousLeft = 0;
  std::uint8_t previousRight = 0;
  // What a keyframe holds: the running barrage, or the spirals' loop with the pool.
  void (*save)(BarrageSnapshot&) = SaveBarrage;
  void (*restore)(const BarrageSnapshot&) = RestoreBarrage;
};

extern BarragePractice Practice;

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
  void (*rewindTo)(std::int64_t frame);                                // to a frame already played
  void (*drawShown)();                                                 // the frame shown, again
  void (*jumpForward)(std::int64_t frames, bool replayed, bool showLast);  // frames played unseen
  void (*play)(KeyBits bits, bool shown);                              // one frame played
};

// Rewinding, jumping back or slow motion's held frame: shows a frame already played and
// returns true. Otherwise returns false, and the loop runs what comes before its frame.
bool ShowPlayedFrame(const PracticeLoop& loop, const PracticeRequests& practice, bool keyboardMoves);
// The frame played with these keys, or with ] 5 s played unseen and the last one shown.
void PlayOrJumpForward(const PracticeLoop& loop, const PracticeRequests& practice,
                       const std::uint8_t keys[KeyStateCount], bool keyboardMoves);

// The keys a frame plays: the practice keys act on the session, not in it.
KeyBits PlayedBitsOf(const std::uint8_t keys[KeyStateCount]);

// A fresh session at frame 0 with what runs now as its first keyframe, saved and put back
// by `save` and `restore` from here on.
void StartPractice(bool presenting, void (*save)(BarrageSnapshot&) = SaveBarrage,
                   void (*restore)(const BarrageSnapshot&) = RestoreBarrage);

// After frame `Practice.frame + 1` was played with `bits`: counts it, keeps its keys and,
// when due, a keyframe; a pending floor is set here.
void NotePlayedFrame(KeyBits bits);

// Puts back the saved frame nearest at or below `frame` (the rewind cache's or a
// keyframe's) in place of the running barrage and returns its frame. The frame-rate
// meter's own record is left as it runs, since it measures the real clock.
std::int64_t RestoreNearest(std::int64_t frame);

// Keeps the running barrage as frame `frame` in the rewind cache.
void CacheFrame(std::int64_t frame);

// The session now ends at `frame` (a rewind): the keys and keyframes after it are dropped.
void CutPractice(std::int64_t frame);

// The keys frame `frame` played (0 for frame 0, before anything was played).
KeyBits PlayedBits(std::int64_t frame);

// Rewinds the session to `frame`, held between the floor and the frame shown: the nearest
// saved frame is put back, `prepare` (when given) is told the keys of that frame, and
// `play` plays the kept keys of each frame after it, unseen, up to `frame`; the session
// and the recording then end there.
void RewindPractice(std::int64_t frame, void (*prepare)(KeyBits previous), void (*play)(KeyBits bits));

// Bytes held by keyframes, cache and keys.
std::size_t PracticeBytes();

// The status's practice word: "  REWIND", "  SLOW 1/2", "  SLOW 1/4" or "".
const char* PracticeMode();
