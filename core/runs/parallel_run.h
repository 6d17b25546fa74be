// The window's conversion or normalization run with up to N rows at once.
// The rows run on the scheduler's workers, each with its own reader, writer
// and encoder; the calling thread only talks to the host: it handles the
// messages, sets each row's status as that row starts and ends, shows the
// whole run's progress and each running row's own, and shows the workers'
// boxes one at a time while the workers go on. Output names, tags, failed
// rows and the end of a stop are as in the run of one row at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/runs/job_scheduler.h"
#include "core/runs/run_host.h"

class TParallelRun {
 public:
  enum class Kind { Conversion, Normalization };
  // How often the calling thread handles messages and draws, in ms.
  static constexpr int PassMilliseconds = 40;

  TParallelRun(TRunContext& context, Kind kind) : ctx_(context), kind_(kind) {}
  TParallelRun(const TParallelRun&) = delete;
  TParallelRun& operator=(const TParallelRun&) = delete;

  // The whole run over every row with up to `workers` rows at once; returns
  // when it has ended or was stopped (Busy cleared by the front end's stop
  // command).
  void Run(int workers);

 private:
  std::vector<JobFile> ListedRows() const;
  JobSetup Setup(const std::string& folder) const;
  // The one gain of an album-wide normalization: every row measured on the
  // workers, put together in row order. Empty after a stop.
  std::optional<TNormalizeGain> MeasureAlbum(const std::vector<JobFile>& files, int workers, int32_t voxRate);
  void RunRows(int workers, const std::string& folder);
  void WriteAlbumReplayGain(TAlbumTags& album);

  TRunContext& ctx_;
  const Kind kind_;
};
