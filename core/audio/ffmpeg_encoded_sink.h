// The part every output encoded and muxed by FFmpeg shares (WMA in ASF,
// AAC in MP4, FLAC): the encoder opened for planar float samples or for
// interleaved 16 or 24-bit integers, the container opened on the path,
// interleaved samples cut into the encoder's frames, and each packet written
// as it comes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/ffmpeg_util.h"
#include "core/audio/sample_sink.h"
#include "core/messages/messages.h"

namespace tonvara::audio {

class FfmpegEncodedSink : public SampleSink {
 public:
  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }
  // Queues the samples and sends every whole frame of the encoder.
  void Write(const float* samples, int64_t frames) override;

 protected:
  // `encodingFailed` names the encoder's own errors in messages.
  FfmpegEncodedSink(std::string name, int rate, int channels, messages::Id encodingFailed);

  // Raises the AudioError `what` with FFmpeg's text for a negative result.
  void Check(int r, messages::Id what) const;
  // Opens the encoder for planar float samples at the sink's rate and
  // channels; an encoder that takes any frame size gets `anyFrameSize`.
  // `configure`, when given, sets more of the encoder's context before it
  // opens: an integer sample format (AV_SAMPLE_FMT_S16, or S32 with 24 bits
  // per raw sample) makes the frames integers, rounded from the floats.
  void OpenEncoder(const AVCodec* encoder, int64_t bitRate, messages::Id cannotOpen, int anyFrameSize,
                   const std::function<void(AVCodecContext&)>& configure = {});
  // Opens `muxer` on the path and writes its header with `options`.
  void OpenContainer(const std::string& path, const char* muxer, messages::Id cannotCreate,
                     messages::Id cannotWriteHeader, AVDictionary** options = nullptr);
  // One frame of interleaved samples, split into planes, stamped with the
  // running sample count.
  void SendFrame(const float* samples, int frames);
  // Ends the stream: the encoder's last packets, the trailer, the file closed.
  void FinishStream(messages::Id cannotFinish);

  AVCodecContext& Codec() { return *codec_; }
  int FrameSize() const { return frame_size_; }
  // Samples waiting for a whole frame, interleaved.
  std::vector<float>& Pending() { return pending_; }

 private:
  struct OutputContextDeleter {
    void operator()(AVFormatContext* c) const;
  };

  void ReceivePackets();
  void FillFrame(const float* samples, int frames);

  std::string name_;
  int rate_;
  int channels_;
  messages::Id encodingFailed_;
  CodecContextPtr codec_;
  std::unique_ptr<AVFormatContext, OutputContextDeleter> format_;
  AVStream* stream_ = nullptr;
  FramePtr frame_;
  PacketPtr packet_;
  int frame_size_ = 0;
  int64_t next_pts_ = 0;
  std::vector<float> pending_;
};

}  // namespace tonvara::audio
