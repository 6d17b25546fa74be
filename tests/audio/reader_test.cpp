// Reading: every input format with the exact frame count that the blocks
// then deliver, checked against ffmpeg's own decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "core/audio/audio_file.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;

namespace {

const std::string kData = TONVARA_AUDIO_TEST_DATA;

// One row of the format table. The name is both the file name in the temp folder and, with dots
// made underscores, the test's name. The rate and channels go to ffmpeg and must come back
// unchanged from the reader.
struct ReadCase {
  const char* name;
  const char* ffmpeg_output_options;  // how ffmpeg encodes the fixture
  int rate;
  int channels;
};

// A 1.3 s stereo sine source that ffmpeg encodes into each input format.
std::string SineInput(int rate) {
  // The channel count is not set here: each caller appends its own -ac. At 22050 Hz the 1.3 s
  // source is 28665 frames before any encoder adds or trims frames.
  return "-f lavfi -i \"sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=1.3\"";
}

class ReaderFormats : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderFormats, CountsExactlyWhatTheBlocksDeliver) {
  const ReadCase& c = GetParam();
  TempDir dir;
  std::string path = (dir / c.name).string();
  ASSERT_TRUE(RunFfmpeg(SineInput(c.rate) + " -ac " + std::to_string(c.channels) + " " + c.ffmpeg_output_options + " " + ShellQuote(path)));
  // The expectation is ffmpeg's decoded count, not 1.3 × rate. Whatever delay or padding MP3,
  // Vorbis or WMA encoding leaves in the stream is part of the length the reader must match.
  int64_t expected = FfmpegDecodedFrames(path);
  ASSERT_GT(expected, 0);

  TAudioFile2 reader;
  // A fresh object is disabled and OpenRead then throws AudioError (see the disabled-object test),
  // so every read enables first.
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.SampleRate(), c.rate);
  // Reader and stream rate and channels must both equal the source, since nothing asks for
  // conversion.
  EXPECT_EQ(reader.StreamSampleRate(), c.rate);
  EXPECT_EQ(reader.Channels(), c.channels);
  EXPECT_EQ(reader.StreamChannels(), c.channels);
  EXPECT_EQ(reader.SampleCount(), expected);
  // The duration is rounded to the nearest millisecond. For example, 28665 frames at 22050 Hz
  // gives (28665000 + 11025) / 22050 = 1300.
  EXPECT_EQ(reader.DurationMs(), (expected * 1000 + c.rate / 2) / c.rate);
  // The frames summed over every block must equal the count stated at open, so the count is what
  // the blocks deliver.
  EXPECT_EQ(ReadAllFrames(reader), expected);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
}

// The rows cover PCM WAV at each sample width, MP3 with and without an Info/Xing frame
// (-write_xing 0), Vorbis, and both WMA versions.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReaderFormats,
    ::testing::Values(ReadCase{"u8.wav", "-c:a pcm_u8", 22050, 1},
                      ReadCase{"s16.wav", "-c:a pcm_s16le", 44100, 2},
                      ReadCase{"s24.wav", "-c:a pcm_s24le", 48000, 2},
                      ReadCase{"s32.wav", "-c:a pcm_s32le", 44100, 1},
                      ReadCase{"f32.wav", "-c:a pcm_f32le", 32000, 2},
                      ReadCase{"info.mp3", "-c:a libmp3lame -b:a 128k", 44100, 2},
                      ReadCase{"noxing.mp3", "-c:a libmp3lame -b:a 64k -write_xing 0", 22050, 1},
                      ReadCase{"vorbis.ogg", "-c:a libvorbis -q:a 3", 44100, 2},
                      ReadCase{"v2.wma", "-c:a wmav2 -b:a 128k", 44100, 2},
                      ReadCase{"v1.wma", "-c:a wmav1 -b:a 64k", 22050, 1}),
    [](const auto& info) {
      // Parameter names may hold only letters, digits and underscores, so "u8.wav" becomes
      // "u8_wav".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(Reader, RealAudioWithoutStatedLengthIsCountedByScanning) {
  // The container states no duration; only a decode scan finds the length.
  std::string path = kData + "/sine.rm";
  // This guard makes sure the fixture really states no duration, so the reader's scanning path is
  // the one exercised.
  ASSERT_EQ(ProbeAudio(path).duration, 0.0);
  int64_t expected = FfmpegDecodedFrames(path);
  ASSERT_GT(expected, 0);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  EXPECT_EQ(reader.SampleRate(), 8000);
  EXPECT_EQ(reader.Channels(), 1);
  EXPECT_EQ(reader.SampleCount(), expected);
  // At 8000 Hz, more than 1400 ms means more than 11200 frames were found by the scan.
  EXPECT_GT(reader.DurationMs(), 1400);
  EXPECT_EQ(ReadAllFrames(reader, 441000), expected);
}

TEST(Reader, Mp3WithCoverArtReadsTheAudioStream) {
  TempDir dir;
  std::string cover = (dir / "cover.png").string();
  std::string mp3 = (dir / "cover.mp3").string();
  // A one-frame 32×32 image is made first, then mapped into the MP3 as an attached picture next to
  // the audio. The reader must choose the audio stream and report its two channels.
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 " + ShellQuote(cover)));
  ASSERT_TRUE(RunFfmpeg(SineInput(44100) + " -i " + ShellQuote(cover) +
                        " -ac 2 -map 0:a -map 1:v -c:a libmp3lame -c:v png -disposition:v attached_pic " +
                        ShellQuote(mp3)));
  int64_t expected = FfmpegDecodedFrames(mp3);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(mp3, 0, 1);
  EXPECT_EQ(reader.Channels(), 2);
  EXPECT_EQ(reader.SampleCount(), expected);
  EXPECT_EQ(ReadAllFrames(reader), expected);
}

