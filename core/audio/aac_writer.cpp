// AAC output: FFmpeg's native AAC encoder, muxed by FFmpeg into an M4A (MP4)
// file. The encoder's priming (its first 1024 frames) is stated in the
// file's edit list and the edit's length is the input's length: the movie
// time scale is the sample rate, so both are exact to the frame, and
// players that honour edit lists give back exactly the frames written.
// Rates above 48 kHz are written at 48 kHz. Mono, stereo, 4.0, 5.0, 5.1 and
// 7.1 sources keep their channels (the AAC channel configurations FFmpeg's
// encoder writes without a program config element, which not every player
// reads); 3-channel sources are mixed down to stereo, 6.1 to 5.1, and more
// than eight channels to stereo.
#include <algorithm>
#include <array>

#include "core/audio/audio_error.h"
#include "core/audio/ffmpeg_encoded_sink.h"

namespace tonvara::audio {
namespace {

constexpr int kHighestRate = 48000;
// The rates AAC defines, lowest first.
constexpr std::array<int, 9> kAacRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

int AacChannels(int input) {
  if (input == 3 || input > 8) return 2;
  if (input == 7) return 6;
  return std::max(input, 1);
}

// The input's rate when AAC has it; else the next AAC rate above it, and
// 48 kHz for anything higher.
int AacRate(int input) {
  for (int rate : kAacRates)
    if (rate >= input) return rate;
  return kHighestRate;
}

class AacSink : public FfmpegEncodedSink {
 public:
  AacSink(const SinkTarget& target, const OutputSettings& s)
      : FfmpegEncodedSink(target.name, AacRate(target.input_rate), AacChannels(target.input_channels),
                          messages::Id::AacEncodingFailed) {
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder) Fail(target.name, messages::Id::NoAacEncoder);
    OpenEncoder(encoder, static_cast<int64_t>(std::clamp(s.aac_kbps, 32, 320)) * 1000,
                messages::Id::AacEncodingFailed, 1024);
    // The movie's time scale at the sample rate keeps the edit's length exact
    // (FFmpeg's default of 1000 rounds it to milliseconds).
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "movie_timescale", Rate(), 0);
    av_dict_set(&options, "use_editlist", "1", 0);
    try {
      OpenContainer(target.path, "ipod", messages::Id::CannotCreateMp4Container, messages::Id::CannotCreateMp4Container,
                    &options);
    } catch (...) {
      av_dict_free(&options);
      throw;
    }
    av_dict_free(&options);
  }

  // The last, short frame goes in as it is: the encoder marks its packet's
  // duration, so the file's length ends at the input's last frame.
  void Finish() override {
    if (!Pending().empty()) SendFrame(Pending().data(), static_cast<int>(Pending().size() / Channels()));
    FinishStream(messages::Id::CannotFinishOutputFile);
  }
};

}  // namespace

std::unique_ptr<SampleSink> OpenAacSink(const SinkTarget& target, const OutputSettings& settings) {
  return std::make_unique<AacSink>(target, settings);
}

}  // namespace tonvara::audio
