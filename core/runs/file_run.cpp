#include "core/runs/file_run.h"
#include "core/messages/messages.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/runs/file_properties.h"
#include "core/runs/output_format.h"
#include "core/runs/name_pattern.h"
#include "core/runs/output_names.h"
#include "core/audio/audio.h"
#include "core/settings/settings_store.h"
#include "tags/tag_file.h"
#include "tags/tag_transfer.h"

namespace fs = std::filesystem;

namespace {

// Makes the folder when it is missing; the error text when it cannot.
std::optional<messages::Message> MakeFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return std::nullopt;
  fs::create_directories(folder, ec);
  if (fs::is_directory(folder)) return std::nullopt;
  messages::Message text(messages::Id::CannotCreateOutputFolder, {folder});
  if (ec) return messages::Message(messages::Id::NextLine, {text, ec.message()});
  return text;
}

}  // namespace

messages::Message status::DoneWithClipping(int64_t clipped) {
  if (clipped <= 0) return messages::Id::StatusDone;
  return messages::Message(messages::Id::StatusDoneClipped, {std::to_string(clipped)});
}

bool status::IsDone(const std::string& text) { return text.rfind(Done, 0) == 0; }

void TFileRun::Run() {
  IRunHost& host = ctx_.host;
  TMainState& state = ctx_.state;
  if (!MayStartRun(ctx_)) return;
  ActiveRun active(ctx_.runActive);

  if (state.Playing) host.StopPreview();
  state.Busy = true;
  format_ = state.OutputFormat;
  fadeIn_ = state.FadeIn;
  fadeOut_ = state.FadeOut;
  fadeInTime_ = state.FadeInTime;
  fadeOutTime_ = state.FadeOutTime;
  ownAlbumTags_.Clear();
  claimed_.clear();
  if (Configure() && PrepareOutputFolder() && PrepareRows()) {
    RunRows();
    // Album values only for a whole list; after a stop the outputs keep
    // their track values.
    if (state.Busy) WriteAlbumReplayGain();
  }
  Finish();
}

bool TFileRun::Configure() {
  extension_ = OutputExtension(format_);
  // Only the formats that carry tags are measured for them.
  replayGain_ = ctx_.state.ReplayGain && tags::HasTagFormat(extension_);
  return ConfigureRunOutput(ctx_, format_);
}

bool TFileRun::PrepareOutputFolder() {
  auto folder = PrepareRunFolder(ctx_);
  if (!folder) return false;
  folder_ = *folder;
  return true;
}

bool MayStartRun(TRunContext& ctx) {
  if (ctx.host.RowCount() == 0) {
    ctx.host.ShowInfo(messages::Id::AddFilesFirst);
    return false;
  }
  return !(ctx.state.Busy || ctx.state.Adding || ctx.runActive);
}

bool ConfigureRunOutput(TRunContext& ctx, int32_t format) {
  if (OutputExtension(format).empty()) {
    ctx.host.ShowError(messages::Message(messages::Id::UnknownOutputFormat, {std::to_string(format)}));
    return false;
  }
  try {
    ConfigureOutputFormat(format, ctx.store, ctx.writer, ctx.encoder, ctx.host.CommandLineText());
    if (ctx.writer.IsOpen()) ctx.writer.Close();
  } catch (const std::exception& e) {
    ctx.host.ShowError(messages::Message(messages::Id::BadOutputFormatSettings, {messages::MessageOf(e)}));
    return false;
  }
  return true;
}

std::optional<std::string> PrepareRunFolder(TRunContext& ctx) {
  std::string folder = ctx.outputDir.empty() ? ctx.store.Read(keys::FormatDir) : ctx.outputDir;
  if (folder.empty()) folder = DefaultOutputDir();
  if (folder.back() != '/') folder += '/';
  // The folder in memory ends with the separator, as the run uses it.
  ctx.state.OutputDir = folder;
  if (const auto cause = MakeFolder(folder)) {
    ctx.host.ShowError(*cause);
    return std::nullopt;
  }
  return folder;
}

void TFileRun::RunRows() {
  IRunHost& host = ctx_.host;
  for (int row = 0; row < host.RowCount(); ++row) {
    host.ProcessMessages();
    if (!ctx_.state.Busy) return;
    ResetRunProgress();
    host.ShowProgress(0);

    const std::string source = host.RowPath(row);
    std::error_code ec;
    if (!fs::exists(source, ec)) {
      host.ShowInfo(messages::Message(messages::Id::Removed, {source}));
      continue;
    }
    // A folder removed during the run is made again, as at the start.
    if (const auto cause = MakeFolder(folder_)) {
      host.ShowError(messages::Message(messages::Id::ConversionFailed, {source, *cause}));
      host.SetRowStatus(row, messages::Id::StatusFailed);
      continue;
    }
    const OutputRequest request = RowRequest(row, source);
    const auto output = ChooseRowOutput(row, request);
    if (!output) {
      // A parallel run stopped while this row waited for its name.
      host.ProcessMessages();
      if (!ctx_.state.Busy) return;
      host.ShowError(messages::Message(messages::Id::NoFreeOutputName,
                                       {source, request.folder, request.prefix + request.name.whole}));
      host.SetRowStatus(row, messages::Id::StatusFailed);
      continue;
    }
    if (output->existing && (ctx_.state.Existing != static_cast<int32_t>(ExistingOutputs::Update) ||
                             !SourceIsNewer(source, output->path))) {
      host.SetRowStatus(row, messages::Id::StatusSkipped);
      continue;
    }
    // The tree's and the pattern's folders are made as a row needs them.
    if (const auto cause = MakeFolder(request.folder)) {
      host.ShowError(messages::Message(messages::Id::ConversionFailed, {source, *cause}));
      host.SetRowStatus(row, messages::Id::StatusFailed);
      continue;
    }
    host.SetRowStatus(row, messages::Id::StatusConverting);
    if (output->existing)
      ReplaceRow(row, source, output->path);
    else
      ConvertRow(row, source, output->path);
  }
}

