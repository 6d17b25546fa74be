// FLAC, Opus and AAC (M4A) outputs, checked with FFmpeg and, where Debian
// has them, the reference tools (flac -t, opusdec): container and codec,
// rate, channels and bit rate as configured, and the decoded length against
// the input's. The lossless path is checked sample for sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/audio/audio_file.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kSeconds = 2;  // fixtures of about two seconds

enum class Length { Exact, WholeAacFrames };

struct OutputCase {
  const char* name;
  const char* extension;
  int input_rate, input_channels;
  void (*configure)(TAudioFile2&);
  const char* format_name, *codec_name;
  int rate, channels;
  int kbps;  // 0: not checked
  Length length;
};

bool HaveTool(const char* tool) { return !CommandOutput(std::string("command -v ") + tool).empty(); }

// A sine with some noise, so encoders have something to spend bits on.
TSampleBlock Music(int rate, int channels, int64_t frames) {
  TSampleBlock block = Sine(rate, channels, frames, 997, 0.4);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  for (float& v : block.Samples()) v += noise(random);
  return block;
}

class NewOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(NewOutput, HasTheConfiguredFormatAndDecodesToTheInputsLength) {
  const OutputCase& c = GetParam();
  TempDir dir;
  const std::string path = (dir / (std::string("out") + c.extension)).string();
  // An odd length, not a whole number of any codec's frames.
  const int64_t frames = kSeconds * c.input_rate + 777;
  TAudioFile2 writer;
  c.configure(writer);
  WriteWithOurWriter(writer, path, Music(c.input_rate, c.input_channels, frames), c.input_rate, 3001);

  const ProbedAudio probed = ProbeAudio(path);
  ASSERT_TRUE(probed.ok);
  EXPECT_NE(probed.format_name.find(c.format_name), std::string::npos) << probed.format_name;
  EXPECT_EQ(probed.codec_name, c.codec_name);
  EXPECT_EQ(probed.sample_rate, c.rate);
  EXPECT_EQ(probed.channels, c.channels);
  if (c.kbps > 0) {
    const double seconds = static_cast<double>(frames) / c.input_rate;
    const double kbps = static_cast<double>(fs::file_size(path)) * 8 / seconds / 1000;
    EXPECT_NEAR(kbps, c.kbps, c.kbps * 0.15);
  }

  const int decodeRate = std::string(c.extension) == ".opus" ? 48000 : c.rate;
  const int64_t expected = (frames * decodeRate + c.input_rate / 2) / c.input_rate;
  const int64_t decoded = FfmpegDecodedFrames(path);
  if (c.length == Length::Exact) {
    EXPECT_EQ(decoded, expected);
  } else {
    // The edit list states the exact length; FFmpeg's decoder keeps the
    // last AAC frame whole, so its decode may run on by less than a frame.
    EXPECT_EQ(probed.duration_ts, expected);
    EXPECT_GE(decoded, expected);
    EXPECT_LT(decoded, expected + 1024);
  }

  // Our own reader agrees with the stated length.
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  EXPECT_EQ(ReadAllFrames(reader), c.length == Length::Exact ? expected : reader.SampleCount());
}

void Flac16(TAudioFile2& w) { w.SetFlacFormat(0, 16, 5); }
void Flac24Fast(TAudioFile2& w) { w.SetFlacFormat(0, 24, 0); }
void Flac22050(TAudioFile2& w) { w.SetFlacFormat(22050, 16, 8); }
void OpusVbr(TAudioFile2& w) { w.SetOpusFormat(128, 0, false); }
void OpusCbrVoice(TAudioFile2& w) { w.SetOpusFormat(24, 2, true); }
void OpusConstrained(TAudioFile2& w) { w.SetOpusFormat(96, 1, false); }
void Aac192(TAudioFile2& w) { w.SetAacFormat(192); }
void Aac64(TAudioFile2& w) { w.SetAacFormat(64); }

