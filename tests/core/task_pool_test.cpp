// The pool's lists, slot order, exhaustion, reuse and the lazy release.
#include "tasks/task_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the task pool through its public calls: tasks are acquired with a callback, a pass
// runs those callbacks in list order, and the lists are then checked for broken links. The
// callbacks log the tasks they are given in Visited, so a test can compare who ran, and in what
// order, with what it acquired. The fixture rebuilds the pool and zeroes the global bullet count
// before each test, since both outlive a single test.
std::vector<Task*> Visited;
void Record(Task* task) { Visited.push_back(task); }
// Ends a task by swapping its callback: this pass still logs it, and the next pass calls
// ReleaseTask in its place, so it is not logged again.
void RecordThenEnd(Task* task) {
  Visited.push_back(task);
  task->update = ReleaseTask;
}

class TaskPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTaskPool();
    LiveBulletCount = 0;
    Visited.clear();
  }
  void Pass() {
    Visited.clear();
    RunTasks();
    // CheckTaskLists gives null when the links hold, else the text of the broken rule, so the
    // message below prints it only when there is one.
    const char* broken = CheckTaskLists();
    ASSERT_EQ(broken, nullptr) << "broken rule: " << broken;
  }
  static int Slot(const Task* task) { return static_cast<int>(task - TaskPool); }
};

TEST_F(TaskPoolTest, FreshPoolIsEmptyAndPassCallsNothing) {
  EXPECT_EQ(ActiveList->next, ActiveList);
  EXPECT_EQ(ActiveList->previous, ActiveList);
  Pass();
  EXPECT_TRUE(Visited.empty());
}

TEST_F(TaskPoolTest, SlotsAreTakenInAscendingOrderAndRunInAcquisitionOrder) {
  std::vector<Task*> acquired;
  for (int i = 0; i < 5; ++i) acquired.push_back(AcquireTask(Record));
  // The first acquisition is expected at index 2, so five of them take indices 2 to 6.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Slot(acquired[i]), 2 + i) << "acquisition " << i;
  Pass();
  EXPECT_EQ(Visited, acquired);
}

TEST_F(TaskPoolTest, ExhaustedPoolYieldsNothingAndLastReleasedSlotIsReusedFirst) {
  for (int i = 0; i < TaskSlotCount; ++i) ASSERT_NE(AcquireTask(Record), nullptr) << "slot " << i;
  // Set by hand to match the acquired tasks, because a release lowers the count by one.
  LiveBulletCount = TaskSlotCount;
  EXPECT_EQ(AcquireTask(Record), nullptr);
  EXPECT_EQ(LiveBulletCount, TaskSlotCount);
  ASSERT_EQ(CheckTaskLists(), nullptr);

  Task* ending = &TaskPool[1234];
  ending->update = ReleaseTask;
  Pass();
  EXPECT_EQ(LiveBulletCount, TaskSlotCount - 1);
  Task* reused = AcquireTask(Record);
  EXPECT_EQ(reused, ending);
  EXPECT_EQ(ActiveList->previous, reused) << "a reacquired slot goes to the tail";
  EXPECT_EQ(AcquireTask(Record), nullptr);
}

TEST_F(TaskPoolTest, TaskMarkedInOnePassIsReleasedAtItsNextTurn) {
  Task* first = AcquireTask(Record);
  Task* ending = AcquireTask(RecordThenEnd);
  Task* last = AcquireTask(Record);
  LiveBulletCount = 3;

  Pass();
  EXPECT_EQ(Visited, (std::vector<Task*>{first, ending, last}));
  EXPECT_EQ(first->next, ending) << "still linked after the pass that marked it";
  EXPECT_EQ(LiveBulletCount, 3);

  Pass();
  EXPECT_EQ(Visited, (std::vector<Task*>{first, last})) << "released, not updated";
  EXPECT_EQ(first->next, last);
  EXPECT_EQ(LiveBulletCount, 2);
  EXPECT_EQ(FreeList->next, ending);
}

TEST_F(TaskPoolTest, ReleasingTheLastTaskEmptiesTheList) {
  Task* only = AcquireTask(RecordThenEnd);
  LiveBulletCount = 1;
  Pass();
  // The first pass only marks the task; this second one releases it.
  Pass();
  EXPECT_EQ(ActiveList->next, ActiveList);
  EXPECT_EQ(ActiveList->previous, ActiveList);
  EXPECT_EQ(FreeList->next, only);
  EXPECT_EQ(LiveBulletCount, 0);
}

TEST_F(TaskPoolTest, CheckNamesTheBrokenRule) {
  Task* a = AcquireTask(Record);
  Task* b = AcquireTask(Record);
  b->previous = ActiveList;  // a's successor no longer points back at it
  ASSERT_NE(CheckTaskLists(), nullptr);
  EXPECT_STREQ(CheckTaskLists(), "every running task's next->previous is itself");
  // Mends the first break, so that the next check fails on the free list alone.
  b->previous = a;

  FreeList->next = a;  // a running task pushed on the free stack as well
  EXPECT_NE(CheckTaskLists(), nullptr);
}

}  // namespace
