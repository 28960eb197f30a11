// The fixed pool of task records and the once-per-frame pass over the running ones.
// A task ends itself by storing ReleaseTask as its own update routine; the release then
// happens at the task's next turn in a pass, so removal mid-pass is safe and free.
#pragma once

#include <cstdint>

struct Task;
using TaskUpdate = void (*)(Task*);

struct Task {
  TaskUpdate update;                   // what the task is; the pass calls it once per frame
  Task* previous;                      // in the ActiveList only; stale while idle
  Task* next;                          // in the ActiveList while running, in the FreeList while idle
  alignas(8) unsigned char data[128];  // 32 words, laid out by each kind of task
};

constexpr int TaskSlotCount = 10000;
constexpr int TaskRecordCount = TaskSlotCount + 2;  // the two sentinels come first

// The whole block: record 0 closes the ActiveList, record 1 the FreeList, slots follow.
extern Task TaskPool[TaskRecordCount];
// Sentinel of the circular, doubly linked list of running tasks, in acquisition order.
extern Task* ActiveList;
// Sentinel of the circular, singly linked stack of idle slots.
extern Task* FreeList;

// Bullets alive: raised by the bullet spawn, lowered by ReleaseTask.
extern std::int32_t LiveBulletCount;

// The first record of the run that no task has taken since the pool was linked: the
// FreeList always ends with records UntouchedRecord .. TaskRecordCount - 1, in ascending
// order and linked as CreateTaskPool left them. Lets a saved pool be walked and put back
// in time that grows with the tasks it used, not with its size.
extern std::int32_t UntouchedRecord;

// Links the block afresh: no task running, every slot idle in ascending order.
void CreateTaskPool();
// Pops an idle slot and appends it at the ActiveList's tail; nullptr when the pool is exhausted.
Task* AcquireTask(TaskUpdate routine);
// The routine of a finished task: uncounts it, unlinks it and pushes its slot on the FreeList.
void ReleaseTask(Task* task);
// Calls every running task's routine once, in list order.
void RunTasks();

// Walks both lists and returns nullptr when they are sound, otherwise the rule that broke.
const char* CheckTaskLists();
