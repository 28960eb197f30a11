// Real barrages nobody here wrote: every file of Debian's noiz2sa-data loads and runs
// 3,600 frames with the lists sound and the live count equal to the bullet tasks.
#include <algorithm>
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
  for (const std::string& file : files) {
    StartClean();
    Start(file);
    ASSERT_EQ(ShownError, "") << file;
    int most = 0;
    for (int frame = 1; frame <= 3600; ++frame) {
      Frame();
      most = std::max(most, LiveBulletCount);
      if (frame % 60 == 0 || frame == 3600) {
        ASSERT_EQ(CheckTaskLists(), nullptr) << file << " frame " << frame;
        ASSERT_EQ(LiveBulletCount, BulletTasks()) << file << " frame " << frame;
      }
    }
    EXPECT_GT(most, 0) << file << " fired nothing";
    EXPECT_EQ(ShownError, "") << file;
  }
}

}  // namespace
