// The loudness meter behind ReplayGain tags: integrated loudness after
// ITU-R BS.1770 (the K-weighting filter, 400 ms blocks every 100 ms, the
// absolute and relative gates) and the sample peak, of one stream and of
// several streams as one album. It measures the same figures as
// LoudnessMeter without true peak and range, at a fifth of the cost: the
// two filter stages run on both channels of a stereo stream at once, so
// measuring every output of a conversion adds little to the encoding.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/audio/audio.h"
#include "core/audio/loudness_meter.h"

namespace tonvara::audio {

class ReplayGainMeter {
 public:
  // Throws AudioError for a rate or channel count that is not positive.
  ReplayGainMeter(int32_t rate, int32_t channels);

  void Add(const TSampleBlock& block);
  void Add(const float* interleaved, int64_t frames);
  // Integrated loudness and sample peak; the true peak reads as the sample
  // peak and the range as 0.
  LoudnessFigures Figures() const;
  // The figures of all meters together, as one programme.
  static LoudnessFigures Album(const std::vector<const ReplayGainMeter*>& meters);

 private:
  // A second-order section's coefficients, a0 = 1.
  struct Biquad {
    double b0, b1, b2, a1, a2;
  };
  // One channel's history through both sections: input, the shelf's
  // output (the high-pass's input) and the high-pass's output.
  struct FilterState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
  };

  void AddStereo(const float* interleaved, int64_t frames);
  void AddChannels(const float* interleaved, int64_t frames);
  void TrackPeak(const float* interleaved, int64_t frames);
  void EndStep();

  int32_t channels_;
  int64_t stepFrames_;  // frames in 100 ms
  Biquad shelf_{};
  Biquad highPass_{};
  std::vector<double> weights_;       // per channel; 0 leaves it out
  std::vector<FilterState> filters_;  // per channel
  std::vector<double> stepSums_;      // per channel, squares of this step
  int64_t framesInStep_ = 0;
  std::array<double, 3> lastSteps_{};  // weighted sums of the three steps before
  int64_t steps_ = 0;                  // steps completed
  std::vector<double> blocks_;         // mean squares of the blocks above the absolute gate
  float peak_ = 0;
};

}  // namespace tonvara::audio
