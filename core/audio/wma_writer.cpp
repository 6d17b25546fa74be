// WMA output: FFmpeg's wmav2 encoder in an ASF container. Samples are
// re-chunked to the encoder's frame size and the last, partial frame is
// padded with silence. The encoder's first frame only primes its transform
// (it declares that frame as initial padding, which no decoder skips), so
// one frame of silence goes in before the first input frame: decoded, the
// output lines up with the input from its first frame. The output also lags
// one frame at the end, so one more frame of silence follows: the output is
// never shorter than its input.
#include <algorithm>
#include <vector>

#include "core/audio/audio_error.h"
#include "core/audio/ffmpeg_encoded_sink.h"
#include "core/audio/wma_profiles.h"

namespace tonvara::audio {
namespace {

// For encoders that take any frame size.
constexpr int kDefaultFrameSize = 2048;

class WmaSink : public FfmpegEncodedSink {
 public:
  WmaSink(const SinkTarget& target, const WmaProfile& profile)
      : FfmpegEncodedSink(target.name, profile.rate, profile.channels, messages::Id::WmaEncodingFailed) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!encoder) Fail(target.name, messages::Id::NoWmaEncoder);
    OpenEncoder(encoder, static_cast<int64_t>(profile.kbps) * 1000, messages::Id::CannotOpenWmaEncoder,
                kDefaultFrameSize);
    OpenContainer(target.path, "asf", messages::Id::CannotCreateAsfContainer, messages::Id::CannotWriteAsfHeader);
    const int priming = Codec().initial_padding;
    const std::vector<float> silence(static_cast<std::size_t>(priming) * Channels(), 0.0f);
    Write(silence.data(), priming);
  }

  void Finish() override {
    const std::size_t frameSamples = static_cast<std::size_t>(FrameSize()) * Channels();
    if (!Pending().empty()) {
      Pending().resize(frameSamples, 0.0f);
      SendFrame(Pending().data(), FrameSize());
    }
    Pending().assign(frameSamples, 0.0f);
    SendFrame(Pending().data(), FrameSize());
    FinishStream(messages::Id::CannotFinishWmaFile);
  }
};

}  // namespace

std::unique_ptr<SampleSink> OpenWmaSink(const SinkTarget& target, const OutputSettings& settings) {
  const WmaProfile* profile = FindWmaProfile(settings.wma_profile);
  if (!profile) Fail(target.name, messages::Message(messages::Id::WmaProfileInvalid, {std::to_string(settings.wma_profile)}));
  return std::make_unique<WmaSink>(target, *profile);
}

}  // namespace tonvara::audio
