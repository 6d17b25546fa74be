/*
 * Normalizes each row on a worker thread while the calling thread polls it. TNormalizationRun
 * makes one TThreadNormalize per file, or per row when an album is measured. It starts the worker
 * and loops in WaitForWorker, handling messages, copying the worker's TNormalizeStatus into the
 * shared state and showing the progress values the worker queued. Unless a fixed gain is given,
 * the worker measures the source in a first pass. It then rewinds and writes a gained copy in a
 * second pass. Its exceptions are kept as an error that RunWorker rethrows on the calling thread.
 */
#include "core/runs/normalization_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

#include "core/audio/audio.h"
#include "core/audio/loudness_meter.h"
#include "core/runs/mul_div.h"

// Called from the worker; the main thread drains the queue, so host calls stay on the main thread.
void TNormalizeStatus::RequestProgress(int32_t value) {
  std::lock_guard lock(mutex_);
  requests_.push_back(value);
}

void TNormalizeStatus::Advance(int32_t value) {
  int32_t shown = progress.load();
  // A failed exchange reloads `shown`, so the loop ends once the store succeeds or the progress
  // already reached value; only a store leads to a request. Example: the timer at 1200 and
  // Advance(1000) leaves 1200 and shows nothing.
  while (shown < value && !progress.compare_exchange_weak(shown, value)) {
  }
  if (shown < value) RequestProgress(value);
}

std::vector<int32_t> TNormalizeStatus::TakeProgressRequests() {
  std::lock_guard lock(mutex_);
  // Swaps in an empty vector under the lock, so each request is handed out once, in queue order.
  return std::exchange(requests_, {});
}

TThreadNormalize::TThreadNormalize(IAudioFile2& reader, IAudioTransform2& transform, IAudioFile2& writer,
                                   const TNormalizeTarget& target, const TNormalizeGain* fixedGain,
                                   tonvara::audio::ReplayGainMeter* outputMeter, TNormalizeStatus& status)
    : reader_(reader),
      transform_(transform),
      writer_(writer),
      target_(target),
      gainFixed_(fixedGain != nullptr),
      gain_(fixedGain ? *fixedGain : TNormalizeGain{}),
      outputMeter_(outputMeter),
      status_(status) {}

std::unique_ptr<TThreadNormalize> TThreadNormalize::Measuring(IAudioFile2& reader, IAudioTransform2& transform,
                                                              TNormalizeStatus& status) {
  TNormalizeTarget target;
  // Loudness mode makes Measure create the meter that the album figures are read from.
  target.mode = NormalizeMode::Loudness;
  // The reader stands in for the writer, which is never called.
  auto worker = std::make_unique<TThreadNormalize>(reader, transform, reader, target, nullptr, nullptr, status);
  // Set before Start, so the thread sees it; Body then ends after the first pass.
  worker->measureOnly_ = true;
  return worker;
}

TThreadNormalize::~TThreadNormalize() {
  RequestTermination();
  // The thread ends at its next block check; the join keeps it from using this object or the run's
  // reader afterwards.
  if (thread_.joinable()) thread_.join();
}

void TThreadNormalize::Start() { thread_ = std::thread([this] { Execute(); }); }

void TThreadNormalize::WaitForEnd(int milliseconds) {
  std::unique_lock lock(endMutex_);
  // The predicate makes a notify that came before the wait harmless; a timeout just returns, so
  // the caller can poll again.
  endSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ended_.load(); });
}

void TThreadNormalize::Execute() {
  try {
    Body();
  } catch (const std::exception& e) {
    // Ends the row as failed instead of leaving the run waiting.
    error_ = messages::MessageOf(e);
    // A message with empty Chinese text falls back to the generic NormalizationFailed message.
    if (error_->Chinese().empty()) error_ = messages::Id::NormalizationFailed;
    status_.running = false;
  }
  {
    // ended_ is set under the waiter's mutex, so WaitForEnd cannot check its predicate and then
    // miss this notify.
    std::lock_guard lock(endMutex_);
    ended_ = true;
  }
  endSignal_.notify_all();
}