OutputRequest TFileRun::RowRequest(int row, const std::string& source) const {
  const IRunHost& host = ctx_.host;
  return RowOutputRequest(ctx_.state, folder_, OutputPrefix(), extension_,
                          {source, host.RowCaption(row), host.RowRecord(row), host.RowSubfolder(row)});
}

std::optional<OutputChoice> TFileRun::ChooseRowOutput(int row, const OutputRequest& request) {
  if (ctx_.outputPath) return ctx_.outputPath(row, request);
  // One row at a time, earlier outputs are on the disk already (a failed
  // row's name is free again); skip and update also pass over every name
  // an earlier row was given, so no row takes another row's older output.
  if (request.existing == ExistingOutputs::Number) return ChooseOutput(request, nullptr);
  auto choice = ChooseOutput(request, [this](const std::string& path) { return claimed_.count(path) > 0; });
  if (choice) claimed_.insert(choice->path);
  return choice;
}

void TFileRun::ReplaceRow(int row, const std::string& source, const std::string& output) {
  const std::string fresh = ReplacementPath(output, extension_);
  if (!ConvertRow(row, source, fresh)) return;
  TAlbumTags& album = ctx_.albumTags ? *ctx_.albumTags : ownAlbumTags_;
  std::error_code ec;
  // A stopped row's output is cut short: the older one stays.
  if (!ctx_.state.Busy) {
    fs::remove(fresh, ec);
    album.Moved(fresh, {});
    ctx_.host.SetRowStatus(row, messages::Id::StatusSkipped);
    return;
  }
  fs::rename(fresh, output, ec);
  album.Moved(fresh, ec ? std::string() : output);
  if (ec) {
    fs::remove(fresh, ec);
    ctx_.host.ShowError(messages::Message(
        messages::Id::ConversionFailed,
        {source, messages::Message(messages::Id::CannotReplaceOutput, {output})}));
    ctx_.host.SetRowStatus(row, messages::Id::StatusFailed);
  }
}

bool TFileRun::ConvertRow(int row, const std::string& source, const std::string& output) {
  IAudioFile2& reader = ctx_.reader;
  IAudioFile2& writer = ctx_.writer;
  bool outputFinished = false;
  try {
    if (reader.IsOpen()) reader.Close();
    // The reader may have been given another rate since the row was listed.
    reader.SetVoxFormat(ctx_.voxReadRate > 0 ? ctx_.voxReadRate : VoxReadRate(&ctx_.store));
    reader.OpenRead(source, 0, 1);

    if (writer.IsOpen()) writer.Close();
    writer.SetInputFormat(reader.StreamSampleRate(), reader.StreamChannels());
    // FLAC "as the source" writes the source's own depth.
    writer.SetInputSampleBits(reader.StreamSampleBits());
    writer.OpenWrite(output, 0);
    writer.SetInputFormat(reader.StreamSampleRate(), reader.StreamChannels());

    outputMeter_.reset();
    if (replayGain_) outputMeter_.emplace(reader.StreamSampleRate(), reader.StreamChannels());
    TransferSamples();

    reader.Close();
    writer.Close();
    outputFinished = true;
    const AudioFileinfo record = ctx_.host.RowRecord(row);
    if (outputMeter_) {
      const ReplayGainValues values = TrackReplayGain(outputMeter_->Figures());
      TransferTags(source, output, record, &values, ctx_.state.FolderCover);
      (ctx_.albumTags ? *ctx_.albumTags : ownAlbumTags_).Add(source, output, record, std::move(*outputMeter_),
                                                               ctx_.state.FolderCover);
      outputMeter_.reset();
    } else {
      TransferTags(source, output, record, nullptr, ctx_.state.FolderCover);
    }
  } catch (const std::exception& e) {
    FailRow(row, source, output, outputFinished, messages::MessageOf(e));
    return false;
  }
  ctx_.host.ShowProgress(0);
  const int64_t clipped = writer.ClippedSamples();
  ctx_.host.SetRowStatus(row, clipped > 0 ? status::DoneWithClipping(clipped) : DoneStatus());
  return true;
}

// One error box naming the file and the cause; the row's output, unfinished
// or finished without its tags, is removed; the run goes on.
void TFileRun::FailRow(int row, const std::string& source, const std::string& output, bool outputFinished,
                       const messages::Message& cause) {
  // Disabling discards an unfinished output instead of finishing it.
  ctx_.writer.SetEnabled(false);
  ctx_.writer.SetEnabled(true);
  if (ctx_.reader.IsOpen()) ctx_.reader.Close();
  // The writer never replaces a file, so a finished output is this row's own.
  if (outputFinished) {
    std::error_code ec;
    fs::remove(output, ec);
  }
  ctx_.host.ShowProgress(0);
  ctx_.host.ShowError(messages::Message(messages::Id::ConversionFailed, {source, cause}));
  ctx_.host.SetRowStatus(row, messages::Id::StatusFailed);
}

void TFileRun::WriteAlbumReplayGain() {
  const std::vector<messages::Message> problems = ownAlbumTags_.WriteAlbumValues();
  if (problems.empty()) return;
  messages::Message text = messages::Id::CannotWriteAlbumGain;
  for (const messages::Message& problem : problems) text = messages::Message(messages::Id::NextLine, {text, problem});
  ctx_.host.ShowError(text);
}

void TFileRun::Finish() {
  ResetRunProgress();
  ctx_.host.ResetProgressAfterRun();
  ctx_.state.Busy = false;
}
