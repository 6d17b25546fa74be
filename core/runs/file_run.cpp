#include "core/runs/file_run.h"
#include "core/messages.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/runs/file_properties.h"
#include "core/runs/output_format.h"
#include "core/runs/output_names.h"
#include "core/audio/audio.h"
#include "core/settings/settings_store.h"
#include "tags/tag_transfer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* RemovedText = " 已被移除.";

// Clears the guard however the run ends.
class ActiveRun {
 public:
  explicit ActiveRun(bool& flag) : flag_(flag) { flag_ = true; }
  ~ActiveRun() { flag_ = false; }
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;

 private:
  bool& flag_;
};

// Makes the folder when it is missing; the error text when it cannot.
std::optional<std::string> MakeFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return std::nullopt;
  fs::create_directories(folder, ec);
  if (fs::is_directory(folder)) return std::nullopt;
  std::string text = "无法创建输出目录: " + folder;
  if (ec) text.append("\n").append(ec.message());
  return text;
}

}  // namespace

std::string status::DoneWithClipping(int64_t clipped) {
  if (clipped <= 0) return Done;
  return std::string(Done) + " (已削波 " + std::to_string(clipped) + " 个采样)";
}

bool status::IsDone(const std::string& text) { return text.rfind(Done, 0) == 0; }

void TFileRun::Run() {
  IRunHost& host = ctx_.host;
  TMainState& state = ctx_.state;
  if (host.RowCount() == 0) {
    host.ShowInfo(messages::AddFilesFirst);
    return;
  }
  if (state.Busy || state.Adding || ctx_.runActive) return;
  ActiveRun active(ctx_.runActive);

  if (state.Playing) host.StopPreview();
  state.Busy = true;
  format_ = state.OutputFormat;
  fadeIn_ = state.FadeIn;
  fadeOut_ = state.FadeOut;
  fadeInTime_ = state.FadeInTime;
  fadeOutTime_ = state.FadeOutTime;
  ownAlbumTags_.Clear();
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
  replayGain_ = ctx_.state.ReplayGain && (extension_ == ".mp3" || extension_ == ".ogg" || extension_ == ".wma");
  return ConfigureRunOutput(ctx_, format_);
}

bool TFileRun::PrepareOutputFolder() {
  auto folder = PrepareRunFolder(ctx_);
  if (!folder) return false;
  folder_ = *folder;
  return true;
}

bool ConfigureRunOutput(TRunContext& ctx, int32_t format) {
  if (OutputExtension(format).empty()) {
    ctx.host.ShowError("未知的输出格式: " + std::to_string(format));
    return false;
  }
  try {
    ConfigureOutputFormat(format, ctx.store, ctx.writer, ctx.encoder, ctx.host.CommandLineText());
    if (ctx.writer.IsOpen()) ctx.writer.Close();
  } catch (const std::exception& e) {
    ctx.host.ShowError(std::string("输出格式设置有误: ") + e.what());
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
      host.ShowInfo(source + RemovedText);
      continue;
    }
    // A folder removed during the run is made again, as at the start.
    if (const auto cause = MakeFolder(folder_)) {
      host.ShowError(source + " 转换失败:\n" + *cause);
      host.SetRowStatus(row, status::Failed);
      continue;
    }
    // A caption with nothing usable for a name ("." or "///") gives the
    // source's file name instead.
    std::string caption = host.RowCaption(row);
    if (OutputCaption(caption).empty()) caption = FileNameOf(source);
    const auto output = ctx_.outputPath ? ctx_.outputPath(row, folder_, OutputPrefix(), caption, extension_)
                                        : FreeOutputPath(folder_, OutputPrefix(), caption, extension_);
    if (!output) {
      host.ShowError(source + ": 输出目录 " + folder_ + " 中 " + OutputPrefix() + caption +
                     " 的输出文件名及其 100 个编号名称都已存在, 此文件未转换.");
      host.SetRowStatus(row, status::Failed);
      continue;
    }
    host.SetRowStatus(row, status::Converting);
    ConvertRow(row, source, *output);
  }
}

void TFileRun::ConvertRow(int row, const std::string& source, const std::string& output) {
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
    writer.OpenWrite(output, 0);
    writer.SetInputFormat(reader.StreamSampleRate(), reader.StreamChannels());

    outputMeter_.reset();
    // ReplayGain's peaks are sample peaks: the true peak would cost more
    // than the rest of the measuring together.
    if (replayGain_) outputMeter_.emplace(reader.StreamSampleRate(), reader.StreamChannels(), false);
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
    FailRow(row, source, output, outputFinished, e.what());
    return;
  }
  ctx_.host.ShowProgress(0);
  const int64_t clipped = writer.ClippedSamples();
  ctx_.host.SetRowStatus(row, clipped > 0 ? status::DoneWithClipping(clipped) : DoneStatus());
}

// One error box naming the file and the cause; the row's output, unfinished
// or finished without its tags, is removed; the run goes on.
void TFileRun::FailRow(int row, const std::string& source, const std::string& output, bool outputFinished,
                       const std::string& cause) {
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
  ctx_.host.ShowError(source + " 转换失败:\n" + cause);
  ctx_.host.SetRowStatus(row, status::Failed);
}

void TFileRun::WriteAlbumReplayGain() {
  const std::vector<std::string> problems = ownAlbumTags_.WriteAlbumValues();
  if (problems.empty()) return;
  std::string text = "无法写入专辑增益:";
  for (const std::string& problem : problems) text += "\n" + problem;
  ctx_.host.ShowError(text);
}

void TFileRun::Finish() {
  ResetRunProgress();
  ctx_.host.ResetProgressAfterRun();
  ctx_.state.Busy = false;
}
