// What the conversion and normalization runs need from the program that
// drives them (the main window, or a command-line front end): the list rows,
// their tag records, message boxes, the progress display, the message pump,
// the timer and the preview. The runs hold no widgets; a front end adapts its
// own to this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/messages/messages.h"
#include "core/runs/main_state.h"
#include "core/runs/normalization_gain.h"
#include "core/runs/output_names.h"
#include "tags/audio_file_info.h"

class TAlbumTags;

class IAudioFile2;
class IAudioFile2LameEnc;
class IAudioTransform2;
class TSettingsStore;

class IRunHost {
 public:
  virtual ~IRunHost() = default;

  // The list rows, first to last: caption, full source path, status text.
  virtual int RowCount() const = 0;
  virtual std::string RowCaption(int row) const = 0;
  virtual std::string RowPath(int row) const = 0;
  virtual void SetRowStatus(int row, const messages::Message& status) = 0;
  // The row's tag record; an empty one when the row has none.
  virtual AudioFileinfo RowRecord(int row) const = 0;
  // The row's source folder below the folder it was added with ("A/B"); ""
  // for a file added on its own.
  virtual std::string RowSubfolder(int /*row*/) const { return {}; }

  // An information box with an OK button; the standard error box. The
  // front end shows texts in its own language (the window in Chinese).
  virtual void ShowInfo(const messages::Message& text) = 0;
  virtual void ShowError(const messages::Message& text) = 0;

  // Progress of the current file, 0..10000; shown as 0 while not busy.
  virtual void ShowProgress(int32_t value) = 0;
  // A running row's own progress, 0..10000, while several rows run at
  // once; -1 once the row has ended. Nothing by default.
  virtual void ShowRowProgress(int /*row*/, int32_t /*value*/) {}
  // End of a run: progress 0 while still busy, then Busy := false, then the
  // percentage text blanked.
  virtual void ResetProgressAfterRun() = 0;

  // Handles pending messages (stop commands, the close request, repaints,
  // timer ticks). With `userInput` false, clicks and keys wait for a later
  // pass.
  virtual void ProcessMessages(bool userInput = true) = 0;
  // Starts or stops the 1000 ms timer whose ticks call the normalization
  // run's Timer1Timer.
  virtual void SetTimer1(bool on) = 0;
  // Stops a playing preview (status "停止"), so it never reads the shared
  // reader during a run.
  virtual void StopPreview() = 0;
  // The settings dialog's current command-line text for the MP3 encoder.
  virtual std::string CommandLineText() const = 0;
};

// Everything a run works with, owned by the front end.
struct TRunContext {
  TMainState& state;
  TSettingsStore& store;
  IAudioFile2& reader;
  IAudioFile2& writer;
  IAudioFile2LameEnc& encoder;
  IAudioTransform2& transform;
  IRunHost& host;
  // A run is on the stack, also after a stop cleared Busy and before the run
  // has closed its files; no second run may start on the same objects then.
  bool runActive = false;
  // When not empty, the output folder instead of the stored "Format"/"Dir"
  // (a front end's own option; nothing is written to the store).
  std::string outputDir{};
  // When above 0, the rate VOX sources are read at instead of the stored
  // read rate (a front end's own option).
  int32_t voxReadRate = 0;
  // When set, chooses a row's output instead of ChooseOutput (empty when no
  // name is free), so that runs working side by side never pick the same name.
  std::function<std::optional<OutputChoice>(int row, const OutputRequest& request)> outputPath{};
  // When set, the outputs for album ReplayGain go here and the front end
  // adds the album values once all its runs are done; otherwise the run
  // adds them itself at its end.
  TAlbumTags* albumTags = nullptr;
  // When set, the normalization gain of every row (the front end measured
  // the whole list first); otherwise an album-wide normalization measures
  // the list itself.
  std::optional<TNormalizeGain> albumGain{};
};
