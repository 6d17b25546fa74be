// The steps that the conversion run and the normalization run share: the
// start checks, the format configuration, the output folder, the walk over
// the rows with their output names and statuses, the tag transfer, a failed
// row's clean-up, and the end-of-run reset. Each run supplies how a row's
// samples get from the reader to the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/audio/replay_gain_meter.h"
#include "core/messages/messages.h"
#include "core/runs/output_names.h"
#include "core/runs/replay_gain_step.h"
#include "core/runs/run_host.h"

// The statuses of a row, in Chinese as the window's list shows them.
namespace status {
constexpr const char* ChineseText(messages::Id id) { return messages::Text(id, messages::Language::Chinese).data(); }
inline constexpr const char* Converting = ChineseText(messages::Id::StatusConverting);
inline constexpr const char* Done = ChineseText(messages::Id::StatusDone);
// A loudness-normalized copy whose gain stopped at the true-peak ceiling.
inline constexpr const char* DoneAtCeiling = ChineseText(messages::Id::StatusDoneAtCeiling);
inline constexpr const char* Failed = ChineseText(messages::Id::StatusFailed);
// A row whose output is there from before (skip, or update with a source
// that is not newer).
inline constexpr const char* Skipped = ChineseText(messages::Id::StatusSkipped);

// "完成", or for an output some of whose samples had to be clipped (damaged
// or over-loud sources), "完成" followed by how many.
messages::Message DoneWithClipping(int64_t clipped);
// True for the Chinese text of every status DoneWithClipping gives.
bool IsDone(const std::string& text);
}  // namespace status

// The cause for a source that gives no samples at all: it was cut short or
// damaged after it was added. Its row fails, as an empty output would look
// like a finished one.
inline constexpr messages::Id NoReadableAudioText = messages::Id::NoReadableAudioCause;

// Whether a run of the list may start now: it has rows (otherwise a box
// asks for files first) and no run or adding is under way.
bool MayStartRun(TRunContext& ctx);

// Marks a run of the list as under way (the context's run flag) for its
// life, and clears the mark however the run ends.
class ActiveRun {
 public:
  explicit ActiveRun(bool& flag) : flag_(flag) { flag_ = true; }
  ~ActiveRun() { flag_ = false; }
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;

 private:
  bool& flag_;
};

// The start checks of a run, before its first row: the writer and the
// encoder set up for `format` (false, after the error box, when the stored
// settings cannot be used).
bool ConfigureRunOutput(TRunContext& ctx, int32_t format);
// The run's output folder, ending in "/", made when missing and kept in the
// shared state; empty, after the error box, when it cannot be made.
std::optional<std::string> PrepareRunFolder(TRunContext& ctx);

class TFileRun {
 public:
  explicit TFileRun(TRunContext& context) : ctx_(context) {}
  virtual ~TFileRun() = default;
  TFileRun(const TFileRun&) = delete;
  TFileRun& operator=(const TFileRun&) = delete;

  // The whole run over every row; returns when it has ended or was stopped.
  void Run();

 protected:
  // "" for converted files, "Nor_" for normalized copies.
  virtual std::string OutputPrefix() const = 0;
  // Called at the start of each row and at the end of the run, before the
  // progress is set to 0.
  virtual void ResetRunProgress() {}
  // Moves the open reader's samples to the open writer; throws on failure.
  virtual void TransferSamples() = 0;
  // The status of a row whose output is finished.
  virtual messages::Message DoneStatus() const { return messages::Id::StatusDone; }
  // Called after the output folder is ready and before the first row;
  // false ends the run (a stop).
  virtual bool PrepareRows() { return true; }

  // The meter of what the current row's TransferSamples writes, when the
  // outputs get ReplayGain tags; fed with every block after its gain.
  std::optional<tonvara::audio::ReplayGainMeter> outputMeter_;

  TRunContext& ctx_;
  // Fixed at the start, so a change of the selector during a run takes
  // effect at the next run.
  int32_t format_ = 0;
  bool fadeIn_ = false;
  bool fadeOut_ = false;
  int32_t fadeInTime_ = 5;
  int32_t fadeOutTime_ = 5;

 private:
  bool Configure();
  bool PrepareOutputFolder();
  void RunRows();
  // The row's output request: its folder below the run's (the kept tree and
  // the pattern's folders) and its name.
  OutputRequest RowRequest(int row, const std::string& source) const;
  std::optional<OutputChoice> ChooseRowOutput(int row, const OutputRequest& request);
  // Converts the row again into a new file beside the older output, which it
  // replaces only once complete.
  void ReplaceRow(int row, const std::string& source, const std::string& output);
  // False when the row failed (its error shown, its status set).
  bool ConvertRow(int row, const std::string& source, const std::string& output);
  void FailRow(int row, const std::string& source, const std::string& output, bool outputFinished,
               const messages::Message& cause);
  void Finish();

  void WriteAlbumReplayGain();

  std::string extension_;
  std::string folder_;  // ends in "/"
  bool replayGain_ = false;  // this run's outputs get ReplayGain tags
  TAlbumTags ownAlbumTags_;
  // Output names given to rows of this run (skip and update choose among
  // the others).
  std::set<std::string> claimed_;
};
