// Opus output: libopus packets in an Ogg stream as Ogg Opus files carry them
// (an "OpusHead" and an "OpusTags" header, then 20 ms packets). Opus runs at
// 48 kHz, so the writer asks for 48 kHz (the caller resamples). Mono and
// stereo use channel mapping family 0; 5.0, 5.1, 6.1 and 7.1 sources keep
// their channels in mapping family 1 (libopus's surround encoder, the
// channels put in Vorbis order); 3 and 4-channel sources, whose layouts
// family 1 has no place for, and anything beyond 8 are mixed down to stereo.
// The header's pre-skip is the encoder's lookahead and the last page's
// granule position the input's length plus that pre-skip, so a decoder
// gives back exactly the frames written.
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <opus/opus_multistream.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "core/audio/audio_error.h"
#include "core/audio/sample_sink.h"

namespace tonvara::audio {
namespace {

constexpr int kRate = 48000;
constexpr int kFrameSize = 960;  // 20 ms
constexpr std::size_t kMaxStreamPacket = 1275 * 3 + 7;  // the longest packet of one stream
constexpr const char* kVendor = "Tonvara (libopus)";

// The channels written for a source's: mono, stereo and 5 to 8 channels as
// they are, the rest mixed down to stereo.
int OpusChannels(int input) {
  if (input <= 2) return std::max(input, 1);
  return input >= 5 && input <= 8 ? input : 2;
}

// For each channel in Vorbis order (what mapping family 1 defines), the
// channel of ours that goes there. Ours are in FFmpeg's default order for
// the count (5.0: FL FR FC BL BR; 5.1: FL FR FC LFE BL BR; 6.1: FL FR FC LFE
// BC SL SR; 7.1: FL FR FC LFE BL BR SL SR); Vorbis has the centre between
// the fronts and the LFE last.
constexpr std::array<std::array<int, 8>, 9> kVorbisOrder = {{
    {},
    {0},
    {0, 1},
    {},
    {},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 4, 5, 3},
    {0, 2, 1, 5, 6, 4, 3},
    {0, 2, 1, 6, 7, 4, 5, 3},
}};

struct EncoderDeleter {
  void operator()(OpusMSEncoder* e) const { opus_multistream_encoder_destroy(e); }
};
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

class OggStream {
 public:
  OggStream() {
    std::random_device random;
    ogg_stream_init(&stream_, static_cast<int>(random() & 0x7fffffff));
  }
  ~OggStream() { ogg_stream_clear(&stream_); }
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;
  ogg_stream_state* get() { return &stream_; }

