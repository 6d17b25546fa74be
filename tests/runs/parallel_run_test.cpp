#include "core/runs/parallel_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "core/runs/conversion_run.h"
#include "core/runs/normalization_run.h"
#include "tests/runs/run_fixture.h"
#include "tests/support/ffprobe_helper.h"

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a run left behind: every output's bytes by name (tags and audio
// alike), the rows' statuses and the boxes, with the output folder's own
// path taken out of their texts.
struct RunResult {
  std::map<std::string, std::string> outputs;
  std::vector<std::string> statuses;
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  int resets = 0;
  bool operator==(const RunResult&) const = default;
};

class ParallelRunTest : public RunFixture {
 protected:
  enum class Kind { Conversion, Normalization };

  // Runs the list into its own folder, one row at a time (`workers` 1: the
  // run of today) or with the parallel run.
  RunResult RunInto(const std::string& folder, Kind kind, int workers) {
    for (FakeRow& row : host.rows) row.status = "未转换";
    host.errors.clear();
    host.infos.clear();
    host.resets = 0;
    store.Write(keys::FormatDir, (dir / folder).string());
    if (workers == 1 && kind == Kind::Conversion) TConversionRun(context).Run();
    if (workers == 1 && kind == Kind::Normalization) TNormalizationRun(context).Run();
    if (workers > 1)
      TParallelRun(context, kind == Kind::Conversion ? TParallelRun::Kind::Conversion
                                                     : TParallelRun::Kind::Normalization)
          .Run(workers);
    RunResult result;
    for (const auto& e : fs::directory_iterator(dir / folder))
      result.outputs[e.path().filename()] = Bytes(e.path());
    result.statuses = host.Statuses();
    result.errors = host.errors;
    result.infos = host.infos;
    result.resets = host.resets;
    return result;
  }

  // Duplicate captions around a row that fails (so its name is free again
  // for the next "Song") and a source removed after it was listed.
  void ListWithTrouble() {
    AddRow("Song", Source("a.wav", Sine(44100, 2, 3 * 44100, 440)));
    const std::string broken = (dir / "src" / "broken.wav").string();
    std::ofstream(broken) << "RIFF, but no audio follows";
    AddRow("Song", broken);
    AddRow("Song", Source("b.wav", Sine(44100, 2, 2 * 44100, 660, 0.3)));
    AddRow("Song.live", Source("c.wav", Sine(44100, 1, 44100, 880, 0.7)));
    const std::string gone = Source("gone.wav", Sine(44100, 2, 4410));
    AddRow("Gone", gone);
    fs::remove(gone);
    AddRow("Other", Source("d.wav", Sine(44100, 2, 3 * 44100, 220, 0.2)));
    for (std::size_t i = 0; i < host.rows.size(); ++i) host.rows[i].record.Title = "Title " + std::to_string(i);
  }
};

TEST_F(ParallelRunTest, FourRowsAtOnceGiveWhatOneAtATimeGives) {
  struct Case {
    const char* name;
    Kind kind;
    int32_t format;
    bool replayGain;
    bool album;
  };
  const Case cases[] = {
      {"MP3 with ReplayGain", Kind::Conversion, FormatMp3, true, false},
      {"faded WAV", Kind::Conversion, FormatWav, false, false},
      {"album loudness to MP3", Kind::Normalization, FormatMp3, true, true},
      {"peak per file to WAV", Kind::Normalization, FormatWav, false, false},
  };
  ListWithTrouble();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.OutputFormat = c.format;
    state.ReplayGain = c.replayGain;
    state.NorMode = c.album ? 1 : 0;
    state.NorAlbum = c.album;
    state.FadeIn = state.FadeOut = c.format == FormatWav;
    state.FadeInTime = state.FadeOutTime = 1;
    const std::string tag = std::to_string(n++);
    const RunResult one = RunInto("one" + tag, c.kind, 1);
    const RunResult four = RunInto("four" + tag, c.kind, 4);
    EXPECT_EQ(one.statuses, (std::vector<std::string>{"完成", "失败", "完成", "完成", "未转换", "完成"}));
    EXPECT_EQ(one.errors.size(), 1u);
    EXPECT_EQ(one.infos.size(), 1u);
    EXPECT_EQ(one.outputs.size(), 4u);
    EXPECT_EQ(one.resets, 1);
    // Names, statuses, boxes and every byte of every output.
    for (const auto& [name, bytes] : one.outputs) {
      ASSERT_TRUE(four.outputs.count(name)) << name;
      EXPECT_TRUE(four.outputs.at(name) == bytes) << name;
    }
    EXPECT_EQ(four.statuses, one.statuses);
    EXPECT_EQ(four.errors, one.errors);
    EXPECT_EQ(four.infos, one.infos);
    EXPECT_EQ(four.outputs.size(), one.outputs.size());
    EXPECT_EQ(four.resets, 1);
    EXPECT_FALSE(state.Busy);
  }
}

