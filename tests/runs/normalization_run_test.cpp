/*
 * Exercises TNormalizationRun, which measures each row's source, rewinds it and reads it again to
 * write a "Nor_" WAV copy, with reads on a worker thread. GatedReader is handed to the run through
 * gatedContext. It lets a test hold reads at a gate, record the largest slice and the rewinds, and
 * make one file's reads throw. The host fake records statuses, shown progress and errors, and its
 * onPump callback lets a test tick the timer or stop at a chosen pass. After every run, whether
 * finished, stopped or failed, the tests expect Busy and NormalizeRunning cleared.
 */
#include "core/runs/normalization_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/runs/run_fixture.h"

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

// A reader whose reads wait until the test opens the gate, and which fails
// every read of one chosen file; reads run on the worker thread.
class GatedReader : public TAudioFile2 {
 public:
  // Starts open so ordinary tests pass straight through. While it is false, each read spins in 1
  // ms sleeps on the worker, and the main thread keeps pumping.
  std::atomic<bool> gateOpen{true};
  // Atomic because the worker writes it and the test reads it after the run; it keeps the largest
  // frame count asked for in one call.
  std::atomic<int64_t> largestRead{0};
  std::atomic<int> rewinds{0};
  // Plain string read by the worker, so it must not change once Run has begun; an empty value
  // never matches.
  std::string failFor;  // set before the run starts
  void Rewind() override {
    ++rewinds;
    TAudioFile2::Rewind();
  }
  void OpenRead(const std::string& name, int32_t a, int32_t b) override {
    // Recomputed at each open, so only reads of the named file fail and the next row reads
    // normally.
    failing_ = !failFor.empty() && name == failFor;
    TAudioFile2::OpenRead(name, a, b);
  }
  TSampleBlock ReadSamples(int64_t frames) override {
    while (!gateOpen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The throw comes after the gate, so a failing file can be held too.
    if (failing_) throw AudioError("decoder gave up");
    largestRead = std::max<int64_t>(largestRead, frames);
    return TAudioFile2::ReadSamples(frames);
  }

 private:
  std::atomic<bool> failing_{false};
};

class NormalizationRunTest : public RunFixture {
 protected:
  NormalizationRunTest() {
    gated.SetEnabled(true);
    // Format 1, whose outputs these tests expect as ".wav" files.
    state.OutputFormat = 1;
  }
  // The stop command: Busy false; the worker asked to end.
  void Stop() {
    // Busy is cleared in every case. Termination is requested, and the stage reset to 0, only
    // while a normalization is running.
    state.Busy = false;
    if (state.NormalizeRunning) {
      run.RequestTermination();
      state.NormalizeRunning = false;
      state.NormalizeStage = 0;
    }
  }
  // Largest absolute sample over all channels as FFmpeg decodes the file.
  float Peak(const std::string& path) {
    const std::vector<float> s = FfmpegDecodedSamples(path);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    return peak;
  }

  GatedReader gated;
  // Members are built in declaration order, so gated must come before gatedContext and
  // gatedContext before run.
  TRunContext gatedContext{state, store, gated, writer, encoder, transform, host};
  TNormalizationRun run{gatedContext};
};

TEST_F(NormalizationRunTest, WritesNorCopiesAtTheTargetPeakWithoutFades) {
  // Both rows give "Nor_Song": the second caption's ".mp3" does not stay, so the name clash
  // numbers the second output "_1".
  const std::string source = SineSource("Song.wav", 44100, 2);  // peak 0.5
  AddRow("Song", source);
  AddRow("Song.mp3", source);
  // A volume of 80 means a target peak of 0.80; with source peak 0.5 the gain is 1.6.
  state.NorVolume = 80;
  // The fades are switched on so the test shows that normalization ignores them.
  state.FadeIn = state.FadeOut = true;
  run.Run();
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "完成"}));
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Nor_Song.wav", "Nor_Song_1.wav"}));
  const std::string out = Out("Nor_Song.wav").string();
  EXPECT_EQ(FfmpegDecodedFrames(out), 44100);
  EXPECT_NEAR(Peak(out), 0.80f, 0.005f);
  // No fade: the first cycle already reaches the peak.
  const std::vector<float> s = FfmpegDecodedSamples(out);
  // 2 * 101 interleaved values are the first 101 stereo frames.
  const float firstPeak = *std::max_element(s.begin(), s.begin() + 2 * 101);
  EXPECT_NEAR(firstPeak, 0.80f, 0.01f);
  EXPECT_FALSE(state.Busy);
  EXPECT_FALSE(state.NormalizeRunning);
  EXPECT_FALSE(host.timerOn);
  // After the run the progress is back to 0, and so is the last value shown; 10000 is full scale.
  EXPECT_EQ(run.NormalizeProgress(), 0);
  EXPECT_EQ(host.progress.back(), 0);
  EXPECT_NE(std::find(host.progress.begin(), host.progress.end(), 10000), host.progress.end());
}

