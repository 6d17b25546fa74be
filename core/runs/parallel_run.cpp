#include "core/runs/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <map>
#include <thread>
#include <utility>

#include "core/audio/audio_file.h"
#include "core/audio/audio_transform.h"
#include "core/messages/messages.h"
#include "core/runs/file_properties.h"
#include "core/runs/file_run.h"
#include "core/runs/mul_div.h"
#include "core/runs/normalization_run.h"
#include "core/settings/settings_store.h"

namespace {

using tonvara::audio::LoudnessMeter;

// What the workers tell the calling thread, kept until its next pass.
class RowEvents : public JobObserver {
 public:
  struct Box {
    messages::Message text;
    bool error = true;
  };

  void JobStarted(std::size_t) override {}
  void JobMessage(std::size_t job, const messages::Message& text) override { JobBox(job, text, true); }
  void JobBox(std::size_t, const messages::Message& text, bool error) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, error});
  }
  void JobStatus(std::size_t job, const messages::Message& status) override {
    std::lock_guard lock(mutex_);
    statuses_.emplace_back(job, status);
  }
  void JobFinished(std::size_t job, const JobResult&) override {
    std::lock_guard lock(mutex_);
    finished_.push_back(job);
  }

  std::vector<std::pair<std::size_t, messages::Message>> TakeStatuses() {
    std::lock_guard lock(mutex_);
    return std::exchange(statuses_, {});
  }
  std::vector<std::size_t> TakeFinished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
  }
  std::optional<Box> TakeBox() {
    std::lock_guard lock(mutex_);
    if (boxes_.empty()) return std::nullopt;
    Box box = std::move(boxes_.front());
    boxes_.pop_front();
    return box;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::size_t, messages::Message>> statuses_;
  std::vector<std::size_t> finished_;
  std::deque<Box> boxes_;
};

// The calling thread's side of the rows: statuses, boxes and progress.
class RowDisplay {
 public:
  RowDisplay(IRunHost& host, const std::vector<JobFile>& files) : host_(host), weights_(files.size()) {
    // Each row counts with its listed length, so the bar shows the frames
    // done over the frames of all rows; a list where some row has no length
    // counts every row with its file's size instead.
    const bool lengths = std::all_of(files.begin(), files.end(), [](const JobFile& f) { return f.record.Duration > 0; });
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::error_code ec;
      const auto size = lengths ? 0 : std::filesystem::file_size(files[i].path, ec);
      weights_[i] = lengths ? files[i].record.Duration : ec || size == 0 ? 1 : static_cast<int64_t>(size);
      total_ += weights_[i];
    }
  }

  // Carries the workers' news to the host; with `oneBox`, shows at most one
  // box, so the others are shown at later passes while the workers go on.
  void Update(RowEvents& events, const JobScheduler& scheduler, bool oneBox) {
    for (const auto& [job, status] : events.TakeStatuses()) {
      host_.SetRowStatus(static_cast<int>(job), status);
      if (status.Chinese() == status::Converting) running_.emplace(job, 0);
    }
    for (std::size_t job : events.TakeFinished()) {
      running_.erase(job);
      done_ += weights_[job];
      host_.ShowRowProgress(static_cast<int>(job), -1);
    }
    int64_t progress = done_ * 10000;
    for (auto& [job, own] : running_) {
      // A row's run sets its progress back to 0 as it ends; until the end
      // arrives here, the row keeps what it showed.
      own = std::max(own, scheduler.Progress(job));
      progress += weights_[job] * own;
      host_.ShowRowProgress(static_cast<int>(job), own);
    }
    host_.ShowProgress(static_cast<int32_t>(std::min<int64_t>(progress / total_, 10000)));
    do {
      const auto box = events.TakeBox();
      if (!box) return;
      if (box->error)
        host_.ShowError(box->text);
      else
        host_.ShowInfo(box->text);
    } while (!oneBox);
  }

 private:
  IRunHost& host_;
  std::vector<int64_t> weights_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  std::map<std::size_t, int32_t> running_;  // running rows and their progress
};

// One row's source measured as the run of one row at a time measures it;
// empty when it is missing, cannot be read, or the measuring was stopped.
std::optional<LoudnessMeter> MeasureFile(const std::string& path, int32_t voxRate, const std::atomic<bool>& stop) {
  TAudioFile2 reader;
  reader.SetEnabled(true);
  TAudioTransform2 transform;
  TNormalizeStatus status;
  try {
    reader.SetVoxFormat(voxRate);
    reader.OpenRead(path, 0, 1);
  } catch (const std::exception&) {
    return std::nullopt;  // the row fails with its message when it runs
  }
  auto worker = TThreadNormalize::Measuring(reader, transform, status);
  worker->Start();
  while (!worker->Ended()) {
    if (stop) worker->RequestTermination();
    worker->WaitForEnd(TNormalizationRun::PollMilliseconds);
  }
  if (stop || worker->Error() || !worker->Meter()) return std::nullopt;
  return std::move(worker->Meter());
}

}  // namespace

