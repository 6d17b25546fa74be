#include "core/runs/job_scheduler.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "core/runs/conversion_run.h"
#include "core/runs/normalization_run.h"
#include "core/runs/output_names.h"
#include "core/runs/run_host.h"
#include "core/audio/audio_file.h"
#include "core/audio/audio_transform.h"
#include "core/audio/lame_encoder.h"
#include "core/settings/settings_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's side of a run, for a list of one row and no window: progress
// goes to the scheduler, boxes to the observer, the stop request arrives at
// every message pass, and the timer ticks from the run's own passes.
class JobHost : public IRunHost {
 public:
  JobHost(const JobFile& file, TMainState& state, std::atomic<int32_t>& progress, const std::atomic<bool>& stop,
          std::function<void(const messages::Message&, bool error)> message,
          std::function<void(const messages::Message&)> statusChanged, std::string commandLine)
      : file_(file),
        state_(state),
        progress_(progress),
        stop_(stop),
        message_(std::move(message)),
        statusChanged_(std::move(statusChanged)),
        commandLine_(std::move(commandLine)) {}

  std::function<void()> timerTick;
  std::string status;  // empty until the run gives the row one; in Chinese, as status:: has them
  bool sawStop = false;  // the run was told to stop while it worked

  int RowCount() const override { return 1; }
  std::string RowCaption(int) const override { return file_.caption; }
  std::string RowPath(int) const override { return file_.path; }
  void SetRowStatus(int, const messages::Message& text) override {
    status = text.Chinese();
    statusChanged_(text);
  }
  AudioFileinfo RowRecord(int) const override { return file_.record; }
  std::string RowSubfolder(int) const override { return file_.subfolder; }

  void ShowInfo(const messages::Message& text) override { message_(text, false); }
  void ShowError(const messages::Message& text) override { message_(text, true); }

  void ShowProgress(int32_t value) override { progress_ = state_.Busy ? std::clamp(value, 0, 10000) : 0; }
  void ResetProgressAfterRun() override {
    progress_ = 0;
    state_.Busy = false;
  }

  void ProcessMessages(bool) override {
    if (stop_ && state_.Busy) {
      // What the window's stop command does.
      sawStop = true;
      state_.Busy = false;
      state_.NormalizeRunning = false;
    }
    if (timerOn_ && timerTick && Clock::now() - lastTick_ >= TimerInterval) {
      lastTick_ += TimerInterval;
      timerTick();
    }
  }
  void SetTimer1(bool on) override {
    timerOn_ = on;
    lastTick_ = Clock::now();
  }
  void StopPreview() override { state_.Playing = false; }
  // The settings dialog's command-line box is never stored; the front end
  // passes its text.
  std::string CommandLineText() const override { return commandLine_; }

 private:
  static constexpr std::chrono::milliseconds TimerInterval{1000};

  const JobFile& file_;
  TMainState& state_;
  std::atomic<int32_t>& progress_;
  const std::atomic<bool>& stop_;
  std::function<void(const messages::Message&, bool)> message_;
  std::function<void(const messages::Message&)> statusChanged_;
  std::string commandLine_;
  bool timerOn_ = false;
  Clock::time_point lastTick_;
};

