#include "core/audio/k_weighting_filter.h"
#include "core/audio/loudness_meter.h"
#include "core/audio/replay_gain_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

namespace {

using tonvara::audio::ReplayGainMeter;

// A test signal per channel: a sine and noise at its own level, with a
// second of silence in the middle (the gates and the filters' way out of
// silence), `seconds` long in all.
TSampleBlock Programme(int rate, int channels, int seconds, uint32_t seed) {
  TSampleBlock block(channels, static_cast<int64_t>(rate) * seconds);
  uint32_t state = seed;
  const int64_t silenceFrom = block.Frames() / 2, silenceTo = silenceFrom + rate;
  for (int64_t i = 0; i < block.Frames(); ++i)
    for (int c = 0; c < channels; ++c) {
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<double>(state >> 8) / (1u << 24) - 0.5;
      const double sine = std::sin(2 * M_PI * (110.0 * (c + 1)) * static_cast<double>(i) / rate);
      const double level = 0.05 + 0.1 * c + 0.2 * (static_cast<double>(i) / block.Frames());
      const bool silent = i >= silenceFrom && i < silenceTo;
      block.Data()[i * channels + c] = silent ? 0.0f : static_cast<float>(level * (0.7 * sine + 0.6 * noise));
    }
  return block;
}

// Feeds `block` in pieces of an odd length, so pieces end inside and across
// the 100 ms steps.
template <typename Meter>
void AddInPieces(Meter& meter, const TSampleBlock& block) {
  constexpr int64_t Piece = 1237;
  const int channels = block.Channels();
  for (int64_t start = 0; start < block.Frames(); start += Piece)
    meter.Add(block.Data() + start * channels, std::min(Piece, block.Frames() - start));
}

// Our ReplayGain meter against libebur128 on the same audio: mono, stereo
// (its own two-channel path) and 6 channels (weights, the unused LFE), at
// 44.1 and 48 kHz, a stream shorter than one block, silence, and an album.
TEST(ReplayGainMeterTest, MeasuresAsLibebur128) {
  struct Case {
    int rate, channels, seconds;
  };
  for (const Case c : {Case{44100, 1, 6}, Case{48000, 1, 5}, Case{44100, 2, 7}, Case{48000, 2, 6},
                       Case{48000, 6, 4}, Case{44100, 5, 3}, Case{44100, 4, 3}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
    const TSampleBlock first = Programme(c.rate, c.channels, c.seconds, 1);
    const TSampleBlock second = Programme(c.rate, c.channels, c.seconds - 2, 2);
    ReplayGainMeter ours1(c.rate, c.channels), ours2(c.rate, c.channels);
    LoudnessMeter theirs1(c.rate, c.channels, false, false), theirs2(c.rate, c.channels, false, false);
    AddInPieces(ours1, first);
    AddInPieces(ours2, second);
    theirs1.Add(first);
    theirs2.Add(second);
    const LoudnessFigures ours = ours1.Figures(), theirs = theirs1.Figures();
    ASSERT_TRUE(theirs.HasLoudness());
    EXPECT_NEAR(ours.integrated, theirs.integrated, 0.001);
    EXPECT_EQ(ours.samplePeak, theirs.samplePeak);
    EXPECT_EQ(ours.truePeak, ours.samplePeak);
    EXPECT_NEAR(ReplayGainMeter::Album({&ours1, &ours2}).integrated,
                LoudnessMeter::Album({&theirs1, &theirs2}).integrated, 0.001);
  }
  ReplayGainMeter silent(44100, 2), brief(48000, 2);
  silent.Add(TSampleBlock(2, 44100 * 3));
  brief.Add(Sine(48000, 2, 48000 * 39 / 100));  // 390 ms: no whole block
  EXPECT_FALSE(silent.Figures().HasLoudness());
  EXPECT_EQ(silent.Figures().samplePeak, 0.0);
  EXPECT_FALSE(brief.Figures().HasLoudness());
  EXPECT_NEAR(brief.Figures().samplePeak, 0.5, 0.001);
  EXPECT_THROW(ReplayGainMeter(0, 2), AudioError);
}

// The filter works four frames at a time and the rest one at a time, on
// channels in pairs: fed in pieces of 1, 3 and 4409 frames (pieces that end
// inside a block of four), by either kernel, it adds up the same squares as
// fed the whole stream at once, but for rounding (the two ways round apart
// by about 1e-9 of the sum, 4e-9 dB; one frame lost or taken twice would
// show as 1e-5). Mono, stereo, and 6 channels without the fourth (a pair of
// neighbours, a pair apart, one alone).
TEST(KWeightingFilterTest, PiecesOfAnyLengthAndBothKernelsFilterAsTheWhole) {
  using tonvara::audio::KWeightingFilter;
  struct Case {
    int channels;
    std::vector<int32_t> measured;
  };
  for (const Case& c : {Case{1, {0}}, Case{2, {0, 1}}, Case{6, {0, 1, 2, 4, 5}}}) {
    const TSampleBlock signal = Programme(44100, c.channels, 3, 7);
    const auto sumsOf = [&](KWeightingFilter::Kernel kernel, int64_t piece) {
      KWeightingFilter filter(44100, c.channels, c.measured, kernel);
      std::vector<double> sums(static_cast<std::size_t>(c.channels), 0.0);
      for (int64_t start = 0; start < signal.Frames(); start += piece)
        filter.Add(signal.Data() + start * c.channels, std::min(piece, signal.Frames() - start), sums.data());
      return sums;
    };
    const std::vector<double> whole = sumsOf(KWeightingFilter::Kernel::Best, signal.Frames());
    for (const auto kernel : {KWeightingFilter::Kernel::Best, KWeightingFilter::Kernel::Baseline})
      for (const int64_t piece : {int64_t{1}, int64_t{3}, int64_t{4409}, signal.Frames()}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, kernel " << static_cast<int>(kernel)
                                        << ", pieces of " << piece);
        const std::vector<double> sums = sumsOf(kernel, piece);
        for (int ch = 0; ch < c.channels; ++ch) {
          const bool measured = std::find(c.measured.begin(), c.measured.end(), ch) != c.measured.end();
          EXPECT_EQ(sums[ch] > 0, measured) << "channel " << ch;
          EXPECT_NEAR(sums[ch], whole[ch], whole[ch] * 1e-8) << "channel " << ch;
        }
      }
  }
}

}  // namespace
