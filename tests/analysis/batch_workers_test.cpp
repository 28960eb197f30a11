// Jobs in child processes: every job's text comes back to its own index whatever the order
// they end in, a child that dies or throws is reported as that job's failure, at most `jobs`
// run at once, and an interrupted run leaves no child behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/tables/batch_workers.h"

namespace {

std::vector<WorkerOutcome> RunAll(std::size_t count, int jobs, const std::function<std::string(std::size_t)>& work,
                                  int& signal) {
  std::vector<WorkerOutcome> outcomes(count);
  std::vector<int> seen(count, 0);
  signal = RunWorkers(count, jobs, work, [&](std::size_t i, const WorkerOutcome& o) {
    outcomes[i] = o;
    ++seen[i];
  });
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << "job " << i << " reported once";
  return outcomes;
}

bool NoChildLeft() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(BatchWorkers, EachJobsTextComesBackToItsIndex) {
  for (const int jobs : {1, 2, 5}) {
    int signal = -1;
    // The first jobs take longest, so with several at once they end out of order; a text
    // larger than a pipe's buffer (64 KiB) must come back whole too.
    const auto outcomes = RunAll(5, jobs, [](std::size_t i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30 * (5 - static_cast<int>(i))));
      return i == 3 ? std::string(200'000, 'x') : "job " + std::to_string(i);
    }, signal);
    EXPECT_EQ(signal, 0);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_TRUE(outcomes[i].ok) << jobs << " jobs, job " << i;
      EXPECT_EQ(outcomes[i].text, i == 3 ? std::string(200'000, 'x') : "job " + std::to_string(i));
      EXPECT_GT(outcomes[i].peakKilobytes, 0);
    }
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(BatchWorkers, ADeadOrFailedChildIsThatJobsFailureAndTheRestGoOn) {
  int signal = -1;
  const auto outcomes = RunAll(4, 2, [](std::size_t i) -> std::string {
    if (i == 1) std::raise(SIGKILL);
    if (i == 2) throw std::runtime_error("out of patience");
    if (i == 3) _exit(5);
    return "fine";
  }, signal);
  EXPECT_EQ(signal, 0);
  EXPECT_TRUE(outcomes[0].ok);
  EXPECT_EQ(outcomes[0].text, "fine");
  EXPECT_FALSE(outcomes[1].ok);
  EXPECT_NE(outcomes[1].failure.find("killed by signal 9"), std::string::npos) << outcomes[1].failure;
  EXPECT_FALSE(outcomes[2].ok);
  EXPECT_EQ(outcomes[2].failure, "the analysis failed: out of patience");
  EXPECT_FALSE(outcomes[3].ok);
  EXPECT_EQ(outcomes[3].failure, "the analysis ended with exit status 5");
  EXPECT_TRUE(NoChildLeft());
}

TEST(BatchWorkers, NoMoreThanTheJobsRunAtOnce) {
  // Each job sends back when it started and ended; no start may fall inside more than two
  // of the spans, its own included.
  int signal = -1;
  const auto outcomes = RunAll(6, 2, [](std::size_t) {
    const auto now = [] {
      return std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
    const long long start = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return std::to_string(start) + " " + std::to_string(now());
  }, signal);
  std::vector<std::pair<long long, long long>> spans;
  for (const WorkerOutcome& o : outcomes) {
    long long a = 0, b = 0;
    ASSERT_EQ(std::sscanf(o.text.c_str(), "%lld %lld", &a, &b), 2);
    spans.emplace_back(a, b);
  }
  for (const auto& [start, end] : spans) {
    int overlapping = 0;
    for (const auto& [a, b] : spans)
      if (a <= start && start < b) ++overlapping;
    EXPECT_LE(overlapping, 2);
  }
}

TEST(BatchWorkers, AnInterruptEndsAndReapsEveryChild) {
  int signal = -1;
  const auto start = std::chrono::steady_clock::now();
  // The first child interrupts the run as Ctrl+C would; the others would sleep a minute.
  const pid_t parent = getpid();
  std::vector<int> reported;
  signal = RunWorkers(4, 3, [parent](std::size_t i) {
    if (i == 0) kill(parent, SIGINT);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return std::string("late");
  }, [&](std::size_t i, const WorkerOutcome&) { reported.push_back(static_cast<int>(i)); });
  EXPECT_EQ(signal, SIGINT);
  EXPECT_TRUE(reported.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