void TParallelRun::Run(int workers) {
  IRunHost& host = ctx_.host;
  TMainState& state = ctx_.state;
  if (!MayStartRun(ctx_)) return;
  ActiveRun active(ctx_.runActive);

  if (state.Playing) host.StopPreview();
  state.Busy = true;
  if (ConfigureRunOutput(ctx_, state.OutputFormat)) {
    if (const auto folder = PrepareRunFolder(ctx_)) RunRows(workers, *folder);
  }
  host.ResetProgressAfterRun();
  state.Busy = false;
}

std::vector<JobFile> TParallelRun::ListedRows() const {
  std::vector<JobFile> files;
  for (int row = 0; row < ctx_.host.RowCount(); ++row)
    files.push_back(
        {ctx_.host.RowPath(row), ctx_.host.RowCaption(row), ctx_.host.RowRecord(row), ctx_.host.RowSubfolder(row)});
  return files;
}

JobSetup TParallelRun::Setup(const std::string& folder) const {
  JobSetup setup;
  // Each row's run starts from the shared state as a run of its own would.
  setup.state = ctx_.state;
  setup.state.Busy = false;
  setup.state.Adding = false;
  setup.state.Playing = false;
  setup.state.NormalizeRunning = false;
  setup.state.NormalizeStage = 0;
  setup.state.FileInfos.clear();
  setup.settingsFile = ctx_.store.FileName();
  setup.outputDir = folder;
  setup.voxReadRate = ctx_.voxReadRate > 0 ? ctx_.voxReadRate : VoxReadRate(&ctx_.store);
  setup.normalize = kind_ == Kind::Normalization;
  setup.albumGain = ctx_.albumGain;
  setup.commandLine = ctx_.host.CommandLineText();
  setup.keepStoppedOutputs = true;
  setup.ceilingMessage = false;
  return setup;
}

void TParallelRun::RunRows(int workers, const std::string& folder) {
  IRunHost& host = ctx_.host;
  const std::vector<JobFile> files = ListedRows();
  JobSetup setup = Setup(folder);
  TAlbumTags album;
  if (ctx_.state.ReplayGain) setup.albumTags = &album;
  const TNormalizeTarget target = NormalizationTarget(ctx_.state);
  if (setup.normalize && target.album && !setup.albumGain) {
    setup.albumGain = MeasureAlbum(files, workers, setup.voxReadRate);
    if (!setup.albumGain) return;
  }

  RowEvents events;
  RowDisplay display(host, files);
  JobScheduler scheduler(std::move(setup), files, events);
  // The store and the context's other objects may be gone once a pass has
  // handled the window's close; the passes use the host and the state only.
  scheduler.Run(
      workers,
      [&] {
        host.ProcessMessages();
        if (!ctx_.state.Busy) scheduler.Stop();
        display.Update(events, scheduler, true);
      },
      PassMilliseconds);
  display.Update(events, scheduler, false);
  // Album values only for a whole list; after a stop the outputs keep
  // their track values.
  if (!scheduler.Stopped() && ctx_.state.Busy) WriteAlbumReplayGain(album);
}

std::optional<TNormalizeGain> TParallelRun::MeasureAlbum(const std::vector<JobFile>& files, int workers,
                                                         int32_t voxRate) {
  std::vector<std::optional<LoudnessMeter>> meters(files.size());
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> measured{0};
  const int count = std::clamp(workers, 1, static_cast<int>(files.size()));
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&] {
      for (std::size_t row = next++; row < files.size() && !stop; row = next++) {
        meters[row] = MeasureFile(files[row].path, voxRate, stop);
        ++measured;
      }
    });
  }
  // The bar covers the measuring as the first tenth of each row does.
  while (measured < files.size() && !stop) {
    ctx_.host.ProcessMessages();
    if (!ctx_.state.Busy) stop = true;
    ctx_.host.ShowProgress(static_cast<int32_t>(MulDiv64(static_cast<int64_t>(measured), 1000,
                                                          static_cast<int64_t>(files.size()))));
    std::this_thread::sleep_for(std::chrono::milliseconds(PassMilliseconds));
  }
  for (std::thread& t : threads) t.join();
  if (stop || !ctx_.state.Busy) return std::nullopt;

  std::vector<const LoudnessMeter*> all;
  for (const auto& meter : meters)
    if (meter) all.push_back(&*meter);
  return GainFor(NormalizationTarget(ctx_.state), LoudnessMeter::Album(all));
}

void TParallelRun::WriteAlbumReplayGain(TAlbumTags& album) {
  const std::vector<messages::Message> problems = album.WriteAlbumValues();
  if (problems.empty()) return;
  messages::Message text = messages::Id::CannotWriteAlbumGain;
  for (const messages::Message& problem : problems) text = messages::Message(messages::Id::NextLine, {text, problem});
  ctx_.host.ShowError(text);
}
