// Practice in the barrage loop, headless: rewinding (Backspace), jumping ([ and ]), slow
// motion (Tab), --from and taking over a replay, each compared with a straight play of the
// keys the session finally holds, run from a clean start, frame pixels and all.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "barrage/barrage_controls.h"
#include "barrage/barrage_library.h"
#include "practice/practice_session.h"
#include "practice/saved_frames.h"
#include "bulletml/barrage_fixture.h"
#include "bullets/controls.h"
#include "keylog/key_session.h"
#include "player/player_run.h"

namespace {

// Aimed shots with $rand in their direction and speed, one every 3 frames: the frames
// depend on where the player stood and on the generator, so any frame played twice or
// dropped by a rewind shows. Standing still at the start takes hits.
const std::string Aimed = Pattern(R"(<action label="top"><repeat><times>100000</times><action>
<fire><direction type="aim">$rand*6-3</direction><speed>3+$rand</speed><bullet/></fire>
<wait>3</wait></action></repeat></action>)");

constexpr int KeyUpArrow = 0xC8;
constexpr int KeyLeftArrow = 0xCB;
constexpr int KeyRightArrow = 0xCD;

// What a frame shows and everything the next one depends on that a test can read.
struct Moment {
  std::int64_t shownFrame, barrageFrame, hits, grazes, firstHit;
  int x, y, flash, live;
  bool paused;
  std::vector<double> bullets;  // x, y of each bullet in list order
  std::vector<ColorValue> pixels;  // the frame but the FPS line's cells
  bool operator==(const Moment&) const = default;
};

Moment Now() {
  Moment m{Barrage.playedFrames,  Barrage.frame,    Barrage.player.hits,  Barrage.player.grazes,
           Barrage.player.firstHitFrame, Barrage.player.x, Barrage.player.y, Barrage.player.flash,
           LiveBulletCount,       Barrage.paused,   {},                   {}};
  m.bullets = BulletPlaces();
  m.pixels = SnapshotFrame();
  BlankMeterLine(m.pixels);
  BlankReplayStatusRow(m.pixels);
  return m;
}

class PracticeTest : public KeyedBarrageTest {
 protected:
  void TearDown() override {
    Session = KeySession{};
    KeyedBarrageTest::TearDown();
  }
  // A fresh program on the same file, played frame by frame with `keys` (one list per frame
  // from frame 1): what capture would show.
  Moment Straight(const std::string& path, const std::vector<std::vector<int>>& keys, ProgramOptions options = {}) {
    const auto script = Headless.keyScript;
    StartClean();
    Headless.keyScript = script;
    Session = KeySession{};
    held.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) held[static_cast<int>(i) + 1] = keys[i];
    Start(path, options);
    Frames(static_cast<int>(keys.size()));
    return Now();
  }
  static std::vector<std::vector<int>> Repeat(std::vector<int> keys, int frames) {
    return std::vector<std::vector<int>>(static_cast<std::size_t>(frames), keys);
  }
  static std::vector<std::vector<int>> Then(std::vector<std::vector<int>> a, const std::vector<std::vector<int>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(PracticeTest, RewindingAcrossARestartPlaysOnAsIfItHadNeverBeenPressed) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  // Right for 60 frames with R down in 40-42 (a restart at 40); Backspace for 30 loop
  // frames takes the session back to frame 30, before R; then Up for 20: frame 50.
  Hold({KeyRightArrow}, 39);
  Hold({KeyRightArrow, KeyR}, 3);
  Hold({KeyRightArrow}, 18);
  ASSERT_EQ(Barrage.playedFrames, 60);
  ASSERT_EQ(Barrage.frame, 21) << "restarted at frame 40";
  Hold({KeyBackspace}, 30);
  EXPECT_EQ(Barrage.playedFrames, 30);
  EXPECT_EQ(Barrage.frame, 30) << "back before the restart";
  Hold({KeyUpArrow}, 20);
  const Moment session = Now();
  EXPECT_EQ(session.shownFrame, 50);
  EXPECT_EQ(Straight(path, Then(Repeat({KeyRightArrow}, 30), Repeat({KeyUpArrow}, 20))), session);
}

TEST_F(PracticeTest, RewindingAcrossAHitTakesBackTheHitAndItsFlash) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  // Standing still is hit: find the first hit, play 10 frames into its flash, then rewind
  // 15 frames (to 5 before the hit) and dodge right from there.
  int frames = 0;
  while (Barrage.player.hits == 0 && frames < 600) {
    Hold({}, 1);
    ++frames;
  }
  ASSERT_GT(Barrage.player.hits, 0) << "the aimed stream never hit a player standing still";
  const int hitFrame = frames;
  Hold({}, 10);
  EXPECT_GT(Barrage.player.flash, 0) << "flashing";
  Hold({KeyBackspace}, 15);
  EXPECT_EQ(Barrage.playedFrames, hitFrame - 5);
  EXPECT_EQ(Barrage.player.hits, 0);
  EXPECT_EQ(Barrage.player.flash, 0);
  EXPECT_EQ(Barrage.player.firstHitFrame, 0);
  Hold({KeyRightArrow}, 40);
  const Moment session = Now();
  EXPECT_EQ(Straight(path, Then(Repeat({}, hitFrame - 5), Repeat({KeyRightArrow}, 40))), session);
}

