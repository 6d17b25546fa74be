// A loudness meter that measures on a thread of its own, so a conversion
// that measures its output for ReplayGain tags does not wait for the
// measuring: the run hands over each block and goes on encoding. At most a
// few blocks wait at a time, so memory stays flat.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/audio/loudness_meter.h"

namespace tonvara::audio {

class BackgroundMeter {
 public:
  // What is measured, as LoudnessMeter's own arguments say.
  BackgroundMeter(int32_t rate, int32_t channels, bool truePeak, bool range);
  // Ends the measuring thread; what it had not measured is dropped.
  ~BackgroundMeter();
  BackgroundMeter(const BackgroundMeter&) = delete;
  BackgroundMeter& operator=(const BackgroundMeter&) = delete;

  // Queues a copy of the block; waits while the queue is full. Raises the
  // AudioError of an earlier block that could not be measured.
  void Add(const TSampleBlock& block);
  // Waits until every block is measured and hands over the meter; raises
  // AudioError when a block could not be measured. Call once.
  LoudnessMeter Take();

 private:
  static constexpr std::size_t MaxWaiting = 4;

  void Measure();
  void RethrowFailure();

  LoudnessMeter meter_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TSampleBlock> waiting_;
  bool closing_ = false;   // no further block comes
  bool dropping_ = false;  // the owner is gone; drop the rest
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace tonvara::audio
