// Sources whose samples or headers are far outside what real recordings
// hold: a float spike of 1e8, a bit-flipped MP3 that decodes to values far
// beyond full scale, denormal-only audio, a header claiming 1 Hz, and a 5.1
// file with sound in its centre only. No encoder ever sees a value beyond
// full scale, the row after the wild one is still converted, nothing hidden
// stays behind, and a row whose samples were clipped says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "core/runs/conversion_run.h"
#include "core/runs/normalization_run.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/wild_sources.h"
#include "tests/runs/run_fixture.h"
#include "tests/runs/window_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

class WildInputFaults : public RunFixture {
 protected:
  void Run(bool normalize = false) {
    if (normalize) {
      TNormalizationRun run(context);
      run.Run();
    } else {
      TConversionRun run(context);
      run.Run();
    }
  }
  std::string WildSource(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / "src" / name;
    WriteFileBytes(path, bytes);
    return path.string();
  }
  static float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
  }
};

// Every output format, in a run of three rows with the wild source in the
// middle: three finished outputs, no hidden file, the middle row "完成" with
// its clipped samples counted, the rows around it untouched.
TEST_F(WildInputFaults, ValuesBeyondFullScaleAreClippedAndCountedForEveryFormat) {
  const std::string spike = WildSource("Spike.wav", FloatWavWithSpike(44100, 2, 22050, 1e8f));
  const std::string flipped = WildSource("Flipped.mp3", BitFlippedMp3());
  struct Format {
    int32_t format;
    const char* ext;
  };
  const Format formats[] = {{FormatMp3, ".mp3"}, {FormatWav, ".wav"}, {FormatWma, ".wma"},
                            {FormatOgg, ".ogg"}, {FormatVox, ".vox"}};
  const std::string a = SineSource("A.wav", 11025);
  const std::string c = SineSource("C.wav", 11025);
  for (const std::string& wild : {spike, flipped}) {
    for (const Format& f : formats) {
      SCOPED_TRACE(wild + " to " + f.ext);
      fs::remove_all(OutDir());
      host.rows.clear();
      host.errors.clear();
      AddRow("A", a);
      AddRow("B", wild);
      AddRow("C", c);
      state.OutputFormat = f.format;
      Run();
      EXPECT_TRUE(host.errors.empty()) << host.errors.front();
      const std::vector<std::string> statuses = host.Statuses();
      ASSERT_EQ(statuses.size(), 3u);
      EXPECT_EQ(statuses[0], "完成");
      EXPECT_TRUE(statuses[1].starts_with("完成 (已削波 ")) << statuses[1];
      EXPECT_EQ(statuses[2], "完成");
      EXPECT_EQ(OutputNames(), (std::vector<std::string>{std::string("A") + f.ext, std::string("B") + f.ext,
                                                         std::string("C") + f.ext}));
      if (std::string(f.ext) != ".vox") {
        EXPECT_GT(FfmpegDecodedFrames(Out(std::string("B") + f.ext).string()), 0);
      }
    }
  }
}

// The writer's count, and what reaches the file: never beyond full scale.
TEST_F(WildInputFaults, TheWriterClipsNotNumbersAndExtremesBeforeTheEncoder) {
  TSampleBlock block(1, 8);
  const float values[] = {0.5f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                          std::numeric_limits<float>::infinity(), 1.0f, -1.0f,
                          std::numeric_limits<float>::denorm_min()};
  std::copy(std::begin(values), std::end(values), block.Data());
  const std::string out = Out("clip.wav").string();
  fs::create_directories(OutDir());
  writer.SetWavFormat(0, 0, 16);
  WriteWithOurWriter(writer, out, block, 44100);
  EXPECT_EQ(writer.ClippedSamples(), 4);
  const std::vector<float> decoded = FfmpegDecodedSamples(out);
  ASSERT_EQ(decoded.size(), 8u);
  EXPECT_NEAR(decoded[1], 0.0f, 1e-4);
  EXPECT_NEAR(decoded[2], 1.0f, 1e-4);
  EXPECT_NEAR(decoded[3], -1.0f, 1e-4);
  EXPECT_NEAR(decoded[4], 1.0f, 1e-4);
}

// A -840 dB source normalized: no infinite gain, no full-scale DC; the copy
// stays as silent as its source, in MP3 (whose encoder stops the program on
// wild input) and WAV.
TEST_F(WildInputFaults, DenormalAudioNormalizesToSilenceNotToFullScale) {
  const std::string denormal = WildSource("Quiet.wav", DenormalFloatWav(44100, 2, 22050));
  const std::string c = SineSource("C.wav", 11025);
  for (int32_t format : {FormatWav, FormatMp3}) {
    SCOPED_TRACE(format);
    fs::remove_all(OutDir());
    host.rows.clear();
    AddRow("Quiet", denormal);
    AddRow("C", c);
    state.OutputFormat = format;
    state.NorVolume = 98;
    Run(true);
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "完成"}));
    const std::string out = Out(format == FormatWav ? "Nor_Quiet.wav" : "Nor_Quiet.mp3").string();
    const std::vector<float> samples = FfmpegDecodedSamples(out);
    ASSERT_FALSE(samples.empty());
    EXPECT_LT(Peak(samples), 1e-3f);
  }
}