void TThreadNormalize::Body() {
  status_.stage = 0;
  if (terminate_) return;
  // A false Measure means a stop; stage and progress stay where they were.
  if (!gainFixed_ && !Measure()) return;
  if (measureOnly_) {
    status_.Advance(10000);
    status_.running = false;
    return;
  }
  status_.stage = 1;
  // Stage 1 raises the timer's hold from 1000 to 2000.
  status_.Advance(1000);
  if (terminate_) return;

  // With a fixed gain nothing was read yet, so this rewind is harmless; otherwise the second pass
  // needs the start again.
  reader_.Rewind();
  status_.stage = 2;
  status_.Advance(2000);
  if (!WriteWithGain()) return;
  status_.stage = 3;
  status_.Advance(10000);
  status_.running = false;
}

// Reads the file once, block by block, for its peak or its loudness.
bool TThreadNormalize::Measure() {
  // At least 1, so the progress scaling never divides by zero when the reader reports no length.
  const int64_t count = std::max<int64_t>(reader_.SampleCount(), 1);
  std::optional<tonvara::audio::LoudnessMeter> meter;
  if (target_.mode == NormalizeMode::Loudness)
    meter.emplace(reader_.StreamSampleRate(), reader_.StreamChannels());
  double peak = 0;
  int64_t position = 0;
  while (true) {
    if (terminate_) return false;
    const TSampleBlock block = reader_.ReadSamples(SliceFrames);
    if (block.Empty()) break;
    if (meter) meter->Add(block);
    else
      for (float sample : block.Samples()) peak = std::max(peak, static_cast<double>(std::fabs(sample)));
    position += block.Frames();
    // Frames are clamped to count, so a reader that reports too short a length cannot push the
    // first pass past 1000.
    status_.Advance(static_cast<int32_t>(MulDiv64(std::min(position, count), 1000, count)));
  }
  // A source that gives no block at all is an error, not a silent gain of 1.
  if (position == 0) throw AudioError(NoReadableAudioText);
  if (meter) {
    gain_ = GainFor(target_, meter->Figures());
    meter_ = std::move(meter);
  } else {
    tonvara::audio::LoudnessFigures figures;
    figures.samplePeak = peak;
    gain_ = GainFor(target_, figures);
  }
  return true;
}

// Reads the file again and writes it with the gain, block by block.
bool TThreadNormalize::WriteWithGain() {
  const int64_t count = std::max<int64_t>(reader_.SampleCount(), 1);
  int64_t position = 0;
  while (true) {
    if (terminate_) return false;
    TSampleBlock block = reader_.ReadSamples(SliceFrames);
    if (block.Empty()) break;
    // Gain first, so the output meter and the writer both see the gained samples.
    transform_.ApplyGain(block, gain_.gain);
    if (outputMeter_) outputMeter_->Add(block);
    writer_.WriteSamples(block);
    position += block.Frames();
    status_.Advance(2000 + static_cast<int32_t>(MulDiv64(std::min(position, count), 8000, count)));
  }
  if (position == 0) throw AudioError(NoReadableAudioText);
  return true;
}

TNormalizationRun::~TNormalizationRun() { worker_.reset(); }

void TNormalizationRun::TransferSamples() {
  stopped_ = false;
  status_.running = true;
  ctx_.state.NormalizeRunning = true;
  ctx_.host.SetTimer1(true);
  limited_ = false;
  const TNormalizeGain* fixed = albumGain_ ? &*albumGain_ : nullptr;
  worker_ = std::make_unique<TThreadNormalize>(ctx_.reader, ctx_.transform, ctx_.writer, Target(), fixed,
                                               outputMeter_ ? &*outputMeter_ : nullptr, status_);
  RunWorker();
  // Read before the worker is destroyed; if RunWorker threw, it had already reset the worker and
  // this line is skipped.
  limited_ = albumGain_ ? albumGain_->limited : worker_->Gain().limited;
  worker_.reset();
}

void TNormalizationRun::RunWorker() {
  worker_->Start();
  WaitForWorker();
  ctx_.host.SetTimer1(false);
  const std::optional<messages::Message> error = worker_->Error();
  if (error) {
    // The reset joins the thread before the error leaves this run.
    worker_.reset();
    throw AudioError(*error);
  }
}

