// Two additions to the pool for tasks that are not bullets and for tasks that fire while
// they run: the barrage's runners and bullets.
#pragma once

#include "tasks/task_pool.h"

// The routine of a finished task that is not a bullet: unlinks it and pushes its slot on
// the FreeList, leaving LiveBulletCount alone.
void ReleaseUncountedTask(Task* task);

// The pass for tasks that may append tasks while they run: every running task's routine
// once, in list order, including tasks appended during this pass (even by the list's last
// task). A routine may end its task only lazily, by storing a release routine.
void RunTasksToNewTail();
