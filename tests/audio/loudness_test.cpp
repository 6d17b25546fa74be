#include "core/audio/loudness_meter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;
using tonvara::audio::LoudnessFigures;
using tonvara::audio::LoudnessMeter;

namespace {

// The standard's own reference: a 1 kHz sine at -23 dBFS on both channels
// of a stereo stream measures -23.0 LUFS.
TEST(LoudnessMeterTest, OneKilohertzAtMinus23DbfsOnBothChannelsIsMinus23Lufs) {
  const double amplitude = std::pow(10.0, -23.0 / 20.0);
  for (int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    LoudnessMeter meter(rate, 2);
    meter.Add(Sine(rate, 2, rate * 20, 1000, amplitude));
    const LoudnessFigures f = meter.Figures();
    EXPECT_NEAR(f.integrated, -23.0, 0.05);
    EXPECT_NEAR(f.SamplePeakDb(), -23.0, 0.05);
    EXPECT_NEAR(f.TruePeakDb(), -23.0, 0.1);
    EXPECT_NEAR(f.range, 0.0, 0.1);
  }
}

TEST(LoudnessMeterTest, SilenceAndTooShortStreamsHaveNoLoudness) {
  LoudnessMeter silent(44100, 2);
  silent.Add(TSampleBlock(2, 44100 * 2));
  EXPECT_FALSE(silent.Figures().HasLoudness());
  EXPECT_EQ(silent.Figures().samplePeak, 0.0);
  EXPECT_TRUE(std::isinf(silent.Figures().TruePeakDb()));

  LoudnessMeter brief(44100, 1);
  brief.Add(Sine(44100, 1, 4410));  // 100 ms: no whole 400 ms block
  EXPECT_FALSE(brief.Figures().HasLoudness());
  EXPECT_NEAR(brief.Figures().samplePeak, 0.5, 0.001);
}

// Two halves measured apart and taken together as an album measure as the
// whole stream measured at once, but for the blocks across the join.
TEST(LoudnessMeterTest, AnAlbumOfTwoPartsMeasuresAsTheWhole) {
  const TSampleBlock quiet = Sine(48000, 2, 48000 * 5, 440, 0.05);
  const TSampleBlock loud = Sine(48000, 2, 48000 * 5, 440, 0.5);
  LoudnessMeter first(48000, 2), second(48000, 2), whole(48000, 2);
  first.Add(quiet);
  second.Add(loud);
  whole.Add(quiet);
  whole.Add(loud);
  const LoudnessFigures album = LoudnessMeter::Album({&first, &second});
  EXPECT_NEAR(album.integrated, whole.Figures().integrated, 0.2);
  EXPECT_NEAR(album.truePeak, second.Figures().truePeak, 1e-9);
}

// Music, speech, mono and stereo at 44.1 and 48 kHz, measured by our reader
// and meter and by FFmpeg's ebur128 filter: loudness within 0.1 LU, true
// peak within 0.15 dB (FFmpeg prints one decimal, so 0.05 of that is its
// rounding). The loudness range is left out: FFmpeg takes it from a 0.1 LU
// histogram and differs by up to 0.3 LU on short files.
TEST(LoudnessMeterTest, AgreesWithFfmpegOnMusicSpeechMonoAndStereo) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* source;  // an FFmpeg lavfi graph
  };
  const Case cases[] = {
      // Chords with a beat: music-like, stereo, 44.1 kHz.
      {"music.wav",
       "aevalsrc='0.3*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*2*t))+0.2*sin(2*PI*330*t)|0.25*sin(2*PI*277*t)+0.2*sin(2*PI*"
       "440*t)*gt(t,3)':s=44100:d=8"},
      // Bursts of noise with pauses, mono, 48 kHz: speech-like.
      {"speech.wav", "anoisesrc=c=pink:a=0.3:r=48000:d=8:seed=1,volume='if(lt(mod(t,1.2),0.7),1,0.02)':eval=frame"},
      // Pink noise, stereo, 48 kHz.
      {"noise.wav", "anoisesrc=c=pink:a=0.2:r=48000:d=6:seed=2,aformat=channel_layouts=stereo"},
      // A sine, mono, 44.1 kHz.
      {"sine.wav", "sine=f=997:r=44100:d=6,volume=0.7"},
  };
  TAudioFile2 reader;
  reader.SetEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i " + ShellQuote(c.source) + " -c:a pcm_f32le " + ShellQuote(path)));
    const LoudnessFigures ours = tonvara::audio::MeterFile(reader, path).Figures();
    const FfmpegLoudnessFigures theirs = FfmpegLoudness(path);
    ASSERT_TRUE(theirs.ok);
    EXPECT_NEAR(ours.integrated, theirs.integrated, 0.1);
    EXPECT_NEAR(ours.TruePeakDb(), theirs.truePeak, 0.15);
    EXPECT_FALSE(reader.IsOpen());
  }
}

TEST(LoudnessMeterTest, AFileWithoutAudioIsAnErrorAndLeavesTheReaderClosed) {
  TempDir dir;
  const std::string path = (dir / "empty.wav").string();
  TAudioFile2 writer;
  WriteWithOurWriter(writer, path, TSampleBlock(2, 0), 44100);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  EXPECT_THROW(tonvara::audio::MeterFile(reader, path), AudioError);
  EXPECT_FALSE(reader.IsOpen());
}

}  // namespace
