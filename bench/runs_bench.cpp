// Drives one conversion or normalization run over one file and prints the
// run's wall time and the process's peak resident memory.
//
//   runs_bench convert|normalize|baseline mp3|wav|wma|ogg|vox|flac|opus|m4a INPUT OUTDIR [--window]
//   runs_bench list convert|normalize mp3|wav|wma|ogg|vox|flac|opus|m4a OUTDIR ROWS INPUT...
//
// "baseline" is the bare block loop of the audio component's own converter
// (bench/audio_convert.cpp), timed the same way in the same process. Without
// --window the run reports to a host with no widgets that still
// handles the pending messages before every block; with --window the real
// main window drives it on the current Qt platform (offscreen in the
// script), skin drawing included. The encoder settings match
// bench/audio_convert.cpp's. "list" lists every INPUT in the real main window
// and runs over the whole list with ROWS rows at once (the setting
// "同时处理的文件数"), as a user's run would.
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/runs/conversion_run.h"
#include "gui/main_window.h"
#include "core/runs/normalization_run.h"
#include "core/runs/output_format.h"
#include "core/audio/audio_transform.h"
#include "core/audio/lame_encoder.h"
#include "gui/dialogs.h"
#include "core/settings/settings_store.h"

namespace fs = std::filesystem;

namespace {

class BenchHost : public IRunHost {
 public:
  BenchHost(TMainState& state, std::string path) : state_(state), path_(std::move(path)) {}

