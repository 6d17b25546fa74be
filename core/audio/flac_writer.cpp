// FLAC output through FFmpeg's FLAC encoder and muxer: 16 or 24-bit samples,
// or the source's depth, at the compression level chosen (0 fastest .. 8 smallest). At the same
// level it is faster than libFLAC and its files are smaller. Float samples
// are turned back into the integers they came from: a 16 or 24-bit source
// read as float is exact, so a WAV of the same depth goes through FLAC bit
// for bit. The muxer writes the frame count and the MD5 of the audio into
// STREAMINFO when it finishes.
#include <algorithm>
#include <string>

#include "core/audio/audio_error.h"
#include "core/audio/ffmpeg_encoded_sink.h"

namespace tonvara::audio {
namespace {

constexpr int kHighestRate = 655350;  // what STREAMINFO can state
constexpr int kMostChannels = 8;
// For an encoder that takes any frame size; FFmpeg's FLAC encoder chooses
// its own from the level and the rate.
constexpr int kAnyFrameSize = 4608;

// The depth written: 16 or 24 as chosen, or for "as the source" (0) the one
// that holds the source's samples exactly: 16 up to 16 bits, 24 for 24 and
// 32-bit integers and for float (FLAC holds no float, and 24 bits keep more
// than any converter's float source carries), 16 for a lossy source, whose
// decode has no depth of its own.
int SampleBits(int chosen, int source) {
  if (chosen == 24) return 24;
  if (chosen == 0 && source > 16) return 24;
  return 16;
}

class FlacSink : public FfmpegEncodedSink {
 public:
  FlacSink(const SinkTarget& target, const OutputSettings& s)
      : FfmpegEncodedSink(target.name, s.flac_rate > 0 ? s.flac_rate : target.input_rate, target.input_channels,
                          messages::Id::FlacEncodingFailed),
        bits_(SampleBits(s.flac_bits, target.input_bits)) {
    if (Channels() < 1 || Channels() > kMostChannels || Rate() <= 0 || Rate() > kHighestRate)
      Fail(target.name, messages::Message(messages::Id::FlacSettingsRefused,
                                          {std::to_string(Rate()), std::to_string(Channels()), std::to_string(bits_)}));
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_FLAC);
    if (!encoder) Fail(target.name, messages::WithCause(messages::Id::FlacEncodingFailed, "FLAC"));
    const int level = std::clamp(s.flac_level, 0, 8);
    OpenEncoder(encoder, 0, messages::Id::FlacEncodingFailed, kAnyFrameSize, [&](AVCodecContext& codec) {
      codec.sample_fmt = bits_ == 24 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
      codec.bits_per_raw_sample = bits_;
      codec.compression_level = level;
    });
    OpenContainer(target.path, "flac", messages::Id::CannotCreateOutputFile, messages::Id::CannotCreateOutputFile);
  }

  // The last, short frame goes in as it is: FLAC's last frame may be shorter.
  void Finish() override {
    if (!Pending().empty()) SendFrame(Pending().data(), static_cast<int>(Pending().size() / Channels()));
    FinishStream(messages::Id::CannotFinishOutputFile);
  }

 private:
  int bits_;
};

}  // namespace

std::unique_ptr<SampleSink> OpenFlacSink(const SinkTarget& target, const OutputSettings& settings) {
  return std::make_unique<FlacSink>(target, settings);
}

}  // namespace tonvara::audio
