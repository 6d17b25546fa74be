// MP3 output: LAME properties, presets and command line, checked with
// ffprobe and ffmpeg; gapless decoding through the LAME/Info tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "core/audio/audio_file.h"
#include "core/audio/lame_encoder.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;

namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = 57337;  // 1.3 s, not a multiple of the MP3 frame

struct Mp3Case {
  const char* name;
  std::function<void(TAudioFile2LameEnc&)> configure;
  int rate;
  int channels;
  int kbps;  // expected bit rate, 0 when not checked
};

// Encodes the stereo sine with the settings; returns the file's path.
std::string Encode(const TempDir& dir, TAudioFile2LameEnc& lame, const std::string& name = "out.mp3") {
  std::string path = (dir / name).string();
  TAudioFile2 writer;
  writer.SetMp3Encoder(&lame);
  WriteWithOurWriter(writer, path, Sine(kRate, 2, kFrames, 1000, 0.5), kRate);
  return path;
}

// The settings the main window passes for a settings file without encoder
// sections.
void DefaultSettings(TAudioFile2LameEnc& l) {
  l.SetWriteVbrHeader(true);
  l.SetEnforceMinBitrate(false);
  l.SetCrc(false);
  l.SetAllowDiffShort(false);
  l.SetBitReservoir(true);
  l.SetShortBlocks(true);
  l.SetStrictIso(false);
  l.SetHighpassFreq(-1);
  l.SetLowpassFreq(-1);
  l.SetVbrMode(-1);
  l.SetAthMode(0);
  l.SetChannelMode(1);
  l.SetDeemphasis(0);
  l.SetQuality(5);
  l.SetBitrate(96);
  l.SetVbrBitrate(96);
  l.SetHighpassWidth(5);
  l.SetLowpassWidth(750);
  l.SetVbrQuality(5);
  l.SetOutputSampleRate(44100);
}

// The header fields of the MPEG-1 layer III frames at 44.1 kHz after the
// tag frame (the frame sizes follow the headers).
struct FrameHeader {
  int kbps;
  bool crc;
  int mode;  // 0 stereo, 1 joint, 2 dual channel, 3 mono
  bool copyright;
  bool original;
  int emphasis;
};

std::vector<FrameHeader> FrameHeaders(const std::string& bytes) {
  static constexpr int Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  std::vector<FrameHeader> headers;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (b(0) != 0xFF || (b(1) & 0xFE) != 0xFA || ((b(2) >> 2) & 3) != 0) break;
    const int index = b(2) >> 4;
    if (index == 0 || index == 15) break;
    headers.push_back({Kbps[index], (b(1) & 1) == 0, b(3) >> 6, (b(3) & 8) != 0, (b(3) & 4) != 0, b(3) & 3});
    at += static_cast<std::size_t>(144000 * Kbps[index] / 44100 + ((b(2) >> 1) & 1));
  }
  if (!headers.empty()) headers.erase(headers.begin());
  return headers;
}

std::vector<int> ChannelModes(const std::string& bytes) {
  std::vector<int> modes;
  for (const FrameHeader& h : FrameHeaders(bytes)) modes.push_back(h.mode);
  return modes;
}

class Mp3Writer : public ::testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Writer, EncodesWithTheSettingsAndDecodesGapless) {
  const Mp3Case& c = GetParam();
  TempDir dir;
  TAudioFile2LameEnc lame;
  c.configure(lame);
  std::string path = Encode(dir, lame);

