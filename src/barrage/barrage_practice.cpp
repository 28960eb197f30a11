// The practice session's frames and keyframes.
#include "barrage/barrage_practice.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "display/frame_rate.h"
#include "keylog/key_session.h"
#include "tasks/task_pool.h"

BarragePractice Practice;

namespace {

std::size_t BytesOf(const BarrageSnapshot& snapshot) {
  return snapshot.active.capacity() * sizeof(SavedTask) + snapshot.freeRecords.capacity() * sizeof(std::int32_t) +
         snapshot.runnerBytes.capacity();
}

void AddKeyframe(std::int64_t frame) {
  PracticeKeyframe& keyframe = Practice.keyframes.emplace_back();
  keyframe.frame = frame;
  Practice.save(keyframe.barrage);
  // Kept for long: no room left over from growing.
  keyframe.barrage.active.shrink_to_fit();
  keyframe.barrage.freeRecords.shrink_to_fit();
  keyframe.barrage.runnerBytes.shrink_to_fit();
  Practice.keyframeBytes += BytesOf(keyframe.barrage);
}

void EraseKeyframe(std::size_t index) {
  Practice.keyframeBytes -= BytesOf(Practice.keyframes[index].barrage);
  Practice.keyframes.erase(Practice.keyframes.begin() + static_cast<std::ptrdiff_t>(index));
}

// The spacing a keyframe of this age keeps: KeyframeSpacing up to DenseFrames old, then
// doubled for each doubling of age and times the scale.
std::int64_t SpacingAt(std::int64_t age) {
  if (age < DenseFrames) return KeyframeSpacing;
  const auto doublings = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(age / DenseFrames)));
  return doublings >= 40 ? std::int64_t{1} << 40 : (KeyframeSpacing * Practice.keyframeScale) << doublings;
}

// Drops the keyframes their age no longer keeps; over the budget, the older ones' spacing
// doubles until it fits. The floor's keyframe and the newest stay.
void ThinKeyframes() {
  std::vector<PracticeKeyframe>& keyframes = Practice.keyframes;
  for (;;) {
    for (std::size_t i = keyframes.size() - 1; i-- > 1;) {
      const std::int64_t frame = keyframes[i].frame;
      if ((frame - Practice.floor) % SpacingAt(Practice.frame - frame) != 0) EraseKeyframe(i);
    }
    if (Practice.keyframeBytes <= KeyframeBudgetBytes || Practice.keyframeScale >= (std::int64_t{1} << 30)) return;
    Practice.keyframeScale *= 2;
  }
}

// The meter runs on the real clock: a restore leaves its record as it is.
Task* MeterTask() {
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update == UpdateFrameRate) return task;
  }
  return nullptr;
}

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
  requests.jump = (right == 1 && Practice.previousRight == 0 ? 1 : 0) - (left == 1 && Practice.previousLeft == 0 ? 1 : 0);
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

void StartPractice(bool presenting, void (*save)(BarrageSnapshot&), void (*restore)(const BarrageSnapshot&)) {
  Practice = BarragePractice{};
  Practice.presenting = presenting;
  Practice.save = save;
  Practice.restore = restore;
  AddKeyframe(0);
}

void NotePlayedFrame(KeyBits bits) {
  Practice.frame += 1;
  Practice.keys.push_back(bits);
  // The rewind cache's frames lay ahead of this one: free, their storage kept for the next rewind.
  for (PracticeKeyframe& saved : Practice.cache) saved.frame = -1;
  if (Practice.floorPending) {
    // What came before the flip or reload ran another document: a rewind stops here.
    Practice.floorPending = false;
    Practice.floor = Practice.frame;
    Practice.keyframes.clear();
    Practice.keyframeBytes = 0;
    AddKeyframe(Practice.frame);
    return;
  }
  if ((Practice.frame - Practice.floor) % KeyframeSpacing == 0) {
    AddKeyframe(Practice.frame);
    ThinKeyframes();
  }
}

