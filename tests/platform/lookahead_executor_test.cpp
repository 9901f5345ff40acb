// The executor that makes the models' pieces ahead of their use: every job runs once,
// never further ahead of the consumer than the window, and what a job throws
// reaches the consumer at that job.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/LookaheadExecutor.h"

namespace {

using platform::LookaheadExecutor;

struct ExecutorCase {
  std::size_t count;
  std::size_t window;
  std::size_t workers;
};

class LookaheadExecutorTest : public ::testing::TestWithParam<ExecutorCase> {};

TEST_P(LookaheadExecutorTest, RunsEveryJobOnceWithinTheWindow) {
  const ExecutorCase c = GetParam();
  std::vector<std::atomic<int>> runs(c.count);
  std::atomic<std::size_t> consumed{0};
  std::atomic<bool> outsideWindow{false};
  {
    LookaheadExecutor executor(c.count, c.window, c.workers, [&](std::size_t index) {
      if (index >= consumed.load() + c.window) outsideWindow = true;
      runs[index].fetch_add(1);
    });
    for (std::size_t i = 0; i < c.count; ++i) {
      // Counted before the wait: the executor counts a job as taken once
      // its wait is over, so the test's count is never behind it.
      consumed = i + 1;
      executor.Wait(i);
      EXPECT_EQ(runs[i].load(), 1) << "job " << i << " has run when Wait returns";
    }
  }
  for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  EXPECT_FALSE(outsideWindow.load());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LookaheadExecutorTest,
                         ::testing::Values(ExecutorCase{0, 4, 2}, ExecutorCase{1, 1, 0}, ExecutorCase{100, 1, 3},
                                           ExecutorCase{1000, 7, 3}, ExecutorCase{1000, 256, 6},
                                           ExecutorCase{50, 8, 0}));

TEST(LookaheadExecutorFailureTest, AJobsFailureReachesTheConsumerAtThatJob) {
  for (std::size_t workers : {0, 3}) {
    LookaheadExecutor executor(10, 4, workers, [](std::size_t index) {
      if (index == 5) throw std::runtime_error("job 5 failed");
    });
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NO_THROW(executor.Wait(i));
    EXPECT_THROW(executor.Wait(5), std::runtime_error);
    // Leaving early, as a failed extraction does, joins the workers cleanly.
  }
}

TEST(LookaheadExecutorDiscardTest, EveryDiscardedWorkRunsByTheTimeTheExecutorIsGone) {
  for (std::size_t workers : {0, 2}) {
    std::atomic<int> discarded{0};
    {
      LookaheadExecutor executor(200, 8, workers, [](std::size_t) {});
      for (std::size_t i = 0; i < 200; ++i) {
        executor.Wait(i);
        executor.Discard([&discarded] { discarded.fetch_add(1); });
      }
      if (workers == 0) {
        EXPECT_EQ(discarded.load(), 200) << "without workers it runs at once";
      }
    }
    EXPECT_EQ(discarded.load(), 200) << workers << " workers";
  }
}

// Jobs run on the workers and, when no worker has taken the one the
// consumer waits for, on the consumer's thread; what each made is let go
// where it ran.
TEST(LookaheadExecutorDiscardTest, WorkDiscardedWhereMadeRunsOnTheThreadThatRanTheJob) {
  for (std::size_t workers : {0, 3}) {
    constexpr std::size_t kJobs = 300;
    std::vector<std::thread::id> ranOn(kJobs), discardedOn(kJobs);
    {
      LookaheadExecutor executor(kJobs, 16, workers, [&](std::size_t i) {
        ranOn[i] = std::this_thread::get_id();
        // Long enough for the workers to take jobs ahead of the consumer.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      });
      for (std::size_t i = 0; i < kJobs; ++i) {
        executor.Wait(i);
        executor.DiscardWhereMade(i, [&discardedOn, i] { discardedOn[i] = std::this_thread::get_id(); });
      }
    }
    EXPECT_EQ(discardedOn, ranOn) << workers << " workers";
    if (workers > 0) {
      EXPECT_LT(std::count(ranOn.begin(), ranOn.end(), std::this_thread::get_id()), kJobs) << "the workers ran jobs";
    }
  }
}

}  // namespace