// Memory stays flat: the file is read twice in slices, never whole.
TEST_F(NormalizationRunTest, ReadsTheSourceTwiceInSlicesNeverWhole) {
  // 300000 frames is more than four 65536-frame slices, so a whole-file read would show in
  // largestRead. One rewind separates the measuring pass from the writing pass.
  AddRow("Long", SineSource("Long.wav", 300000));
  run.Run();
  EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成"});
  EXPECT_LE(gated.largestRead, 65536);
  EXPECT_EQ(gated.rewinds, 1);
  EXPECT_EQ(FfmpegDecodedFrames(Out("Nor_Long.wav").string()), 300000);
  // With no volume set, the target peak these tests expect is 0.98.
  EXPECT_NEAR(Peak(Out("Nor_Long.wav").string()), 0.98f, 0.005f);
}

TEST_F(NormalizationRunTest, LoudnessModeReachesTheTargetAsFfmpegMeasuresIt) {
  // -30 dBFS as a linear amplitude: 10^(-30/20) ≈ 0.0316.
  const double amplitude = std::pow(10.0, -30.0 / 20.0);
  AddRow("Quiet", Source("Quiet.wav", Sine(48000, 2, 48000 * 4, 1000, amplitude), 48000));
  for (int32_t target : {-23, -14}) {
    SCOPED_TRACE(target);
    state.NorMode = 1;
    state.NorTarget = target;
    state.NorTruePeak = -1;
    // Clearing the status lets the same row convert again; its second output is numbered "_1"
    // because the first exists.
    host.rows[0].status.clear();
    run.Run();
    EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成"});
  }
  const FfmpegLoudnessFigures first = FfmpegLoudness(Out("Nor_Quiet.wav").string());
  const FfmpegLoudnessFigures second = FfmpegLoudness(Out("Nor_Quiet_1.wav").string());
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NEAR(first.integrated, -23.0, 0.2);
  EXPECT_NEAR(second.integrated, -14.0, 0.2);
}

// A quiet tone with one full-scale click: the target would push the click
// far over the ceiling, so the gain stops there and the row says so.
TEST_F(NormalizationRunTest, TheTruePeakCeilingStopsTheGainAndTheRowSaysSo) {
  TSampleBlock block = Sine(44100, 2, 44100 * 3, 440, 0.02);
  // Interleaved index 2 * 44100 and the one after are both channels of frame 44100.
  block.Data()[2 * 44100] = block.Data()[2 * 44100 + 1] = 0.9f;
  AddRow("Click", Source("Click.wav", block));
  state.NorMode = 1;
  state.NorTarget = -14;
  state.NorTruePeak = -1;
  run.Run();
  EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成 (受真峰值上限限制)"});
  const FfmpegLoudnessFigures out = FfmpegLoudness(Out("Nor_Click.wav").string());
  ASSERT_TRUE(out.ok);
  EXPECT_NEAR(out.truePeak, -1.0, 0.15);
  EXPECT_LT(out.integrated, -16.0);
}

// One gain for the list: the louder file reaches the target, the quieter
// one keeps its distance below it.
TEST_F(NormalizationRunTest, AnAlbumGainKeepsTheFilesApartAsTheyWere) {
  AddRow("Loud", SineSource("Loud.wav", 44100));                                   // peak 0.5
  AddRow("Soft", Source("Soft.wav", Sine(44100, 2, 44100, 440, 0.25)));             // peak 0.25
  // A missing source only marks its row "未转换"; the other rows still convert.
  AddRow("Gone", (dir / "src" / "missing.wav").string());
  state.NorAlbum = true;
  state.NorVolume = 80;
  run.Run();
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "完成", "未转换"}));
  EXPECT_NEAR(Peak(Out("Nor_Loud.wav").string()), 0.80f, 0.005f);
  // One gain for the list, taken from the louder peak: 0.8 / 0.5 = 1.6, so the 0.25 peak becomes
  // 0.40.
  EXPECT_NEAR(Peak(Out("Nor_Soft.wav").string()), 0.40f, 0.005f);
}