TEST_F(PracticeTest, RewindingStopsInsideAFlashWithTheFlashAsPlayed) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  Hold({}, 200);
  ASSERT_GT(Barrage.player.hits, 0);
  const std::int64_t hitFrame = Barrage.player.firstHitFrame;
  ASSERT_LT(hitFrame, 190);
  // Back to 4 frames after the first hit: flashing, with the hits of those frames only.
  Hold({KeyBackspace}, static_cast<int>(200 - (hitFrame + 4)));
  ASSERT_EQ(Barrage.playedFrames, hitFrame + 4);
  EXPECT_GT(Barrage.player.flash, 0);
  EXPECT_GE(Barrage.player.hits, 1);
  EXPECT_LE(Barrage.player.hits, 2) << "one shot every 3 frames: at most 2 hits in 5 frames";
  // While rewinding the frame is shown standing, with REWIND in the status: the state is
  // compared, not the picture.
  Moment rewound = Now();
  Moment straight = Straight(path, Repeat({}, static_cast<int>(hitFrame + 4)));
  rewound.pixels.clear();
  straight.pixels.clear();
  EXPECT_EQ(straight, rewound);
}

TEST_F(PracticeTest, AFailedReloadIsNoStopAndItsErrorStaysWhileTheFileIsBroken) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  Hold({KeyLeftArrow}, 50);
  // A save that does not load: the barrage runs on and the error shows.
  Write("aimed.xml", "<bulletml>");
  Hold({KeyLeftArrow}, 3 * WatchPollFrames);
  ASSERT_NE(ShownError, "");
  Hold({KeyLeftArrow}, 30 - 3 * WatchPollFrames);
  // Frame 80; back 40 to frame 40, across the failed reload, then Up for 20.
  Hold({KeyBackspace}, 40);
  EXPECT_EQ(Barrage.playedFrames, 40);
  Hold({KeyUpArrow}, 20);
  EXPECT_NE(ShownError, "") << "the file is still broken";
  Moment session = Now();
  Write("aimed.xml", Aimed);
  Moment straight = Straight(path, Then(Repeat({KeyLeftArrow}, 40), Repeat({KeyUpArrow}, 20)));
  // The error line is the one difference on screen.
  session.pixels.clear();
  straight.pixels.clear();
  EXPECT_EQ(straight, session);
}

TEST_F(PracticeTest, RewindingStopsAtAReloadOfTheSavedFile) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  Hold({KeyLeftArrow}, 50);
  // Saved as another barrage: within a few polls it loads and runs from its first frame.
  Write("aimed.xml", Pattern(R"(<action label="top"><repeat><times>100000</times><action>
<fire><direction type="absolute">$rand*360</direction><speed>2</speed><bullet/></fire>
<wait>2</wait></action></repeat></action>)"));
  for (int waited = 0; Barrage.frame != 1 && waited < 4 * WatchPollFrames; ++waited) Hold({KeyLeftArrow}, 1);
  ASSERT_EQ(Barrage.frame, 1) << "the saved file never loaded";
  const std::int64_t reloaded = Barrage.playedFrames;
  Moment first = Now();
  EXPECT_EQ(Practice.floor, reloaded);
  // 20 frames on, a long rewind comes to rest at the reload with the new barrage's first
  // frame, never back into the old one, which the file no longer holds.
  Hold({KeyLeftArrow}, 20);
  Hold({KeyBackspace}, 100);
  EXPECT_EQ(Barrage.playedFrames, reloaded);
  EXPECT_EQ(Barrage.frame, 1);
  // Shown standing, with REWIND in the status: the state is compared, not the picture.
  Moment rewound = Now();
  first.pixels.clear();
  rewound.pixels.clear();
  EXPECT_EQ(rewound, first);
  Hold({KeyBracketLeft}, 1);
  EXPECT_EQ(Barrage.playedFrames, reloaded) << "[ stops there too";
}

