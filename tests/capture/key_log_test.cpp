// The key log: every accepted form, each refused line with its file and line number, and
// the replay of holds frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keylog/key_log.h"

namespace {

TEST(KeyLog, EveryKeyNameMapsToItsScanCode) {
  // PC set-1 codes worked out from the key positions: A 1E, Z 2C, S 1F, X 2D, R 13, Space 39,
  // "." 34, left Shift 2A; arrows are extended codes with bit 7 set: Left CB, Right CD, Up C8,
  // Down D0; so are Page Up C9 and Page Down D1. Backspace 0E, Tab 0F, "[" 1A, "]" 1B.
  const std::vector<std::pair<std::string, int>> keys = {
      {"a", 0x1E},      {"z", 0x2C},    {"s", 0x1F},     {"x", 0x2D},  {"r", 0x13},    {"space", 0x39},
      {"period", 0x34}, {"left", 0xCB}, {"right", 0xCD}, {"up", 0xC8}, {"down", 0xD0}, {"shift", 0x2A},
      {"pageup", 0xC9}, {"pagedown", 0xD1}, {"backspace", 0x0E}, {"tab", 0x0F}, {"bracketleft", 0x1A},
      {"bracketright", 0x1B}};
  for (const auto& [name, code] : keys) {
    KeyLog log;
    std::string error;
    ASSERT_TRUE(ParseKeyLog("k", "7 " + name + " down\n", log, error)) << name << ": " << error;
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0].scanCode, code) << name;
    EXPECT_EQ(log.changes[0].frame, 7);
    EXPECT_TRUE(log.changes[0].down);
  }
}

TEST(KeyLog, BlankLinesCommentsTabsAndWindowsLineEndsAreAccepted) {
  KeyLog log;
  std::string error;
  ASSERT_TRUE(ParseKeyLog("k", "# a session\n\n  3\ta   down  # hold A\r\n3 s down\n9 a up\r\n10000000 s up", log,
                          error))
      << error;
  ASSERT_EQ(log.changes.size(), 4u);
  EXPECT_EQ(log.changes[2].frame, 9);
  EXPECT_FALSE(log.changes[2].down);
  EXPECT_EQ(log.changes[3].frame, 10000000);
}

TEST(KeyLog, RefusedLinesNameFileLineAndFault) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"1 a down\n1 a", "log.txt:2: expected \"FRAME KEY down|up\", found 2 words"},
      {"1 a down up", "log.txt:1: expected \"FRAME KEY down|up\", found 4 words"},
      {"0 a down", "log.txt:1: frame '0' is not a whole number from 1 to 10000000"},
      {"10000001 a down", "log.txt:1: frame '10000001' is not a whole number from 1 to 10000000"},
      {"-3 a down", "log.txt:1: frame '-3' is not"},
      {"1.5 a down", "log.txt:1: frame '1.5' is not"},
      {"99999999999999999999 a down", "log.txt:1: frame '99999999999999999999' is not"},
      {"\n\n5 a down\n4 a up", "log.txt:4: frame 4 comes after frame 5"},
      {"1 q down", "log.txt:1: unknown key 'q' (keys: a, z, s, x, r, space, period, left, right, up, down, shift, pageup, pagedown, backspace, bracketleft, bracketright, tab)"},
      {"1 A down", "log.txt:1: unknown key 'A'"},
      {"1 escape down", "log.txt:1: unknown key 'escape'"},
      {"1 a pressed", "log.txt:1: expected down or up, found 'pressed'"},
      {"1 a down\n2 a down", "log.txt:2: key a is already down (since frame 1)"},
      {"1 a up", "log.txt:1: key a is not down"},
      {"1 a down\n2 a up\n3 a up", "log.txt:3: key a is not down"},
      {std::string("1 a do\0wn", 9), "log.txt:1: the line holds a NUL byte"},
  };
  for (const Case& c : cases) {
    KeyLog log;
    std::string error;
    EXPECT_FALSE(ParseKeyLog("log.txt", c.text, log, error)) << c.error;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "expected: " << c.error << "\nactual:   " << error;
  }
}

TEST(KeyLog, AMissingFileNamesItAndItsReason) {
  KeyLog log;
  std::string error;
  EXPECT_FALSE(ReadKeyLog("/nonexistent/keys.txt", log, error));
  EXPECT_EQ(error, "/nonexistent/keys.txt: No such file or directory");
}

TEST(KeyLog, ReplayHoldsAKeyFromItsDownFrameUpToTheFrameBeforeItsUpFrame) {
  KeyLog log;
  std::string error;
  ASSERT_TRUE(ParseKeyLog("k", "3 a down\n3 left down\n5 a up\n5 a down\n6 a up\n8 left up\n", log, error)) << error;
  KeyReplay replay;
  replay.log = &log;
  // Frame by frame, what is held: A in 3, 4 and 5 (up and down again at 5), Left in 3 to 7.
  const int expectA[] = {0, 0, 1, 1, 1, 0, 0, 0, 0};
  const int expectLeft[] = {0, 0, 1, 1, 1, 1, 1, 0, 0};
  for (int frame = 1; frame <= 9; ++frame) {
    std::uint8_t keys[KeyStateCount];
    ReplayKeys(replay, frame, keys);
    EXPECT_EQ(keys[0x1E], expectA[frame - 1]) << "A in frame " << frame;
    EXPECT_EQ(keys[0xCB], expectLeft[frame - 1]) << "Left in frame " << frame;
    int others = 0;
    for (int k = 0; k < KeyStateCount; ++k) others += k != 0x1E && k != 0xCB ? keys[k] : 0;
    EXPECT_EQ(others, 0) << "frame " << frame;
  }
}

