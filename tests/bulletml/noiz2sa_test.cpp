// Real barrages nobody here wrote: every file of Debian's noiz2sa-data loads and runs
// 3,600 frames with the lists sound and the live count equal to the bullet tasks.
// PATTERNBED_NOIZ2SA_FRAMES shortens the run (the sanitizer build, ten times slower, uses it).
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "bulletml/barrage_fixture.h"

namespace {

class Noiz2saTest : public BarrageTest {};

TEST_F(Noiz2saTest, EveryBarrageLoadsAndRuns3600Frames) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PATTERNBED_NOIZ2SA_DIR))
    if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 73u) << "install noiz2sa-data (scripts/install-deps.sh --test)";
  Headless.recordLog = false;
  const char* set = std::getenv("PATTERNBED_NOIZ2SA_FRAMES");
  const int frames = set != nullptr ? std::max(60, std::atoi(set)) : 3600;
  for (const std::string& file : files) {
    StartClean();
    Start(file);
    ASSERT_EQ(ShownError, "") << file;
    int most = 0;
    for (int frame = 1; frame <= frames; ++frame) {
      Frame();
      most = std::max(most, LiveBulletCount);
      if (frame % 60 == 0 || frame == frames) {
        ASSERT_EQ(CheckTaskLists(), nullptr) << file << " frame " << frame;
        ASSERT_EQ(LiveBulletCount, BulletTasks()) << file << " frame " << frame;
      }
    }
    EXPECT_GT(most, 0) << file << " fired nothing";
    EXPECT_EQ(ShownError, "") << file;
  }
}

}  // namespace
