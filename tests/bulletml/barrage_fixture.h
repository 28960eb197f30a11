// Running a barrage headless: pattern files written to a scratch folder, the program's
// start-up without a window, frames stepped one at a time, bullets read back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "bullets/bullet.h"
#include "core/frame_probe.h"
#include "display/frame_rate.h"
#include "tasks/task_extras.h"

// A pattern file around the given elements, with the usual header.
inline std::string Pattern(const std::string& body) {
  return "<?xml version=\"1.0\" ?>\n<bulletml xmlns=\"http://www.asahi-net.or.jp/~cs8k-cyu/bulletml\">\n" + body +
         "\n</bulletml>\n";
}

class BarrageTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("patternbed-bulletml-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    StartClean();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The start-up the program does after the platform is up: pool, meter, barrage.
  static void Start(const std::string& path, ProgramOptions options = {}) {
    CreateTaskPool();
    SpawnFrameRateTask();
    options.patternPath = path;
    StartBarrage(options);
  }

  // One loop frame without present; fails the test if Escape ended it.
  static void Frame() { ASSERT_TRUE(DrawBarrageFrame()); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The bullets in list order.
  static std::vector<const BarrageBulletData*> Bullets() {
    std::vector<const BarrageBulletData*> out;
    for (Task* t = ActiveList->next; t != ActiveList; t = t->next)
      if (t->update == UpdateBarrageBullet) out.push_back(BarrageBulletOf(t));
    return out;
  }

  // Tasks that are bullets, including those marked to be released at their next turn.
  static int BulletTasks() {
    int n = 0;
    for (Task* t = ActiveList->next; t != ActiveList; t = t->next)
      n += (t->update == UpdateBarrageBullet || t->update == ReleaseTask) ? 1 : 0;
    return n;
  }
};

// The x, y of each bullet in list order, for comparing two plays of the same frames.
inline std::vector<double> BulletPlaces() {
  std::vector<double> places;
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next) {
    if (t->update != UpdateBarrageBullet) continue;
    places.push_back(BarrageBulletOf(t)->mover.x);
    places.push_back(BarrageBulletOf(t)->mover.y);
  }
  return places;
}

// A fixture with keys held by frame: held[n] lists the scan codes down in loop frame n (from
// 1), and Hold runs loop frames with keys down, counting them in `read`.
template <typename Fixture>
class HeldKeys : public Fixture {
 protected:
  std::map<int, std::vector<int>> held;
  int read = 0;  // loop frames Hold has run
  void SetUp() override {
    Fixture::SetUp();
    ReadHeldKeys();
  }
  // Has the headless platform read its keys from `held`: again after a clean start.
  void ReadHeldKeys() {
    Headless.keyScript = [this](int n, std::uint8_t* keys) {
      const auto found = held.find(n + 1);
      if (found != held.end())
        for (const int key : found->second) keys[key] = 1;
    };
  }
  void Hold(std::vector<int> keys, int frames) {
    for (int i = 0; i < frames; ++i) held[read + 1 + i] = keys;
    for (int i = 0; i < frames; ++i) {
      ++read;
      Fixture::Frame();
    }
  }
};

using KeyedBarrageTest = HeldKeys<BarrageTest>;
