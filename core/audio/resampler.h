// Converts interleaved float samples from one rate and channel count to
// another with libswresample. The output of a whole stream holds exactly
// round(input frames x output rate / input rate) frames. Mono is copied to
// every output channel and two channels are averaged to mono; a source of
// more than two channels is mixed down with the standard matrix (centre and
// surrounds into the front pair), so no channel's sound is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/ffmpeg_util.h"

namespace tonvara::audio {

class Resampler {
 public:
  // `name` is the output file, for error messages.
  Resampler(const std::string& name, int inRate, int inChannels, int outRate, int outChannels);
  // Appends the converted frames of `frames` input frames to out.
  void Convert(const float* samples, int64_t frames, std::vector<float>& out);
  // True when the output is the input as it is (same rate and channels):
  // the caller may then hand the input on without converting it.
  bool PassesThrough() const { return !swr_ && in_channels_ == out_channels_; }
  // At the end of the stream: appends what the converter still holds.
  void Flush(std::vector<float>& out);
  // Input frames to hand to Convert at a time, so that what one call
  // appends stays at about OutputSliceFrames whatever the ratio.
  int64_t SliceFrames() const;
  static constexpr int64_t OutputSliceFrames = 1 << 16;

 private:
  void Run(const float* samples, int64_t frames, std::vector<float>& out);
  void Mix(const float* samples, int64_t frames, std::vector<float>& out) const;

  std::string name_;
  int in_rate_, in_channels_, out_rate_, out_channels_;
  SwrPtr swr_;  // when the rates differ or more than two channels are mixed
  bool swr_mixes_ = false;
  int64_t frames_in_ = 0;
  int64_t frames_out_ = 0;
  std::vector<float> mixed_;
};

}  // namespace tonvara::audio