 private:
  ogg_stream_state stream_;
};

void PutLE16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}
void PutLE32(std::vector<unsigned char>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

class OpusSink : public SampleSink {
 public:
  OpusSink(const SinkTarget& target, const OutputSettings& s)
      : name_(target.name), input_rate_(target.input_rate), channels_(OpusChannels(target.input_channels)) {
    OpenEncoder(s);
    file_.reset(fopen(target.path.c_str(), "wb"));
    if (!file_) Fail(name_, messages::WithCause(messages::Id::CannotCreateOutputFile, std::strerror(errno)));
    WriteHeaders();
  }

  int Rate() const override { return kRate; }
  int Channels() const override { return channels_; }

  void Write(const float* samples, int64_t frames) override {
    written_ += frames;
    const std::size_t start = pending_.size();
    pending_.insert(pending_.end(), samples, samples + frames * channels_);
    if (channels_ > 2) ToVorbisOrder(pending_.data() + start, frames);
    const std::size_t frameSamples = static_cast<std::size_t>(kFrameSize) * channels_;
    std::size_t used = 0;
    while (pending_.size() - used >= frameSamples) {
      Encode(pending_.data() + used);
      used += frameSamples;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  }

  // Encodes silence after the input until the decoder, having dropped the
  // pre-skip, has every input frame; the last granule position cuts the
  // decode at the input's end.
  void Finish() override {
    const int64_t end = pre_skip_ + written_;
    const std::size_t frameSamples = static_cast<std::size_t>(kFrameSize) * channels_;
    while (encoded_ < end || !pending_.empty()) {
      pending_.resize(frameSamples, 0.0f);
      Encode(pending_.data());
      pending_.clear();
    }
    if (has_held_) {
      held_.granulepos = end;
      held_.e_o_s = 1;
      Submit(held_);
    }
    Flush();
    if (fclose(file_.release()) != 0)
      Fail(name_, messages::WithCause(messages::Id::CannotFinishOutputFile, std::strerror(errno)));
  }

 private:
  void Check(int r, messages::Id what) const {
    if (r < 0) Fail(name_, messages::WithCause(what, opus_strerror(r)));
  }

  // The bit rate is the whole file's, all channels together.
  void OpenEncoder(const OutputSettings& s) {
    int r = OPUS_OK;
    const int application = s.opus_voice ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO;
    family_ = channels_ > 2 ? 1 : 0;
    encoder_.reset(opus_multistream_surround_encoder_create(kRate, channels_, family_, &streams_, &coupled_,
                                                            mapping_.data(), application, &r));
    Check(r, messages::Id::OpusSettingsRefused);
    if (!encoder_) Fail(name_, messages::Id::OutOfMemory);
    packet_.resize(kMaxStreamPacket * static_cast<std::size_t>(streams_));
    OpusMSEncoder* e = encoder_.get();
    Check(opus_multistream_encoder_ctl(e, OPUS_SET_BITRATE(std::clamp(s.opus_kbps, 6, 510) * 1000)),
          messages::Id::OpusSettingsRefused);
    Check(opus_multistream_encoder_ctl(e, OPUS_SET_VBR(s.opus_mode == 2 ? 0 : 1)), messages::Id::OpusSettingsRefused);
    Check(opus_multistream_encoder_ctl(e, OPUS_SET_VBR_CONSTRAINT(s.opus_mode == 1 ? 1 : 0)),
          messages::Id::OpusSettingsRefused);
    Check(opus_multistream_encoder_ctl(e, OPUS_SET_COMPLEXITY(10)), messages::Id::OpusSettingsRefused);
    opus_int32 lookahead = 0;
    Check(opus_multistream_encoder_ctl(e, OPUS_GET_LOOKAHEAD(&lookahead)), messages::Id::OpusSettingsRefused);
    pre_skip_ = lookahead;
  }

  // Frames of ours rearranged in place into Vorbis order.
  void ToVorbisOrder(float* samples, int64_t frames) const {
    const auto& order = kVorbisOrder[static_cast<std::size_t>(channels_)];
    std::array<float, 8> frame{};
    for (int64_t f = 0; f < frames; ++f) {
      float* at = samples + f * channels_;
      std::copy(at, at + channels_, frame.begin());
      for (int c = 0; c < channels_; ++c) at[c] = frame[static_cast<std::size_t>(order[static_cast<std::size_t>(c)])];
    }
  }

  // The identification header and the comment header, each on a page of its
  // own as the format asks. Family 1 adds the stream counts and the table
  // that maps each channel to its stream.
  void WriteHeaders() {
    std::vector<unsigned char> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1,
                                       static_cast<unsigned char>(channels_)};
    PutLE16(head, static_cast<unsigned>(pre_skip_));
    PutLE32(head, static_cast<uint32_t>(input_rate_));
    PutLE16(head, 0);  // output gain
    head.push_back(static_cast<unsigned char>(family_));
    if (family_ != 0) {
      head.push_back(static_cast<unsigned char>(streams_));
      head.push_back(static_cast<unsigned char>(coupled_));
      head.insert(head.end(), mapping_.begin(), mapping_.begin() + channels_);
    }
    WriteHeader(head, true);

    std::vector<unsigned char> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    const std::size_t vendorLength = std::strlen(kVendor);
    PutLE32(tags, static_cast<uint32_t>(vendorLength));
    tags.insert(tags.end(), kVendor, kVendor + vendorLength);
    PutLE32(tags, 0);  // no comments
    WriteHeader(tags, false);
  }

  void WriteHeader(std::vector<unsigned char>& data, bool first) {
    ogg_packet packet{};
    packet.packet = data.data();
    packet.bytes = static_cast<long>(data.size());
    packet.b_o_s = first ? 1 : 0;
    packet.packetno = packet_number_++;
    ogg_stream_packetin(stream_.get(), &packet);
    Flush();
  }

  // One 20 ms frame. Each packet waits for the next, so the last one can be
  // given the final granule position and the end-of-stream mark.
  void Encode(const float* frame) {
    const opus_int32 bytes = opus_multistream_encode_float(encoder_.get(), frame, kFrameSize, packet_.data(),
                                                           static_cast<opus_int32>(packet_.size()));
    Check(bytes, messages::Id::OpusEncodingFailed);
    if (has_held_) Submit(held_);
    encoded_ += kFrameSize;
    held_data_.assign(packet_.begin(), packet_.begin() + bytes);
    held_ = ogg_packet{};
    held_.packet = held_data_.data();
    held_.bytes = bytes;
    held_.granulepos = encoded_;
    held_.packetno = packet_number_++;
    has_held_ = true;
  }

  void Submit(ogg_packet& packet) {
    if (ogg_stream_packetin(stream_.get(), &packet) != 0) Fail(name_, messages::Id::OpusEncodingFailed);
    ogg_page page;
    while (ogg_stream_pageout(stream_.get(), &page) != 0) PutPage(page);
    has_held_ = false;
  }

  void Flush() {
    ogg_page page;
    while (ogg_stream_flush(stream_.get(), &page) != 0) PutPage(page);
  }

  void PutPage(const ogg_page& page) {
    if (fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file_.get()) !=
            static_cast<std::size_t>(page.header_len) ||
        fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file_.get()) !=
            static_cast<std::size_t>(page.body_len))
      Fail(name_, messages::WithCause(messages::Id::WriteFailed, std::strerror(errno)));
  }

  std::string name_;
  int input_rate_;
  int channels_;
  int pre_skip_ = 0;
  int family_ = 0;
  int streams_ = 0, coupled_ = 0;
  std::array<unsigned char, 8> mapping_{};
  std::unique_ptr<OpusMSEncoder, EncoderDeleter> encoder_;
  OggStream stream_;
  std::unique_ptr<FILE, FileCloser> file_;
  std::vector<float> pending_;
  std::vector<unsigned char> packet_;
  std::vector<unsigned char> held_data_;
  ogg_packet held_{};
  bool has_held_ = false;
  int64_t packet_number_ = 0;
  int64_t written_ = 0;  // input frames
  int64_t encoded_ = 0;  // frames given to the encoder, silence included
};

}  // namespace

std::unique_ptr<SampleSink> OpenOpusSink(const SinkTarget& target, const OutputSettings& settings) {
  return std::make_unique<OpusSink>(target, settings);
}

}  // namespace tonvara::audio