TEST(KeyLog, ARecordingWritesEachChangeOnceAndReadsBackAsTheSameHolds) {
  // Per frame, the scan codes held: Left 1-3, Up with it in 2, left Shift 2-4 then the
  // right Shift 5-6 (one "shift" held 2-6), Escape and Q (not in the log's keys) in 4.
  const std::vector<std::vector<int>> held = {{0xCB}, {0xCB, 0xC8, 0x2A}, {0xCB, 0x2A}, {0x2A, 0x01, 0x10},
                                              {0x36}, {0x36},             {},           {0x1E}};
  KeyRecording recording;
  for (std::size_t i = 0; i < held.size(); ++i) {
    std::uint8_t keys[KeyStateCount] = {};
    for (const int key : held[i]) keys[key] = 1;
    RecordKeys(recording, static_cast<std::int64_t>(i) + 1, keys);
  }
  EXPECT_EQ(recording.frames, 8);
  const std::string text = FormatKeyLog(recording.log);
  EXPECT_EQ(text, "1 left down\n2 up down\n2 shift down\n3 up up\n4 left up\n7 shift up\n8 a down\n");
  KeyLog read;
  std::string error;
  ASSERT_TRUE(ParseKeyLog("k", text, read, error)) << error;
  KeyReplay replay;
  replay.log = &read;
  for (std::size_t i = 0; i < held.size(); ++i) {
    std::uint8_t keys[KeyStateCount];
    ReplayKeys(replay, static_cast<std::int64_t>(i) + 1, keys);
    std::vector<int> got;
    for (int k = 0; k < KeyStateCount; ++k) {
      if (keys[k] != 0) got.push_back(k);
    }
    std::vector<int> want;
    for (const int key : held[i]) {
      const int logged = key == 0x36 ? 0x2A : key;
      if (logged != 0x01 && logged != 0x10) want.push_back(logged);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "frame " << i + 1;
  }
}

TEST(KeyLog, SeekingBackAndForthGivesTheHoldsOfAStraightReplay) {
  KeyLog log;
  std::string error;
  ASSERT_TRUE(ParseKeyLog("k", "3 a down\n3 left down\n5 a up\n5 a down\n6 a up\n8 left up\n", log, error)) << error;
  // The same holds as the straight replay above: A in 3-5, Left in 3-7, whatever order the
  // frames are asked in (a rewind asks for earlier ones again).
  const int expectA[] = {0, 0, 1, 1, 1, 0, 0, 0, 0};
  const int expectLeft[] = {0, 0, 1, 1, 1, 1, 1, 0, 0};
  KeyReplay replay;
  replay.log = &log;
  for (const int frame : {9, 1, 6, 5, 2, 8, 3, 7, 4, 4, 9}) {
    std::uint8_t keys[KeyStateCount];
    SeekKeys(replay, frame, keys);
    EXPECT_EQ(keys[0x1E], expectA[frame - 1]) << "A in frame " << frame;
    EXPECT_EQ(keys[0xCB], expectLeft[frame - 1]) << "Left in frame " << frame;
  }
}

TEST(KeyLog, KeyBitsCarryEveryNamedKeyAndTheRightShiftAsTheLeft) {
  std::uint8_t keys[KeyStateCount] = {};
  keys[0x36] = 1;  // right Shift
  keys[0x0E] = 1;  // Backspace
  keys[0x01] = 1;  // Escape: no name, not carried
  std::uint8_t back[KeyStateCount];
  KeysOfBits(BitsOfKeys(keys), back);
  std::vector<int> held;
  for (int k = 0; k < KeyStateCount; ++k)
    if (back[k] != 0) held.push_back(k);
  EXPECT_EQ(held, (std::vector<int>{0x0E, 0x2A}));
}

TEST(KeyLog, ARecordingCutBackAtARewindGoesOnAsIfTheDroppedFramesWereNeverPlayed) {
  // Left held 1-6 and A in 4-5; cut back to frame 3, then frame 4 holds Up only. The log
  // must read as Left 1-3 then Up from 4: "4 left up" and "4 up down", nothing about A.
  KeyRecording recording;
  const std::vector<std::vector<int>> played = {{0xCB}, {0xCB}, {0xCB}, {0xCB, 0x1E}, {0xCB, 0x1E}, {0xCB}};
  for (std::size_t i = 0; i < played.size(); ++i) {
    std::uint8_t keys[KeyStateCount] = {};
    for (const int key : played[i]) keys[key] = 1;
    RecordKeys(recording, static_cast<std::int64_t>(i) + 1, keys);
  }
  DropRecordedAfter(recording, 3);
  EXPECT_EQ(recording.frames, 3);
  std::uint8_t keys[KeyStateCount] = {};
  keys[0xC8] = 1;
  RecordKeys(recording, 4, keys);
  EXPECT_EQ(FormatKeyLog(recording.log), "1 left down\n4 left up\n4 up down\n");
}

}  // namespace
