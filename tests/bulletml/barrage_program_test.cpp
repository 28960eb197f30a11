// The barrage program as a whole, headless: keys, pause and step, restart, reload on a
// settled save (in place and renamed over), errors that keep the old barrage running, the
// step budget, and frames that repeat bit for bit for the same file, seed and keys.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <functional>
#include <map>

#include "barrage/barrage_controls.h"
#include "barrage/pattern_watch.h"
#include "bullets/controls.h"
#include "bulletml/barrage_fixture.h"
#include "spirals/loop_state.h"

namespace {

// One shot a frame, straight right at speed 1: bullet k (from 0) is fired in frame k + 1.
const std::string Stream = Pattern(R"(<action label="top"><repeat><times>100000</times><action>
  <fire><direction type="absolute">90</direction><speed>1</speed><bullet/></fire><wait>1</wait></action></repeat></action>)");
// The same, straight left.
const std::string LeftStream = Pattern(R"(<action label="top"><repeat><times>100000</times><action>
  <fire><direction type="absolute">270</direction><speed>1</speed><bullet/></fire><wait>1</wait></action></repeat></action>)");

class ProgramTest : public BarrageTest {
 protected:
  // Keys held in each frame (counting frames from 1), by scan code.
  std::map<int, std::vector<int>> held;
  void SetUp() override {
    BarrageTest::SetUp();
    Headless.keyScript = [this](int read, std::uint8_t* keys) {
      const auto found = held.find(read + 1);
      if (found != held.end())
        for (const int key : found->second) keys[key] = 1;
    };
  }
  static double FirstX() { return Bullets().empty() ? -1.0 : Bullets().front()->mover.x; }
};

TEST_F(ProgramTest, RunsUntilEscapeWithTheMeterFirstAndCountsOnlyBullets) {
  ProgramOptions options;
  options.patternPath = Write("s.xml", Stream);
  held[31] = {KeyEscape};
  std::vector<int> counts;
  Headless.onPresent = [&](int) {
    counts.push_back(LiveBulletCount);
    EXPECT_EQ(LiveBulletCount, BulletTasks());
    EXPECT_EQ(ActiveList->next->update, UpdateFrameRate);
    EXPECT_EQ(CheckTaskLists(), nullptr);
  };
  EXPECT_EQ(RunBarrageProgram(options), 0);
  ASSERT_EQ(counts.size(), 30u);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[29], 30) << "one shot a frame; the runner task is not counted";
}

TEST_F(ProgramTest, KeysMoveRankSpeedScaleAndThePlayerWithinTheirBounds) {
  Start(Write("s.xml", Stream));
  for (int f = 1; f <= 60; ++f) held[f] = {KeyA, KeyX, KeyLeft, KeyUp};
  Frames(60);
  EXPECT_DOUBLE_EQ(Barrage.rank, 1.0) << "0.5 + 60 * 0.01, held at 1";
  EXPECT_NEAR(Barrage.speedScale, 0.4, 1e-9);
  // 60 diagonal steps of (3, 3) from (320, 360); the target `aim` means is the player.
  EXPECT_EQ(Barrage.player.x, 140);
  EXPECT_EQ(Barrage.player.y, 180);
  EXPECT_EQ(Barrage.targetX, 140.0);
  EXPECT_EQ(Barrage.targetY, 180.0);
  for (int f = 61; f <= 400; ++f) held[f] = {KeyZ, KeyX, KeyRight, KeyDown};
  Frames(340);
  EXPECT_EQ(Barrage.rank, 0.0);
  EXPECT_EQ(Barrage.speedScale, MinimumSpeedScale);
  EXPECT_EQ(Barrage.player.x, 552) << "8 px inside the border";
  EXPECT_EQ(Barrage.player.y, 392);
  EXPECT_EQ(Barrage.targetX, 552.0);
  EXPECT_EQ(Barrage.targetY, 392.0);
}

TEST_F(ProgramTest, SpaceFreezesTheBarrageAndDotStepsOneFrame) {
  Start(Write("s.xml", Stream));
  Frames(5);  // five bullets, the first at 325
  held[6] = {KeySpace};
  Frame();  // pauses: nothing moves
  EXPECT_EQ(FirstX(), 325.0);
  EXPECT_EQ(LiveBulletCount, 5);
  held[8] = {KeyPeriod};
  held[9] = {KeyPeriod};  // held: one step only
  Frames(4);              // frames 7..10
  EXPECT_EQ(FirstX(), 326.0);
  EXPECT_EQ(LiveBulletCount, 6);
  held[11] = {KeySpace};
  Frames(2);  // resumes in 11, runs 11 and 12
  EXPECT_EQ(FirstX(), 328.0);
}

