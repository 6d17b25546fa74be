// MP3 output through libmp3lame. The writer resamples to the rate LAME
// settles on itself, so LAME never resamples and the LAME/Info tag written
// at the end (encoder delay and padding) lets decoders give back exactly the
// frames that went in. Where LAME leaves its tag out (a constant bit rate
// too low for the tag to fit into one of its frames), the writer puts an
// Info frame of its own in front, with the same delay and padding. No ID3
// tag is written here.
#include <lame/lame.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/audio/audio_error.h"
#include "core/audio/lame_encoder.h"
#include "core/audio/mp3_info_frame.h"
#include "core/audio/sample_sink.h"

namespace tonvara::audio {
namespace {

struct LameCloser {
  void operator()(lame_t l) const { lame_close(l); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

constexpr int64_t kChunkFrames = 8192;

void Quiet(const char*, va_list) {}

class Mp3Sink : public SampleSink {
 public:
  Mp3Sink(const SinkTarget& target, const TAudioFile2LameEnc& settings) : name_(target.name) {
    int inChannels = target.input_channels >= 2 ? 2 : 1;
    // A first handle finds the rate and mode LAME chooses for the input.
    LamePtr probe = Configure(settings, target.input_rate, inChannels, 0);
    rate_ = lame_get_out_samplerate(probe.get());
    // A stereo input stays stereo even for mono output: LAME mixes it down
    // itself, with the channel weights of "-m l", "-m r" and "--scale-l/-r".
    channels_ = inChannels;
    own_tag_ = NeedsOwnInfoFrame(probe.get());
    // The real handle gets samples already at that rate.
    lame_ = Configure(settings, rate_, channels_, rate_);
    if (own_tag_) {
      lame_set_bWriteVbrTag(lame_.get(), 0);
      stream_ = StreamInfo(lame_.get());
    }
    file_.reset(fopen(target.path.c_str(), "wb"));
    if (!file_) Fail(name_, std::string("无法创建输出文件（") + std::strerror(errno) + "）");
    // Room for the Info frame, filled in at the end.
    if (own_tag_) {
      const std::vector<unsigned char> room(static_cast<std::size_t>(InfoFrameSize(stream_)), 0);
      Put(room.data(), static_cast<int>(room.size()));
      audio_bytes_ = 0;
      audio_crc_ = 0;
    }
  }

  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }

  void Write(const float* samples, int64_t frames) override {
    for (int64_t done = 0; done < frames; done += kChunkFrames) {
      int n = static_cast<int>(std::min(kChunkFrames, frames - done));
      const float* chunk = samples + done * channels_;
      Reserve(n);
      int bytes = channels_ == 2
                      ? lame_encode_buffer_interleaved_ieee_float(lame_.get(), chunk, n, buffer_.data(),
                                                                  static_cast<int>(buffer_.size()))
                      : lame_encode_buffer_ieee_float(lame_.get(), chunk, chunk, n, buffer_.data(),
                                                      static_cast<int>(buffer_.size()));
      if (bytes < 0) Fail(name_, "MP3 编码失败（LAME 错误 " + std::to_string(bytes) + "）");
      Put(buffer_.data(), bytes);
    }
  }

  void Finish() override {
    Reserve(0);
    int bytes = lame_encode_flush(lame_.get(), buffer_.data(), static_cast<int>(buffer_.size()));
    if (bytes < 0) Fail(name_, "MP3 编码失败（LAME 错误 " + std::to_string(bytes) + "）");
    Put(buffer_.data(), bytes);
    if (own_tag_) {
      const std::vector<unsigned char> frame =
          BuildInfoFrame(stream_, static_cast<uint32_t>(lame_get_frameNum(lame_.get())), audio_bytes_, audio_crc_,
                         lame_get_encoder_delay(lame_.get()), lame_get_encoder_padding(lame_.get()));
      if (fseek(file_.get(), 0, SEEK_SET) != 0) Fail(name_, "无法写入 MP3 信息帧");
      Put(frame.data(), static_cast<int>(frame.size()));
    } else if (lame_get_bWriteVbrTag(lame_.get()) && audio_bytes_ <= UINT32_MAX) {
      // The tag frame LAME reserved at the start now gets its final content;
      // past 4 GiB its 32-bit byte count would wrap, so the frame stays the
      // blank one LAME reserved, which decoders pass over.
      std::size_t size = lame_get_lametag_frame(lame_.get(), buffer_.data(), buffer_.size());
      if (size > 0 && size <= buffer_.size()) {
        if (fseek(file_.get(), 0, SEEK_SET) != 0) Fail(name_, "无法写入 MP3 信息帧");
        Put(buffer_.data(), static_cast<int>(size));
      }
    }
    if (fclose(file_.release()) != 0) Fail(name_, std::string("无法完成输出文件（") + std::strerror(errno) + "）");
  }

 private:
  // LAME's own tag was asked for but will not fit: a constant bit rate whose
  // frames are too small for it (a free-format stream has no bit-rate index
  // for an Info frame).
  static bool NeedsOwnInfoFrame(lame_t probe) {
    if (!lame_get_bWriteVbrTag(probe) || lame_get_VBR(probe) != vbr_off || lame_get_free_format(probe)) return false;
    return !LameTagFits(lame_get_version(probe), lame_get_out_samplerate(probe), lame_get_brate(probe),
                        lame_get_mode(probe) == MONO, lame_get_error_protection(probe) != 0);
  }

  static Mp3StreamInfo StreamInfo(lame_t l) {
    Mp3StreamInfo s;
    s.version = lame_get_version(l);
    s.sample_rate = lame_get_out_samplerate(l);
    switch (lame_get_mode(l)) {
      case JOINT_STEREO: s.channel_mode = 1; break;
      case DUAL_CHANNEL: s.channel_mode = 2; break;
      case MONO: s.channel_mode = 3; break;
      default: s.channel_mode = 0; break;
    }
    s.copyright = lame_get_copyright(l) != 0;
    s.original = lame_get_original(l) != 0;
    s.emphasis = lame_get_emphasis(l) & 3;
    s.bitrate_kbps = lame_get_brate(l);
    s.lowpass_hz = std::max(0, lame_get_lowpassfreq(l));
    s.quality = 100 - 10 * lame_get_VBR_q(l) - lame_get_quality(l);
    return s;
  }

  LamePtr Configure(const TAudioFile2LameEnc& settings, int inRate, int channels, int outRate) {
    LamePtr l(lame_init());
    if (!l) Fail(name_, "无法初始化 MP3 编码器");
    // LAME's own console messages stay quiet: a failure is reported by its
    // result code, in the program's words.
    lame_set_errorf(l.get(), Quiet);
    lame_set_debugf(l.get(), Quiet);
    lame_set_msgf(l.get(), Quiet);
    lame_set_in_samplerate(l.get(), inRate);
    lame_set_num_channels(l.get(), channels);
    lame_set_write_id3tag_automatic(l.get(), 0);
    settings.ApplyTo(l.get());
    if (channels == 1) lame_set_mode(l.get(), MONO);
    if (outRate > 0) lame_set_out_samplerate(l.get(), outRate);
    if (lame_init_params(l.get()) < 0) Fail(name_, "MP3 编码器不接受这些设置（码率、采样率或声道组合无效）");
    return l;
  }

  // Room for LAME's worst case: 1.25 x samples + 7200 bytes.
  void Reserve(int frames) {
    std::size_t need = static_cast<std::size_t>(frames) * 5 / 4 + 7200;
    if (buffer_.size() < need) buffer_.resize(need);
  }

  void Put(const unsigned char* data, int bytes) {
    if (bytes <= 0) return;
    if (fwrite(data, 1, static_cast<std::size_t>(bytes), file_.get()) != static_cast<std::size_t>(bytes))
      Fail(name_, std::string("写入失败（") + std::strerror(errno) + "）");
    audio_bytes_ += static_cast<uint64_t>(bytes);
    if (own_tag_) audio_crc_ = Crc16(audio_crc_, data, static_cast<std::size_t>(bytes));
  }

  std::string name_;
  LamePtr lame_;
  FilePtr file_;
  std::vector<unsigned char> buffer_;
  int rate_ = 0;
  int channels_ = 0;
  // The writer's own Info frame: the stream it describes, and the count and
  // CRC of the bytes after it.
  bool own_tag_ = false;
  Mp3StreamInfo stream_;
  uint64_t audio_bytes_ = 0;
  uint16_t audio_crc_ = 0;
};

}  // namespace

std::unique_ptr<SampleSink> OpenMp3Sink(const SinkTarget& target, const OutputSettings& settings) {
  TAudioFile2LameEnc defaults;
  const TAudioFile2LameEnc* lame = &defaults;
  if (settings.lame) {
    lame = dynamic_cast<const TAudioFile2LameEnc*>(settings.lame);
    if (!lame) Fail(target.name, "MP3 编码器设置对象无效");
  }
  return std::make_unique<Mp3Sink>(target, *lame);
}

}  // namespace tonvara::audio
