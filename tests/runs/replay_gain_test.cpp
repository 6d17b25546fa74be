// ReplayGain tags in the outputs of both runs, read back by ffprobe and
// checked against FFmpeg's own loudness measurement of each output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/runs/conversion_run.h"
#include "core/runs/normalization_run.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/runs/run_fixture.h"

using namespace tonvara::test;

namespace {

double Number(const std::map<std::string, std::string>& tags, const std::string& name) {
  const auto it = tags.find(name);
  return it == tags.end() ? NAN : std::strtod(it->second.c_str(), nullptr);
}

class ReplayGainTest : public RunFixture {
 protected:
  ReplayGainTest() {
    state.ReplayGain = true;
    AddRow("Loud", Source("Loud.wav", Sine(44100, 2, 44100 * 3, 440, 0.5)));
    AddRow("Soft", Source("Soft.wav", Sine(44100, 2, 44100 * 3, 660, 0.1)));
  }
  // Every output: track values as FFmpeg measures the output, one album
  // value for all, ending "dB". The values describe what went into the
  // encoder; `tolerance` is the encoder's own change of level (LAME lowers
  // a quiet pure tone by up to half a decibel, as FFmpeg's LAME does too).
  void ExpectTags(const std::vector<std::string>& outputs, double tolerance) {
    double albumGain = NAN;
    for (const std::string& name : outputs) {
      SCOPED_TRACE(name);
      const std::string path = Out(name).string();
      const auto tags = FfprobeTags(path);
      const FfmpegLoudnessFigures measured = FfmpegLoudness(path);
      ASSERT_TRUE(measured.ok);
      ASSERT_TRUE(tags.count("REPLAYGAIN_TRACK_GAIN")) << "no track gain";
      EXPECT_NE(tags.at("REPLAYGAIN_TRACK_GAIN").find(" dB"), std::string::npos);
      EXPECT_NEAR(Number(tags, "REPLAYGAIN_TRACK_GAIN"), -18.0 - measured.integrated, tolerance);
      EXPECT_NEAR(20 * std::log10(Number(tags, "REPLAYGAIN_TRACK_PEAK")), measured.truePeak, tolerance + 0.1);
      if (std::isnan(albumGain)) albumGain = Number(tags, "REPLAYGAIN_ALBUM_GAIN");
      EXPECT_DOUBLE_EQ(Number(tags, "REPLAYGAIN_ALBUM_GAIN"), albumGain);
      EXPECT_NEAR(Number(tags, "REPLAYGAIN_ALBUM_PEAK"), 0.5, 0.03) << "the louder file's peak";
    }
    EXPECT_LT(albumGain, Number(FfprobeTags(Out(outputs[1]).string()), "REPLAYGAIN_TRACK_GAIN"));
  }
};

TEST_F(ReplayGainTest, ConversionOutputsOfEveryTaggedFormatCarryTrackAndAlbumValues) {
  const struct {
    int32_t format;
    const char* ext;
    double tolerance;
  } formats[] = {{FormatMp3, ".mp3", 0.5}, {FormatOgg, ".ogg", 0.2}, {FormatWma, ".wma", 0.2}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.ext);
    state.OutputFormat = f.format;
    TConversionRun run(context);
    run.Run();
    EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "完成"}));
    EXPECT_TRUE(host.errors.empty());
    ExpectTags({std::string("Loud") + f.ext, std::string("Soft") + f.ext}, f.tolerance);
  }
}

TEST_F(ReplayGainTest, NormalizedCopiesAreTaggedWithTheirOwnLevel) {
  state.OutputFormat = FormatMp3;
  state.NorMode = 1;
  state.NorTarget = -16;
  TNormalizationRun run(context);
  run.Run();
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"完成", "完成"}));
  for (const char* name : {"Nor_Loud.mp3", "Nor_Soft.mp3"})
    EXPECT_NEAR(Number(FfprobeTags(Out(name).string()), "REPLAYGAIN_TRACK_GAIN"), -2.0, 0.25) << name;
}

TEST_F(ReplayGainTest, OffLeavesTheOutputsWithoutThem) {
  state.ReplayGain = false;
  state.OutputFormat = FormatOgg;
  TConversionRun run(context);
  run.Run();
  EXPECT_EQ(FfprobeTags(Out("Loud.ogg").string()).count("REPLAYGAIN_TRACK_GAIN"), 0u);
}

}  // namespace
