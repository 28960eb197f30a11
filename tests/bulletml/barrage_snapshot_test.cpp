// A running barrage saved and put back: running on after a restore repeats the first run's
// frames and bullets exactly, slot for slot, also after the program has run another
// barrage in between.
#include <cstdint>
#include <cstring>

#include "barrage/barrage_snapshot.h"
#include "bulletml/barrage_fixture.h"

namespace {

// What a frame shows and holds: a digest of its pixels, and every bullet task with its
// slot, routine and the bits of its data, in list order.
struct FrameRecord {
  std::uint64_t pixels;
  std::vector<std::int64_t> tasks;
  std::int32_t live;
  std::int64_t refused;
  bool operator==(const FrameRecord&) const = default;
};

std::uint64_t Digest(const void* bytes, std::size_t size, std::uint64_t hash = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

FrameRecord Record() {
  FrameRecord r{Digest(FramePixels, sizeof FramePixels), {}, LiveBulletCount, Barrage.refusedShots};
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) {
    r.tasks.push_back(t - TaskPool);
    r.tasks.push_back(t->update == UpdateBarrageBullet ? 1 : t->update == UpdateTopRunner ? 2 : 3);
    if (t->update == UpdateBarrageBullet) {
      const BarrageBulletData* b = BarrageBulletOf(t);
      std::int64_t bits[3];
      std::memcpy(&bits[0], &b->mover.x, 8);
      std::memcpy(&bits[1], &b->mover.y, 8);
      std::memcpy(&bits[2], &b->heading, 8);
      r.tasks.insert(r.tasks.end(), bits, bits + 3);
    }
  }
  for (Task* t = FreeList->next; t != FreeList && t - TaskPool < UntouchedRecord; t = t->next) r.tasks.push_back(-(t - TaskPool));
  return r;
}

class BarrageSnapshotTest : public BarrageTest {
 protected:
  // Runs frames `from`..600 of the barrage that runs now, recording each.
  static std::vector<FrameRecord> RunTo600(int from) {
    std::vector<FrameRecord> out;
    for (int frame = from; frame <= 600; ++frame) {
      Frame();
      out.push_back(Record());
    }
    return out;
  }
};

TEST_F(BarrageSnapshotTest, RestoredBarragesRepeatFrames301To600) {
  // One that aims and fires with $rand, one that sweeps with $rand; each also checked after
  // a restore into a program that has since run the other one.
  const std::string aiming = std::string(PATTERNBED_NOIZ2SA_DIR) + "/boss/[Guwange]_round_3_boss_fast_3way.xml";
  const std::string sweeping = std::string(PATTERNBED_NOIZ2SA_DIR) + "/boss/88way.xml";
  Headless.recordLog = false;
  for (const auto& [file, other] : {std::pair{aiming, sweeping}, std::pair{sweeping, aiming}}) {
    SCOPED_TRACE(file);
    StartClean();
    ProgramOptions options;
    options.seed = 7;
    Start(file, options);
    ASSERT_EQ(ShownError, "");
    Frames(300);
    BarrageSnapshot snapshot;
    SaveBarrage(snapshot);
    const std::vector<FrameRecord> first = RunTo600(301);
    ASSERT_GT(first.back().live, 0);
    // Runs on past the save, so slots are taken and given back differently before the restore.
    Frames(123);

    RestoreBarrage(snapshot);
    ASSERT_EQ(CheckTaskLists(), nullptr);
    const std::vector<FrameRecord> again = RunTo600(301);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(again[i], first[i]) << "frame " << 301 + i;

    StartClean();
    Start(other);
    Frames(250);
    RestoreBarrage(snapshot);
    ASSERT_EQ(CheckTaskLists(), nullptr);
    const std::vector<FrameRecord> elsewhere = RunTo600(301);
    for (std::size_t i = 0; i < first.size(); ++i)
      ASSERT_EQ(elsewhere[i], first[i]) << "frame " << 301 + i << " after running " << other;
  }
}

TEST_F(BarrageSnapshotTest, SavesOnlyWhatRunsAndTheSlotsUsed) {
  // One bullet fired a frame for 3 frames, each living long: the snapshot holds the meter,
  // the top runner and 3 bullets, and the FreeList's top is only the slots given back.
  const std::string path = Write("three.xml", Pattern(R"(<action label="top">
  <repeat><times>3</times><action><fire><direction type="absolute">90</direction><speed>0.001</speed><bullet/></fire><wait>1</wait></action></repeat>
  <wait>1000</wait>
</action>)"));
  Start(path);
  Frames(5);
  BarrageSnapshot snapshot;
  SaveBarrage(snapshot);
  EXPECT_EQ(snapshot.pool.active.size(), 5u);
  EXPECT_EQ(snapshot.pool.liveBulletCount, 3);
  EXPECT_EQ(snapshot.pool.untouchedRecord, 2 + 5) << "the meter, the runner and 3 bullets took slots 0..4";
  EXPECT_TRUE(snapshot.pool.freeRecords.empty());
  // Only the top runner runs a runner; the plain bullets carry none.
  EXPECT_EQ(snapshot.pool.active[1].update, UpdateTopRunner);
  EXPECT_GT(snapshot.pool.active[1].runnerBytes, 0);
  EXPECT_EQ(snapshot.pool.active[2].runnerBytes, 0);
  EXPECT_EQ(snapshot.pool.active[4].runnerBytes, 0);
}

}  // namespace
