// The single-instance lock: one holder at a time, nothing stale after a crash, and no
// trust in whatever else sits at the lock file's place.
#include "platform/sdl/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {
namespace fs = std::filesystem;

const char* Name(InstanceLockResult result) {
  switch (result) {
    case InstanceLockResult::Acquired:
      return "Acquired";
    case InstanceLockResult::HeldElsewhere:
      return "HeldElsewhere";
    case InstanceLockResult::Unavailable:
      return "Unavailable";
  }
  return "?";
}

// Names, types, modes and sizes in `dir` apart from `except`: shows any file created or
// changed through a planted link.
std::string Listing(const fs::path& dir, const fs::path& except) {
  std::set<std::string> lines;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path() == except) continue;
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    lines.insert(entry.path().filename().string() + " " + std::to_string(info.st_mode) + " " +
                 std::to_string(info.st_size) + "\n");
  }
  std::string listing;
  for (const std::string& line : lines) listing += line;
  return listing;
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/instance-lock-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A name per test process keeps the abstract sockets of parallel runs apart.
    name_ = "patternbed-test-" + std::to_string(getpid());
  }
  void TearDown() override { fs::remove_all(dir_); }

  InstanceLockResult Acquire(InstanceLock& lock, const char* dir, uid_t uid) {
    return AcquireInstanceLock(lock, dir, name_.c_str(), uid);
  }

  // A child process that takes the lock and holds it until it is killed: its process id
  // once it holds the lock, or -1 (the child already gone) when it could not take it.
  pid_t ForkHolder(const char* dir) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      InstanceLock held;
      const char result = AcquireInstanceLock(held, dir, name_.c_str(), geteuid()) == InstanceLockResult::Acquired;
      (void)!write(ready[1], &result, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char childGotIt = 0;
    const bool holds = child > 0 && read(ready[0], &childGotIt, 1) == 1 && childGotIt == 1;
    close(ready[0]);
    if (!holds && child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    return holds ? child : -1;
  }

  std::string dir_;
  std::string name_;
};

// Whatever is prepared at the lock's place, a first holder gets the lock and a second is
// kept out; `usesFile` tells whether the lock file itself should be the lock.
TEST_F(InstanceLockTest, OneHolderAtATimeWhateverSitsAtTheLockPlace) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& lockPath, const fs::path& dir)> prepare;
    bool relativeDir;
    bool noDir;
    bool foreignOwner;  // the test claims to be another user than the file's owner
    bool usesFile;
  };
  const Case cases[] = {
      {"fresh runtime folder", [](const fs::path&, const fs::path&) {}, false, false, false, true},
      {"existing lock file", [](const fs::path& p, const fs::path&) { std::ofstream(p) << "x"; }, false, false, false,
       true},
      {"no runtime folder", [](const fs::path&, const fs::path&) {}, false, true, false, false},
      {"relative runtime folder", [](const fs::path&, const fs::path&) {}, true, false, false, false},
      {"symlink planted at the lock place",
       [](const fs::path& p, const fs::path& d) {
         std::ofstream(d / "target") << "keep";
         fs::create_symlink(d / "target", p);
       },
       false, false, false, false},
      {"dangling symlink planted at the lock place",
       [](const fs::path& p, const fs::path& d) { fs::create_symlink(d / "nowhere", p); }, false, false, false, false},
      {"directory at the lock place", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }, false, false,
       false, false},
      {"fifo at the lock place", [](const fs::path& p, const fs::path&) { mkfifo(p.c_str(), 0600); }, false, false,
       false, false},
      {"lock file owned by someone else", [](const fs::path& p, const fs::path&) { std::ofstream(p) << "x"; }, false,
       false, true, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const fs::path caseDir = fs::path(dir_) / std::to_string(index++);
    fs::create_directory(caseDir);
    const fs::path lockPath = caseDir / (name_ + ".lock");
    c.prepare(lockPath, caseDir);
    const std::string before = Listing(caseDir, lockPath);
    const std::string relative = "relative/folder";
    const char* dir = c.noDir ? nullptr : c.relativeDir ? relative.c_str() : caseDir.c_str();
    const uid_t uid = c.foreignOwner ? geteuid() + 1 : geteuid();

    InstanceLock first;
    InstanceLock second;
    const InstanceLockResult firstResult = Acquire(first, dir, uid);
    EXPECT_EQ(firstResult, InstanceLockResult::Acquired) << c.name << ": first got " << Name(firstResult);
    const InstanceLockResult secondResult = Acquire(second, dir, uid);
    EXPECT_EQ(secondResult, InstanceLockResult::HeldElsewhere) << c.name << ": second got " << Name(secondResult);
    EXPECT_EQ(second.file, -1) << c.name;
    EXPECT_EQ(second.socket, -1) << c.name;

    struct stat atPlace {};
    struct stat held {};
    const bool heldAtPlace = lstat(lockPath.c_str(), &atPlace) == 0 && first.file >= 0 &&
                             fstat(first.file, &held) == 0 && held.st_dev == atPlace.st_dev &&
                             held.st_ino == atPlace.st_ino;
    EXPECT_EQ(heldAtPlace, c.usesFile) << c.name << ": expected the lock " << (c.usesFile ? "in" : "outside")
                                       << " whatever sits at the lock's place";
    if (c.usesFile) {
      EXPECT_EQ(atPlace.st_mode & 0777, 0600u) << c.name << ": mode " << std::oct << (atPlace.st_mode & 0777);
    }
    EXPECT_EQ(Listing(caseDir, lockPath), before) << c.name << ": something beside the lock file changed";

    ReleaseInstanceLock(first);
    const InstanceLockResult again = Acquire(second, dir, uid);
    EXPECT_EQ(again, InstanceLockResult::Acquired) << c.name << ": after release got " << Name(again);
    ReleaseInstanceLock(second);
  }
}