TEST(Reader, BlocksHoldTheDecodedSamplesInOrder) {
  TempDir dir;
  std::string path = (dir / "ramp.wav").string();
  // 5000 stereo frames are written by our own 32-bit WAV writer at the same 8000 Hz, so no
  // resampling changes the frame count.
  TSampleBlock sine = Sine(8000, 2, 5000, 300, 0.7);
  TAudioFile2 writer;
  writer.SetWavFormat(8000, 2, 32);
  WriteWithOurWriter(writer, path, sine, 8000);

  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  ASSERT_EQ(reader.SampleCount(), 5000);
  // Three requests of 3000 over 5000 frames give 3000, then the 2000 that remain, then an empty
  // block.
  TSampleBlock first = reader.ReadSamples(3000);
  TSampleBlock second = reader.ReadSamples(3000);
  TSampleBlock end = reader.ReadSamples(3000);
  EXPECT_EQ(first.Frames(), 3000);
  // UpperBound is the last frame's index: 2999 for 3000 frames and -1 for none.
  EXPECT_EQ(first.UpperBound(), 2999);
  EXPECT_EQ(second.Frames(), 2000);
  EXPECT_EQ(end.UpperBound(), -1);
  // Samples are interleaved at 2 × frame + channel. Frame 1999 of the second block is source frame
  // 3000 + 1999 = 4999, right channel.
  EXPECT_NEAR(first.Data()[2 * 100], sine.Data()[2 * 100], 1e-6);
  EXPECT_NEAR(second.Data()[2 * 1999 + 1], sine.Data()[2 * 4999 + 1], 1e-6);
}

// A float WAV may hold values that are no numbers: they are read as silence
// and infinities as full scale, so no gain or encoder ever sees them.
TEST(Reader, FloatSamplesThatAreNoNumbersAreReadAsSilenceOrFullScale) {
  const float samples[] = {0.5f, std::nanf(""), INFINITY, -INFINITY, -0.25f};
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // Five floats make 20 data bytes, so the RIFF size field is 36 + 20 = 56 and the byte rate is
  // 8000 × 4.
  const uint32_t dataSize = sizeof samples;
  std::string wav = "RIFF" + le32(36 + dataSize) + "WAVEfmt " + le32(16);
  wav += std::string{3, 0, 1, 0} + le32(8000) + le32(8000 * 4) + std::string{4, 0, 32, 0};
  wav += "data" + le32(dataSize) + std::string(reinterpret_cast<const char*>(samples), dataSize);
  TempDir dir;
  const std::string path = (dir / "nan.wav").string();
  // The unnamed stream is destroyed at the end of this statement, which closes the file before
  // OpenRead.
  std::ofstream(path, std::ios::binary) << wav;

  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  // Asking for 100 frames returns only the 5 stored.
  const TSampleBlock block = reader.ReadSamples(100);
  ASSERT_EQ(block.Frames(), 5);
  // NaN becomes 0, +inf becomes 1 and -inf becomes -1, while the finite values pass unchanged.
  EXPECT_EQ(block.Samples(), (std::vector<float>{0.5f, 0.0f, 1.0f, -1.0f, -0.25f}));
}

TEST(Reader, VoxIsReadAtTheRateLastSet) {
  TempDir dir;
  std::string path = (dir / "voice.vox").string();
  TAudioFile2 writer;
  writer.SetVoxFormat(11025);
  // An even count of 11024 keeps the file exact, since VOX packs two samples a byte and an odd
  // count gains a padded one.
  WriteWithOurWriter(writer, path, Sine(11025, 1, 11024), 11025);

  // The file has no header, so the rate comes from SetVoxFormat before opening. The frame count
  // stays 11024 and only the duration moves: 1378 ms at 8000 Hz, 1000 ms at 11025 Hz.
  for (int rate : {8000, 11025}) {
    TAudioFile2 reader;
    reader.SetEnabled(true);
    reader.SetVoxFormat(rate);
    reader.OpenRead(path, 0, 1);
    EXPECT_EQ(reader.SampleRate(), rate);
    EXPECT_EQ(reader.Channels(), 1);
    EXPECT_EQ(reader.SampleCount(), 11024);
    EXPECT_EQ(reader.DurationMs(), (11024 * 1000 + rate / 2) / rate);
    EXPECT_EQ(ReadAllFrames(reader), 11024);
  }
}

TEST(Reader, DisabledObjectRefusesToOpenAndAResetRecoversFromAFailedOpen) {
  TAudioFile2 reader;
  // The file exists, yet the disabled object throws.
  EXPECT_THROW(reader.OpenRead(kData + "/sine.rm", 0, 1), AudioError);
  reader.SetEnabled(true);
  EXPECT_THROW(reader.OpenRead(kData + "/absent.mp3", 0, 1), AudioError);
  EXPECT_FALSE(reader.IsOpen());
  // A failed open leaves the object closed with a zero duration.
  EXPECT_EQ(reader.DurationMs(), 0);
  // The main window's reset after a failed open: close, disable, enable.
  reader.Close();
  reader.SetEnabled(false);
  reader.SetEnabled(true);
  EXPECT_NO_THROW(reader.OpenRead(kData + "/sine.rm", 0, 1));
  EXPECT_GT(reader.DurationMs(), 0);
  // An open object refuses a second open until it is closed.
  EXPECT_THROW(reader.OpenRead(kData + "/sine.rm", 0, 1), AudioError);
  reader.SetEnabled(false);
  // Disabling an open reader closes it.
  EXPECT_FALSE(reader.IsOpen());
}

}  // namespace
