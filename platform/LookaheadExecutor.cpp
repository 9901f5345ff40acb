#include "platform/LookaheadExecutor.h"

#include <algorithm>
#include <limits>


namespace platform {

LookaheadExecutor::LookaheadExecutor(std::size_t count, std::size_t window, std::size_t workers, Job job)
    : count_(count),
      window_(std::max<std::size_t>(window, 1)),
      job_(std::move(job)),
      states_(std::make_unique<std::atomic<unsigned char>[]>(count)),
      failures_(count),
      ranOn_(std::make_unique<std::size_t[]>(count)) {
  workers = std::min(workers, count);
  ownDiscards_ = std::make_unique<WorkerDiscards[]>(workers);
  threads_.reserve(workers);
  // The workers take no job before all of them are started. A new thread
  // may start on its creator's core and, if it went straight to work, keep
  // it for a whole time slice (1.5-4 ms were seen) while the creator, still
  // starting the others, waited; held, it gives the core back at once, and
  // the wake that lets it go places it on an idle core where there is one.
  try {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { Work(i); });
  } catch (...) {
    stopping_.store(true);
    Release();
    for (std::thread& thread : threads_) thread.join();
    throw;
  }
  Release();
}

void LookaheadExecutor::Release() {
  released_.store(true);
  released_.notify_all();
}

LookaheadExecutor::~LookaheadExecutor() {
  {
    std::lock_guard<std::mutex> guard(waitMutex_);
    stopping_.store(true);
    // Wakes the workers that wait for room ahead of the consumer.
    consumed_.store(std::numeric_limits<std::size_t>::max() / 2);
  }
  roomChanged_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  RunDiscards();
  for (std::size_t i = 0; i < threads_.size(); ++i) RunOwnDiscards(i);
}

void LookaheadExecutor::Discard(std::function<void()> work) {
  if (threads_.empty()) {
    work();
    return;
  }
  std::lock_guard<std::mutex> guard(discardMutex_);
  discards_.push_back(std::move(work));
}

void LookaheadExecutor::DiscardWhereMade(std::size_t index, std::function<void()> work) {
  const std::size_t worker = index < count_ ? ranOn_[index] : kConsumer;
  if (worker == kConsumer) {
    work();
    return;
  }
  std::lock_guard<std::mutex> guard(ownDiscards_[worker].mutex);
  ownDiscards_[worker].work.push_back(std::move(work));
}

void LookaheadExecutor::RunOwnDiscards(std::size_t worker) {
  std::vector<std::function<void()>> discards;
  {
    std::lock_guard<std::mutex> guard(ownDiscards_[worker].mutex);
    discards.swap(ownDiscards_[worker].work);
  }
  for (std::function<void()>& work : discards) work();
}

void LookaheadExecutor::RunDiscards() {
  std::vector<std::function<void()>> discards;
  {
    std::lock_guard<std::mutex> guard(discardMutex_);
    discards.swap(discards_);
  }
  for (std::function<void()>& work : discards) work();
}

std::size_t LookaheadExecutor::DefaultWorkers() {
  // The consumer's thread does work of its own; a few workers keep well
  // ahead of it.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min<std::size_t>(cores - 1, 6);
}

void LookaheadExecutor::Run(std::size_t index, std::size_t worker) {
  ranOn_[index] = worker;
  try {
    job_(index);
  } catch (...) {
    failures_[index] = std::current_exception();
  }
  states_[index].store(kDone);
  // The consumer sets its flag before it looks at the state, and this
  // thread stored the state before it looks at the flag: one of the two
  // sees the other.
  if (consumerWaiting_.load()) {
    { std::lock_guard<std::mutex> guard(waitMutex_); }
    jobDone_.notify_one();
  }
}

void LookaheadExecutor::Work(std::size_t worker) {
  released_.wait(false);
  for (;;) {
    const std::size_t index = next_.fetch_add(1);
    if (index >= count_) break;
    // Room ahead of the consumer.
    if (index >= consumed_.load() + window_) {
      // Blocking, not spinning: a worker ahead has nothing to do but let
      // the threads that have work run.
      std::unique_lock<std::mutex> lock(waitMutex_);
      waitingWorkers_.fetch_add(1);
      roomChanged_.wait(lock, [&] { return index < consumed_.load() + window_ || stopping_.load(); });
      waitingWorkers_.fetch_sub(1);
    }
    if (stopping_.load()) break;
    RunDiscards();
    RunOwnDiscards(worker);
    Run(index, worker);
  }
  // What the consumer lets go of after the last job is still let go here,
  // until the executor is gone.
  for (std::size_t seen = consumed_.load(); !stopping_.load(); seen = consumed_.load()) {
    RunOwnDiscards(worker);
    std::unique_lock<std::mutex> lock(waitMutex_);
    waitingWorkers_.fetch_add(1);
    roomChanged_.wait(lock, [&] { return consumed_.load() != seen || stopping_.load(); });
    waitingWorkers_.fetch_sub(1);
  }
  RunOwnDiscards(worker);
}

void LookaheadExecutor::Wait(std::size_t index) {
  if (threads_.empty()) {
    Run(index, kConsumer);
  } else if (states_[index].load() != kDone) {
    // A job no worker has taken yet runs here at once: waiting for a worker
    // to wake up and take it costs more than the job, as at the start.
    std::size_t unclaimed = index;
    if (next_.compare_exchange_strong(unclaimed, index + 1)) {
      Run(index, kConsumer);
    } else {
      std::unique_lock<std::mutex> lock(waitMutex_);
      consumerWaiting_.store(true);
      jobDone_.wait(lock, [&] { return states_[index].load() == kDone; });
      consumerWaiting_.store(false);
    }
  }
  consumed_.store(index + 1);
  // The workers wait for room in steps, not for every job.
  if ((index + 1) % std::max<std::size_t>(window_ / 4, 1) == 0 && waitingWorkers_.load() > 0) {
    { std::lock_guard<std::mutex> guard(waitMutex_); }
    roomChanged_.notify_all();
  }
  if (std::exception_ptr failure = std::move(failures_[index])) std::rethrow_exception(failure);
}

}  // namespace platform
