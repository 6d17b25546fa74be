// The parallel scheduler: up to N files at once, each converted (or
// normalized) by the window's own run on a one-row list, with its own reader,
// writer, encoder settings and transform. Output names are chosen one file
// after another in list order, and a name still promised to an earlier file
// that is being written is waited for, not skipped: so each file gets
// exactly the name it would get with one file at a time, and two files of
// the same caption never share a name. The window's parallel run and
// tonvara-cli both drive it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/messages.h"

#include "core/runs/main_state.h"
#include "core/runs/normalization_gain.h"
#include "core/runs/output_names.h"
#include "core/runs/replay_gain_step.h"
#include "tags/audio_file_info.h"

// One file of the list, as a row of the window's list with its record.
struct JobFile {
  std::string path;
  std::string caption;
  AudioFileinfo record;
  std::string subfolder;  // below the folder it was added with
};

// What every file is converted with.
struct JobSetup {
  TMainState state;                    // format, fades and target level
  std::filesystem::path settingsFile;  // read by every run, never written
  std::string outputDir;               // empty: the stored "Format"/"Dir"
  int32_t voxReadRate = 0;             // Hz VOX sources are read at; 0: the stored rate
  bool normalize = false;
  // The album's normalization gain, measured before the first file; unset
  // for a gain per file.
  std::optional<TNormalizeGain> albumGain;
  // Where outputs with ReplayGain tags go for their album values; they are
  // added in list order once every file has ended.
  TAlbumTags* albumTags = nullptr;
  // The MP3 encoder's command-line text of the settings dialog.
  std::string commandLine;
  // The window keeps a stopped file's shortened output, finished and tagged
  // as its run left it; the command line removes it.
  bool keepStoppedOutputs = false;
  // A copy held at the true-peak ceiling is told in a message (the command
  // line); the window shows it in the row's status only.
  bool ceilingMessage = true;
};

enum class JobOutcome { Done, Failed, Stopped, Skipped };

struct JobResult {
  JobOutcome outcome = JobOutcome::Failed;
  std::string output;  // the output path, when the file got one
  bool replacing = false;  // the output was there before: skipped or replaced
  int64_t clipped = 0;  // samples clipped on their way to the encoder
  std::string status;  // the row status its run gave it; empty when none
};

// Told about each file from the worker that runs it; implementations lock.
class JobObserver {
 public:
  virtual ~JobObserver() = default;
  virtual void JobStarted(std::size_t job) = 0;
  // A message of the run (Chinese, as the window shows it).
  virtual void JobMessage(std::size_t job, const messages::Message& message) = 0;
  // The same message with its kind: an error box or an information box.
  virtual void JobBox(std::size_t job, const messages::Message& message, bool /*error*/) { JobMessage(job, message); }
  // The run set the row's status ("正在转换" once its name is chosen).
  virtual void JobStatus(std::size_t /*job*/, const messages::Message& /*status*/) {}
  virtual void JobFinished(std::size_t job, const JobResult& result) = 0;
};

class JobScheduler {
 public:
  JobScheduler(JobSetup setup, std::vector<JobFile> files, JobObserver& observer);
  JobScheduler(const JobScheduler&) = delete;
  JobScheduler& operator=(const JobScheduler&) = delete;

  // Runs every file with up to `workers` at once and returns when all are
  // done or the run was stopped; `whileWaiting` is called on the calling
  // thread about every `intervalMs` meanwhile.
  void Run(int workers, const std::function<void()>& whileWaiting, int intervalMs);
  // Safe from any thread: running files end at their next block, a file
  // still waiting for its output name gives up without one, and no further
  // file starts.
  void Stop();
  bool Stopped() const { return stop_; }

  std::size_t Count() const { return files_.size(); }
  // A running file's progress, 0..10000.
  int32_t Progress(std::size_t job) const { return progress_[job]; }

 private:
  void Worker();
  JobResult RunJob(std::size_t job);
  std::optional<OutputChoice> ChooseOutputPath(std::size_t job, const OutputRequest& request);
  void PassNaming(std::size_t job);
  void Release(const std::string& output);
  void CollectAlbumTags();

  const JobSetup setup_;
  const std::vector<JobFile> files_;
  JobObserver& observer_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> next_{0};
  std::vector<std::atomic<int32_t>> progress_;
  // Each file's outputs for the album values, put together in list order.
  std::vector<TAlbumTags> albumParts_;

  // The naming turn: file i chooses its name once every file before it has
  // chosen one or has ended without.
  std::mutex namingMutex_;
  std::condition_variable namingTurn_;
  std::vector<bool> passed_;
  std::size_t turn_ = 0;
  std::set<std::string> reserved_;  // names of outputs still being written
  std::set<std::string> claimed_;   // every name given out (skip and update)

  std::mutex endMutex_;
  std::condition_variable ended_;
  int running_ = 0;
};
