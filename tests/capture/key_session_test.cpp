// The window's key session against the headless platform: a replayed log in place of the
// keyboard but for Escape, the recording written whole at the end, and the refusals made
// before any window opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "keylog/key_session.h"
#include "platform/headless/headless.h"

namespace {

// Runs a key session from start to end with no window: a test writes its input files into a
// scratch folder, calls StartKeySession, then ReadSessionKeys once per frame, and EndKeySession
// where a recording is to be saved. Session and Headless are globals shared by the tests, so SetUp
// resets the platform and TearDown the session. A keyScript lambda plays the keyboard; its read
// counter starts at 0, so read n belongs to frame n + 1.
class KeySessionTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("patternbed-session-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left; two tests count the
    // folder's entries, so a leftover would fail them.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ResetHeadless();
  }
  void TearDown() override {
    // The replay test never calls EndKeySession, so its session would otherwise still be in the
    // global when the next test starts.
    Session = KeySession{};
    std::filesystem::remove_all(folder);
  }
  std::string Path(const std::string& name) { return (folder / name).string(); }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(KeySessionTest, AReplayedLogStandsForTheKeyboardButEscapeStillQuits) {
  std::string error;
  ASSERT_TRUE(StartKeySession(Write("k.txt", "2 left down\n3 shift down\n4 left up\n"), "", {}, error)) << error;
  // The keyboard holds A throughout and Escape in the fourth read.
  Headless.keyScript = [](int read, std::uint8_t* keys) {
    keys[0x1E] = 1;
    if (read == 3) keys[0x01] = 1;
  };
  // Left goes down at 2 and up at 4, so it is held in frames 2 and 3; shift has no up line and
  // stays held through frame 4.
  const int left[] = {0, 1, 1, 0}, shift[] = {0, 0, 1, 1}, escape[] = {0, 0, 0, 1};
  for (int frame = 0; frame < 4; ++frame) {
    std::uint8_t keys[KeyStateCount] = {};
    ASSERT_EQ(ReadSessionKeys(keys), 0);
    EXPECT_EQ(keys[0xCB], left[frame]) << "frame " << frame + 1;
    EXPECT_EQ(keys[0x2A], shift[frame]) << "frame " << frame + 1;
    EXPECT_EQ(keys[0x01], escape[frame]) << "frame " << frame + 1;
    EXPECT_EQ(keys[0x1E], 0) << "the keyboard's A is not read while replaying";
  }
}

TEST_F(KeySessionTest, TheRecordingIsWrittenWholeAtTheEndWithoutTheFrameEscapeEnded) {
  const std::string path = Write("played.txt", "an earlier log\n");
  std::string error;
  ASSERT_TRUE(StartKeySession("", path, {}, error)) << error;
  Headless.keyScript = [](int read, std::uint8_t* keys) {
    if (read == 1 || read == 2) keys[0xCD] = 1;  // Right in frames 2 and 3
    if (read == 2) keys[0x36] = 1;               // the right Shift in frame 3
    if (read == 4) keys[0x01] = 1;               // Escape in frame 5
  };
  for (int frame = 0; frame < 5; ++frame) {
    std::uint8_t keys[KeyStateCount] = {};
    ASSERT_EQ(ReadSessionKeys(keys), 0);
  }
  EXPECT_EQ(Read(path), "an earlier log\n") << "nothing is written before the end";
  ASSERT_TRUE(EndKeySession(error)) << error;
  // The fifth read brings Escape and is not counted, hence 4 frames. Right is held in frames 2 and
  // 3 and Shift in 3 alone, so both are released at 4.
  EXPECT_EQ(Read(path),
            "# patternbed key log: 4 frames played; replay with --capture OUT --frames 4 --keys FILE\n"
            "2 right down\n3 shift down\n4 right up\n4 shift up\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
      << "no temporary file left beside it";
}

TEST_F(KeySessionTest, RefusalsComeBeforeAnythingRuns) {
  struct Case {
    std::string keys, record;
    const char* error;
  };
  const std::string bad = Write("bad.txt", "1 left down\n1 q down\n");
  const std::string good = Write("good.txt", "1 left down\n");
  const std::string pattern = Write("p.xml", "<bulletml/>");
  // The expected texts are fragments, looked up with find, because the full messages may hold the
  // scratch folder's path.
  const Case cases[] = {
      {bad, "", ":2: unknown key 'q'"},
      {Path("none.txt"), "", "none.txt: No such file or directory"},
      {"", Path("no/such/folder/r.txt"), "cannot write '"},
      {"", folder.string(), "is a folder"},
      {good, good, "is a file the program reads"},
      {"", pattern, "is a file the program reads"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(StartKeySession(c.keys, c.record, {pattern}, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << "expected: " << c.error << "\nactual:   " << error;
  }
  EXPECT_EQ(Read(pattern), "<bulletml/>");
  EXPECT_EQ(Read(good), "1 left down\n");
  // The three entries are bad.txt, good.txt and p.xml.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3)
      << "the probe of a writable path leaves nothing behind";
}

}  // namespace