INSTANTIATE_TEST_SUITE_P(
    Formats, NewOutput,
    ::testing::Values(
        OutputCase{"Flac16", ".flac", 44100, 2, Flac16, "flac", "flac", 44100, 2, 0, Length::Exact},
        OutputCase{"Flac24HiResSixChannels", ".flac", 96000, 6, Flac24Fast, "flac", "flac", 96000, 6, 0, Length::Exact},
        OutputCase{"FlacResampled", ".flac", 44100, 1, Flac22050, "flac", "flac", 22050, 1, 0, Length::Exact},
        OutputCase{"OpusVbr", ".opus", 44100, 2, OpusVbr, "ogg", "opus", 48000, 2, 0, Length::Exact},
        OutputCase{"OpusCbrVoiceMono", ".opus", 16000, 1, OpusCbrVoice, "ogg", "opus", 48000, 1, 24, Length::Exact},
        OutputCase{"OpusConstrainedSurround", ".opus", 48000, 6, OpusConstrained, "ogg", "opus", 48000, 6, 96,
                   Length::Exact},
        OutputCase{"Aac192", ".m4a", 44100, 2, Aac192, "mp4", "aac", 44100, 2, 192, Length::WholeAacFrames},
        OutputCase{"AacHiResDownTo48k", ".m4a", 96000, 2, Aac192, "mp4", "aac", 48000, 2, 192,
                   Length::WholeAacFrames},
        OutputCase{"AacMono", ".m4a", 22050, 1, Aac64, "mp4", "aac", 22050, 1, 64, Length::WholeAacFrames}),
    [](const auto& info) { return std::string(info.param.name); });

// The reference tools: flac's own test of the stream and its MD5, and
// opusdec's decode, which honours the pre-skip and the last granule.
TEST(NewOutputReferenceTools, FlacTestsCleanAndOpusdecGivesTheExactLength) {
  TempDir dir;
  const int64_t frames = 44100 + 333;
  if (HaveTool("flac")) {
    TAudioFile2 writer;
    writer.SetFlacFormat(0, 24, 5);
    const std::string path = (dir / "out.flac").string();
    WriteWithOurWriter(writer, path, Music(44100, 2, frames), 44100);
    EXPECT_NE(CommandOutput("flac -t -s " + ShellQuote(path) + " && echo ok"), "") << "flac -t failed";
    EXPECT_EQ(CommandOutput("metaflac --show-total-samples " + ShellQuote(path)), std::to_string(frames) + "\n");
  }
  if (HaveTool("opusdec")) {
    TAudioFile2 writer;
    writer.SetOpusFormat(64, 0, false);
    const std::string path = (dir / "out.opus").string();
    const std::string wav = (dir / "decoded.wav").string();
    WriteWithOurWriter(writer, path, Music(48000, 2, frames), 48000);
    CommandOutput("opusdec --quiet " + ShellQuote(path) + " " + ShellQuote(wav));
    EXPECT_EQ(ProbeAudio(wav).duration_ts, frames);
  }
}

// 16 and 24-bit integers through FLAC come back bit for bit: the source's
// samples (with both extremes of full scale) against FFmpeg's decode of the
// FLAC, and for 16 bits WAV -> FLAC -> WAV through our own writers.
TEST(FlacLossless, WavToFlacToWavIsBitIdenticalAtTheSameDepth) {
  struct DepthCase {
    int bits;
    const char* pcm;
  };
  for (const DepthCase& depth : {DepthCase{16, "pcm_s16le"}, DepthCase{24, "pcm_s24le"}}) {
    SCOPED_TRACE(depth.bits);
    TempDir dir;
    const std::string source = (dir / "source.wav").string();
    const std::string flac = (dir / "copy.flac").string();
    // Full-scale noise, clipped hard: every value from the lowest to the
    // highest integer of the depth turns up.
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i anoisesrc=d=1.5:a=1:r=44100:c=white,volume=2 -ac 2 -c:a " +
                          std::string(depth.pcm) + " " + ShellQuote(source)));
    TAudioFile2 reader;
    reader.SetEnabled(true);
    reader.OpenRead(source, 0, 1);
    TAudioFile2 writer;
    writer.SetFlacFormat(0, depth.bits, 5);
    const TSampleBlock all = reader.ReadSamples(reader.SampleCount());
    reader.Close();
    WriteWithOurWriter(writer, flac, all, 44100, 4099);
    EXPECT_EQ(writer.ClippedSamples(), 0);

    const ProbedAudio probed = ProbeAudio(flac);
    EXPECT_EQ(probed.bits_per_raw_sample, depth.bits);
    const std::vector<float> original = FfmpegDecodedSamples(source);
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(original == FfmpegDecodedSamples(flac));

    if (depth.bits == 16) {
      const std::string back = (dir / "back.wav").string();
      TAudioFile2 flacReader;
      flacReader.SetEnabled(true);
      flacReader.OpenRead(flac, 0, 1);
      TAudioFile2 wavWriter;
      wavWriter.SetWavFormat(44100, 2, 16);
      WriteWithOurWriter(wavWriter, back, flacReader.ReadSamples(flacReader.SampleCount()), 44100);
      EXPECT_TRUE(FfmpegDecodedSamples(back) == original);
    }
  }
}

