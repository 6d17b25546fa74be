// AAC output: FFmpeg's native AAC encoder, muxed by FFmpeg into an M4A (MP4)
// file. The encoder's priming (its first 1024 frames) is stated in the
// file's edit list and the edit's length is the input's length: the movie
// time scale is the sample rate, so both are exact to the frame, and
// players that honour edit lists give back exactly the frames written.
// Rates above 48 kHz are written at 48 kHz; one or two channels.
#include <algorithm>
#include <array>
#include <vector>

#include "core/audio/audio_error.h"
#include "core/audio/ffmpeg_util.h"
#include "core/audio/sample_sink.h"

namespace tonvara::audio {
namespace {

struct OutputContextDeleter {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;

constexpr int kHighestRate = 48000;
// The rates AAC defines, lowest first.
constexpr std::array<int, 9> kAacRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// The input's rate when AAC has it; else the next AAC rate above it, and
// 48 kHz for anything higher.
int AacRate(int input) {
  for (int rate : kAacRates)
    if (rate >= input) return rate;
  return kHighestRate;
}

class AacSink : public SampleSink {
 public:
  AacSink(const SinkTarget& target, const OutputSettings& s)
      : name_(target.name), rate_(AacRate(target.input_rate)), channels_(std::clamp(target.input_channels, 1, 2)) {
    OpenEncoder(s.aac_kbps);
    OpenContainer(target.path);
  }

  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }

  void Write(const float* samples, int64_t frames) override {
    pending_.insert(pending_.end(), samples, samples + frames * channels_);
    const std::size_t frameSamples = static_cast<std::size_t>(frame_size_) * channels_;
    std::size_t used = 0;
    while (pending_.size() - used >= frameSamples) {
      SendFrame(pending_.data() + used, frame_size_);
      used += frameSamples;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  }

  // The last, short frame goes in as it is: the encoder marks its packet's
  // duration, so the file's length ends at the input's last frame.
  void Finish() override {
    if (!pending_.empty()) SendFrame(pending_.data(), static_cast<int>(pending_.size() / channels_));
    pending_.clear();
    Check(avcodec_send_frame(codec_.get(), nullptr), messages::Id::AacEncodingFailed);
    ReceivePackets();
    Check(av_write_trailer(format_.get()), messages::Id::CannotFinishOutputFile);
    Check(avio_closep(&format_->pb), messages::Id::CannotFinishOutputFile);
  }

 private:
  void Check(int r, messages::Id what) const {
    if (r < 0) Fail(name_, messages::WithCause(what, AvErrorText(r)));
  }

  void OpenEncoder(int kbps) {
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder) Fail(name_, messages::Id::NoAacEncoder);
    codec_.reset(avcodec_alloc_context3(encoder));
    if (!codec_) Fail(name_, messages::Id::OutOfMemory);
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = rate_;
    av_channel_layout_default(&codec_->ch_layout, channels_);
    codec_->bit_rate = static_cast<int64_t>(std::clamp(kbps, 32, 320)) * 1000;
    codec_->time_base = AVRational{1, rate_};
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // MP4 keeps the decoder setup in its header
    Check(avcodec_open2(codec_.get(), encoder, nullptr), messages::Id::AacEncodingFailed);
    frame_size_ = codec_->frame_size;
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) Fail(name_, messages::Id::OutOfMemory);
  }

  void OpenContainer(const std::string& path) {
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, nullptr, "ipod", path.c_str()), messages::Id::CannotCreateMp4Container);
    format_.reset(raw);
    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (!stream_) Fail(name_, messages::Id::OutOfMemory);
    Check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()), messages::Id::CannotCreateMp4Container);
    stream_->time_base = codec_->time_base;
    Check(avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE), messages::Id::CannotCreateOutputFile);
    // The movie's time scale at the sample rate keeps the edit's length exact
    // (FFmpeg's default of 1000 rounds it to milliseconds).
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "movie_timescale", rate_, 0);
    av_dict_set(&options, "use_editlist", "1", 0);
    const int r = avformat_write_header(format_.get(), &options);
    av_dict_free(&options);
    Check(r, messages::Id::CannotCreateMp4Container);
  }

  // One frame of interleaved samples, split into planes, stamped with the
  // running sample count.
  void SendFrame(const float* samples, int frames) {
    frame_->nb_samples = frames;
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = rate_;
    Check(av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout), messages::Id::OutOfMemory);
    Check(av_frame_get_buffer(frame_.get(), 0), messages::Id::OutOfMemory);
    for (int c = 0; c < channels_; ++c) {
      float* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
      for (int f = 0; f < frames; ++f) plane[f] = samples[f * channels_ + c];
    }
    frame_->pts = next_pts_;
    next_pts_ += frames;
    const int r = avcodec_send_frame(codec_.get(), frame_.get());
    av_frame_unref(frame_.get());
    Check(r, messages::Id::AacEncodingFailed);
    ReceivePackets();
  }

  void ReceivePackets() {
    while (true) {
      const int r = avcodec_receive_packet(codec_.get(), packet_.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      Check(r, messages::Id::AacEncodingFailed);
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      Check(av_interleaved_write_frame(format_.get(), packet_.get()), messages::Id::WriteFailed);
    }
  }

  std::string name_;
  int rate_;
  int channels_;
  CodecContextPtr codec_;
  OutputContextPtr format_;
  AVStream* stream_ = nullptr;
  FramePtr frame_;
  PacketPtr packet_;
  int frame_size_ = 1024;
  int64_t next_pts_ = 0;
  std::vector<float> pending_;
};

}  // namespace

std::unique_ptr<SampleSink> OpenAacSink(const SinkTarget& target, const OutputSettings& settings) {
  return std::make_unique<AacSink>(target, settings);
}

}  // namespace tonvara::audio
