// The saved frames of a practice session, over a world small enough to check every frame:
// one number that each played frame folds its keys into. What is kept while playing, and a
// rewind held through a long session: each frame it shows is the one straight play
// reached, and each step plays no more than its bound.
#include "practice/saved_frames.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <vector>

#include "practice/practice_session.h"
#include "tasks/task_pool.h"

namespace {

std::uint64_t World = 0;
std::int64_t PlayedThisStep = 0;
std::size_t ExtraBytes = 0;  // room a saved frame pretends to hold, to reach the budget

void SaveWorld(PracticeSnapshot& snapshot) {
  snapshot.loop = World;
  SavePool(snapshot.pool, nullptr);
  if (snapshot.pool.runnerBytes.capacity() < ExtraBytes) snapshot.pool.runnerBytes.reserve(ExtraBytes);
}
void RestoreWorld(const PracticeSnapshot& snapshot) { World = std::any_cast<std::uint64_t>(snapshot.loop); }

std::uint64_t Fold(std::uint64_t world, KeyBits bits) { return world * 1099511628211ull + bits + 1; }

void PlayWorld(KeyBits bits) {
  World = Fold(World, bits);
  PlayedThisStep += 1;
}

// The session's next frame, as a loop plays it.
void PlayFrame(KeyBits bits) {
  World = Fold(World, bits);
  NotePlayedFrame(bits);
}

std::vector<std::int64_t> SavedFrames() {
  std::vector<std::int64_t> frames;
  for (const SavedFrame& saved : Practice.saved) frames.push_back(saved.frame);
  return frames;
}

KeyBits KeysOf(std::int64_t frame) { return static_cast<KeyBits>((frame / 37) % 5); }

class SavedFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTaskPool();
    World = 0;
    ExtraBytes = 0;
    StartPractice(true, SaveWorld, RestoreWorld);
  }
  void TearDown() override { ExtraBytes = 0; }
};

TEST_F(SavedFramesTest, PlayingKeepsAFewFramesOfEachLevelBehindTheNewest) {
  // At frame 100, level t (r an odd multiple of 2^t) is kept while 100 - r <= 3 * 2^t:
  // level 2: 100, 92 (84 is 16 back, over 12); level 3: 88 (72 is 28, over 24); level 4:
  // 80 (48 is 52, over 48); level 5: 96, 32; level 6: 64; and the floor.
  for (std::int64_t f = 1; f <= 100; ++f) PlayFrame(KeysOf(f));
  EXPECT_EQ(SavedFrames(), (std::vector<std::int64_t>{0, 32, 64, 80, 88, 92, 96, 100}));
}

TEST_F(SavedFramesTest, LevelsCountFromTheFloorAfterAFlip) {
  for (std::int64_t f = 1; f <= 30; ++f) PlayFrame(KeysOf(f));
  Practice.floorPending = true;
  for (std::int64_t f = 31; f <= 131; ++f) PlayFrame(KeysOf(f));
  EXPECT_EQ(Practice.floor, 31);
  EXPECT_EQ(SavedFrames(), (std::vector<std::int64_t>{31, 63, 95, 111, 119, 123, 127, 131}));
}

TEST_F(SavedFramesTest, FramesAheadPerStepGrowsByHalfAFramePerLevel) {
  struct Case {
    std::int64_t span, frames;
  };
  // bit_width(span) levels: (levels + 2) / 2, at least 4.
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{300, 5}, Case{3000, 7}, Case{108000, 9}, Case{1 << 30, 16}}) {
    EXPECT_EQ(FramesAheadPerStep(c.span), c.frames) << "span " << c.span;
  }
}

TEST_F(SavedFramesTest, AHeldRewindShowsEveryFrameAsPlayedAndPlaysABoundedStretchEachStep) {
  constexpr std::int64_t Length = 3000;
  std::vector<std::uint64_t> straight{0};
  for (std::int64_t f = 1; f <= Length; ++f) {
    straight.push_back(Fold(straight.back(), KeysOf(f)));
    PlayFrame(KeysOf(f));
  }
  std::size_t mostSaved = 0;
  std::int64_t mostPlayed = 0;
  for (std::int64_t target = Length - 1; target >= 0; --target) {
    PlayedThisStep = 0;
    RewindPractice(target, nullptr, PlayWorld);
    ASSERT_EQ(Practice.frame, target);
    ASSERT_EQ(World, straight[static_cast<std::size_t>(target)]) << "frame " << target;
    // The first step starts from the keyframe 4 frames below the newest; from then on the
    // frame shown was made ahead, and each step plays at most 7 frames for 3,000 (12 levels).
    if (target < Length - 1) mostPlayed = std::max(mostPlayed, PlayedThisStep);
    mostSaved = std::max(mostSaved, Practice.saved.size());
  }
  EXPECT_LE(mostPlayed, 7);
  EXPECT_GE(mostPlayed, 5) << "the bound is used, not idle";
  // About 3 frames a level for 12 levels, and the floor.
  EXPECT_LE(mostSaved, 40u);
}

TEST_F(SavedFramesTest, AJumpBackThenAHeldRewindCatchUpWithinAFewSteps) {
  std::vector<std::uint64_t> straight{0};
  for (std::int64_t f = 1; f <= 2000; ++f) {
    straight.push_back(Fold(straight.back(), KeysOf(f)));
    PlayFrame(KeysOf(f));
  }
  RewindPractice(1700, nullptr, PlayWorld);
  EXPECT_EQ(World, straight[1700]);
  // The jump's walk kept the frames of the low levels on its way; the higher ones are
  // made within the first steps, and from then on each step keeps to its bound.
  std::int64_t lastLate = 1700;
  std::int64_t mostPlayed = 0;
  for (std::int64_t target = 1699; target >= 1000; --target) {
    PlayedThisStep = 0;
    RewindPractice(target, nullptr, PlayWorld);
    ASSERT_EQ(World, straight[static_cast<std::size_t>(target)]);
    if (PlayedThisStep > FramesAheadPerStep(target)) lastLate = target;
    mostPlayed = std::max(mostPlayed, PlayedThisStep);
  }
  EXPECT_GE(lastLate, 1700 - 64) << "late steps only right after the jump";
  EXPECT_LE(mostPlayed, 16) << "a few frames over the bound, never the jump's 300 again";
}

TEST_F(SavedFramesTest, OverTheBudgetTheLowestLevelsGoAndRewindsStillReachEveryFrame) {
  // Each saved frame claims 24 MB: of the budget's 160 MB, at most six and the spare storage fit.
  ExtraBytes = 24u << 20;
  std::vector<std::uint64_t> straight{0};
  for (std::int64_t f = 1; f <= 1000; ++f) {
    straight.push_back(Fold(straight.back(), KeysOf(f)));
    PlayFrame(KeysOf(f));
  }
  EXPECT_GT(Practice.coarseness, 0);
  EXPECT_LE(PracticeBytes(), SavedFramesBudgetBytes + ExtraBytes);
  for (const std::int64_t target : {999, 998, 640, 3, 0}) {
    RewindPractice(target, nullptr, PlayWorld);
    EXPECT_EQ(World, straight[static_cast<std::size_t>(target)]) << "frame " << target;
  }
}

}  // namespace
