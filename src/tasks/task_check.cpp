// The lists' invariants, walked from both sentinels; tests call it after passes.
#include <cstring>

#include "tasks/task_pool.h"

namespace {
// Records 0 and 1 are the sentinels, so a slot's index runs from 2 to TaskRecordCount - 1.
bool IsSlot(const Task* task) { return task >= &TaskPool[2] && task < &TaskPool[TaskRecordCount]; }
}  // namespace

const char* CheckTaskLists() {
  static char seen[TaskRecordCount];
  std::memset(seen, 0, sizeof seen);
  int active = 0;
  const Task* task = ActiveList;
  // Starting at the sentinel also checks its own links, even when no task runs.
  do {
    if (task->next->previous != task) return "every running task's next->previous is itself";
    task = task->next;
    if (task == ActiveList) break;
    if (!IsSlot(task)) return "the ActiveList holds only slots";
    // A slot met twice means a loop that bypasses the sentinel; without the mark this walk would
    // never end.
    if (seen[task - TaskPool]) return "the ActiveList walk returns to its sentinel";
    seen[task - TaskPool] = 1;
    if (task->update == nullptr) return "every running task has a routine";
    ++active;
  } while (true);

  int idle = 0;
  // Idle slots keep a stale previous, so only next is followed here. Mark 1 means running, 2 idle.
  for (task = FreeList->next; task != FreeList; task = task->next) {
    if (!IsSlot(task)) return "the FreeList holds only slots";
    if (seen[task - TaskPool] == 1) return "no slot is on both lists";
    if (seen[task - TaskPool] == 2) return "the FreeList walk returns to its sentinel";
    seen[task - TaskPool] = 2;
    ++idle;
  }
  // Catches a slot that dropped off both lists.
  if (active + idle != TaskSlotCount) return "running plus idle slots make the capacity";
  return nullptr;
}
