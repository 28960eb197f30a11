// Releasing a task that is not counted, and the pass that reaches tasks appended during it.
#include "tasks/task_extras.h"

void ReleaseUncountedTask(Task* task) {
  task->previous->next = task->next;
  task->next->previous = task->previous;
  task->next = FreeList->next;
  FreeList->next = task;
}

void RunTasksToNewTail() {
  Task* task = ActiveList->next;
  while (task != ActiveList) {
    // A release routine unlinks its own task, so its successor is read first; any other
    // routine leaves its task linked, and reading next afterwards finds tasks it appended.
    const bool releasing = task->update == ReleaseTask || task->update == ReleaseUncountedTask;
    Task* following = task->next;
    task->update(task);
    task = releasing ? following : task->next;
  }
}