// The stop ends every running row: each keeps its shortened output,
// finished, as a row stopped one at a time does; no further row starts.
TEST_F(ParallelRunTest, TheStopEndsEveryRunningRowAndStartsNoOther) {
  for (int i = 0; i < 8; ++i)
    AddRow("Long " + std::to_string(i), SineSource("l" + std::to_string(i) + ".wav", 20 * 44100));
  int runningAtStop = 0;
  host.onPump = [&](int) {
    if (!state.Busy) return;
    const auto statuses = host.Statuses();
    runningAtStop = static_cast<int>(std::count(statuses.begin(), statuses.end(), "正在转换"));
    if (runningAtStop >= 3) state.Busy = false;  // what the stop command does
  };
  TParallelRun(context, TParallelRun::Kind::Conversion).Run(3);
  EXPECT_EQ(runningAtStop, 3);
  // The rows shown running end; a row whose start was not shown yet at the
  // stop may have run too, no later one.
  const auto statuses = host.Statuses();
  const auto done = std::count(statuses.begin(), statuses.end(), "完成");
  const auto notStarted = std::count(statuses.begin(), statuses.end(), "未转换");
  EXPECT_EQ(done + notStarted, 8);
  EXPECT_GE(done, 3);
  EXPECT_GE(notStarted, 4);
  // Outputs of the stopped rows, shorter than their sources, and no
  // temporary file left.
  const std::vector<std::string> names = OutputNames();
  ASSERT_EQ(static_cast<long>(names.size()), done);
  int64_t frames = 0;
  for (const std::string& name : names) {
    EXPECT_NE(name.front(), '.');
    frames += FfmpegDecodedFrames(Out(name).string());
  }
  EXPECT_LT(frames, done * 20 * 44100);
  EXPECT_FALSE(state.Busy);
  EXPECT_EQ(host.resets, 1);
  EXPECT_TRUE(host.errors.empty());
}

// Rows of one caption wait for the name the first still writes; a stop
// then ends them without a name: nothing written, no error, not started.
TEST_F(ParallelRunTest, AStopEndsTheRowsWaitingForTheirNames) {
  for (int i = 0; i < 4; ++i) AddRow("Same", SineSource("s" + std::to_string(i) + ".wav", 20 * 44100));
  host.onPump = [&](int) {
    const auto statuses = host.Statuses();
    if (state.Busy && statuses.front() == "正在转换") state.Busy = false;  // the stop command
  };
  TParallelRun(context, TParallelRun::Kind::Conversion).Run(3);
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "未转换", "未转换", "未转换"}));
  EXPECT_EQ(OutputNames().size(), 1u);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.infos.empty());
}

// A stop while an album is measured ends the run before any row is written.
TEST_F(ParallelRunTest, AStopWhileTheAlbumIsMeasuredWritesNothing) {
  for (int i = 0; i < 4; ++i)
    AddRow("Long " + std::to_string(i), SineSource("l" + std::to_string(i) + ".wav", 30 * 44100));
  state.NorMode = 1;
  state.NorAlbum = true;
  state.OutputFormat = FormatWav;
  host.onPump = [&](int pass) {
    if (pass == 2) state.Busy = false;
  };
  TParallelRun(context, TParallelRun::Kind::Normalization).Run(2);
  EXPECT_TRUE(OutputNames().empty());
  EXPECT_EQ(host.Statuses(), std::vector<std::string>(4, "未转换"));
  EXPECT_EQ(host.resets, 1);
}

// The whole run's progress only grows, reaches the end, and each running
// row's own progress is shown beside it and taken away when it ends.
TEST_F(ParallelRunTest, ProgressCoversAllRowsAndEachRunningRow) {
  for (int i = 0; i < 4; ++i)
    AddRow("P" + std::to_string(i), SineSource("p" + std::to_string(i) + ".wav", 10 * 44100));
  class RowProgressHost : public FakeRunHost {
   public:
    using FakeRunHost::FakeRunHost;
    std::map<int, std::vector<int32_t>> rowProgress;
    void ShowRowProgress(int row, int32_t value) override { rowProgress[row].push_back(value); }
  } rowHost(state);
  rowHost.rows = host.rows;
  TRunContext ctx{state, store, reader, writer, encoder, transform, rowHost};
  TParallelRun(ctx, TParallelRun::Kind::Conversion).Run(2);
  EXPECT_EQ(rowHost.Statuses(), std::vector<std::string>(4, "完成"));
  std::vector<int32_t> whole = rowHost.progress;
  ASSERT_GE(whole.size(), 2u);
  whole.pop_back();  // the reset after the run
  EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end()));
  EXPECT_EQ(whole.back(), 10000);
  for (int row = 0; row < 4; ++row) {
    ASSERT_TRUE(rowHost.rowProgress.count(row));
    EXPECT_EQ(rowHost.rowProgress[row].back(), -1);
  }
}

}  // namespace
