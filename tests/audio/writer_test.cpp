// Writing: each output format from a generated sine, checked with FFmpeg's
// own demuxers and decoders; and the output file's life cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/audio/audio_file.h"
#include "core/audio/full_scale.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;
namespace fs = std::filesystem;

namespace {

// in_rate and in_channels describe the generated input. rate, channels and bits are the WAV format
// asked for, and codec is the name ffprobe must report for it.
struct WavCase {
  int in_rate, in_channels;
  int rate, channels, bits;
  const char* codec;
};

class WavWriter : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavWriter, HoldsEveryFrameInTheAskedFormat) {
  const WavCase& c = GetParam();
  TempDir dir;
  std::string path = (dir / "out.wav").string();
  // 1.3 s plus 7 frames, for example 57330 + 7 = 57337 at 44100 Hz.
  const int64_t frames = c.in_rate * 13 / 10 + 7;
  TAudioFile2 writer;
  writer.SetWavFormat(c.rate, c.channels, c.bits);
  WriteWithOurWriter(writer, path, Sine(c.in_rate, c.in_channels, frames), c.in_rate);

  ProbedAudio probed = ProbeAudio(path);
  ASSERT_TRUE(probed.ok);
  EXPECT_EQ(probed.format_name, "wav");
  EXPECT_EQ(probed.codec_name, c.codec);
  EXPECT_EQ(probed.sample_rate, c.rate);
  EXPECT_EQ(probed.channels, c.channels);
  // The resampled count rounds to the nearest frame. For 57337 frames from 44100 Hz to 48000 Hz,
  // that is 62407.6, giving 62408.
  int64_t expected = (frames * c.rate + c.in_rate / 2) / c.in_rate;
  EXPECT_EQ(FfmpegDecodedFrames(path), expected);
}

// The rows cover an unchanged format, upsampling to 32 bits, mono to stereo with 8-bit
// downsampling, and stereo to mono at 8000 Hz.
INSTANTIATE_TEST_SUITE_P(Formats, WavWriter,
                         ::testing::Values(WavCase{44100, 2, 44100, 2, 16, "pcm_s16le"},
                                           WavCase{44100, 2, 48000, 2, 32, "pcm_s32le"},
                                           WavCase{48000, 1, 22050, 2, 8, "pcm_u8"},
                                           WavCase{22050, 2, 8000, 1, 16, "pcm_s16le"}));

TEST(WavWriter, KeepsTheSamplesAndClipsOvers) {
  TempDir dir;
  std::string path = (dir / "clip.wav").string();
  TSampleBlock block(1, 4);
  block.Samples() = {0.25f, -0.5f, 1.5f, -3.0f};
  TAudioFile2 writer;
  writer.SetWavFormat(8000, 1, 32);
  // 32-bit output keeps 0.25 and -0.5 within 1e-6, while 1.5 and -3.0 are clipped to full scale.
  WriteWithOurWriter(writer, path, block, 8000);
  std::vector<float> decoded = FfmpegDecodedSamples(path);
  ASSERT_EQ(decoded.size(), 4u);
  EXPECT_NEAR(decoded[0], 0.25f, 1e-6);
  EXPECT_NEAR(decoded[1], -0.5f, 1e-6);
  EXPECT_NEAR(decoded[2], 1.0f, 1e-6);
  EXPECT_NEAR(decoded[3], -1.0f, 1e-6);
}

TEST(WavWriter, MonoIsCopiedToBothChannelsAtFullLevel) {
  TempDir dir;
  std::string path = (dir / "up.wav").string();
  TAudioFile2 writer;
  writer.SetWavFormat(8000, 2, 32);
  WriteWithOurWriter(writer, path, Sine(8000, 1, 800, 100, 0.8), 8000);
  std::vector<float> decoded = FfmpegDecodedSamples(path);
  // 800 mono frames become 1600 samples, and both channels carry the source sample unhalved.
  ASSERT_EQ(decoded.size(), 1600u);
  TSampleBlock sine = Sine(8000, 1, 800, 100, 0.8);
  EXPECT_NEAR(decoded[2 * 20], sine.Data()[20], 1e-6);
  EXPECT_NEAR(decoded[2 * 20 + 1], sine.Data()[20], 1e-6);
}