  ProbedAudio probed = ProbeAudio(path);
  ASSERT_TRUE(probed.ok);
  EXPECT_EQ(probed.format_name, "mp3");
  EXPECT_EQ(probed.codec_name, "mp3");
  EXPECT_EQ(probed.sample_rate, c.rate);
  EXPECT_EQ(probed.channels, c.channels);
  if (c.kbps > 0) {
    EXPECT_NEAR(probed.bit_rate / 1000.0, c.kbps, c.kbps * 0.05);
  }
  // The LAME/Info tag makes FFmpeg, and our reader, give back every frame.
  int64_t expected = (kFrames * c.rate + kRate / 2) / kRate;
  EXPECT_EQ(FfmpegDecodedFrames(path), expected);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  EXPECT_EQ(reader.SampleCount(), expected);
  // No ID3 tag from the encoder: the file starts with the tag frame.
  std::string bytes = ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 200u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_TRUE(bytes.find("Info") < 200 || bytes.find("Xing") < 200);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Mp3Writer,
    ::testing::Values(
        Mp3Case{"NoSettings", [](TAudioFile2LameEnc&) {}, 44100, 2, 128},
        Mp3Case{"MainWindowDefaults", DefaultSettings, 44100, 2, 96},
        Mp3Case{"Resampled",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetOutputSampleRate(22050);
                  l.SetBitrate(64);
                },
                22050, 2, 64},
        Mp3Case{"ForcedMono",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetForceMono(1);
                  l.SetBitrate(64);
                },
                44100, 1, 64},
        Mp3Case{"ChannelModeAfterMono",
                [](TAudioFile2LameEnc& l) {
                  l.SetForceMono(1);
                  l.SetChannelMode(2);
                },
                44100, 2, 128},
        Mp3Case{"VbrMtrh",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetVbrMode(3);
                  l.SetVbrQuality(2);
                },
                44100, 2, 0},
        Mp3Case{"EveryExpertSwitch",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetCrc(true);
                  l.SetAllowDiffShort(true);
                  l.SetBitReservoir(false);
                  l.SetShortBlocks(false);
                  l.SetStrictIso(true);
                  l.SetHighpassFreq(100);
                  l.SetLowpassFreq(12000);
                  l.SetAthMode(3);
                  l.SetDeemphasis(2);
                  l.SetChannelMode(3);
                  l.SetQuality(2);
                  l.SetBitrate(160);
                },
                44100, 2, 160},
        Mp3Case{"PresetPhone", [](TAudioFile2LameEnc& l) { l.SetPreset(1); }, 8000, 1, 0},
        Mp3Case{"PresetCd", [](TAudioFile2LameEnc& l) { l.SetPreset(9); }, 44100, 2, 192},
        Mp3Case{"PresetR3Mix", [](TAudioFile2LameEnc& l) { l.SetPreset(11); }, 44100, 2, 0},
        Mp3Case{"AltPresetInsane", [](TAudioFile2LameEnc& l) { l.SetAltPreset(5); }, 44100, 2, 320},
        Mp3Case{"PresetAfterProperties",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetOutputSampleRate(22050);
                  l.SetPreset(10);
                },
                44100, 2, 256},
        Mp3Case{"CommandLine",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetCommandLine("-b 64 -m m -q 7 --lowpass 10 --highpass 0.1");
                },
                44100, 1, 64},
        Mp3Case{"CommandLineResample",
                [](TAudioFile2LameEnc& l) {
                  DefaultSettings(l);
                  l.SetCommandLine("--resample 32 -b 112 -h -p --strictly-enforce-ISO --nores");
                },
                32000, 2, 112},
        Mp3Case{"CommandLinePreset",
                [](TAudioFile2LameEnc& l) { l.SetCommandLine("--preset cbr 224"); }, 44100, 2, 224},
        Mp3Case{"CommandLineVbr",
                [](TAudioFile2LameEnc& l) { l.SetCommandLine("-V 2 -B 192 --abr 100 -V 4"); }, 44100, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mp3Writer, EverySwitchTheLibraryCanHonourReachesTheStream) {
  // Each line is checked on the audio frames' headers and by FFmpeg. A
  // stereo source with the left channel at 0.5 and the right one silent
  // shows the channel switches and the scale.
  struct Case {
    const char* line;
    std::function<void(const FrameHeader&)> header;  // on every audio frame
    std::function<void(const std::string& path)> file;
  };
  const auto kbps = [](int k) { return [k](const FrameHeader& h) { EXPECT_EQ(h.kbps, k); }; };
  const auto peak = [](double low, double high) {
    return [low, high](const std::string& path) {
      float p = 0;
      for (float v : FfmpegDecodedSamples(path)) p = std::max(p, std::fabs(v));
      EXPECT_GE(p, low);
      EXPECT_LE(p, high);
    };
  };
  const auto mono = [](const FrameHeader& h) { EXPECT_EQ(h.mode, 3); };
  const Case cases[] = {
      {"-b 128", kbps(128), {}},
      {"-b128", kbps(128), {}},
      {"--preset cbr 160", kbps(160), {}},
      {"-c", [](const FrameHeader& h) { EXPECT_TRUE(h.copyright); }, {}},
      {"-o", [](const FrameHeader& h) { EXPECT_FALSE(h.original); }, {}},
      {"-p", [](const FrameHeader& h) { EXPECT_TRUE(h.crc); }, {}},
      {"-e c", [](const FrameHeader& h) { EXPECT_EQ(h.emphasis, 3); }, {}},
      {"-e5", [](const FrameHeader& h) { EXPECT_EQ(h.emphasis, 1); }, {}},
      {"-hcp", [](const FrameHeader& h) { EXPECT_TRUE(h.copyright && h.crc); }, {}},
      {"-m d", [](const FrameHeader& h) { EXPECT_EQ(h.mode, 2); }, {}},
      {"-ms", [](const FrameHeader& h) { EXPECT_EQ(h.mode, 0); }, {}},
      {"-a", mono, peak(0.2, 0.3)},   // the average of the two channels
      {"-m l", mono, peak(0.45, 0.55)},
      {"-m r", mono, peak(0, 0.01)},
      {"--scale 0.5", {}, peak(0.2, 0.3)},
      {"--scale-l 0.5 --scale-r 2", {}, peak(0.2, 0.3)},
      {"-V2", {}, [](const std::string& path) { EXPECT_NE(ReadFileBytes(path).find("Xing"), std::string::npos); }},
      {"--abr 96 -k -Y -X3 --noreplaygain --nores --strictly-enforce-ISO", {}, {}},
      {"--preset standard", {}, {}},
      {"--preset 128 --athonly --noshort --notemp", {}, {}},
      {"-q2 -h -f -S --quiet --tt Title --ta Artist --tl Album --ty 2001 --tg Rock --tc x --tn 3", kbps(128), {}},
      {"--lowpass 16 --highpass 0.2 --lowpass-width 1 --highpass-width 0.1", kbps(128), {}},
      {"--resample=22.05", {}, [](const std::string& path) { EXPECT_EQ(ProbeAudio(path).sample_rate, 22050); }},
      {"-t", {}, [](const std::string& path) { EXPECT_EQ(ReadFileBytes(path).find("Info"), std::string::npos); }},
  };
  TSampleBlock block = Sine(kRate, 2, kFrames, 1000, 0.5);
  for (int64_t f = 0; f < kFrames; ++f) block.Data()[2 * f + 1] = 0.0f;
  TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TAudioFile2LameEnc lame;
    lame.SetCommandLine(c.line);
    const std::string path = (dir / ("s" + std::to_string(n++) + ".mp3")).string();
    TAudioFile2 writer;
    writer.SetMp3Encoder(&lame);
    WriteWithOurWriter(writer, path, block, kRate);
    // Without the Info tag ("-t") decoders cannot drop the encoder's delay.
    const std::string line = c.line;
    const int64_t frames = line.find("resample") != std::string::npos ? (kFrames * 22050 + kRate / 2) / kRate : kFrames;
    if (line == "-t") EXPECT_GT(FfmpegDecodedFrames(path), frames);
    else EXPECT_EQ(FfmpegDecodedFrames(path), frames);
    if (c.header) {
      const std::vector<FrameHeader> headers = FrameHeaders(ReadFileBytes(path));
      ASSERT_GT(headers.size(), 10u);
      for (const FrameHeader& h : headers) c.header(h);
    }
    if (c.file) c.file(path);
  }
}