// A source converted as a run converts a row: the reader's format, depth
// included, handed to the writer before it opens.
void ConvertAsARow(const std::string& source, TAudioFile2& writer, const std::string& output) {
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(source, 0, 1);
  writer.SetEnabled(true);
  writer.SetInputFormat(reader.StreamSampleRate(), reader.StreamChannels());
  writer.SetInputSampleBits(reader.StreamSampleBits());
  writer.OpenWrite(output, 0);
  for (TSampleBlock block = reader.ReadSamples(4099); !block.Empty(); block = reader.ReadSamples(4099))
    writer.WriteSamples(block);
  writer.Close();
}

// FLAC's "as the source" depth, per source: up to 16 bits gives 16, 24 and
// 32-bit integers and float give 24, a lossy source 16. Lossless sources of
// 16 and 24 bits come back sample for sample (WAV -> FLAC -> WAV at the
// same depth, FLAC -> FLAC keeping its depth), as FFmpeg decodes them.
TEST(FlacLossless, AsTheSourceKeepsEachSourcesDepth) {
  struct SourceCase {
    const char* name;
    const char* encoding;  // ffmpeg's output options for the source
    int bits;              // the FLAC's depth
    bool identical;        // the FLAC decodes to the source's samples
  };
  const SourceCase cases[] = {
      {"u8.wav", "-c:a pcm_u8", 16, true},
      {"s16.wav", "-c:a pcm_s16le", 16, true},
      {"s24.wav", "-c:a pcm_s24le", 24, true},
      {"s32.wav", "-c:a pcm_s32le", 24, false},
      {"f32.wav", "-c:a pcm_f32le", 24, false},
      {"s16.flac", "-c:a flac -sample_fmt s16", 16, true},
      {"s24.flac", "-c:a flac -sample_fmt s32 -bits_per_raw_sample 24", 24, true},
      {"lossy.mp3", "-c:a libmp3lame -b:a 128k", 16, false},
  };
  TempDir dir;
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = (dir / c.name).string();
    const std::string flac = (dir / (std::string(c.name) + ".flac")).string();
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i anoisesrc=d=0.5:a=0.7:r=44100:c=white -ac 2 " + std::string(c.encoding) + " " +
                          ShellQuote(source)));
    TAudioFile2 writer;
    writer.SetFlacFormat(0, 0, 5);
    ConvertAsARow(source, writer, flac);
    EXPECT_EQ(ProbeAudio(flac).bits_per_raw_sample, c.bits);
    EXPECT_EQ(writer.ClippedSamples(), 0);
    if (c.identical) {
      EXPECT_TRUE(FfmpegDecodedSamples(source) == FfmpegDecodedSamples(flac));
    }
  }

  // The 16-bit FLAC of the 16-bit WAV back to a 16-bit WAV: the same bytes
  // of audio as the first WAV.
  TAudioFile2 wavWriter;
  wavWriter.SetWavFormat(44100, 2, 16);
  const std::string back = (dir / "back.wav").string();
  ConvertAsARow((dir / "s16.wav.flac").string(), wavWriter, back);
  EXPECT_TRUE(FfmpegDecodedSamples(back) == FfmpegDecodedSamples((dir / "s16.wav").string()));
  EXPECT_EQ(ProbeAudio(back).codec_name, "pcm_s16le");
}

