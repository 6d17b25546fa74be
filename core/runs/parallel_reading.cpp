/*
 * Workers take path indices from a shared counter, read each file outside the lock and store it in
 * the slot of its index. TakeReady hands out only the unbroken run of filled slots from the front,
 * so results leave in list order. The last worker to exit wakes Wait. The destructor sets stop
 * before joining. Done compares taken_ with claimed_, so after a stop it waits only for files a
 * worker actually started.
 */
#include "core/runs/parallel_reading.h"

#include <algorithm>

TParallelReading::TParallelReading(std::vector<std::string> paths, ReadFunction read, int threads)
    : paths_(std::move(paths)), read_(std::move(read)), results_(paths_.size()) {
  // Threads below 1 count as 1, capped at the path count: 8 threads over 3 paths start 3 workers;
  // no paths start none, leaving running_ at 0 so Wait returns at once.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), paths_.size());
  // Set before any worker starts, so an early-finishing worker's decrement never runs below zero.
  running_ = count;
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

TParallelReading::~TParallelReading() {
  Stop();
  for (std::thread& t : workers_) t.join();
}

int TParallelReading::DefaultThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void TParallelReading::Work() {
  while (!stop_) {
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      index = next_++;
      if (index >= paths_.size()) break;
      claimed_ = std::max(claimed_, index + 1);
    }
    // Reading runs unlocked so workers overlap.
    TAddedFile file = read_(paths_[index]);
    std::lock_guard lock(mutex_);
    results_[index] = std::move(file);
  }
  std::lock_guard lock(mutex_);
  // Only the last worker out wakes Wait.
  if (--running_ == 0) finished_.notify_all();
}

std::vector<TAddedFile> TParallelReading::TakeReady() {
  std::vector<TAddedFile> ready;
  std::lock_guard lock(mutex_);
  // With slots 0 and 2 filled and 1 not, only slot 0 is handed out.
  while (taken_ < results_.size() && results_[taken_]) {
    ready.push_back(std::move(*results_[taken_]));
    results_[taken_].reset();
    ++taken_;
  }
  return ready;
}

void TParallelReading::Wait() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
}

void TParallelReading::Stop() { stop_ = true; }

bool TParallelReading::Done() const {
  std::lock_guard lock(mutex_);
  // After a stop, the files no worker started never come.
  return running_ == 0 && taken_ >= claimed_;
}