// The check looks at four samples at a time and the rest one by one: a value
// beyond full scale is found in every position, in a lane and in the tail.
TEST(FullScale, FindsAndClipsEveryValueBeyondItInAnyPosition) {
  const float beyond[] = {std::nanf(""), INFINITY, -INFINITY, 1.0001f, -1.5f};
  std::vector<float> within(11, 0.5f);
  within[0] = 1.0f;
  within[1] = -1.0f;
  // Exactly ±1 counts as within full scale.
  EXPECT_TRUE(tonvara::audio::WithinFullScale(within.data(), within.size()));
  // Eleven samples put each value in every position: positions 0 to 7 fall in four-sample groups
  // and 8 to 10 in the tail.
  for (std::size_t position = 0; position < within.size(); ++position)
    for (float value : beyond) {
      SCOPED_TRACE(testing::Message() << "value " << value << " at " << position);
      std::vector<float> samples = within;
      samples[position] = value;
      EXPECT_FALSE(tonvara::audio::WithinFullScale(samples.data(), samples.size()));
      // Exactly one sample is changed each time. NaN becomes 0 and anything else becomes the
      // full-scale value of its sign.
      EXPECT_EQ(tonvara::audio::ClipToFullScale(samples.data(), samples.size()), 1);
      EXPECT_EQ(samples[position], std::isnan(value) ? 0.0f : value > 0 ? 1.0f : -1.0f);
      EXPECT_TRUE(tonvara::audio::WithinFullScale(samples.data(), samples.size()));
    }
}

TEST(VoxWriter, WritesHeaderlessAdpcmAtTheVoxRate) {
  TempDir dir;
  std::string path = (dir / "out.vox").string();
  TAudioFile2 writer;
  writer.SetVoxFormat(8000);
  // Stereo 44.1 kHz in: mixed down and resampled to 8 kHz mono.
  WriteWithOurWriter(writer, path, Sine(44100, 2, 44100, 440, 0.5), 44100);
  // Two samples a byte, no header.
  EXPECT_EQ(fs::file_size(path), 4000u);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.SetVoxFormat(8000);
  reader.OpenRead(path, 0, 1);
  EXPECT_EQ(reader.SampleCount(), 8000);
  TSampleBlock block = reader.ReadSamples(8000);
  float peak = 0;
  for (float v : block.Samples()) peak = std::max(peak, std::abs(v));
  // The 0.1 margin allows for ADPCM coding error and resampling.
  EXPECT_NEAR(peak, 0.5f, 0.1f);
}

TEST(VoxWriter, AnOddLastSampleIsPaddedNotLost) {
  TempDir dir;
  std::string path = (dir / "odd.vox").string();
  TAudioFile2 writer;
  writer.SetVoxFormat(8000);
  WriteWithOurWriter(writer, path, Sine(8000, 1, 801), 8000, 100);
  // 801 samples fill 400 bytes and one half byte, which is padded to a 401st byte.
  EXPECT_EQ(fs::file_size(path), 401u);
}

TEST(OutputFile, AppearsOnlyWhenClosedAndNeverReplacesAFile) {
  TempDir dir;
  std::string path = (dir / "a.wav").string();
  TAudioFile2 writer;
  writer.SetEnabled(true);
  writer.SetInputFormat(8000, 1);
  writer.OpenWrite(path, 0);
  writer.WriteSamples(Sine(8000, 1, 100));
  // Until Close, nothing exists under the final name.
  EXPECT_FALSE(fs::exists(path));
  writer.Close();
  EXPECT_TRUE(fs::exists(path));
  std::string before = ReadFileBytes(path);

  // Opening onto an existing file throws and leaves it byte for byte as it was.
  EXPECT_THROW(writer.OpenWrite(path, 0), AudioError);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(ReadFileBytes(path), before);
  // Nothing but the finished file is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.Path())) ++entries;
  // A single entry means no working file was left behind beside the output.
  EXPECT_EQ(entries, 1);
}