TEST_F(ProgramTest, RRestartsFromTheFirstFrameWithTheSeedAfresh) {
  const std::string path = Write("r.xml", Pattern(R"(<action label="top"><repeat><times>1000</times><action>
    <fire><direction type="absolute">90+$rand*180</direction><speed>1</speed><bullet/></fire><wait>1</wait></action></repeat></action>)"));
  Start(path);
  Frames(3);
  const double firstDirection = Bullets().front()->mover.direction;
  held[4] = {KeyR};
  Frame();
  ASSERT_EQ(Bullets().size(), 1u) << "every bullet ended; the restarted barrage fired its first";
  EXPECT_EQ(Bullets().front()->mover.direction, firstDirection) << "the same first $rand";
  EXPECT_EQ(Bullets().front()->mover.x, 320.0 + std::sin(firstDirection * std::numbers::pi / 180.0));
  EXPECT_EQ(Barrage.frame, 1);
}

TEST_F(ProgramTest, TheSameFileSeedAndKeysGiveTheSameFramesBitForBit) {
  const std::string path = Write("d.xml", std::string(std::istreambuf_iterator<char>(
      std::ifstream(std::string(PATTERNBED_NOIZ2SA_DIR) + "/boss/[Progear]_round_2_boss_struggling.xml").rdbuf()), {}));
  auto run = [&](std::uint32_t seed) {
    StartClean();
    std::vector<ColorValue> texels(24 * 24, 0xFF00FF00u);
    BulletImages[0] = BulletImages[1] = AddImage(24, 24, texels);
    ProgramOptions options;
    options.seed = seed;
    Start(path, options);
    std::uint64_t hash = 1469598103934665603ULL;
    for (int f = 1; f <= 400; ++f) {
      held[f] = f % 50 < 20 ? std::vector<int>{KeyLeft} : std::vector<int>{KeyA};
      Frame();
      for (const ColorValue p : FramePixels) hash = (hash ^ p) * 1099511628211ULL;
    }
    return hash;
  };
  const std::uint64_t first = run(1);
  EXPECT_EQ(run(1), first);
  EXPECT_NE(run(2), first) << "the seed reaches $rand";
}

TEST_F(ProgramTest, ASettledSaveReplacesTheBarrageInPlaceOrRenamedOver) {
  const std::string path = Write("w.xml", Stream);
  Start(path);
  Frames(10);
  ASSERT_GT(FirstX(), 320.0);
  // Written in place: taken once it has stayed the same for a whole poll.
  Write("w.xml", LeftStream);
  Frames(2 * WatchPollFrames);
  ASSERT_FALSE(Bullets().empty());
  EXPECT_LT(Bullets().back()->mover.x, 320.0) << "the new barrage runs";
  EXPECT_LT(FirstX(), 320.0) << "from its start: the old bullets are gone";
  // A new file renamed over the old one.
  const std::string other = Write("w.xml.tmp", Stream);
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  Frames(2 * WatchPollFrames);
  EXPECT_GT(FirstX(), 320.0);
  EXPECT_EQ(ShownError, "");
}

TEST_F(ProgramTest, AHalfWrittenSaveIsNotTakenUntilItSettles) {
  const std::string path = Write("h.xml", Stream);
  Start(path);
  Frames(WatchPollFrames - 1);
  // A writer that changes the file at every poll: never settled, never loaded.
  for (int k = 0; k < 5; ++k) {
    Write("h.xml", LeftStream.substr(0, LeftStream.size() / 2 + static_cast<std::size_t>(k)));
    Frames(WatchPollFrames);
    EXPECT_EQ(ShownError, "") << "a half-written file was not tried";
  }
  Write("h.xml", LeftStream);
  Frames(2 * WatchPollFrames);
  EXPECT_LT(Bullets().back()->mover.x, 320.0);
}

TEST_F(ProgramTest, ABrokenSaveKeepsTheOldBarrageRunningAndShowsTheErrorUntilFixed) {
  const std::string path = Write("b.xml", Stream);
  Start(path);
  Frames(10);
  Write("b.xml", Pattern("<action label=\"top\">\n<wait>1+</wait></action>"));
  Frames(2 * WatchPollFrames);
  EXPECT_EQ(ShownError, path + ":4: malformed expression '1+': expression ends where a number was expected");
  const double x = FirstX();
  Frames(3);
  EXPECT_EQ(FirstX(), x + 3.0) << "the old barrage runs on";
  // The error is drawn in the band above the field.
  EXPECT_GT(CountPixels(0, 40, 640, 56, RgbColor(255, 96, 96)), 50);
  Write("b.xml", LeftStream);
  Frames(2 * WatchPollFrames);
  EXPECT_EQ(ShownError, "");
  EXPECT_LT(FirstX(), 320.0);
}

TEST_F(ProgramTest, AMissingFileAtStartIsShownAndLoadedOnceItAppears) {
  const std::string path = (folder / "later.xml").string();
  Start(path);
  Frames(3);
  EXPECT_EQ(ShownError, path + ": cannot be read: No such file or directory");
  EXPECT_EQ(LiveBulletCount, 0);
  Write("later.xml", Stream);
  Frames(3 * WatchPollFrames);
  EXPECT_EQ(ShownError, "");
  EXPECT_GT(LiveBulletCount, 0);
}

TEST_F(ProgramTest, ARepeatOfAMillionWithoutAWaitIsStoppedWithinTheFrame) {
  const std::string path = Write("loop.xml", Pattern(R"(<action label="top1"><fire><direction type="absolute">270</direction><speed>1</speed><bullet/></fire><wait>5</wait></action>
<action label="top2">
<repeat><times>1000000000</times><action>
<fire><direction type="absolute">90</direction><speed>0</speed><bullet/></fire>
</action></repeat></action>)"));
  Start(path);
  Frame();
  EXPECT_EQ(ShownError, path + ":5: more than 100000 steps in one frame (a repeat without a wait?); this runner was stopped");
  EXPECT_EQ(LiveBulletCount, BulletTasks());
  // One step enters the repeat, then each round takes three: start it, fire, leave its action.
  EXPECT_EQ(LiveBulletCount + Barrage.refusedShots, 1 + (100000 - 1) / 3) << "top1's shot, and the runaway's before the stop";
  Frames(3);
  EXPECT_EQ(Bullets().front()->mover.x, 316.0) << "the other top runs on";
}

TEST_F(ProgramTest, TheFramesSharedBudgetStopsTheRunnerThatSpendsItAndDelaysTheRest) {
  // Three runaways of 100,000 steps each meet the 250,000 of a frame in the third.
  std::string body;
  for (int k = 1; k <= 3; ++k) {
    body += "<action label=\"top" + std::to_string(k) +
            "\"><repeat><times>1000000000</times><action><wait>0</wait></action></repeat></action>\n";
  }
  body += R"(<action label="top4"><fire><direction type="absolute">90</direction><speed>1</speed><bullet/></fire></action>)";
  const std::string path = Write("shared.xml", Pattern(body));
  Start(path);
  Frame();
  EXPECT_EQ(ShownError, path + ":5: more than 250000 steps in one frame by all runners together; this runner was stopped");
  EXPECT_EQ(LiveBulletCount, 0) << "top4 waits for the next frame";
  Frame();
  ASSERT_EQ(LiveBulletCount, 1);
  EXPECT_EQ(Bullets().front()->mover.x, 321.0);
}

TEST_F(ProgramTest, ABulletFlungPastTheRangeOfAnIntIsCulledWithoutBeingDrawn) {
  // S held for a long time has no ceiling; the largest speed an expression gives is 10^6.
  Start(Write("far.xml", Pattern(R"(<action label="top"><fire><direction type="absolute">90</direction>
    <speed>1e</speed><bullet/></fire></action>)")));
  EXPECT_NE(ShownError, "") << "no exponents";
  Write("far.xml", Pattern(R"(<action label="top"><fire><direction type="absolute">90</direction>
    <speed>99999999</speed><bullet/></fire></action>)"));
  Frames(2 * WatchPollFrames - 1);
  Barrage.speedScale = 1e4;
  Frame();  // loads, fires and moves
  ASSERT_EQ(ShownError, "");
  ASSERT_EQ(LiveBulletCount, 1);
  EXPECT_EQ(BarrageBulletOf(ActiveList->previous)->mover.x, 320.0 + 1e10);
  EXPECT_EQ(ActiveList->previous->update, ReleaseTask) << "culled";
  Frame();
  EXPECT_EQ(LiveBulletCount, 0);
}

TEST_F(ProgramTest, AFullPoolRefusesShotsSilentlyAndCountsThem) {
  Start(Write("full.xml", Pattern(R"(<action label="top"><repeat><times>20</times><action>
    <repeat><times>1000</times><action><fire><direction type="absolute">90</direction><speed>0</speed><bullet/></fire></action></repeat>
    <wait>1</wait></action></repeat></action>)")));
  Frames(11);
  // 10,000 slots: the meter, the runner and 9,998 bullets.
  EXPECT_EQ(LiveBulletCount, TaskSlotCount - 2);
  EXPECT_EQ(Barrage.refusedShots, 11000 - (TaskSlotCount - 2));
  EXPECT_EQ(CheckTaskLists(), nullptr);
  EXPECT_EQ(ShownError, "");
}

}  // namespace