TEST_F(NormalizationRunTest, TimerProgressHoldsAtTenPercentWhileTheFileIsRead) {
  AddRow("Song", SineSource("Song.wav", 44100));
  gated.gateOpen = false;
  std::size_t shownWhileReading = 0;
  // Every pass is a timer tick while the timer is on.
  host.onPump = [&](int pass) {
    if (host.timerOn) run.Timer1Timer();
    if (pass == 30) {
      shownWhileReading = host.progress.size();
      gated.gateOpen = true;
    }
  };
  run.Run();
  ASSERT_GT(shownWhileReading, 10u);
  const std::vector<int32_t> reading(host.progress.begin(), host.progress.begin() + shownWhileReading);
  // While the read is held, each tick adds 200, and the shown value stops at 1000 until the
  // reading ends.
  EXPECT_LE(*std::max_element(reading.begin(), reading.end()), 1000);
  EXPECT_EQ(reading.back(), 1000) << "the bar creeps up to the hold";
  EXPECT_EQ(reading[1], 200) << "2 percent a tick";
  const std::vector<int32_t> after(host.progress.begin() + shownWhileReading, host.progress.end());
  EXPECT_NE(std::find(after.begin(), after.end(), 2000), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), 10000), after.end());
  EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成"});
  EXPECT_FALSE(host.timerOn);
}

TEST_F(NormalizationRunTest, AStopWhileReadingLeavesAnOutputWithoutSamplesAndNoFurtherRows) {
  AddRow("First", SineSource("First.wav", 44100));
  AddRow("Second", SineSource("Second.wav", 4410));
  // Stop comes on pass 10, while the first read is held. The gate opens on pass 15 so the worker
  // can notice the stop and end.
  gated.gateOpen = false;
  host.onPump = [&](int pass) {
    if (pass == 10) Stop();
    if (pass == 15) gated.gateOpen = true;
  };
  run.Run();
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "未转换"}));
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"Nor_First.wav"});
  EXPECT_EQ(FfmpegDecodedFrames(Out("Nor_First.wav").string()), 0);
  // The first output exists with zero frames. The second row never starts, and both reader and
  // writer must be closed.
  EXPECT_GT(host.userInputHeld, 0) << "clicks wait until the worker has ended";
  EXPECT_FALSE(state.Busy);
  EXPECT_FALSE(state.NormalizeRunning);
  EXPECT_EQ(state.NormalizeStage, 0);
  EXPECT_FALSE(gated.IsOpen());
  EXPECT_FALSE(writer.IsOpen());
}

TEST_F(NormalizationRunTest, AnErrorInTheWorkerFailsThatRowAndTheRunGoesOn) {
  const std::string bad = SineSource("Bad.wav", 44100);
  AddRow("Bad", bad);
  AddRow("Good", SineSource("Good.wav", 4410));
  // The error message must name the failing path and the decoder's text; the failed row leaves no
  // output.
  gated.failFor = bad;  // the second row reads normally
  run.Run();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(bad), std::string::npos) << host.errors[0];
  EXPECT_NE(host.errors[0].find("decoder gave up"), std::string::npos);
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"失败", "完成"}));
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"Nor_Good.wav"});
  EXPECT_FALSE(state.Busy);
  EXPECT_FALSE(state.NormalizeRunning);
}

TEST_F(NormalizationRunTest, TimerTickRules) {
  struct Case {
    bool running;
    int32_t stage;
    int32_t progress;
    int32_t expected;
    bool shown;
  };
  // Not running leaves the value alone. Stage 0 adds 200 up to 1000, and stage 1 adds 200 up to
  // 2000. Stage 2 adds 200 with no cap, so 9900 becomes 10100, but the shown value is capped at
  // 10000.
  const Case cases[] = {
      {false, 0, 400, 400, false}, {true, 0, 400, 600, true},    {true, 0, 900, 1000, true},
      {true, 1, 1000, 1200, true}, {true, 1, 1900, 2000, true},  {true, 2, 2000, 2200, true},
      {true, 2, 9900, 10100, true}, {true, 3, 10000, 10000, false},
  };
  state.Busy = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    TNormalizeStatus& shared = run.Status();
    shared.running = c.running;
    shared.stage = c.stage;
    shared.progress = c.progress;
    host.progress.clear();
    host.timerOn = true;
    run.Timer1Timer();
    EXPECT_EQ(run.NormalizeProgress(), c.expected);
    if (c.shown) EXPECT_EQ(host.progress, std::vector<int32_t>{std::min(c.expected, 10000)});
    else EXPECT_TRUE(host.progress.empty());
    // The timer stays on unless the status is running at exactly 10000.
    EXPECT_EQ(host.timerOn, c.progress != 10000 || !c.running) << "done: the timer stops";
  }
}

}  // namespace
