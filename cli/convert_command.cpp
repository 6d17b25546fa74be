/*
 * Carries out the convert command: the listed files get any tag options, then either a dry run
 * prints what would happen, or a JobScheduler converts them while a ProgressView shows progress.
 * The run's state is the settings file's main settings with each given option laid over them. With
 * album gain, every file is measured first so that one gain serves all. A TAlbumTags is handed to
 * the scheduler through the setup, and its album values are written only after a run that was not
 * stopped.
 */
#include "cli/convert_command.h"

#include <unistd.h>

#include <cstdio>
#include <set>
#include <thread>

#include "core/runs/main_settings.h"
#include "core/runs/name_pattern.h"
#include "core/runs/output_format.h"
#include "core/runs/output_names.h"
#include "cli/file_set.h"
#include "core/runs/job_scheduler.h"
#include "cli/loudness_survey.h"
#include "cli/messages.h"
#include "cli/progress_view.h"
#include "cli/run_settings.h"
#include "cli/stop_signals.h"
#include "core/audio/wma_profiles.h"
#include "core/settings/settings_store.h"

namespace cli {

namespace {

// Exit status for a run stopped by a signal; it wins over every other outcome.
constexpr int StoppedStatus = 130;
// Passed to scheduler.Run together with the view's refresh callback.
constexpr int RefreshMs = 200;

// A fade of 0 seconds is no fade; otherwise on, with that length.
void ApplyFade(const std::optional<int32_t>& seconds, bool& on, int32_t& time) {
  // An unset option leaves the settings file's values alone. With 0 or a negative value the fade
  // is switched off and the stored length is kept; with 5 it is on with a length of 5.
  if (!seconds) return;
  on = *seconds > 0;
  if (on) time = *seconds;
}

// The settings file is loaded first, so every option given on the command line overrides it.
TMainState MainState(const ConvertOptions& options, const TSettingsStore& store) {
  TMainState state;
  LoadMainSettings(store, state);
  if (options.format) state.OutputFormat = *options.format;
  ApplyFade(options.fadeIn, state.FadeIn, state.FadeInTime);
  ApplyFade(options.fadeOut, state.FadeOut, state.FadeOutTime);
  if (options.normalizeMode) state.NorMode = *options.normalizeMode;
  // A target or a ceiling given without a mode asks for the loudness mode.
  else if (options.target || options.truePeak) state.NorMode = 1;
  // Each of these is applied only when set; albumGain can switch album mode on but never off,
  // because a plain bool cannot tell "not given" from false.
  if (options.target) state.NorTarget = *options.target;
  if (options.truePeak) state.NorTruePeak = *options.truePeak;
  if (options.albumGain) state.NorAlbum = true;
  if (options.replayGain) state.ReplayGain = *options.replayGain;
  if (options.folderCover) state.FolderCover = *options.folderCover;
  if (options.keepTree) state.KeepTree = *options.keepTree;
  if (options.namePattern) state.NamePattern = *options.namePattern;
  if (options.existing) state.Existing = *options.existing;
  state.EnglishNames = !ChineseMessages();
  return state;
}

// The output folder a run would use, without making it.
std::string RunFolder(const ConvertOptions& options, const TSettingsStore& store) {
  // The folder is chosen in this order: -o, then the stored format folder, then the default
  // folder. A trailing '/' is added so names can be appended, for example "/music/out" becomes
  // "/music/out/".
  std::string folder = options.outputDir.empty() ? store.Read(keys::FormatDir) : options.outputDir;
  if (folder.empty()) folder = DefaultOutputDir();
  if (folder.back() != '/') folder += '/';
  return folder;
}

// What a run would write, replace and skip, named in the run's own order and
// by its own rules; nothing on the disk changes.
int PrintDryRun(const std::vector<ListedFile>& files, const TMainState& state, const std::string& folder,
                bool normalize, int refused) {
  std::set<std::string> given;  // names given to earlier files
  const auto taken = [&given](const std::string& path) { return given.count(path) > 0; };
  const ExistingOutputs existing = static_cast<ExistingOutputs>(state.Existing);
  int written = 0;
  int skipped = 0;
  for (const ListedFile& f : files) {
    const OutputRequest request = RowOutputRequest(state, folder, normalize ? "Nor_" : "",
                                                   OutputExtension(state.OutputFormat),
                                                   {f.path, f.caption, f.record, f.subfolder});
    const auto choice = ChooseOutput(request, taken);
    if (!choice) {
      PrintProblem(messages::Message(messages::Id::NoFreeOutputName,
                                     {f.path, request.folder, request.prefix + request.name.whole}));
      continue;
    }
    given.insert(choice->path);
    messages::Id line = messages::Id::DryRunWrite;
    // An output that already exists is replaced only in Update mode and only when its source is
    // newer; otherwise it is skipped. Replacements count as written.
    if (choice->existing)
      line = existing == ExistingOutputs::Update && SourceIsNewer(f.path, choice->path) ? messages::Id::DryRunReplace
                                                                                        : messages::Id::DryRunSkip;
    if (line == messages::Id::DryRunSkip)
      ++skipped;
    else
      ++written;
    std::printf("%s\n", UserText(messages::Message(line, {f.path, choice->path})).c_str());
  }
  std::printf("%s\n", UserText(messages::Message(messages::Id::DryRunSummary,
                                                   {std::to_string(written), std::to_string(skipped)}))
                          .c_str());
  return refused > 0 ? 1 : 0;
}

// What the tag editor's "全部" buttons and OK do: the field of every record
// takes the text, and a non-empty title becomes the row's caption.
void ApplyTagOptions(const ConvertOptions& options, std::vector<ListedFile>& files) {
  // Only the fields that were given change. The caption follows only a non-empty --title, so
  // --title "" clears the title but keeps the old caption.
  for (ListedFile& f : files) {
    if (options.title) f.record.Title = *options.title;
    if (options.artist) f.record.Artist = *options.artist;
    if (options.album) f.record.Album = *options.album;
    if (options.year) f.record.Year = *options.year;
    if (options.genre) f.record.Genre = *options.genre;
    if (!f.record.Title.empty() && options.title) f.caption = f.record.Title;
  }
}

// A WMA entry that cannot be made as the list names it is said before the
// run starts, in the words the settings dialog shows beside the list.
void SayWmaEncoding(const TMainState& state, const TSettingsStore& store) {
  // Non-WMA outputs say nothing. Nothing is printed either when no profile is found for the stored
  // WMA format setting plus one, or when that profile can be made as listed.
  if (state.OutputFormat != FormatWma) return;
  const tonvara::audio::WmaProfile* profile = tonvara::audio::FindWmaProfile(store.ReadInt(keys::WmaFormat) + 1);
  if (!profile || tonvara::audio::WmaProfileAsListed(*profile)) return;
  const std::string text = ChineseMessages() ? tonvara::audio::WmaEncodingText(*profile)
                                             : tonvara::audio::WmaEncodingText(*profile, true);
  std::fprintf(stderr, "tonvara-cli: %s\n", text.c_str());
}

// A positive request is used as given. Otherwise one worker per core is used, and at least 1,
// because hardware_concurrency may return 0.
int Workers(int requested) {
  if (requested > 0) return requested;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int RunConvert(const Arguments& args, const TSettingsStore& store) {
  const ConvertOptions& options = args.convert;
  FileSet set = ListFiles(args.inputs, args.recursive, store, args.voxRate, PrintProblem);
  // No accepted file at all ends the command with status 1 before anything is measured or written.
  if (set.files.empty()) {
    PrintProblem(messages::Id::AddFilesFirst);
    return 1;
  }
  // Tags are applied before the dry run, so its captions and names match a real run.
  ApplyTagOptions(options, set.files);
  if (options.dryRun)
    return PrintDryRun(set.files, MainState(options, store), RunFolder(options, store), options.normalize,
                       set.refused);

  JobSetup setup;
  setup.state = MainState(options, store);
  SayWmaEncoding(setup.state, store);
  const RunSettings runSettings(store, options.encoderKeys);
  setup.settingsFile = runSettings.File();
  setup.outputDir = options.outputDir;
  setup.voxReadRate = args.voxRate;
  setup.normalize = options.normalize;
  // Album gain is measured on every file before the scheduler exists. Without album figures, the
  // default TNormalizeGain is used.
  if (setup.normalize && setup.state.NorAlbum) {
    // One gain for all: every file is measured before the first is written.
    const LoudnessReport report = MeasureAll(set.files, store, args.voxRate);
    setup.albumGain = report.album ? GainFor(NormalizationTarget(setup.state), *report.album) : TNormalizeGain{};
  }
  // albumTags is declared before the scheduler, so it outlives every job that holds the pointer.
  TAlbumTags albumTags;
  if (setup.state.ReplayGain) setup.albumTags = &albumTags;

  // The view needs a progress callback before the scheduler exists, and the scheduler needs the
  // view. The callback reports 0 until schedulerRef is set after construction.
  JobScheduler* schedulerRef = nullptr;
  ProgressView view(set.files, isatty(STDERR_FILENO) == 1,
                    [&schedulerRef](std::size_t job) { return schedulerRef ? schedulerRef->Progress(job) : 0; });
  std::vector<JobFile> jobs;
  for (const ListedFile& f : set.files) jobs.push_back({f.path, f.caption, f.record, f.subfolder});
  JobScheduler scheduler(setup, std::move(jobs), view);
  schedulerRef = &scheduler;
  {
    // The signal handlers are active only for the run; leaving the block removes them before the
    // album tags are written.
    StopSignals signals([&scheduler] { scheduler.Stop(); });
    scheduler.Run(Workers(options.jobs), [&view] { view.Refresh(); }, RefreshMs);
  }
  int albumProblems = 0;
  // Each album value that cannot be written is printed and counted, and it makes the status 1.
  if (!scheduler.Stopped()) {
    for (const messages::Message& problem : albumTags.WriteAlbumValues()) {
      PrintProblem(messages::Message(messages::Id::NextLine, {messages::Id::CannotWriteAlbumGain, problem}));
      ++albumProblems;
    }
  }
  view.Finish(set.refused);

  // A stopped run returns 130 even when files failed.
  if (scheduler.Stopped()) return StoppedStatus;
  return view.Failed() > 0 || set.refused > 0 || albumProblems > 0 ? 1 : 0;
}

}  // namespace cli
