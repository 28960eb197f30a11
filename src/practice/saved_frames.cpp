// The practice session's saved frames: the keep rule, and the rewind that makes ahead the
// frames it will show.
#include "practice/saved_frames.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "display/frame_rate.h"
#include "keylog/key_session.h"
#include "practice/practice_session.h"
#include "tasks/task_pool.h"

namespace {
// Dropped frames' storage kept for the next saves, so that a save rarely allocates.
constexpr std::size_t SpareSnapshots = 4;
// The floor's level: above every other frame's.
constexpr int FloorLevel = 63;
// Past this, coarser keyframes would not save memory worth having.
constexpr int MostCoarseness = 20;

int LevelOf(std::int64_t relative) {
  return relative == 0 ? FloorLevel : std::countr_zero(static_cast<std::uint64_t>(relative));
}

// Whether a frame of this level is still kept `age` frames after it.
bool KeptAt(int level, std::int64_t age) { return level >= 40 || age <= (KeptPerLevel << level); }

std::vector<SavedFrame>::iterator FirstAfter(std::int64_t frame) {
  return std::upper_bound(Practice.saved.begin(), Practice.saved.end(), frame,
                          [](std::int64_t f, const SavedFrame& s) { return f < s.frame; });
}

// The index of the saved frame nearest at or below `frame`; -1 when there is none.
std::ptrdiff_t NearestIndex(std::int64_t frame) { return (FirstAfter(frame) - Practice.saved.begin()) - 1; }

bool IsSaved(std::int64_t frame) {
  const std::ptrdiff_t index = NearestIndex(frame);
  return index >= 0 && Practice.saved[static_cast<std::size_t>(index)].frame == frame;
}

// Keeps what runs now as frame `frame`, in its place, in the storage of a dropped frame
// when there is one.
void SaveAt(std::int64_t frame, bool passing) {
  SavedFrame entry;
  entry.frame = frame;
  entry.passing = passing;
  if (!Practice.spare.empty()) {
    entry.snapshot = std::move(Practice.spare.back());
    Practice.spare.pop_back();
  }
  Practice.save(entry.snapshot);
  Practice.saved.insert(FirstAfter(frame), std::move(entry));
}

void Drop(std::size_t index) {
  if (Practice.spare.size() < SpareSnapshots) Practice.spare.push_back(std::move(Practice.saved[index].snapshot));
  Practice.saved.erase(Practice.saved.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t SavedBytes() {
  std::size_t bytes = 0;
  for (const SavedFrame& saved : Practice.saved) bytes += PoolSnapshotBytes(saved.snapshot.pool);
  for (const PracticeSnapshot& spare : Practice.spare) bytes += PoolSnapshotBytes(spare.pool);
  return bytes;
}

// While playing: drops the frames the rule no longer keeps from the newest one, and the
// levels below the keyframes'; over the budget, the lowest kept level goes too, until
// the frames fit. The floor and the newest frame stay.
void ThinKeyframes(std::int64_t present) {
  for (;;) {
    for (std::size_t i = Practice.saved.size() - 1; i-- > 1;) {
      SavedFrame& saved = Practice.saved[i];
      const int level = LevelOf(saved.frame - Practice.floor);
      if (level < 2 + Practice.coarseness || !KeptAt(level, present - saved.frame)) {
        Drop(i);
      } else {
        saved.passing = false;
      }
    }
    if (SavedBytes() <= SavedFramesBudgetBytes || Practice.coarseness >= MostCoarseness) return;
    Practice.coarseness += 1;
  }
}

// A frame the next rewound steps need made, and by when: the steps left before it is
// shown (level 0) or before the frames of the level below it are made from it.
struct Need {
  std::int64_t due;
  std::int64_t frame;
};

// Every frame the rule keeps from `target` that is not saved yet, soonest due first.
std::vector<Need> MissingFrames(std::int64_t target) {
  std::vector<Need> needs;
  const std::int64_t span = target - Practice.floor;
  for (int level = 0; level < 62 && (std::int64_t{1} << level) <= span; ++level) {
    const std::int64_t step = std::int64_t{1} << level;
    for (std::int64_t relative = (span - 1) / step * step; relative >= 1 && span - relative <= KeptPerLevel * step;
         relative -= step) {
      const std::int64_t frame = Practice.floor + relative;
      if (LevelOf(relative) != level || IsSaved(frame)) continue;
      const std::int64_t due = level == 0 ? target - frame : target - frame - (KeptPerLevel + 1) * step / 2;
      needs.push_back({due, frame});
    }
  }
  std::sort(needs.begin(), needs.end(),
            [](const Need& a, const Need& b) { return a.due != b.due ? a.due < b.due : a.frame > b.frame; });
  return needs;
}

// The frame the running pool holds during a rewind, when a walk left it there; -1 when
// unknown. A walk from that frame needs no restore.
std::int64_t RunningFrame = -1;

// Plays the kept keys from the saved frame at `index` up to `frame`, unseen, keeping on
// the way the frames the rule keeps from `target` that are still missing.
void WalkFrom(std::size_t index, std::int64_t frame, std::int64_t target, void (*prepare)(KeyBits),
              void (*play)(KeyBits)) {
  const std::int64_t from = Practice.saved[index].frame;
  if (from != RunningFrame) {
    Practice.restore(Practice.saved[index].snapshot);
    if (prepare != nullptr) prepare(PlayedBits(from));
  }
  for (std::int64_t f = from + 1; f <= frame; ++f) {
    play(PlayedBits(f));
    if (f < frame && KeptFrom(f, target) && !IsSaved(f)) SaveAt(f, false);
  }
  RunningFrame = frame;
}

// Makes the frames the rule keeps from `target` that are still missing, soonest due
// first, playing at most FramesAheadPerStep frames. A walk cut short by that bound is
// saved where it stopped (a passing frame), so the next step goes on from there.
void MakeFramesAhead(std::int64_t target, void (*prepare)(KeyBits), void (*play)(KeyBits)) {
  if (SavedBytes() > SavedFramesBudgetBytes) return;
  const std::vector<Need> needs = MissingFrames(target);
  std::int64_t left = FramesAheadPerStep(target - Practice.floor);
  for (const Need& need : needs) {
    if (left <= 0 || SavedBytes() > SavedFramesBudgetBytes) break;
    const std::ptrdiff_t base = NearestIndex(need.frame);
    if (base < 0 || Practice.saved[static_cast<std::size_t>(base)].frame == need.frame) continue;
    const std::int64_t reached = std::min(need.frame, Practice.saved[static_cast<std::size_t>(base)].frame + left);
    left -= reached - Practice.saved[static_cast<std::size_t>(base)].frame;
    WalkFrom(static_cast<std::size_t>(base), reached, target, prepare, play);
    SaveAt(reached, reached != need.frame);
  }
  // A passing frame that no missing frame lies just above has served its walk.
  for (std::size_t i = Practice.saved.size(); i-- > 0;) {
    if (!Practice.saved[i].passing) continue;
    const std::int64_t low = Practice.saved[i].frame;
    const std::int64_t high = i + 1 < Practice.saved.size() ? Practice.saved[i + 1].frame : target + 1;
    const bool serves = std::any_of(needs.begin(), needs.end(), [&](const Need& need) {
      return need.frame > low && need.frame < high && !IsSaved(need.frame);
    });
    if (!serves) Drop(i);
  }
}

// The meter runs on the real clock: a rewind leaves its record as it is.
Task* MeterTask() {
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update == UpdateFrameRate) return task;
  }
  return nullptr;
}
}  // namespace

