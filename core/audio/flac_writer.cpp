// FLAC output through libFLAC: 16 or 24-bit samples, or the source's depth,
// at the compression level chosen (0 fastest .. 8 smallest). Float samples are turned back into the
// integers they came from: a 16 or 24-bit source read as float is exact, so
// a WAV of the same depth goes through FLAC bit for bit. libFLAC writes the
// frame count and the MD5 of the audio into STREAMINFO when it finishes.
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/audio/audio_error.h"
#include "core/audio/sample_sink.h"

namespace tonvara::audio {
namespace {

// Deleting an encoder that was not finished closes its file (the caller
// removes it).
struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};
using EncoderPtr = std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter>;

constexpr int64_t kChunkFrames = 4096;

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

class FlacSink : public SampleSink {
 public:
  FlacSink(const SinkTarget& target, const OutputSettings& s)
      : name_(target.name),
        rate_(s.flac_rate > 0 ? s.flac_rate : target.input_rate),
        channels_(target.input_channels),
        bits_(SampleBits(s.flac_bits, target.input_bits)),
        scale_(static_cast<float>(1 << (bits_ - 1))),
        lowest_(-scale_),
        highest_(scale_ - 1.0f) {
    encoder_.reset(FLAC__stream_encoder_new());
    if (!encoder_) Fail(name_, messages::Id::OutOfMemory);
    FLAC__StreamEncoder* e = encoder_.get();
    const bool accepted = FLAC__stream_encoder_set_channels(e, static_cast<unsigned>(channels_)) &&
                          FLAC__stream_encoder_set_bits_per_sample(e, static_cast<unsigned>(bits_)) &&
                          FLAC__stream_encoder_set_sample_rate(e, static_cast<unsigned>(rate_)) &&
                          FLAC__stream_encoder_set_compression_level(e, static_cast<unsigned>(std::clamp(s.flac_level, 0, 8)));
    if (!accepted || channels_ < 1 || channels_ > 8 || rate_ <= 0 || rate_ > 655350) Refused();
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_file(e, target.path.c_str(), nullptr, nullptr);
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE ||
        status == FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_NUMBER_OF_CHANNELS ||
        status == FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_BITS_PER_SAMPLE)
      Refused();
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
      Fail(name_, messages::WithCause(messages::Id::CannotCreateOutputFile, FLAC__StreamEncoderInitStatusString[status]));
  }

  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }

  void Write(const float* samples, int64_t frames) override {
    for (int64_t done = 0; done < frames; done += kChunkFrames) {
      const int64_t n = std::min(kChunkFrames, frames - done);
      const std::size_t count = static_cast<std::size_t>(n) * channels_;
      integers_.resize(count);
      const float* chunk = samples + done * channels_;
      for (std::size_t i = 0; i < count; ++i) integers_[i] = ToInteger(chunk[i]);
      if (!FLAC__stream_encoder_process_interleaved(encoder_.get(), integers_.data(), static_cast<unsigned>(n)))
        EncoderFailed();
    }
  }

  void Finish() override {
    if (!FLAC__stream_encoder_finish(encoder_.get())) EncoderFailed();
  }

 private:
  // Rounded to the nearest step (halves away from zero); full scale (+1.0)
  // is the largest positive value, as every converter clips it. Clamped and
  // rounded in float, then truncated: one instruction instead of a call to
  // lround for every sample.
  FLAC__int32 ToInteger(float sample) const {
    const float value = std::clamp(sample * scale_, lowest_, highest_);
    return static_cast<FLAC__int32>(value + (value >= 0.0f ? 0.5f : -0.5f));
  }

  [[noreturn]] void Refused() const {
    Fail(name_, messages::Message(messages::Id::FlacSettingsRefused,
                                  {std::to_string(rate_), std::to_string(channels_), std::to_string(bits_)}));
  }

  [[noreturn]] void EncoderFailed() const {
    const FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(encoder_.get());
    Fail(name_, messages::WithCause(messages::Id::FlacEncodingFailed, FLAC__StreamEncoderStateString[state]));
  }

  std::string name_;
  int rate_;
  int channels_;
  int bits_;
  float scale_;
  float lowest_, highest_;
  EncoderPtr encoder_;
  std::vector<FLAC__int32> integers_;
};

}  // namespace

std::unique_ptr<SampleSink> OpenFlacSink(const SinkTarget& target, const OutputSettings& settings) {
  return std::make_unique<FlacSink>(target, settings);
}

}  // namespace tonvara::audio