std::int64_t RestoreNearest(std::int64_t frame) {
  const BarrageSnapshot* best = nullptr;
  std::int64_t bestFrame = -1;
  for (const PracticeKeyframe& saved : Practice.cache) {
    if (saved.frame >= 0 && saved.frame <= frame && saved.frame > bestFrame) {
      best = &saved.barrage;
      bestFrame = saved.frame;
    }
  }
  auto after = std::upper_bound(Practice.keyframes.begin(), Practice.keyframes.end(), frame,
                                [](std::int64_t f, const PracticeKeyframe& k) { return f < k.frame; });
  if (after != Practice.keyframes.begin()) {
    const PracticeKeyframe& keyframe = *(after - 1);
    if (keyframe.frame > bestFrame) {
      best = &keyframe.barrage;
      bestFrame = keyframe.frame;
    }
  }
  if (best == nullptr) return -1;
  Task* meter = MeterTask();
  unsigned char meterData[sizeof(Task::data)];
  if (meter != nullptr) std::memcpy(meterData, meter->data, sizeof meterData);
  Practice.restore(*best);
  meter = MeterTask();
  if (meter != nullptr) std::memcpy(meter->data, meterData, sizeof meterData);
  return bestFrame;
}

void CacheFrame(std::int64_t frame) {
  // A free entry's storage is reused (a save into it allocates nothing); else a new one
  // while there is room; else the oldest frame's, since the rewind reaches the newest first.
  PracticeKeyframe* entry = nullptr;
  std::size_t bytes = 0;
  for (PracticeKeyframe& saved : Practice.cache) {
    bytes += BytesOf(saved.barrage);
    if (saved.frame < 0 && entry == nullptr) entry = &saved;
  }
  if (entry == nullptr && bytes < RewindCacheBytes) entry = &Practice.cache.emplace_back();
  if (entry == nullptr) {
    entry = &*std::min_element(Practice.cache.begin(), Practice.cache.end(),
                               [](const PracticeKeyframe& a, const PracticeKeyframe& b) { return a.frame < b.frame; });
  }
  entry->frame = frame;
  Practice.save(entry->barrage);
}

void CutPractice(std::int64_t frame) {
  Practice.frame = frame;
  if (Practice.keys.size() > static_cast<std::size_t>(frame)) Practice.keys.resize(static_cast<std::size_t>(frame));
  while (Practice.keyframes.size() > 1 && Practice.keyframes.back().frame > frame) {
    EraseKeyframe(Practice.keyframes.size() - 1);
  }
  for (PracticeKeyframe& saved : Practice.cache) {
    if (saved.frame > frame) saved.frame = -1;
  }
}

void RewindPractice(std::int64_t frame, void (*prepare)(KeyBits previous), void (*play)(KeyBits bits)) {
  const std::int64_t target = std::max(std::min(frame, Practice.frame), Practice.floor);
  const std::int64_t from = RestoreNearest(target);
  if (from < 0) return;
  if (prepare != nullptr) prepare(PlayedBits(from));
  for (std::int64_t f = from + 1; f <= target; ++f) {
    play(PlayedBits(f));
    // The next rewound frames are these: each then costs one restore.
    if (f < target && target - f <= RewindCacheFrames) CacheFrame(f);
  }
  CutPractice(target);
  DropRecordedFrames(target);
}

KeyBits PlayedBits(std::int64_t frame) {
  if (frame < 1 || frame > static_cast<std::int64_t>(Practice.keys.size())) return 0;
  return Practice.keys[static_cast<std::size_t>(frame - 1)];
}

std::size_t PracticeBytes() {
  std::size_t bytes = Practice.keyframeBytes + Practice.keys.capacity() * sizeof(KeyBits);
  for (const PracticeKeyframe& saved : Practice.cache) bytes += BytesOf(saved.barrage);
  return bytes;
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
    loop.jumpForward(JumpFrames, keyboardMoves, true);
  } else {
    loop.play(PlayedBitsOf(keys), true);
  }
}