// Surround sources in Opus and AAC: 5.1 and 7.1 keep their channels, each in
// its place as FFmpeg decodes it (every channel of the source has its own
// level), and the decode is as long as the source; layouts the codec has no
// place for are mixed down. The source is a WAV written first, as a user's
// would be.
TEST(SurroundOutput, KeepsEachChannelInItsPlaceAndTheLength) {
  struct SurroundCase {
    const char* extension;
    int source_channels, channels;
    void (*configure)(TAudioFile2&);
  };
  const SurroundCase cases[] = {
      {".opus", 6, 6, [](TAudioFile2& w) { w.SetOpusFormat(256, 0, false); }},
      {".opus", 8, 8, [](TAudioFile2& w) { w.SetOpusFormat(320, 0, false); }},
      {".opus", 5, 5, [](TAudioFile2& w) { w.SetOpusFormat(256, 0, false); }},
      {".opus", 4, 2, [](TAudioFile2& w) { w.SetOpusFormat(128, 0, false); }},
      {".m4a", 6, 6, [](TAudioFile2& w) { w.SetAacFormat(320); }},
      {".m4a", 8, 8, [](TAudioFile2& w) { w.SetAacFormat(320); }},
      {".m4a", 7, 6, [](TAudioFile2& w) { w.SetAacFormat(320); }},
  };
  TempDir dir;
  constexpr int kRate = 48000;
  const int64_t frames = kRate + 555;
  for (const SurroundCase& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " from " + std::to_string(c.source_channels));
    // Channel k at 0.06 x (k + 1) of full scale, low enough in pitch for
    // the LFE channel to keep it.
    TSampleBlock block(c.source_channels, frames);
    for (int64_t f = 0; f < frames; ++f)
      for (int k = 0; k < c.source_channels; ++k)
        block.Data()[f * c.source_channels + k] =
            static_cast<float>(0.06 * (k + 1) * std::sin(2 * M_PI * 80.0 * static_cast<double>(f) / kRate));
    const std::string wav = (dir / ("source" + std::to_string(c.source_channels) + ".wav")).string();
    if (!fs::exists(wav)) {
      TAudioFile2 wavWriter;
      wavWriter.SetWavFormat(0, 0, 16);
      WriteWithOurWriter(wavWriter, wav, block, kRate);
    }
    const std::string output = (dir / ("out" + std::to_string(c.source_channels) + c.extension)).string();
    TAudioFile2 writer;
    c.configure(writer);
    ConvertAsARow(wav, writer, output);

    const ProbedAudio probed = ProbeAudio(output);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.channels, c.channels);
    if (std::string(c.extension) == ".opus") {
      EXPECT_EQ(FfmpegDecodedFrames(output), frames);
    } else {
      EXPECT_EQ(probed.duration_ts, frames);
      const int64_t decoded = FfmpegDecodedFrames(output);
      EXPECT_GE(decoded, frames);
      EXPECT_LT(decoded, frames + 1024);
    }
    if (c.channels != c.source_channels) continue;
    // Levels per channel of FFmpeg's decode, in FFmpeg's order, which is
    // the source's: each channel's level is the source's for it.
    const std::vector<float> decoded = FfmpegDecodedSamples(output);
    ASSERT_EQ(decoded.size() % static_cast<std::size_t>(c.channels), 0u);
    const std::size_t decodedFrames = decoded.size() / static_cast<std::size_t>(c.channels);
    for (int k = 0; k < c.channels; ++k) {
      double sum = 0;
      for (std::size_t f = 2048; f + 2048 < decodedFrames; ++f) {
        const double v = decoded[f * static_cast<std::size_t>(c.channels) + static_cast<std::size_t>(k)];
        sum += v * v;
      }
      const double rms = std::sqrt(sum / static_cast<double>(decodedFrames - 4096));
      EXPECT_NEAR(rms, 0.06 * (k + 1) / std::sqrt(2.0), 0.015) << "channel " << k;
    }
  }
}

// An output stopped before Close leaves nothing behind, as with the other
// formats; a FLAC rate beyond what the format holds is a clear error.
TEST(NewOutputFailures, AStoppedOutputLeavesNoFileAndARefusedSettingNamesTheFile) {
  TempDir dir;
  for (const char* extension : {".flac", ".opus", ".m4a"}) {
    SCOPED_TRACE(extension);
    TAudioFile2 writer;
    writer.SetEnabled(true);
    writer.SetInputFormat(44100, 2);
    writer.OpenWrite((dir / (std::string("stopped") + extension)).string(), 0);
    writer.WriteSamples(Sine(44100, 2, 10000));
    writer.SetEnabled(false);
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));

  TAudioFile2 writer;
  writer.SetEnabled(true);
  writer.SetInputFormat(44100, 9);  // FLAC holds at most eight channels
  const std::string name = (dir / "nine.flac").string();
  try {
    writer.OpenWrite(name, 0);
    ADD_FAILURE() << "nine channels accepted";
  } catch (const AudioError& e) {
    EXPECT_NE(std::string(e.what()).find("nine.flac"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