// Rates outside 1000 Hz .. 768 kHz are refused by the reader with a clear
// cause; the run fails that row and goes on.
TEST_F(WildInputFaults, AHeaderClaimingOneHertzIsRefused) {
  const std::string slow = WildSource("Slow.wav", FloatWavWithSpike(1, 1, 11000, 0.5f));
  EXPECT_THROW(
      {
        try {
          reader.OpenRead(slow, 0, 1);
        } catch (const AudioError& e) {
          EXPECT_NE(std::string(e.what()).find("不支持的采样率 1 Hz"), std::string::npos) << e.what();
          throw;
        }
      },
      AudioError);
  EXPECT_FALSE(reader.IsOpen());
  AddRow("Slow", slow);
  AddRow("C", SineSource("C.wav", 11025));
  state.OutputFormat = FormatMp3;
  Run();
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"失败", "完成"}));
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"C.mp3"});
}

// A 5.1 file with its sound in the centre only keeps that sound in a stereo
// or mono output (the standard mix-down), in every format that mixes.
TEST_F(WildInputFaults, FiveOneWithSoundInTheCentreOnlyIsNotSilentAfterTheMixDown) {
  TSampleBlock centre(6, 22050);
  const TSampleBlock tone = Sine(44100, 1, 22050, 440, 0.5);
  for (int64_t f = 0; f < centre.Frames(); ++f) centre.Data()[f * 6 + 2] = tone.Data()[f];
  const std::string source = Source("Centre.wav", centre);
  reader.OpenRead(source, 0, 1);
  ASSERT_EQ(reader.Channels(), 6);
  reader.Close();
  struct Case {
    int32_t format;
    const char* settings;
    const char* name;
    int channels;  // 0: as the format's profile has it
  };
  const Case cases[] = {
      {FormatMp3, "mp3 channel 1", "Centre.mp3", 2},
      {FormatMp3, "mp3 channel 0", "Centre.mp3", 1},
      {FormatWav, "wav mode 2 wav frequency 7 wav bit 1 wav channel 1", "Centre.wav", 2},
      {FormatWav, "wav mode 2 wav frequency 7 wav bit 1 wav channel 0", "Centre.wav", 1},
      {FormatOgg, "ogg channel 1", "Centre.ogg", 2},
      {FormatWma, "wma format 18", "Centre.wma", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    fs::remove_all(OutDir());
    std::istringstream settings(c.settings);
    std::string section, key;
    int32_t value;
    while (settings >> section >> key >> value) Setting(section, key, value);
    host.rows.clear();
    AddRow("Centre", source);
    state.OutputFormat = c.format;
    Run();
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成"});
    const ProbedAudio probed = ProbeAudio(Out(c.name).string());
    if (c.channels > 0) {
      EXPECT_EQ(probed.channels, c.channels);
    }
    const std::vector<float> samples = FfmpegDecodedSamples(Out(c.name).string());
    // The centre goes into both fronts at -3 dB, and the matrix is scaled so
    // that full-scale sound on every channel stays within full scale: the
    // 0.5 sine comes out near 0.15, far from silence.
    EXPECT_GT(Peak(samples), 0.1f);
    EXPECT_LE(Peak(samples), 1.0f);
  }
}

// The window's add-folder on a folder holding FIFOs named like audio files:
// it lists the regular file, names each FIFO as not supported, and never
// blocks (the alarm ends the test program if it would).
class FifoFolder : public ::testing::Test, protected WindowFixture {};

TEST_F(FifoFolder, TheWindowListsTheOtherFilesAndNeverWaitsOnAFifo) {
  const std::string wav = Source("a.wav", 4410);
  for (const char* name : {"b.mp3", "c.ogg", "d.wma", "e.wav", "f.vox", "g.rm"})
    ASSERT_EQ(mkfifo((dir / "src" / name).c_str(), 0644), 0) << name;
  alarm(30);
  Add({(dir / "src").string()});
  alarm(0);
  ASSERT_EQ(window.lv()->topLevelItemCount(), 1);
  EXPECT_EQ(window.lv()->topLevelItem(0)->text(Tfm_main::ColPath).toStdString(), wav);
  // The refused FIFOs are named as not supported.
  std::string said;
  for (const std::string& text : boxes.Texts(dialogs::RecordingDialogs::Kind::Info)) said += text;
  for (const char* name : {"b.mp3", "c.ogg", "d.wma", "e.wav", "f.vox", "g.rm"})
    EXPECT_NE(said.find(name), std::string::npos) << name << " in " << said;
}

}  // namespace