  int RowCount() const override { return 1; }
  std::string RowCaption(int) const override { return fs::path(path_).filename().string(); }
  std::string RowPath(int) const override { return path_; }
  void SetRowStatus(int, const messages::Message& status) override { status_ = status.Chinese(); }
  AudioFileinfo RowRecord(int) const override { return {}; }
  void ShowInfo(const messages::Message& text) override { std::fprintf(stderr, "%s\n", text.Chinese().c_str()); }
  void ShowError(const messages::Message& text) override {
    std::fprintf(stderr, "%s\n", text.Chinese().c_str());
    failed_ = true;
  }
  void ShowProgress(int32_t) override {
    const auto start = std::chrono::steady_clock::now();
    ++progressCalls;
    hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void ResetProgressAfterRun() override { state_.Busy = false; }
  // Like the window: passes closer together than 5 ms are skipped.
  void ProcessMessages(bool userInput) override {
    const auto start = std::chrono::steady_clock::now();
    if (start - lastPass_ < std::chrono::milliseconds(5)) {
      hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return;
    }
    lastPass_ = start;
    ++pumps;
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void SetTimer1(bool on) override {
    if (on)
      timer.start();
    else
      timer.stop();
  }
  void StopPreview() override {}
  std::string CommandLineText() const override { return {}; }

  bool Ok() const { return !failed_ && status_ == "完成"; }
  long pumps = 0;
  long progressCalls = 0;
  double hostSeconds = 0;  // inside the message pump and the progress calls
  QTimer timer;

 private:
  TMainState& state_;
  std::string path_;
  std::string status_;
  std::chrono::steady_clock::time_point lastPass_{};
  bool failed_ = false;
};

int32_t FormatIndex(const std::string& name) {
  // In the order of the format selector's stored index.
  const char* names[] = {"mp3", "wav", "wma", "ogg", "vox", "flac", "opus", "m4a"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(names)); ++i)
    if (name == names[i]) return i;
  return -1;
}

void WriteSettings(TSettingsStore& store, const std::string& outDir, int32_t format) {
  store.Write(keys::FormatDir, outDir);
  store.WriteInt(keys::FormatInt, format);
  store.WriteInt(keys::Mp3Bitrate, 11);  // 128 kbit/s
  store.WriteInt(keys::Mp3Quality, 5);
  store.WriteInt(keys::Mp3Channel, 2);   // joint stereo, LAME's own choice at 128 kbit/s
  store.WriteFlag(keys::OggQualityMode, true);
  store.WriteInt(keys::OggQuality, 300);
  store.WriteInt(keys::WmaFormat, 9);    // profile 10: 44.1 kHz stereo, 128 kbit/s
  store.WriteInt(keys::WavMode, 0);      // 44.1 kHz stereo 16-bit
  store.WriteInt(keys::VoxRate, 0);      // 8000 Hz
}

// audio_convert's loop: open, blocks of 2034 frames (one second for OGG),
// close; configured as the runs configure it.
bool Baseline(const TSettingsStore& settings, const std::string& input, const std::string& outDir, int32_t format) {
  try {
    TAudioFile2 reader, writer;
    TAudioFile2LameEnc encoder;
    reader.SetEnabled(true);
    writer.SetEnabled(true);
    ConfigureOutputFormat(format, settings, writer, encoder, {});
    fs::create_directories(outDir);
    reader.OpenRead(input, 0, 1);
    writer.SetInputFormat(reader.StreamSampleRate(), reader.StreamChannels());
    writer.OpenWrite((fs::path(outDir) / ("baseline" + OutputExtension(format))).string(), 0);
    const int64_t block = format == FormatOgg ? int64_t{reader.StreamSampleRate()} * reader.StreamChannels() : 2034;
    while (true) {
      TSampleBlock samples = reader.ReadSamples(block);
      if (samples.UpperBound() == -1) break;
      writer.WriteSamples(samples);
    }
    reader.Close();
    writer.Close();
    return true;
  } catch (const AudioError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
}

// CPU seconds of the process so far, all threads: less disturbed by other
// work on a shared machine than the wall clock.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What the window adds to a run, measured apart from the audio work so that
// other load on the machine does not drown it: seconds per message pass with
// nothing pending, and per progress change drawn on the skin.
struct WindowCosts {
  double pump = 0;
  double draw = 0;
};
WindowCosts MeasureWindowCosts(Tfm_main& w) {
  using Clock = std::chrono::steady_clock;
  constexpr int Passes = 20000, Draws = 500;
  WindowCosts costs;
  auto start = Clock::now();
  for (int i = 0; i < Passes; ++i) QCoreApplication::processEvents();
  costs.pump = std::chrono::duration<double>(Clock::now() - start).count() / Passes;
  w.State().Busy = true;
  start = Clock::now();
  for (int i = 0; i < Draws; ++i) {
    w.ShowProgress(i % 2 ? 8000 : 2000);  // a new bar length and percentage every time
    QCoreApplication::processEvents();
  }
  costs.draw = std::chrono::duration<double>(Clock::now() - start).count() / Draws - costs.pump;
  w.ResetProgressAfterRun();
  return costs;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

// The open step of a run on its own: the reader opening the file and
// finding its exact length; best of 5, in milliseconds.
int TimeOpen(const std::string& input) {
  double best = 1e9;
  int64_t frames = 0;
  for (int i = 0; i < 5; ++i) {
    TAudioFile2 reader;
    reader.SetEnabled(true);
    const auto start = std::chrono::steady_clock::now();
    try {
      reader.OpenRead(input, 0, 1);
    } catch (const AudioError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    frames = reader.SampleCount();
  }
  std::printf("open_ms=%.2f frames=%lld\n", best, static_cast<long long>(frames));
  return 0;
}

// The window's run over a list of files with `rows` at once; prints the wall
// time, the CPU time and the peak memory.
int RunList(int argc, char** argv) {
  const std::string mode = argv[2], outDir = argv[4];
  const int32_t format = FormatIndex(argv[3]);
  const int rows = std::atoi(argv[5]);
  if ((mode != "convert" && mode != "normalize") || format < 0 || rows < 1) return 2;
  QApplication app(argc, argv);
  TSettingsStore settings("tonvara.ini");
  WriteSettings(settings, outDir, format);
  dialogs::RecordingDialogs boxes;
  // The skin beside the program: in bin/ of the benchmark's own build, or
  // in the same folder in the main build.
  const fs::path here = QCoreApplication::applicationDirPath().toStdString();
  Tfm_main w(fs::is_directory(here / "bin") ? here / "bin" : here);
  w.show();
  QStringList files;
  for (int i = 6; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
  w.FileList().AddDropped(files);
  w.FileList().WaitUntilAdded();
  w.State().ParallelFiles = rows;
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  if (mode == "convert")
    w.RunConversion();
  else
    w.RunNormalization();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;
  int done = 0;
  for (int i = 0; i < w.lv()->topLevelItemCount(); ++i)
    done += w.lv()->topLevelItem(i)->text(Tfm_main::ColStatus) == QStringLiteral("完成") ? 1 : 0;
  for (const auto& box : boxes.boxes) std::fprintf(stderr, "%s\n", box.text.c_str());
  std::printf("seconds=%.3f cpu=%.3f peak_mib=%.1f done=%d of=%d\n", seconds, cpu, PeakMiB(), done, argc - 6);
  return done == argc - 6 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "open") return TimeOpen(argv[2]);
  if (argc >= 7 && std::string(argv[1]) == "list") return RunList(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: runs_bench convert|normalize mp3|wav|wma|ogg|vox|flac|opus|m4a INPUT OUTDIR [--window]\n"
                         "       runs_bench open INPUT\n"
                         "       runs_bench list convert|normalize FORMAT OUTDIR ROWS INPUT...\n");
    return 2;
  }
  const std::string mode = argv[1], input = argv[3], outDir = argv[4];
  const bool window = argc > 5 && std::string(argv[5]) == "--window";
  const int32_t format = FormatIndex(argv[2]);
  if ((mode != "convert" && mode != "normalize" && mode != "baseline") || format < 0) return 2;

  QApplication app(argc, argv);
  TSettingsStore settings("tonvara.ini");
  WriteSettings(settings, outDir, format);

  double seconds = 0, cpu = 0, cpuStart = 0;
  bool ok = false;
  long pumps = 0;
  double hostSeconds = 0;
  if (window) {
    TAudioFile2 reader;
    reader.SetEnabled(true);
    dialogs::RecordingDialogs boxes;
    Tfm_main w(fs::path(QCoreApplication::applicationDirPath().toStdString()) / "bin");
    w.show();
    QStringList files{QString::fromStdString(input)};
    w.FileList().AddDropped(files);
    w.FileList().WaitUntilAdded();
    // The first showing (fonts, skin) is drawn before the clock starts.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    cpuStart = CpuSeconds();
    if (mode == "convert")
      w.RunConversion();
    else
      w.RunNormalization();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpuStart;
    QTreeWidgetItem* row = w.lv()->topLevelItem(0);
    ok = row && row->text(Tfm_main::ColStatus) == QStringLiteral("完成");
    for (const auto& box : boxes.boxes) std::fprintf(stderr, "%s\n", box.text.c_str());
    const WindowCosts costs = MeasureWindowCosts(w);
    // The run asks for a pass once per row and once per block, of which the
    // window makes at most one each 5 ms; it draws at most 25 times a second
    // and at most once per bar length or percentage.
    reader.OpenRead(input, 0, 1);
    const double blocks = static_cast<double>(reader.SampleCount() / 2033 + 2);
    const double passes = std::min(blocks, seconds / 0.005 + 2);
    const double draws = std::min(542.0, 25 * seconds + 4);
    reader.Close();
    std::printf("pump_us=%.2f draw_us=%.1f window_s=%.4f ", costs.pump * 1e6, costs.draw * 1e6,
                passes * costs.pump + draws * costs.draw);
  } else if (mode == "baseline") {
    const auto start = std::chrono::steady_clock::now();
    cpuStart = CpuSeconds();
    ok = Baseline(settings, input, outDir, format);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpuStart;
  } else {
    TMainState state;
    state.OutputFormat = format;
    TAudioFile2 reader, writer;
    reader.SetEnabled(true);
    writer.SetEnabled(true);
    TAudioFile2LameEnc encoder;
    TAudioTransform2 transform;
    BenchHost host(state, input);
    host.timer.setInterval(1000);
    TRunContext context{state, settings, reader, writer, encoder, transform, host};
    const auto start = std::chrono::steady_clock::now();
    cpuStart = CpuSeconds();
    if (mode == "convert") {
      TConversionRun(context).Run();
    } else {
      TNormalizationRun run(context);
      QObject::connect(&host.timer, &QTimer::timeout, [&run] { run.Timer1Timer(); });
      run.Run();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpuStart;
    ok = host.Ok();
    pumps = host.pumps;
    hostSeconds = host.hostSeconds;
  }
  std::printf("seconds=%.3f cpu=%.3f host_s=%.4f peak_mib=%.1f pumps=%ld ok=%d\n", seconds, cpu, hostSeconds,
              PeakMiB(), pumps, ok ? 1 : 0);
  return ok ? 0 : 1;
}
