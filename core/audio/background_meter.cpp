/*
 * Measures sample blocks with a LoudnessMeter on a worker thread that starts in the constructor.
 * Add queues copies under one mutex, Measure takes them in order, and Take closes the queue, joins
 * and moves the meter out. A measuring failure is stored and raised by the next Add or Take.
 */
#include "core/audio/background_meter.h"

#include <utility>

namespace tonvara::audio {

BackgroundMeter::BackgroundMeter(int32_t rate, int32_t channels, bool truePeak, bool range)
    : meter_(rate, channels, truePeak, range), thread_([this] { Measure(); }) {}

BackgroundMeter::~BackgroundMeter() {
  {
    std::lock_guard lock(mutex_);
    closing_ = dropping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundMeter::Add(const TSampleBlock& block) {
  std::unique_lock lock(mutex_);
  // A stored failure also ends the wait, so Add does not block on a full queue once the worker has
  // stopped.
  changed_.wait(lock, [this] { return waiting_.size() < MaxWaiting || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  waiting_.push_back(block);
  changed_.notify_all();
}

LoudnessMeter BackgroundMeter::Take() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  return std::move(meter_);
}

// Measures the blocks in the order they came, outside the lock, so the run
// can queue the next block meanwhile.
void BackgroundMeter::Measure() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
    // The destructor's dropping_ ends the thread with blocks still queued. Take sets only
    // closing_, so every queued block is measured first.
    if (dropping_ || failure_ || (waiting_.empty() && closing_)) return;
    TSampleBlock block = std::move(waiting_.front());
    waiting_.pop_front();
    // This wakes an Add that is waiting for room in the queue.
    changed_.notify_all();
    lock.unlock();
    try {
      meter_.Add(block);
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    lock.lock();
  }
}

}  // namespace tonvara::audio
