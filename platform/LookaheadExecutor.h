// Runs jobs 0..count-1 on worker threads ahead of a consumer that takes
// their results in index order. At most `window` jobs run ahead of the
// consumer, which bounds what their results hold in memory. A job that the
// workers have not reached when the consumer wants it runs on the
// consumer's thread; what a job throws is rethrown to the consumer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class LookaheadExecutor {
 public:
  using Job = std::function<void(std::size_t index)>;

  /// Starts `workers` threads (none: every job runs in Wait).
  LookaheadExecutor(std::size_t count, std::size_t window, std::size_t workers, Job job);
  /// Lets running jobs finish, starts no more and joins the workers.
  ~LookaheadExecutor();
  LookaheadExecutor(const LookaheadExecutor&) = delete;
  LookaheadExecutor& operator=(const LookaheadExecutor&) = delete;

  /// Returns once job `index` has run, rethrowing what it threw. Indices
  /// must be asked for in increasing order.
  void Wait(std::size_t index);

  /// Hands `work` (typically letting go of what a consumed job made) to the
  /// workers, so that the consumer's thread does not spend its time on it;
  /// without workers it runs at once. What is left runs before the
  /// executor is gone.
  void Discard(std::function<void()> work);
  /// As Discard, on the thread that ran job `index`: what a job made is
  /// best let go where it was made, since an allocator takes back memory
  /// fastest on the thread that handed it out, and workers freeing each
  /// other's memory contend for it.
  void DiscardWhereMade(std::size_t index, std::function<void()> work);

  /// The number of worker threads worth starting on this machine.
  static std::size_t DefaultWorkers();

 private:
  static constexpr unsigned char kPending = 0;
  static constexpr unsigned char kDone = 1;
  void Work(std::size_t worker);
  // Lets the started workers take jobs.
  void Release();
  void Run(std::size_t index, std::size_t worker);
  void RunDiscards();
  void RunOwnDiscards(std::size_t worker);
  // The thread a job ran on: a worker's number, or kConsumer.
  static constexpr std::size_t kConsumer = static_cast<std::size_t>(-1);
  struct WorkerDiscards {
    std::mutex mutex;
    std::vector<std::function<void()>> work;
  };

  const std::size_t count_;
  const std::size_t window_;
  const Job job_;
  // Per job: kPending until it has run; what it threw.
  std::unique_ptr<std::atomic<unsigned char>[]> states_;
  std::vector<std::exception_ptr> failures_;
  std::unique_ptr<std::size_t[]> ranOn_;
  std::unique_ptr<WorkerDiscards[]> ownDiscards_;
  std::atomic<std::size_t> next_{0};      // the first job no worker has taken
  std::atomic<std::size_t> consumed_{0};  // the jobs the consumer has taken
  std::atomic<bool> stopping_{false};
  std::atomic<bool> released_{false};  // set once every worker is started
  // Waiting blocks on these instead of spinning.
  std::mutex waitMutex_;
  std::condition_variable roomChanged_;  // consumed_ or stopping_ moved
  std::condition_variable jobDone_;      // a job the consumer waits for is done
  std::atomic<bool> consumerWaiting_{false};
  std::atomic<std::size_t> waitingWorkers_{0};
  std::mutex discardMutex_;
  std::vector<std::function<void()>> discards_;
  std::vector<std::thread> threads_;
};

}  // namespace platform
