// Conversions checked to the frame with a second reader: every source frame
// reaches the output in every format, and sound stays where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/runs/conversion_run.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/vorbisfile_reader.h"
#include "tests/runs/run_fixture.h"
#include "tests/runs/window_fixture.h"
#include "core/settings/settings_store.h"

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

class ExactConversionTest : public RunFixture {
 protected:
  void Convert(int32_t format) {
    state.OutputFormat = format;
    TConversionRun run(context);
    run.Run();
    ASSERT_TRUE(host.errors.empty()) << host.errors.front();
  }
};

// Frames as a second reader decodes them: libvorbisfile for Ogg Vorbis,
// the headerless VOX by its size (two frames a byte), FFmpeg for the rest.
int64_t DecodedFrames(const std::string& path) {
  if (path.ends_with(".ogg")) return VorbisfileDecodedFrames(path);
  if (path.ends_with(".vox")) return static_cast<int64_t>(fs::file_size(path)) * 2;
  return FfmpegDecodedFrames(path);
}

TEST_F(ExactConversionTest, AShortSourceKeepsEveryFrameInEveryFormat) {
  // Three blocks and 50 frames: the run's own count (one frame short per
  // block) used to end the file with those 50 frames unread.
  constexpr int64_t Frames = 6152;
  struct Case {
    int32_t format;
    const char* name;
    int64_t slack;  // frames a format may add at its end
  };
  const Case cases[] = {
      {0, "Short.mp3", 0},
      {1, "Short.wav", 0},
      {2, "Short.wma", 2 * 2048},  // whole encoder frames
      {3, "Short.ogg", 0},
      {4, "Short.vox", 0},
  };
  Setting("wma", "format", 9);  // 44.1 kHz stereo
  Setting("VOX", "VOX", 7);     // written at the source's 44.1 kHz
  const std::string source = SineSource("Short.wav", Frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.rows.clear();
    AddRow("Short", source);
    Convert(c.format);
    const int64_t decoded = DecodedFrames(Out(c.name).string());
    EXPECT_GE(decoded, Frames);
    EXPECT_LE(decoded, Frames + c.slack);
  }
}

TEST_F(ExactConversionTest, OggIsWrittenAtEveryRateWithTheListsBitRates) {
  // Each rate and channel count has its own range of managed bit rates; the
  // chosen one is brought into it instead of failing the row.
  struct Case {
    int frequency;  // position in the sample-rate list
    int channel;
    const char* rates;  // "section key value" triples
  };
  std::vector<Case> cases;
  for (int f = 0; f < 9; ++f) cases.push_back({f, 1, ""});  // the default 96 kbit/s, stereo
  cases.push_back({0, 0, ""});
  cases.push_back({7, 1, "ogg bitrate 0"});                  // 8 kbit/s at 44.1 kHz
  cases.push_back({7, 0, "ogg bitrate 16"});                 // 320 kbit/s mono
  cases.push_back({0, 1, "ogg oggvbr 1 ogg bitrate 9 ogg min bitrate 14 ogg max bitrate 16"});
  constexpr int Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  const std::string source = SineSource("Tone.wav", 8000);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(Rates[c.frequency]) + " Hz " + c.rates);
    Setting("ogg", "bitrate", 9);
    Setting("ogg", "oggvbr", 0);
    Setting("ogg", "frequency", c.frequency);
    Setting("ogg", "channel", c.channel);
    std::istringstream settings(c.rates);
    std::string section, key, more;
    int32_t value;
    while (settings >> section >> key) {
      if (key == "min" || key == "max") {
        settings >> more;
        key += " " + more;
      }
      settings >> value;
      Setting(section, key, value);
    }
    host.rows.clear();
    const std::string name = "Tone" + std::to_string(n++);
    AddRow(name, source);
    Convert(3);
    EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成"});
    const std::string out = Out(name + ".ogg").string();
    const ProbedAudio probed = ProbeAudio(out);
    EXPECT_EQ(probed.sample_rate, Rates[c.frequency]);
    EXPECT_EQ(probed.channels, c.channel + 1);
    EXPECT_EQ(VorbisfileDecodedFrames(out), std::llround(8000.0 * Rates[c.frequency] / 44100));
  }
}

// The first and last frame where the left channel reaches `level`.
std::pair<int64_t, int64_t> LoudSpan(const std::vector<float>& samples, int channels, float level) {
  int64_t first = -1, last = -1;
  for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels)) {
    if (std::fabs(samples[i]) < level) continue;
    const int64_t f = static_cast<int64_t>(i) / channels;
    if (first < 0) first = f;
    last = f;
  }
  return {first, last};
}