TEST(Mp3Writer, CommandLineErrorsNameTheOption) {
  TAudioFile2LameEnc lame;
  for (const char* bad : {"--bogus", "-b", "-b fast", "-m x", "--preset nonsense", "-V 12", "-r", "-s 44.1",
                          "--decode", "--nogap", "--mp3input", "-e x", "-Q"}) {
    try {
      lame.SetCommandLine(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const AudioError& e) {
      std::string first = std::string(bad).substr(0, std::string(bad).find(' '));
      EXPECT_NE(std::string(e.what()).find(first), std::string::npos) << e.what();
    }
  }
}

TEST(Mp3Writer, EachConfigurationStartsFresh) {
  TempDir dir;
  TAudioFile2LameEnc lame;
  // A preset run, then a run with properties: the preset is gone.
  lame.SetPreset(1);
  DefaultSettings(lame);
  EXPECT_EQ(ProbeAudio(Encode(dir, lame, "a.mp3")).sample_rate, 44100);
  // A command line, then a run without one: it is gone too.
  lame.SetCommandLine("-m m");
  DefaultSettings(lame);
  EXPECT_EQ(ProbeAudio(Encode(dir, lame, "b.mp3")).channels, 2);
  // An alternative preset alone leaves no earlier preset behind.
  lame.SetPreset(1);
  lame.SetAltPreset(2);
  EXPECT_EQ(ProbeAudio(Encode(dir, lame, "c.mp3")).sample_rate, 8000);
  lame.SetAltPreset(2);
  EXPECT_EQ(ProbeAudio(Encode(dir, lame, "d.mp3")).sample_rate, 44100);
}

// Frames FFmpeg decodes from an MP3 stream, read as MP3 without probing (a
// stream of a few frames at a high bit rate is too short for the probe).
int64_t DecodedMp3Frames(const std::string& path) {
  FILE* pipe = popen(("ffmpeg -v error -nostdin -f mp3 -i " + ShellQuote(path) + " -f f32le -ac 1 -").c_str(), "r");
  if (!pipe) return -1;
  int64_t bytes = 0;
  char buffer[65536];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes += static_cast<int64_t>(n);
  return pclose(pipe) == 0 ? bytes / 4 : -1;
}

TEST(Mp3Writer, EveryConstantBitRateAtEveryRateDecodesToTheExactLength) {
  // At low bit rates LAME's own tag does not fit into a frame; the writer's
  // Info frame then carries the delay and padding. Very short sources keep
  // the sweep quick; mono and stereo frames differ in layout, so the low
  // rates, where the writer's frame is used, are swept in both.
  constexpr int64_t Frames = 3001;
  constexpr int Mpeg1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  constexpr int Mpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160};
  TempDir dir;
  int n = 0;
  for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    const bool mpeg1 = rate >= 32000;
    const std::vector<int> kbps = mpeg1 ? std::vector<int>(std::begin(Mpeg1), std::end(Mpeg1))
                                        : std::vector<int>(std::begin(Mpeg2), std::end(Mpeg2));
    for (int k : kbps) {
      for (int channels : {1, 2}) {
        if (channels == 2 && k > 48) continue;
        SCOPED_TRACE(std::to_string(rate) + " Hz " + std::to_string(k) + " kbit/s " + std::to_string(channels) + " ch");
        TAudioFile2LameEnc lame;
        DefaultSettings(lame);
        lame.SetOutputSampleRate(rate);
        lame.SetBitrate(k);
        if (channels == 1) lame.SetForceMono(1);
        const std::string path = (dir / ("sweep" + std::to_string(n++) + ".mp3")).string();
        TAudioFile2 writer;
        writer.SetMp3Encoder(&lame);
        WriteWithOurWriter(writer, path, Sine(rate, channels, Frames, 440, 0.5), rate);
        EXPECT_EQ(DecodedMp3Frames(path), Frames);
        std::filesystem::remove(path);
      }
    }
  }
}

