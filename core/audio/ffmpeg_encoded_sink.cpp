#include "core/audio/ffmpeg_encoded_sink.h"

#include <algorithm>
#include <cstring>

#include "core/audio/audio_error.h"

namespace tonvara::audio {

namespace {

// `sample` (-1.0 .. 1.0) as an integer step of `scale` (2 to the bits less
// one). Clamped and rounded in float, then truncated: no call to lround for
// every sample.
int32_t RoundToStep(float sample, float scale) {
  const float value = std::clamp(sample * scale, -scale, scale - 1.0f);
  return static_cast<int32_t>(value + (value >= 0.0f ? 0.5f : -0.5f));
}

// Every sample of `in` as RoundToStep gives it, shifted left by `shift`,
// four at a time: the compiler does not vectorize the plain loop, and for
// FLAC this is a tenth of the whole conversion.
template <typename Integer>
void RoundAll(const float* in, std::size_t count, int bits, int shift, Integer* out) {
  using Lane = float __attribute__((vector_size(16)));
  using Whole = int32_t __attribute__((vector_size(16)));
  constexpr std::size_t Width = 4;
  const float scale = static_cast<float>(1 << (bits - 1));
  const Lane lowest = Lane{} - scale, highest = Lane{} + (scale - 1.0f);
  std::size_t i = 0;
  for (; i + Width <= count; i += Width) {
    Lane v;
    std::memcpy(&v, in + i, sizeof v);
    v *= scale;
    v = v < lowest ? lowest : v;
    v = v > highest ? highest : v;
    const Lane half = v >= 0.0f ? Lane{} + 0.5f : Lane{} - 0.5f;
    const Whole rounded = __builtin_convertvector(v + half, Whole);
    for (std::size_t k = 0; k < Width; ++k)
      out[i + k] = static_cast<Integer>(static_cast<uint32_t>(rounded[k]) << shift);
  }
  for (; i < count; ++i) out[i] = static_cast<Integer>(static_cast<uint32_t>(RoundToStep(in[i], scale)) << shift);
}

}  // namespace

void FfmpegEncodedSink::OutputContextDeleter::operator()(AVFormatContext* c) const {
  if (c->pb) avio_closep(&c->pb);
  avformat_free_context(c);
}

FfmpegEncodedSink::FfmpegEncodedSink(std::string name, int rate, int channels, messages::Id encodingFailed)
    : name_(std::move(name)), rate_(rate), channels_(channels), encodingFailed_(encodingFailed) {}

void FfmpegEncodedSink::Check(int r, messages::Id what) const {
  if (r < 0) Fail(name_, messages::WithCause(what, AvErrorText(r)));
}

void FfmpegEncodedSink::OpenEncoder(const AVCodec* encoder, int64_t bitRate, messages::Id cannotOpen,
                                    int anyFrameSize, const std::function<void(AVCodecContext&)>& configure) {
  codec_.reset(avcodec_alloc_context3(encoder));
  if (!codec_) Fail(name_, messages::Id::OutOfMemory);
  codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec_->sample_rate = rate_;
  av_channel_layout_default(&codec_->ch_layout, channels_);
  codec_->bit_rate = bitRate;
  codec_->time_base = AVRational{1, rate_};
  codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the containers keep the decoder setup in their header
  if (configure) configure(*codec_);
  Check(avcodec_open2(codec_.get(), encoder, nullptr), cannotOpen);
  frame_size_ = codec_->frame_size > 0 ? codec_->frame_size : anyFrameSize;
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!frame_ || !packet_) Fail(name_, messages::Id::OutOfMemory);
}

void FfmpegEncodedSink::OpenContainer(const std::string& path, const char* muxer, messages::Id cannotCreate,
                                      messages::Id cannotWriteHeader, AVDictionary** options) {
  AVFormatContext* raw = nullptr;
  Check(avformat_alloc_output_context2(&raw, nullptr, muxer, path.c_str()), cannotCreate);
  format_.reset(raw);
  stream_ = avformat_new_stream(format_.get(), nullptr);
  if (!stream_) Fail(name_, messages::Id::OutOfMemory);
  Check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()), cannotCreate);
  stream_->time_base = codec_->time_base;
  Check(avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE), messages::Id::CannotCreateOutputFile);
  Check(avformat_write_header(format_.get(), options), cannotWriteHeader);
}

void FfmpegEncodedSink::Write(const float* samples, int64_t frames) {
  pending_.insert(pending_.end(), samples, samples + frames * channels_);
  const std::size_t frameSamples = static_cast<std::size_t>(frame_size_) * channels_;
  std::size_t used = 0;
  while (pending_.size() - used >= frameSamples) {
    SendFrame(pending_.data() + used, frame_size_);
    used += frameSamples;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void FfmpegEncodedSink::SendFrame(const float* samples, int frames) {
  frame_->nb_samples = frames;
  frame_->format = codec_->sample_fmt;
  frame_->sample_rate = rate_;
  Check(av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout), messages::Id::OutOfMemory);
  Check(av_frame_get_buffer(frame_.get(), 0), messages::Id::OutOfMemory);
  FillFrame(samples, frames);
  frame_->pts = next_pts_;
  next_pts_ += frames;
  const int r = avcodec_send_frame(codec_.get(), frame_.get());
  av_frame_unref(frame_.get());
  Check(r, encodingFailed_);
  ReceivePackets();
}

// Float samples go into planes as they are; integer samples are rounded to
// the nearest step (halves away from zero), with full scale (+1.0) as the
// largest positive value, as every converter clips it. A 16 or 24-bit source
// read as float is exact, so it comes back bit for bit. 24-bit samples sit
// in the upper bits of 32, as FFmpeg's S32 format has them.
void FfmpegEncodedSink::FillFrame(const float* samples, int frames) {
  const std::size_t count = static_cast<std::size_t>(frames) * channels_;
  switch (codec_->sample_fmt) {
    case AV_SAMPLE_FMT_S16:
      RoundAll(samples, count, 16, 0, reinterpret_cast<int16_t*>(frame_->data[0]));
      break;
    case AV_SAMPLE_FMT_S32: {
      const int bits = std::min(codec_->bits_per_raw_sample > 0 ? codec_->bits_per_raw_sample : 24, 24);
      RoundAll(samples, count, bits, 32 - bits, reinterpret_cast<int32_t*>(frame_->data[0]));
      break;
    }
    default:
      for (int c = 0; c < channels_; ++c) {
        float* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
        for (int f = 0; f < frames; ++f) plane[f] = samples[f * channels_ + c];
      }
  }
}

void FfmpegEncodedSink::ReceivePackets() {
  while (true) {
    const int r = avcodec_receive_packet(codec_.get(), packet_.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    Check(r, encodingFailed_);
    av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    Check(av_interleaved_write_frame(format_.get(), packet_.get()), messages::Id::WriteFailed);
  }
}

void FfmpegEncodedSink::FinishStream(messages::Id cannotFinish) {
  pending_.clear();
  Check(avcodec_send_frame(codec_.get(), nullptr), encodingFailed_);
  ReceivePackets();
  Check(av_write_trailer(format_.get()), cannotFinish);
  Check(avio_closep(&format_->pb), messages::Id::CannotFinishOutputFile);
}

}  // namespace tonvara::audio
