// The normalization run: every row becomes a level-normalized copy named
// "Nor_" + caption, to a sample peak or to a loudness. One TThreadNormalize
// worker per file reads the source twice, block by block: the first pass
// measures it, the second applies one constant gain and writes. So memory
// stays flat however long the file is. The calling thread handles messages
// and the 1000 ms timer moves the progress display meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/audio.h"
#include "core/runs/file_run.h"
#include "core/runs/normalization_gain.h"

// What the worker and the main thread share: single values without a lock,
// and the worker's progress requests, which the main thread carries out.
struct TNormalizeStatus {
  std::atomic<bool> running{false};   // NormalizeRunning
  std::atomic<int32_t> stage{0};      // NormalizeStage: 0 measuring, 1 measured, 2 gain set, 3 written
  std::atomic<int32_t> progress{0};   // NormalizeProgress, 0..10000

  void RequestProgress(int32_t value);
  // Moves the progress forward to value (never back, as the timer may be
  // ahead) and asks for it to be shown.
  void Advance(int32_t value);
  std::vector<int32_t> TakeProgressRequests();

 private:
  std::mutex mutex_;
  std::vector<int32_t> requests_;
};

// One worker per file, on the reader, transform and writer of the run; the
// main thread makes no call on them until the worker has ended.
class TThreadNormalize {
 public:
  // `fixedGain`: the gain to use without a measuring pass (an album's).
  // `outputMeter`, when given, measures what is written.
  TThreadNormalize(IAudioFile2& reader, IAudioTransform2& transform, IAudioFile2& writer,
                   const TNormalizeTarget& target, const TNormalizeGain* fixedGain,
                   tonvara::audio::ReplayGainMeter* outputMeter, TNormalizeStatus& status);
  // A worker that only measures the open reader (no writing); its meter
  // holds the figures once it has ended without error or stop.
  static std::unique_ptr<TThreadNormalize> Measuring(IAudioFile2& reader, IAudioTransform2& transform,
                                                     TNormalizeStatus& status);
  std::optional<tonvara::audio::LoudnessMeter>& Meter() { return meter_; }
  // Asks the worker to end and waits for it.
  ~TThreadNormalize();
  TThreadNormalize(const TThreadNormalize&) = delete;
  TThreadNormalize& operator=(const TThreadNormalize&) = delete;

  void Start();
  // Checked before each block of both passes.
  void RequestTermination() { terminate_ = true; }
  bool Ended() const { return ended_; }
  // Waits until the worker has ended or `milliseconds` have passed.
  void WaitForEnd(int milliseconds);
  // The cause when a call of the worker failed; empty otherwise. Read after
  // the worker has ended.
  const std::optional<messages::Message>& Error() const { return error_; }
  // The gain the copy got; read after the worker has ended.
  const TNormalizeGain& Gain() const { return gain_; }

 private:
  static constexpr int64_t SliceFrames = 65536;

  void Execute();
  void Body();
  // The first pass; false when a stop came first.
  bool Measure();
  // The second pass; false when a stop came first.
  bool WriteWithGain();

  IAudioFile2& reader_;
  IAudioTransform2& transform_;
  IAudioFile2& writer_;
  const TNormalizeTarget target_;
  const bool gainFixed_;
  TNormalizeGain gain_;
  tonvara::audio::ReplayGainMeter* outputMeter_;
  bool measureOnly_ = false;
  std::optional<tonvara::audio::LoudnessMeter> meter_;
  TNormalizeStatus& status_;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> ended_{false};
  std::mutex endMutex_;
  std::condition_variable endSignal_;
  std::optional<messages::Message> error_;
  std::thread thread_;
};

class TNormalizationRun : public TFileRun {
 public:
  static constexpr int32_t TickStep = 200;
  static constexpr int32_t PollMilliseconds = 10;

  using TFileRun::TFileRun;
  ~TNormalizationRun() override;

  // The timer's tick: creeps by 2 percent, held at 10 percent while the file
  // is measured and at 20 percent until the gain is set. The worker moves
  // the bar too, block by block: 0..10 percent over the first pass,
  // 20..100 percent over the second.
  void Timer1Timer();
  // The stop: the worker is asked to end, NormalizeRunning := false,
  // NormalizeStage := 0.
  void RequestTermination();

  int32_t NormalizeProgress() const { return status_.progress; }
  // The values shared with the worker, for a front end's own display.
  TNormalizeStatus& Status() { return status_; }

 protected:
  std::string OutputPrefix() const override { return "Nor_"; }
  void ResetRunProgress() override { status_.progress = 0; }
  void TransferSamples() override;
  messages::Message DoneStatus() const override;
  // For a gain over the whole list: every row is measured first.
  bool PrepareRows() override;

 private:
  TNormalizeTarget Target() const;
  // Runs the worker to its end; throws its error.
  void RunWorker();
  void WaitForWorker();
  // The meter of one row's source, for the album; empty when the row is
  // missing or cannot be read (it fails later in its own turn).
  std::optional<tonvara::audio::LoudnessMeter> MeasureRow(int row);
  void SyncState();
  void CarryProgressRequests();

  TNormalizeStatus status_;
  std::unique_ptr<TThreadNormalize> worker_;
  bool stopped_ = false;  // the current file's worker was asked to end
  bool limited_ = false;  // the current file's gain stopped at the ceiling
  std::optional<TNormalizeGain> albumGain_;  // the list's one gain, when chosen
};
