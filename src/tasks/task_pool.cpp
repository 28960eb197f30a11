// Building the pool, taking and giving back slots, and the pass.
#include "tasks/task_pool.h"

Task TaskPool[TaskRecordCount];
Task* ActiveList = nullptr;
Task* FreeList = nullptr;
std::int32_t LiveBulletCount = 0;
std::int32_t UntouchedRecord = 2;

void CreateTaskPool() {
  ActiveList = &TaskPool[0];
  ActiveList->previous = ActiveList;
  ActiveList->next = ActiveList;
  FreeList = &TaskPool[1];
  // Starts at the FreeList's own record, so the sentinel's next becomes slot 2.
  for (int k = 1; k < TaskRecordCount - 1; ++k) TaskPool[k].next = &TaskPool[k + 1];
  TaskPool[TaskRecordCount - 1].next = FreeList;
  UntouchedRecord = 2;
}

Task* AcquireTask(TaskUpdate routine) {
  Task* task = FreeList->next;
  if (task == FreeList) return nullptr;
  FreeList->next = task->next;
  // The first task takes record 2 and raises the mark to 3; taking record 2 again after its
  // release leaves it at 3.
  if (task - TaskPool >= UntouchedRecord) UntouchedRecord = static_cast<std::int32_t>(task - TaskPool) + 1;
  task->update = routine;
  task->next = ActiveList;
  task->previous = ActiveList->previous;
  // The old tail is reached through ActiveList->previous, so it must be linked before the next
  // line overwrites that pointer.
  ActiveList->previous->next = task;
  ActiveList->previous = task;
  return task;
}

void ReleaseTask(Task* task) {
  LiveBulletCount -= 1;
  task->previous->next = task->next;
  task->next->previous = task->previous;
  // Pushed on top, so the next AcquireTask reuses this slot first.
  task->next = FreeList->next;
  FreeList->next = task;
}

void RunTasks() {
  Task* task = ActiveList->next;
  while (task != ActiveList) {
    // Read the successor first: the routine may unlink its own task.
    Task* following = task->next;
    // A task appended by the list's last task waits for the next pass, since following is already
    // the sentinel.
    task->update(task);
    task = following;
  }
}
