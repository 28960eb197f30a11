// The practice session: its keys, its frames played, and the steps a window loop takes
// through it.
#include "practice/practice_session.h"

#include <algorithm>

#include "keylog/key_session.h"
#include "practice/saved_frames.h"

PracticeSession Practice;

namespace {
// --from plays this many frames between two looks at the window's messages.
constexpr std::int64_t FromStretchFrames = 600;
}  // namespace

PracticeRequests RunPracticeKeys(const std::uint8_t keys[KeyStateCount]) {
  PracticeRequests requests{};
  const std::uint8_t tab = keys[KeyTab] != 0 ? 1 : 0;
  const std::uint8_t left = keys[KeyBracketLeft] != 0 ? 1 : 0;
  const std::uint8_t right = keys[KeyBracketRight] != 0 ? 1 : 0;
  // A capture writes every frame the session played once: it has no slow motion.
  if (Practice.presenting && tab == 1 && Practice.previousTab == 0) {
    Practice.slowness = Practice.slowness == 1 ? 2 : Practice.slowness == 2 ? 4 : 1;
    Practice.slowPhase = 0;
  }
  requests.rewind = keys[KeyBackspace] != 0;
  requests.jump =
      (right == 1 && Practice.previousRight == 0 ? 1 : 0) - (left == 1 && Practice.previousLeft == 0 ? 1 : 0);
  if (!requests.rewind && requests.jump == 0 && Practice.slowness > 1) {
    Practice.slowPhase = (Practice.slowPhase + 1) % Practice.slowness;
    requests.hold = Practice.slowPhase != 0;
  }
  Practice.rewinding = requests.rewind;
  Practice.previousTab = tab;
  Practice.previousLeft = left;
  Practice.previousRight = right;
  return requests;
}

KeyBits PlayedBitsOf(const std::uint8_t keys[KeyStateCount]) {
  std::uint8_t played[KeyStateCount];
  std::copy(keys, keys + KeyStateCount, played);
  played[KeyBackspace] = 0;
  played[KeyBracketLeft] = 0;
  played[KeyBracketRight] = 0;
  return BitsOfKeys(played);
}

void StartPractice(bool presenting, void (*save)(PracticeSnapshot&), void (*restore)(const PracticeSnapshot&)) {
  Practice = PracticeSession{};
  Practice.presenting = presenting;
  Practice.save = save;
  Practice.restore = restore;
  StartSavedFrames(0);
}

void NotePlayedFrame(KeyBits bits) {
  Practice.frame += 1;
  Practice.keys.push_back(bits);
  if (Practice.floorPending) {
    // What came before the flip or reload ran another document: a rewind stops here.
    Practice.floorPending = false;
    Practice.floor = Practice.frame;
    StartSavedFrames(Practice.frame);
    return;
  }
  if ((Practice.frame - Practice.floor) % KeyframeSpacing == 0) KeepKeyframe(Practice.frame);
}

KeyBits PlayedBits(std::int64_t frame) {
  if (frame < 1 || frame > static_cast<std::int64_t>(Practice.keys.size())) return 0;
  return Practice.keys[static_cast<std::size_t>(frame - 1)];
}

const char* PracticeMode() {
  if (Practice.rewinding) return "  REWIND";
  if (Practice.slowness == 2) return "  SLOW 1/2";
  if (Practice.slowness == 4) return "  SLOW 1/4";
  return "";
}

bool ShowPlayedFrame(const PracticeLoop& loop, const PracticeRequests& practice, bool keyboardMoves) {
  if (!practice.rewind && practice.jump >= 0 && !practice.hold) return false;
  if (practice.hold) {
    // A held frame plays none of a replayed log.
    ShiftReplay(-1);
  } else {
    const std::int64_t before = Practice.frame;
    loop.rewindTo(before - (practice.rewind ? 1 : JumpFrames));
    // A replay follows the keyboard back; a log's own Backspace or [ reads on, as capture does.
    if (keyboardMoves) ShiftReplay(-(before - Practice.frame) - 1);
  }
  loop.drawShown();
  return true;
}

void PlayOrJumpForward(const PracticeLoop& loop, const PracticeRequests& practice,
                       const std::uint8_t keys[KeyStateCount], bool keyboardMoves) {
  if (practice.jump > 0) {
    // The keyboard's ] plays on with the replayed log's keys, a log's own ] with none.
    if (keyboardMoves) ShiftReplay(-1);
    PlayFrames(loop.play, JumpFrames, keyboardMoves, true);
  } else {
    loop.play(PlayedBitsOf(keys), true);
  }
}

void PlayFrames(void (*play)(KeyBits bits, bool shown), std::int64_t frames, bool replayed, bool showLast) {
  for (std::int64_t i = 0; i < frames; ++i) {
    std::uint8_t keys[KeyStateCount] = {};
    if (replayed) NextReplayedKeys(keys);
    play(PlayedBitsOf(keys), showLast && i == frames - 1);
  }
}

bool PlayUpTo(void (*play)(KeyBits bits, bool shown), std::int64_t fromFrame) {
  for (std::int64_t played = 0; played < fromFrame - 1;) {
    const std::int64_t stretch = std::min(FromStretchFrames, fromFrame - 1 - played);
    PlayFrames(play, stretch, true, false);
    played += stretch;
    if (PumpMessages() != 0) return false;
  }
  return true;
}