// A copy started with $XDG_RUNTIME_DIR and one started without it (e.g. through sudo -u),
// or with another runtime folder, keep each other out in either order.
TEST_F(InstanceLockTest, CopiesWithAndWithoutARuntimeFolderExcludeEachOther) {
  const fs::path other = fs::path(dir_) / "other";
  fs::create_directory(other);
  const struct {
    const char* name;
    const char* firstDir;
    const char* secondDir;
  } cases[] = {
      {"folder, then none", dir_.c_str(), nullptr},
      {"none, then folder", nullptr, dir_.c_str()},
      {"folder, then another folder", dir_.c_str(), other.c_str()},
      {"folder, then a relative one", dir_.c_str(), "relative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(Acquire(first, c.firstDir, geteuid()), InstanceLockResult::Acquired);
    EXPECT_EQ(Acquire(second, c.secondDir, geteuid()), InstanceLockResult::HeldElsewhere);
    EXPECT_EQ(second.file, -1);
    EXPECT_EQ(second.socket, -1);
    ReleaseInstanceLock(first);
    EXPECT_EQ(Acquire(second, c.secondDir, geteuid()), InstanceLockResult::Acquired);
    EXPECT_EQ(Acquire(first, c.firstDir, geteuid()), InstanceLockResult::HeldElsewhere);
    ReleaseInstanceLock(second);
  }
}

// A refused copy learns the holder's process id, through the socket with or without a
// runtime folder, and through the lock file where the socket says nothing (another name
// here stands for a socket that is not shared); many refused copies in a row all learn
// it, and once the holder has gone nobody is named.
TEST_F(InstanceLockTest, RefusedCopiesLearnTheHoldersProcessId) {
  for (const bool withDir : {true, false}) {
    SCOPED_TRACE(withDir ? "with a runtime folder" : "without one");
    const char* dir = withDir ? dir_.c_str() : nullptr;
    const pid_t child = ForkHolder(dir);
    ASSERT_GT(child, 0) << "the child could not take the lock";

    InstanceLock refused;
    EXPECT_EQ(Acquire(refused, dir, geteuid()), InstanceLockResult::HeldElsewhere);
    for (int attempt = 0; attempt < 50; ++attempt) {
      ASSERT_EQ(InstanceLockHolder(dir, name_.c_str(), geteuid()), child) << "refused copy " << attempt + 1;
    }
    EXPECT_NE(InstanceLockHolder(dir, name_.c_str(), geteuid()), getpid());
    if (withDir) {
      // The file alone: a lock file of the same name in the folder, a socket name nobody holds.
      const fs::path renamed = fs::path(dir_) / (name_ + "-x.lock");
      fs::create_hard_link(fs::path(dir_) / (name_ + ".lock"), renamed);
      EXPECT_EQ(InstanceLockHolder(dir, (name_ + "-x").c_str(), geteuid()), child) << "from the lock file";
      EXPECT_EQ(InstanceLockHolder(dir, (name_ + "-x").c_str(), geteuid() + 1), 0) << "not another user's file";
      fs::remove(renamed);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(InstanceLockHolder(dir, name_.c_str(), geteuid()), 0) << "the holder has gone";
  }
}

// A holder killed outright leaves nothing behind that keeps the next copy out.
TEST_F(InstanceLockTest, KilledHolderLeavesNothingStale) {
  for (const bool withDir : {true, false}) {
    const char* dir = withDir ? dir_.c_str() : nullptr;
    const pid_t child = ForkHolder(dir);
    ASSERT_GT(child, 0) << "the child could not take the lock (runtime folder: " << withDir << ")";

    InstanceLock lock;
    EXPECT_EQ(Acquire(lock, dir, geteuid()), InstanceLockResult::HeldElsewhere) << "while the child holds it";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const InstanceLockResult after = Acquire(lock, dir, geteuid());
    EXPECT_EQ(after, InstanceLockResult::Acquired)
        << "after kill -9 (runtime folder: " << withDir << ") got " << Name(after);
    ReleaseInstanceLock(lock);
  }
}
}  // namespace