TEST(OutputFile, AFailedWriteLeavesNoOutput) {
  TempDir dir;
  std::string path = (dir / "b.wav").string();
  TAudioFile2 writer;
  writer.SetEnabled(true);
  writer.SetInputFormat(8000, 2);
  writer.OpenWrite(path, 0);
  // A mono block sent to a stereo output throws, and the writer then closes itself and discards
  // the output.
  EXPECT_THROW(writer.WriteSamples(Sine(8000, 1, 100)), AudioError);  // wrong channel count
  EXPECT_FALSE(writer.IsOpen());
  // Close after such a failure does nothing and does not throw.
  EXPECT_NO_THROW(writer.Close());
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(OutputFile, DisablingOrDestroyingAnOpenWriterDiscardsTheOutput) {
  TempDir dir;
  {
    TAudioFile2 writer;
    writer.SetEnabled(true);
    writer.SetInputFormat(8000, 1);
    writer.OpenWrite((dir / "c.wav").string(), 0);
    writer.WriteSamples(Sine(8000, 1, 100));
    // Disabling discards c.wav. Then d.wav is opened and never closed, and the destructor discards
    // it as well.
    writer.SetEnabled(false);
    EXPECT_FALSE(writer.IsOpen());
    writer.SetEnabled(true);
    writer.OpenWrite((dir / "d.wav").string(), 0);
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(OutputFile, BadNamesAreRefusedClearly) {
  TempDir dir;
  TAudioFile2 writer;
  writer.SetEnabled(true);
  writer.SetInputFormat(44100, 2);
  // The three opens fail for three reasons: a missing folder, an unknown extension, and a 12-bit
  // WAV format.
  EXPECT_THROW(writer.OpenWrite((dir / "missing" / "x.wav").string(), 0), AudioError);
  EXPECT_THROW(writer.OpenWrite((dir / "x.aiff").string(), 0), AudioError);
  writer.SetWavFormat(44100, 2, 12);
  try {
    writer.OpenWrite((dir / "x.wav").string(), 0);
    FAIL() << "12-bit WAV accepted";
  } catch (const AudioError& e) {
    // The error message names the file it refused.
    EXPECT_NE(std::string(e.what()).find("x.wav"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace

namespace {

// A WAV whose data passes 4 GiB cannot state its sizes in RIFF's 32-bit
// fields: it is written as RF64 with the true length, never with sizes that
// wrap round. Smaller files stay ordinary WAV. The large case writes 4.3 GB
// of 32-bit stereo silence; it needs that much free disk and an optimised
// build, and says so when it skips.
TEST(WavWriter, DataBeyondFourGibibytesIsWrittenAsRf64) {
  TempDir dir;
  const std::string small = (dir / "small.wav").string();
  TAudioFile2 writer;
  // With rate and channels given as 0, the output keeps the 44100 Hz stereo input, which the
  // 8-bytes-a-frame size below relies on.
  writer.SetWavFormat(0, 0, 32);
  WriteWithOurWriter(writer, small, Sine(44100, 2, 4410), 44100);
  EXPECT_EQ(ReadFileBytes(small).substr(0, 4), "RIFF");
  EXPECT_EQ(ProbeAudio(small).format_name, "wav");

#ifndef NDEBUG
  GTEST_SKIP() << "the 4 GiB write runs only in optimised builds";
#endif
  // 2^29 frames × 8 bytes is exactly 4 GiB, and the extra 44100 frames add one more second.
  constexpr int64_t kFrames = (int64_t{1} << 29) + 44100;  // 8 bytes a frame: 4 GiB and a second
  const auto space = fs::space(dir.Path());
  if (space.available < (uint64_t{6} << 30))
    GTEST_SKIP() << "needs 6 GiB free in " << dir.Path() << ", has " << (space.available >> 20) << " MiB";
  const std::string large = (dir / "large.wav").string();
  writer.SetInputFormat(44100, 2);
  writer.OpenWrite(large, 0);
  const TSampleBlock silence(2, 1 << 16);
  int64_t written = 0;
  // The loop writes 8192 full blocks of 65536 frames, then one last block of the 44100 frames that
  // remain.
  while (written < kFrames) {
    if (kFrames - written < silence.Frames()) {
      writer.WriteSamples(TSampleBlock(2, kFrames - written));
      break;
    }
    writer.WriteSamples(silence);
    written += silence.Frames();
  }
  writer.Close();
  // The file must be larger than its 8-byte-a-frame data because the header comes on top.
  EXPECT_GT(fs::file_size(large), static_cast<uintmax_t>(kFrames * 8));
  std::string head(4, '\0');
  {
    std::ifstream in(large, std::ios::binary);
    in.read(head.data(), 4);
  }
  EXPECT_EQ(head, "RF64");
  const ProbedAudio probed = ProbeAudio(large);
  EXPECT_EQ(probed.codec_name, "pcm_s32le");
  // The expected duration is about 12175 s, which shows that the RF64 sizes give the true length.
  EXPECT_NEAR(probed.duration, static_cast<double>(kFrames) / 44100, 0.01);
  // The large file is removed at once to free the disk.
  fs::remove(large);
}

}  // namespace