bool OnDisk(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

JobScheduler::JobScheduler(JobSetup setup, std::vector<JobFile> files, JobObserver& observer)
    : setup_(std::move(setup)),
      files_(std::move(files)),
      observer_(observer),
      progress_(files_.size()),
      albumParts_(files_.size()),
      passed_(files_.size()) {}

void JobScheduler::Stop() {
  stop_ = true;
  std::lock_guard lock(namingMutex_);
  namingTurn_.notify_all();
}

void JobScheduler::Run(int workers, const std::function<void()>& whileWaiting, int intervalMs) {
  const int count = std::clamp(workers, 1, static_cast<int>(std::max<std::size_t>(files_.size(), 1)));
  running_ = count;
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back([this] { Worker(); });
  {
    std::unique_lock lock(endMutex_);
    while (running_ > 0) {
      ended_.wait_for(lock, std::chrono::milliseconds(intervalMs));
      if (running_ == 0) break;
      lock.unlock();
      if (whileWaiting) whileWaiting();
      lock.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  CollectAlbumTags();
}

// In list order, so the album values do not depend on which file ended first.
void JobScheduler::CollectAlbumTags() {
  if (!setup_.albumTags) return;
  for (TAlbumTags& part : albumParts_) setup_.albumTags->TakeAll(part);
}

void JobScheduler::Worker() {
  while (!stop_) {
    const std::size_t job = next_++;
    if (job >= files_.size()) break;
    observer_.JobStarted(job);
    const JobResult result = RunJob(job);
    observer_.JobFinished(job, result);
    Release(result.output);
  }
  std::lock_guard lock(endMutex_);
  --running_;
  ended_.notify_all();
}

JobResult JobScheduler::RunJob(std::size_t job) {
  TMainState state = setup_.state;
  TSettingsStore store(setup_.settingsFile);
  TAudioFile2 reader;
  TAudioFile2 writer;
  reader.SetEnabled(true);
  writer.SetEnabled(true);
  TAudioFile2LameEnc encoder;
  TAudioTransform2 transform;
  JobHost host(
      files_[job], state, progress_[job], stop_,
      [this, job](const messages::Message& text, bool error) { observer_.JobBox(job, text, error); },
      [this, job](const messages::Message& text) { observer_.JobStatus(job, text); }, setup_.commandLine);

  JobResult result;
  TRunContext context{state, store, reader, writer, encoder, transform, host};
  context.outputDir = setup_.outputDir;
  context.albumTags = setup_.albumTags ? &albumParts_[job] : nullptr;
  context.albumGain = setup_.albumGain;
  context.voxReadRate = setup_.voxReadRate;
  context.outputPath = [&](int, const OutputRequest& request) {
    auto choice = ChooseOutputPath(job, request);
    if (choice) {
      result.output = choice->path;
      result.replacing = choice->existing;
    }
    return choice;
  };
  try {
    if (setup_.normalize) {
      TNormalizationRun run(context);
      host.timerTick = [&run] { run.Timer1Timer(); };
      run.Run();
    } else {
      TConversionRun run(context);
      run.Run();
    }
  } catch (const std::exception& e) {
    host.ShowError(messages::Message(messages::Id::ConversionFailed, {files_[job].path, messages::MessageOf(e)}));
    host.SetRowStatus(0, messages::Id::StatusFailed);
  }
  PassNaming(job);
  result.status = host.status;

  if (host.sawStop && setup_.keepStoppedOutputs) {
    result.outcome = JobOutcome::Stopped;
  } else if (host.sawStop) {
    // A stopped file's output is cut short; it must not look finished. The
    // writer never replaces a file, so what is there is this file's own
    // (an older output that was to be replaced is left as it was).
    result.outcome = JobOutcome::Stopped;
    if (!result.output.empty() && !result.replacing && OnDisk(result.output)) {
      std::error_code ec;
      std::filesystem::remove(result.output, ec);
    }
  } else {
    const bool atCeiling = host.status == status::DoneAtCeiling;
    if (atCeiling && setup_.ceilingMessage)
      observer_.JobMessage(job, messages::Message(messages::Id::GainAtCeiling, {files_[job].path}));
    result.outcome = status::IsDone(host.status)     ? JobOutcome::Done
                     : host.status == status::Skipped ? JobOutcome::Skipped
                                                      : JobOutcome::Failed;
    if (result.outcome == JobOutcome::Done) result.clipped = writer.ClippedSamples();
  }
  return result;
}

std::optional<OutputChoice> JobScheduler::ChooseOutputPath(std::size_t job, const OutputRequest& request) {
  std::unique_lock lock(namingMutex_);
  namingTurn_.wait(lock, [&] { return turn_ == job || stop_; });
  // A name promised to an earlier file is free again if that file fails and
  // taken if it finishes: its end decides, as it would one file at a time.
  const auto reserved = [&](const std::string& p) {
    if (reserved_.count(p) == 0) return false;
    namingTurn_.wait(lock, [&] { return reserved_.count(p) == 0 || stop_; });
    return stop_ || OnDisk(p);
  };
  // Skip and update pass over every name an earlier file of the run was given.
  const auto claimed = [&](const std::string& p) { return claimed_.count(p) > 0; };
  std::optional<OutputChoice> choice;
  if (request.existing == ExistingOutputs::Number) {
    choice = ChooseOutput(request, reserved);
  } else {
    choice = ChooseOutput(request, claimed);
  }
  // Stopped while it waited: the file ends without a name, before it
  // wrote anything, as a row the stop kept from starting.
  if (stop_) choice.reset();
  if (choice && request.existing != ExistingOutputs::Number) claimed_.insert(choice->path);
  if (choice && !choice->existing) reserved_.insert(choice->path);
  lock.unlock();
  PassNaming(job);
  return choice;
}

void JobScheduler::PassNaming(std::size_t job) {
  std::lock_guard lock(namingMutex_);
  passed_[job] = true;
  while (turn_ < passed_.size() && passed_[turn_]) ++turn_;
  namingTurn_.notify_all();
}

// Once a file has ended, its output is on the disk (or was removed, and the
// name is free again, as it would be for the next row of the window's run).
void JobScheduler::Release(const std::string& output) {
  if (output.empty()) return;
  std::lock_guard lock(namingMutex_);
  reserved_.erase(output);
  namingTurn_.notify_all();
}