TEST_F(PracticeTest, RewindingStopsAtAFlipToAnotherFile) {
  Write("a.xml", Aimed);
  Write("b.xml", Pattern(R"(<action label="top"><repeat><times>100000</times><action>
<fire><direction type="absolute">$rand*360</direction><speed>2</speed><bullet/></fire>
<wait>2</wait></action></repeat></action>)"));
  ProgramOptions options;
  options.patternPaths = {folder.string()};
  Start((folder / "a.xml").string(), options);
  // Page Down goes down in frame 31: b.xml runs from there; 29 frames on, a long rewind
  // comes to rest at frame 31 with b.xml's first frame, never back into a.xml.
  Hold({KeyRightArrow}, 30);
  Hold({KeyPageDown}, 1);
  Hold({KeyLeftArrow}, 29);
  Hold({KeyBackspace}, 100);
  EXPECT_EQ(Barrage.playedFrames, 31);
  EXPECT_EQ(ShelfPlace(), "2/2");
  EXPECT_EQ(Practice.floor, 31);
  Hold({KeyBracketLeft}, 1);
  EXPECT_EQ(Barrage.playedFrames, 31) << "[ stops there too";
  Hold({KeyUpArrow}, 10);
  const Moment session = Now();
  const Moment straight =
      Straight((folder / "a.xml").string(),
               Then(Then(Repeat({KeyRightArrow}, 30), Repeat({KeyPageDown}, 1)), Repeat({KeyUpArrow}, 10)), options);
  EXPECT_EQ(straight, session);
}

TEST_F(PracticeTest, RewindingToTheStartThenPlayingIsAFreshPlay) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  Hold({KeyRightArrow, KeyA}, 45);  // rank up 0.45 as well
  Hold({KeyBackspace}, 60);
  EXPECT_EQ(Barrage.playedFrames, 0);
  EXPECT_EQ(LiveBulletCount, 0);
  EXPECT_DOUBLE_EQ(Barrage.rank, DefaultRank);
  // Frame 2 rather than 1: in a program's very first frame the text is drawn before the
  // meter's first pass makes its colour white, which a rewound session has long passed.
  Hold({KeyUpArrow}, 2);
  const Moment second = Now();
  EXPECT_EQ(second.shownFrame, 2);
  EXPECT_EQ(Straight(path, Repeat({KeyUpArrow}, 2)), second);
}

TEST_F(PracticeTest, JumpsGoFiveSecondsEitherWayAndForwardPlaysWithNoKeyHeld) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  // Right 10 frames, then ] (read 11): frames 11 to 310 play with no key; [ (read 12)
  // goes back to 10; Up for 5 frames: frame 15.
  Hold({KeyRightArrow}, 10);
  Hold({KeyBracketRight}, 1);
  EXPECT_EQ(Barrage.playedFrames, 310);
  const Moment jumped = Now();
  Hold({KeyBracketLeft}, 1);
  EXPECT_EQ(Barrage.playedFrames, 10);
  Hold({KeyUpArrow}, 5);
  const Moment session = Now();
  EXPECT_EQ(Straight(path, Then(Repeat({KeyRightArrow}, 10), Repeat({}, 300))), jumped);
  EXPECT_EQ(Straight(path, Then(Repeat({KeyRightArrow}, 10), Repeat({KeyUpArrow}, 5))), session);
}

