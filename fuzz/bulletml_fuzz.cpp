// Arbitrary bytes as a pattern file: the loader must refuse them with a FILE:LINE message
// or load them, and a loaded barrage must run 200 frames headless within the step budget,
// with the pool's lists sound and the live count equal to the bullet tasks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "bulletml/loader.h"
#include "display/frame_rate.h"
#include "tasks/task_extras.h"

namespace {
constexpr int FramesPerInput = 200;
const std::string Path = "fuzz.xml";

int BulletTasks() {
  int n = 0;
  for (Task* t = ActiveList->next; t != ActiveList; t = t->next)
    n += (t->update == UpdateBarrageBullet || t->update == ReleaseTask) ? 1 : 0;
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Document document;
  std::string error;
  if (!LoadBulletMLText(Path, reinterpret_cast<const char*>(data), size, document, error)) {
    // Every refusal names the file, and a line where the message has one.
    if (error.rfind(Path + ":", 0) != 0) std::abort();
    return 0;
  }
  LiveBulletCount = 0;
  CreateTaskPool();
  SpawnFrameRateTask();
  ResetBarrageState();
  // A rank and target from the input's length, so that both vary a little.
  Barrage.rank = static_cast<double>(size % 101) / 100.0;
  Barrage.targetX = 81.0 + static_cast<double>(size % 479);
  ReplaceBarrage(std::move(document));
  for (int frame = 0; frame < FramesPerInput; ++frame) AdvanceBarrage();
  if (CheckTaskLists() != nullptr) std::abort();
  if (LiveBulletCount != BulletTasks()) std::abort();
  if (ActiveList->next->update != UpdateFrameRate) std::abort();
  return 0;
}