void StartSavedFrames(std::int64_t floor) {
  while (!Practice.saved.empty()) Drop(Practice.saved.size() - 1);
  Practice.coarseness = 0;
  SaveAt(floor, false);
}

void KeepKeyframe(std::int64_t frame) {
  SaveAt(frame, false);
  ThinKeyframes(frame);
}

bool KeptFrom(std::int64_t frame, std::int64_t from) {
  const std::int64_t relative = frame - Practice.floor;
  return relative >= 0 && frame <= from && KeptAt(LevelOf(relative), from - frame);
}

std::int64_t RestoreNearest(std::int64_t frame) {
  const std::ptrdiff_t index = NearestIndex(frame);
  if (index < 0) return -1;
  Practice.restore(Practice.saved[static_cast<std::size_t>(index)].snapshot);
  return Practice.saved[static_cast<std::size_t>(index)].frame;
}

void RewindPractice(std::int64_t frame, void (*prepare)(KeyBits previous), void (*play)(KeyBits bits)) {
  const std::int64_t target = std::max(std::min(frame, Practice.frame), Practice.floor);
  Task* meter = MeterTask();
  unsigned char meterData[sizeof(Task::data)];
  if (meter != nullptr) std::memcpy(meterData, meter->data, sizeof meterData);

  // What runs now is the frame shown before, after the target.
  RunningFrame = -1;
  // What came after the target is no longer the session's.
  while (Practice.saved.size() > 1 && Practice.saved.back().frame > target) Drop(Practice.saved.size() - 1);
  if (Practice.keys.size() > static_cast<std::size_t>(target)) Practice.keys.resize(static_cast<std::size_t>(target));
  Practice.frame = target;

  MakeFramesAhead(target, prepare, play);
  const std::ptrdiff_t nearest = NearestIndex(target);
  // A far jump back passes frames the next rewound steps need: the walk keeps them.
  if (nearest >= 0) WalkFrom(static_cast<std::size_t>(nearest), target, target, prepare, play);

  meter = MeterTask();
  if (meter != nullptr) std::memcpy(meter->data, meterData, sizeof meterData);
  DropRecordedFrames(target);
}

std::int64_t FramesAheadPerStep(std::int64_t span) {
  const auto levels =
      static_cast<std::int64_t>(std::bit_width(static_cast<std::uint64_t>(std::max<std::int64_t>(span, 0))));
  return std::max<std::int64_t>(4, (levels + 2) / 2);
}

std::size_t PracticeBytes() { return SavedBytes() + Practice.keys.capacity() * sizeof(KeyBits); }