TEST_F(PracticeTest, AJumpPastTheEndOfAReplayedLogPlaysOnWithEveryKeyUp) {
  const std::string path = Write("aimed.xml", Aimed);
  // The log: Right in 1-49, Left in 50-99, nothing after; 100 frames in all.
  const std::string log = Write("k.txt", "1 right down\n50 right up\n50 left down\n100 left up\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  // The keyboard's ] in read 20: the frames from 20 on are played with the log's keys, 300
  // of them (20 to 319), so the log's end at 100 is passed and the rest play with none.
  Hold({}, 19);
  Hold({KeyBracketRight}, 1);
  EXPECT_EQ(Barrage.playedFrames, 319);
  Hold({}, 5);
  const Moment session = Now();
  EXPECT_EQ(session.shownFrame, 324);
  EXPECT_EQ(Straight(path, Then(Then(Repeat({KeyRightArrow}, 49), Repeat({KeyLeftArrow}, 50)), Repeat({}, 225))),
            session);
}

TEST_F(PracticeTest, RewindingAReplayReplaysItsLogAgainFromThere) {
  const std::string path = Write("aimed.xml", Aimed);
  const std::string log = Write("k.txt", "1 right down\n30 right up\n30 up down\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  // 50 frames of the log, 25 back with the keyboard's Backspace, 40 on: frame 65, the log's
  // keys at every frame as if never rewound.
  Hold({}, 50);
  Hold({KeyBackspace}, 25);
  EXPECT_EQ(Barrage.playedFrames, 25);
  Hold({}, 40);
  const Moment session = Now();
  EXPECT_EQ(Straight(path, Then(Repeat({KeyRightArrow}, 29), Repeat({KeyUpArrow}, 36))), session);
}

// The replay's status row as the program's text draws `text` there, for comparing with the frame.
std::vector<ColorValue> StatusRowOf(const std::string& text) {
  const std::vector<ColorValue> frame = SnapshotFrame();
  std::fill(std::begin(FramePixels), std::end(FramePixels), RgbColor(0, 0, 0));
  DrawText(80, 60, text.c_str(), RgbColor(255, 255, 255), 0);
  std::vector<ColorValue> row = Region(80, 60, ScreenWidth, 80);
  std::copy(frame.begin(), frame.end(), std::begin(FramePixels));
  return row;
}

TEST_F(PracticeTest, AReplayRunOutGivesBackEveryKeyAtOnceAndSaysWhereItEnded) {
  const std::string path = Write("aimed.xml", Aimed);
  // Right held for frames 1 to 19; its last line, frame 20, is where the log ends.
  const std::string log = Write("k.txt", "1 right down\n20 right up\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  Hold({}, 12);
  EXPECT_EQ(Region(80, 60, ScreenWidth, 80), StatusRowOf("keys 12/20"));
  // While it plays, the keyboard's Space is not the log's: nothing pauses.
  Hold({KeySpace}, 1);
  Hold({}, 7);
  EXPECT_FALSE(Barrage.paused);
  EXPECT_EQ(Barrage.playedFrames, 20);
  EXPECT_EQ(Region(80, 60, ScreenWidth, 80), StatusRowOf("keys 20/20"));
  // The very next frame is the keyboard's: Space pauses, R restarts, A raises the rank.
  Hold({KeySpace}, 1);
  EXPECT_TRUE(Barrage.paused);
  EXPECT_EQ(Barrage.shownFrame, 21);
  EXPECT_EQ(Region(80, 60, ScreenWidth, 80), StatusRowOf("keys ended at frame 20, the keyboard plays"));
  Hold({}, 1);
  Hold({KeySpace}, 1);
  EXPECT_FALSE(Barrage.paused);
  const std::int64_t before = Barrage.frame;
  Hold({KeyR}, 1);
  EXPECT_EQ(Barrage.frame, 1) << "restarted from " << before;
  Hold({KeyA}, 1);
  EXPECT_NEAR(Barrage.rank, 0.51, 1e-9);
  EXPECT_EQ(Region(80, 60, ScreenWidth, 80), StatusRowOf("keys ended at frame 20, the keyboard plays"));
  // An arrow after the end is only the keyboard's move; the status goes as at a take-over.
  Hold({KeyLeftArrow}, 1);
  EXPECT_EQ(ReplayStatus(), "");
}

TEST_F(PracticeTest, RewoundBackBeforeItsEndAReplayRunOutPlaysItsLogAgain) {
  const std::string path = Write("aimed.xml", Aimed);
  const std::string log = Write("k.txt", "1 right down\n20 right up\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  // 22 frames (the keyboard's from 21), back 5 to frame 17 with the keyboard's Backspace, then
  // 10 on: frames 18 and 19 hold the log's Right again, and it runs out at 20 once more.
  Hold({}, 22);
  EXPECT_TRUE(Session.replayEnded);
  Hold({KeyBackspace}, 5);
  EXPECT_EQ(Barrage.playedFrames, 17);
  EXPECT_TRUE(Session.replaying);
  Hold({}, 10);
  EXPECT_EQ(ReplayStatus(), "keys ended at frame 20, the keyboard plays");
  const Moment session = Now();
  EXPECT_EQ(Straight(path, Then(Repeat({KeyRightArrow}, 19), Repeat({}, 8))), session);
}

TEST_F(PracticeTest, ALogThatLeavesAKeyHeldHoldsItOnAndSaysSo) {
  const std::string path = Write("aimed.xml", Aimed);
  const std::string log = Write("k.txt", "1 right down\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  Hold({}, 30);
  EXPECT_TRUE(Session.replaying);
  EXPECT_EQ(ReplayStatus(), "keys 30/1, its keys held on");
  EXPECT_EQ(Straight(path, Repeat({KeyRightArrow}, 30)).x, Barrage.player.x);
}

TEST_F(PracticeTest, AnArrowTakesAReplayOverAndTheRecordingHoldsBothParts) {
  const std::string path = Write("aimed.xml", Aimed);
  const std::string log = Write("k.txt", "1 right down\n100 right up\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, (folder / "rec.txt").string(), {}, error)) << error;
  Start(path);
  // 20 replayed frames (Right), then the keyboard's Up from read 21: the replay ends and the
  // keyboard plays; its Right is not held any more.
  Hold({}, 20);
  Hold({KeyUpArrow}, 10);
  EXPECT_FALSE(Session.replaying);
  EXPECT_EQ(Session.tookOverAt, 21);
  const Moment session = Now();
  EXPECT_EQ(FormatKeyLog(Session.recorded.log), "1 right down\n21 right up\n21 up down\n");
  ASSERT_TRUE(EndKeySession(error)) << error;
  EXPECT_EQ(Straight(path, Then(Repeat({KeyRightArrow}, 20), Repeat({KeyUpArrow}, 10))), session);
}

TEST_F(PracticeTest, TheRecordingHoldsTheSessionAsItFinallyStands) {
  const std::string path = Write("aimed.xml", Aimed);
  std::string error;
  ASSERT_TRUE(StartKeySession("", (folder / "rec.txt").string(), {}, error)) << error;
  Start(path);
  // Right 1-60 with A in 20-24, back to 15, Left 16-30: the A is gone with the rewind.
  Hold({KeyRightArrow}, 19);
  Hold({KeyRightArrow, KeyA}, 5);
  Hold({KeyRightArrow}, 36);
  Hold({KeyBackspace}, 45);
  Hold({KeyLeftArrow}, 15);
  EXPECT_EQ(FormatKeyLog(Session.recorded.log), "1 right down\n16 left down\n16 right up\n");
  EXPECT_EQ(Session.recorded.frames, 30);
}

TEST_F(PracticeTest, SlowMotionAdvancesEverySecondOrFourthLoopFrameWithPauseAndStep) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  // Tab in read 1: half speed; of reads 1-20 the even ones play: 10 frames. Tab again in
  // read 21 (quarter): reads 21-40 play at 24, 28, ..., 40: 5 more, 15.
  Hold({KeyTab}, 1);
  Hold({}, 19);
  EXPECT_EQ(Barrage.playedFrames, 10);
  EXPECT_STREQ(PracticeMode(), "  SLOW 1/2");
  Hold({KeyTab}, 1);
  Hold({}, 19);
  EXPECT_EQ(Barrage.playedFrames, 15);
  EXPECT_STREQ(PracticeMode(), "  SLOW 1/4");
  // Space held over reads 41-44 is played at read 44: frame 16, which pauses. 8 reads more
  // play frames 17 and 18, paused; "." held over reads 53-56 steps once, in frame 19.
  Hold({KeySpace}, 4);
  EXPECT_TRUE(Barrage.paused);
  EXPECT_EQ(Barrage.playedFrames, 16);
  EXPECT_EQ(Barrage.frame, 15) << "the pausing frame does not advance";
  Hold({}, 8);
  EXPECT_EQ(Barrage.playedFrames, 18);
  EXPECT_EQ(Barrage.frame, 15);
  EXPECT_EQ(Barrage.shownFrame, 16) << "paused, the counter names the frame that paused";
  Hold({KeyPeriod}, 4);
  EXPECT_EQ(Barrage.playedFrames, 19);
  EXPECT_EQ(Barrage.frame, 16);
  EXPECT_EQ(Barrage.shownFrame, 19) << "a step shows a new frame";
  // Tab once more: full speed.
  Hold({KeyTab}, 1);
  EXPECT_STREQ(PracticeMode(), "");
  EXPECT_EQ(Barrage.playedFrames, 20);
  Moment session = Now();
  // The same frames played straight: 15 frames, Space, 2 paused, ".", 1 paused. The
  // status's SLOW word differs, not the state.
  Moment straight = Straight(
      path, Then(Then(Then(Repeat({}, 15), Repeat({KeySpace}, 1)), Then(Repeat({}, 2), Repeat({KeyPeriod}, 1))),
                 Repeat({}, 1)));
  EXPECT_EQ(straight.barrageFrame, 16);
  straight.pixels.clear();
  session.pixels.clear();
  EXPECT_EQ(straight, session);
}

TEST_F(PracticeTest, FromStartsAtThatFrameAsCaptureReachesIt) {
  const std::string path = Write("aimed.xml", Aimed);
  const std::string log = Write("k.txt", "1 left down\n200 left up\n");
  std::string error;
  ASSERT_TRUE(StartKeySession(log, "", {}, error)) << error;
  Start(path);
  // --from 150: frames 1-149 unseen with the log's Left, frame 150 the first drawn.
  JumpForward(149, true, false);
  Hold({}, 1);
  const Moment session = Now();
  EXPECT_EQ(session.shownFrame, 150);
  EXPECT_EQ(Straight(path, Repeat({KeyLeftArrow}, 150)), session);
}

TEST_F(PracticeTest, AFarRewindInALongSessionMatchesAStraightPlay) {
  const std::string path = Write("aimed.xml", Aimed);
  Start(path);
  // 3000 frames, the keys changing every 37 frames, so that keyframes thinned by age are
  // used; back to frame 1234 with [ and Backspace, then on.
  std::vector<std::vector<int>> keys;
  const std::vector<std::vector<int>> cycle = {{KeyLeftArrow}, {KeyUpArrow, KeyLeftShift}, {KeyRightArrow}, {}};
  for (int f = 0; f < 3000; ++f) keys.push_back(cycle[static_cast<std::size_t>(f / 37) % cycle.size()]);
  for (const auto& k : keys) Hold(k, 1);
  // About two frames for each of the levels 2 to 11 that 3,000 frames hold.
  EXPECT_LE(Practice.saved.size(), 30u) << "older keyframes are thinned";
  RewindTo(1234);
  EXPECT_EQ(Barrage.playedFrames, 1234);
  Hold({KeyRightArrow}, 3);
  const Moment session = Now();
  keys.resize(1234);
  EXPECT_EQ(Straight(path, Then(keys, Repeat({KeyRightArrow}, 3))), session);
}

TEST_F(PracticeTest, FromInTheProgramShowsThatFrameFirst) {
  const std::string path = Write("aimed.xml", Aimed);
  // The program plays 1,499 frames unseen (3 stretches of 600 or less, with the window's
  // messages between them), then presents frame 1500 first: capture's frame 1500.
  ProgramOptions options;
  options.patternPath = path;
  options.fromFrame = 1500;
  Headless.closeAfterPresents = 1;
  Moment first{};
  Headless.onPresent = [&first](int present) {
    if (present == 0) first = Now();
  };
  EXPECT_EQ(RunBarrageProgram(options), 0);
  Headless.onPresent = nullptr;
  EXPECT_EQ(first.shownFrame, 1500);
  const Moment straight = Straight(path, Repeat({}, 1500));
  first.pixels.clear();
  Moment state = straight;
  state.pixels.clear();
  EXPECT_EQ(state, first);
}

// Bursts of 5 shots every 4 frames that vanish 2 frames later; the top action ends after 24
// frames and the barrage restarts 60 frames on: the count changes in most passes.
const std::string Bursts = Pattern(R"(<action label="top"><repeat><times>6</times><action>
<repeat><times>5</times><action><fire><direction type="sequence">72</direction><speed>1</speed>
<bullet><action><wait>2</wait><vanish/></action></bullet></fire></action></repeat>
<wait>4</wait></action></repeat></action>)");

// A frame shown again without running (paused after a step, rewound, jumped back to, across
// R and the barrage's own restart) says the count it said when it was played: the bullets
// listed before its pass, as a straight play's frame (capture's) says.
TEST_F(PracticeTest, AFrameShownAgainCountsTheBulletsItsPlayedFrameCounted) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::vector<int>, int>> session;  // keys held, loop frames
    std::int64_t barrageFrame;                              // the barrage frame shown at the end
  };
  // The top fires 5 in barrage frames 1, 5, .., 21; a burst is listed until the pass of its
  // frame + 3 releases it: before pass 9 none are listed (5 after it), before pass 12 five
  // (none after). The top ends in frame 24 and starts again 60 frames on, in 85: frame 89
  // is as frame 5, and so on every 84 frames.
  // Space in read 9 pauses (barrage frame 8, no pass); . in read 13 steps frame 9; 3 frames
  // stand. Backspace for 10 loop frames goes from 22 back to 12. [ goes 300 back, 389 to 89,
  // across the barrage's own restarts in 337, 253 and 169. R in read 31 restarts (frame 1
  // there), 14 more reach frame 15, Backspace 3 goes back to 12.
  const std::vector<Case> cases = {
      {"a step, paused", {{{}, 8}, {{KeySpace}, 1}, {{}, 3}, {{KeyPeriod}, 1}, {{}, 3}}, 9},
      {"rewound", {{{}, 22}, {{KeyBackspace}, 10}}, 12},
      {"jumped back past restarts", {{{}, 389}, {{KeyBracketLeft}, 1}}, 89},
      {"rewound after R", {{{}, 30}, {{KeyR}, 1}, {{}, 14}, {{KeyBackspace}, 3}}, 12},
  };
  const std::string path = Write("bursts.xml", Bursts);
  const auto script = Headless.keyScript;
  for (const Case& c : cases) {
    StartClean();
    Headless.keyScript = script;
    Session = KeySession{};
    held.clear();
    read = 0;
    Start(path);
    for (const auto& [keys, frames] : c.session) Hold(keys, frames);
    EXPECT_EQ(Barrage.frame, c.barrageFrame) << c.name;
    EXPECT_EQ(LiveBulletCount, BulletTasks()) << c.name;
    const int shownCount = Barrage.shownBullets;
    const std::vector<ColorValue> shown = CountCells();

    // The straight play to the same barrage frame, its count taken before the last pass.
    StartClean();
    Headless.keyScript = script;
    held.clear();
    Start(path);
    Frames(static_cast<int>(c.barrageFrame) - 1);
    const int beforePass = BulletTasks();
    Frame();
    EXPECT_EQ(beforePass, c.barrageFrame % 84 == 12 ? 5 : 0) << c.name;
    EXPECT_EQ(BulletTasks(), c.barrageFrame % 84 == 12 ? 0 : 5) << c.name << ": the pass changes the count";
    EXPECT_EQ(Barrage.shownBullets, beforePass) << c.name;
    EXPECT_EQ(shownCount, beforePass) << c.name;
    EXPECT_TRUE(CountCells() == shown) << c.name;
  }
}

// A shot a frame to the right at 8 px a frame: from about frame 32 on, every pass culls one,
// drawn once more at the box's edge (x 572) before it is marked.
const std::string Stream = Pattern(R"(<action label="top"><repeat><times>100000</times><action>
<fire><direction type="absolute">90</direction><speed>8</speed><bullet/></fire>
<wait>1</wait></action></repeat></action>)");

// The rows between the status lines (40 to 419), where the bullets fly.
std::vector<ColorValue> FieldRows() {
  const std::vector<ColorValue> frame = SnapshotFrame();
  return std::vector<ColorValue>(frame.begin() + 40 * ScreenWidth, frame.begin() + 420 * ScreenWidth);
}

// The frame that pauses shows the picture of the pass before it, the bullet it culled too.
TEST_F(PracticeTest, APausedFrameDrawsTheBulletItsLastPassCulled) {
  const std::string path = Write("stream.xml", Stream);
  std::vector<ColorValue> texels(8 * 8, 0xFF00FF00u);
  BulletImages[0] = BulletImages[1] = AddImage(8, 8, texels);
  Start(path);
  Hold({}, 60);
  int culled = 0;
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next)
    culled += t->update == ReleaseTask && BarrageBulletOf(t)->mover.x >= CullRight;
  ASSERT_EQ(culled, 1) << "frame 60's pass culled one shot";
  const std::vector<ColorValue> played = FieldRows();
  Hold({KeySpace}, 1);
  ASSERT_TRUE(Barrage.paused);
  EXPECT_TRUE(FieldRows() == played) << "the frame that paused";
  Hold({}, 3);
  EXPECT_TRUE(FieldRows() == played) << "paused";
}

}  // namespace