bool TNormalizationRun::PrepareRows() {
  albumGain_ = ctx_.albumGain;
  const TNormalizeTarget target = Target();
  // Nothing to measure when each file gets its own gain or the context already carries an album
  // gain.
  if (!target.album || albumGain_) return true;
  std::vector<tonvara::audio::LoudnessMeter> meters;
  for (int row = 0; row < ctx_.host.RowCount(); ++row) {
    ctx_.host.ProcessMessages();
    // Busy cleared while messages were handled means the run was stopped; albumGain_ then stays
    // unset.
    if (!ctx_.state.Busy) return false;
    ResetRunProgress();
    ctx_.host.ShowProgress(0);
    // Unreadable rows add no meter, so the album gain comes from the readable rows only.
    if (auto meter = MeasureRow(row)) meters.push_back(std::move(*meter));
    if (!ctx_.state.Busy) return false;
  }
  std::vector<const tonvara::audio::LoudnessMeter*> all;
  for (const auto& meter : meters) all.push_back(&meter);
  albumGain_ = GainFor(target, tonvara::audio::LoudnessMeter::Album(all));
  return true;
}

std::optional<tonvara::audio::LoudnessMeter> TNormalizationRun::MeasureRow(int row) {
  const std::string source = ctx_.host.RowPath(row);
  std::optional<tonvara::audio::LoudnessMeter> meter;
  try {
    // A reader left open by an earlier row is closed before this row's source is opened.
    if (ctx_.reader.IsOpen()) ctx_.reader.Close();
    ctx_.reader.OpenRead(source, 0, 1);
    stopped_ = false;
    status_.running = true;
    ctx_.state.NormalizeRunning = true;
    ctx_.host.SetTimer1(true);
    worker_ = TThreadNormalize::Measuring(ctx_.reader, ctx_.transform, status_);
    RunWorker();
    // A stopped worker may have ended partway, so its meter is kept only when no stop came.
    if (!stopped_) meter = std::move(worker_->Meter());
    worker_.reset();
  } catch (const std::exception&) {
    // The row fails with its message when its turn comes.
  }
  // Closed on every path, so the next row and the real run open the reader fresh.
  if (ctx_.reader.IsOpen()) ctx_.reader.Close();
  return meter;
}

TNormalizeTarget TNormalizationRun::Target() const { return NormalizationTarget(ctx_.state); }

messages::Message TNormalizationRun::DoneStatus() const {
  return limited_ ? messages::Id::StatusDoneAtCeiling : messages::Id::StatusDone;
}

// Handles messages until the worker has ended. Once the run is stopped,
// clicks and keys wait until then, so no preview or new run can reach the
// reader while the worker still uses it.
void TNormalizationRun::WaitForWorker() {
  while (!worker_->Ended()) {
    ctx_.host.ProcessMessages(ctx_.state.Busy && ctx_.state.NormalizeRunning);
    SyncState();
    CarryProgressRequests();
    worker_->WaitForEnd(PollMilliseconds);
  }
  // One last sync after the end, so the final stage and progress reach the front end.
  SyncState();
  CarryProgressRequests();
}

// The shared state follows the worker; a stop made by clearing
// NormalizeRunning there reaches the worker too. After a stop the stage
// stays 0, whatever step the worker still finishes.
void TNormalizationRun::SyncState() {
  // A front end that cleared NormalizeRunning counts as a stop before the worker's value is copied
  // over it.
  if (!ctx_.state.NormalizeRunning && status_.running) RequestTermination();
  ctx_.state.NormalizeRunning = status_.running;
  ctx_.state.NormalizeStage = stopped_ ? 0 : status_.stage.load();
}

void TNormalizationRun::CarryProgressRequests() {
  for (int32_t value : status_.TakeProgressRequests()) ctx_.host.ShowProgress(value);
}

void TNormalizationRun::RequestTermination() {
  if (worker_) worker_->RequestTermination();
  stopped_ = true;
  status_.running = false;
  status_.stage = 0;
}

void TNormalizationRun::Timer1Timer() {
  if (!status_.running) return;
  // At 10000 the run is complete and the timer is switched off.
  if (status_.progress == 10000) {
    ctx_.host.SetTimer1(false);
    return;
  }
  int32_t value = status_.progress + TickStep;
  // Example: at 900 while measuring, 900 + 200 = 1100 is held at 1000; in stage 1 the hold is
  // 2000.
  if (status_.stage < 1 && value > 1000) value = 1000;
  if (status_.stage < 2 && value > 2000) value = 2000;
  status_.progress = value;
  ctx_.host.ShowProgress(value);
}
