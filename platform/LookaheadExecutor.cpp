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
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { Work(i); });
}

LookaheadExecutor::~LookaheadExecutor() {
  stopping_.store(true);
  // Wakes the workers that wait for room ahead of the consumer.
  consumed_.store(std::numeric_limits<std::size_t>::max() / 2);
  consumed_.notify_all();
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
  states_[index].store(kDone, std::memory_order_release);
  states_[index].notify_one();
}

void LookaheadExecutor::Work(std::size_t worker) {
  for (;;) {
    const std::size_t index = next_.fetch_add(1);
    if (index >= count_) break;
    // Room ahead of the consumer.
    for (std::size_t consumed = consumed_.load(); index >= consumed + window_; consumed = consumed_.load())
      consumed_.wait(consumed);
    if (stopping_.load()) break;
    RunDiscards();
    RunOwnDiscards(worker);
    Run(index, worker);
  }
  // What the consumer lets go of after the last job is still let go here,
  // until the executor is gone.
  for (std::size_t seen = consumed_.load(); !stopping_.load(); seen = consumed_.load()) {
    RunOwnDiscards(worker);
    consumed_.wait(seen);
  }
  RunOwnDiscards(worker);
}

void LookaheadExecutor::Wait(std::size_t index) {
  if (threads_.empty()) {
    Run(index, kConsumer);
  } else {
    while (states_[index].load(std::memory_order_acquire) != kDone) states_[index].wait(kPending);
  }
  consumed_.store(index + 1);
  // The workers wait for room in steps, not for every job.
  if ((index + 1) % std::max<std::size_t>(window_ / 4, 1) == 0) consumed_.notify_all();
  if (std::exception_ptr failure = std::move(failures_[index])) std::rethrow_exception(failure);
}

}  // namespace platform