TEST(Mp3Writer, DualChannelAndDifferingShortBlocksReachTheStream) {
  // A click in the left channel only: with differing block types allowed,
  // only that channel switches to short blocks.
  TSampleBlock block = Sine(kRate, 2, kFrames, 300, 0.2);
  for (int64_t f = 20000; f < 20040; ++f) block.Data()[2 * f] = 0.9f;
  struct Case {
    int mode;
    bool allow;
    bool shortBlocks;
    int headerMode;
  };
  const Case cases[] = {{1, false, true, 0}, {4, false, true, 2}, {4, true, true, 2}, {4, true, false, 2}};
  TempDir dir;
  std::vector<std::string> outputs;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.allow ? " allow" : "") + (c.shortBlocks ? " short" : ""));
    TAudioFile2LameEnc lame;
    DefaultSettings(lame);
    lame.SetChannelMode(c.mode);
    lame.SetAllowDiffShort(c.allow);
    lame.SetShortBlocks(c.shortBlocks);
    const std::string path = (dir / ("m" + std::to_string(outputs.size()) + ".mp3")).string();
    TAudioFile2 writer;
    writer.SetMp3Encoder(&lame);
    WriteWithOurWriter(writer, path, block, kRate);
    outputs.push_back(ReadFileBytes(path));
    const std::vector<int> modes = ChannelModes(outputs.back());
    ASSERT_GT(modes.size(), 40u);
    EXPECT_EQ(std::count(modes.begin(), modes.end(), c.headerMode), static_cast<long>(modes.size()));
    EXPECT_EQ(FfmpegDecodedFrames(path), kFrames);
  }
  // "allow" changes the dual-channel stream; without short blocks it has
  // nothing to allow.
  EXPECT_NE(outputs[1], outputs[2]);
  EXPECT_NE(outputs[2], outputs[3]);
}

TEST(Mp3Writer, WithoutTheVbrHeaderNoTagFrameIsWritten) {
  TempDir dir;
  TAudioFile2LameEnc lame;
  DefaultSettings(lame);
  lame.SetWriteVbrHeader(false);
  std::string bytes = ReadFileBytes(Encode(dir, lame));
  EXPECT_EQ(bytes.find("Info"), std::string::npos);
  EXPECT_EQ(bytes.find("Xing"), std::string::npos);
}

}  // namespace