TEST_F(ExactConversionTest, AWmaToneBurstStaysAtItsFrames) {
  // A 1 kHz burst at frames 500-900 in silence, at the profile's own rate so
  // no resampling moves it; the encoder frame is 2048, 1024 or 512 frames.
  struct Case {
    int32_t format;  // stored position: profile - 1
    int rate;
    int channels;
  };
  const Case cases[] = {{9, 44100, 2}, {25, 22050, 1}, {29, 16000, 1}, {35, 8000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    TSampleBlock block(c.channels, 8000);
    for (int64_t f = 500; f <= 900; ++f)
      for (int ch = 0; ch < c.channels; ++ch)
        block.Data()[f * c.channels + ch] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * f / c.rate));
    const std::string name = "Burst" + std::to_string(c.format);
    const std::string source = Source(name + ".wav", block, c.rate);
    Setting("wma", "format", c.format);
    host.rows.clear();
    AddRow(name, source);
    Convert(2);
    const std::vector<float> s = FfmpegDecodedSamples(Out(name + ".wma").string());
    const auto [first, last] = LoudSpan(s, c.channels, 0.25f);
    // Within a few periods of the tone: the codec's own precision.
    EXPECT_NEAR(static_cast<double>(first), 500, 24);
    EXPECT_NEAR(static_cast<double>(last), 900, 24);
  }
}

TEST_F(ExactConversionTest, EveryCaptionGivesAVisibleOutputThatFitsTheFileSystem) {
  std::string chinese;
  for (int i = 0; i < 90; ++i) chinese += "歌";  // 270 bytes
  const std::string cut = chinese.substr(0, 81 * 3);  // 243 bytes + ".mp3": its temporary name fits too
  struct Case {
    std::string caption;
    std::string output;
  };
  const Case cases[] = {
      {chinese, cut + ".mp3"},
      {".38 Special", "38 Special.mp3"},
      {"...And Justice", "And Justice.mp3"},
      {"///", "Tone.mp3"},  // nothing usable: the source's name
      {".", "Tone_1.mp3"},
  };
  const std::string source = SineSource("Tone.wav", 4410);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    host.rows.clear();
    AddRow(c.caption, source);
    Convert(0);
    EXPECT_EQ(host.Statuses(), std::vector<std::string>{"完成"});
    EXPECT_EQ(FfmpegDecodedFrames(Out(c.output).string()), 4410);
  }
  // The numbered names of the long caption are cut further, at a character.
  host.rows.clear();
  AddRow(chinese, source);
  Convert(0);
  EXPECT_TRUE(fs::exists(Out(chinese.substr(0, 79 * 3) + "_1.mp3")));
  for (const std::string& name : OutputNames()) EXPECT_NE(name[0], '.') << name;
}

class WindowVoxTest : public ::testing::Test, protected WindowFixture {};

TEST_F(WindowVoxTest, TheListAndTheRunReadVoxAtTheReadRate) {
  // VOX is written at 44.1 kHz by default; sources are read at their own rate.
  for (const auto& [position, rate] : {std::pair{0, 6000}, std::pair{1, 8000}}) {
    SCOPED_TRACE(rate);
    window.ClearList();
    window.Settings()->WriteInteger("VOX", "read rate", position);
    const std::string name = "Call" + std::to_string(rate);
    const std::string source = (dir / "src" / (name + ".vox")).string();
    TAudioFile2 writer;
    writer.SetVoxFormat(rate);
    WriteWithOurWriter(writer, source, Sine(rate, 1, 3 * rate, 1000), rate);
    Add({source});
    ASSERT_EQ(window.lv()->topLevelItemCount(), 1);
    EXPECT_EQ(window.lv()->topLevelItem(0)->text(Tfm_main::ColRate).toStdString(), std::to_string(rate) + " Hz");
    EXPECT_EQ(window.lv()->topLevelItem(0)->text(Tfm_main::ColDuration).toStdString(), "00:00:03");
    window.RunConversion();
    EXPECT_EQ(Statuses(), std::vector<std::string>{"完成"});
    const ProbedAudio probed = ProbeAudio((Out() / (name + ".wav")).string());
    EXPECT_NEAR(probed.duration, 3.0, 0.01);
  }
}

}  // namespace
