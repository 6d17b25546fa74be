// The loudness meter behind ReplayGain tags: integrated loudness after
// ITU-R BS.1770 (the K-weighting filter, 400 ms blocks every 100 ms, the
// absolute and relative gates) and the sample peak, of one stream and of
// several streams as one album. It measures the same figures as
// LoudnessMeter without true peak and range, at a small part of the cost
// (KWeightingFilter), so measuring every output of a conversion adds little
// to the encoding.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/audio/audio.h"
#include "core/audio/k_weighting_filter.h"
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
  void TrackPeak(const float* interleaved, int64_t frames);
  void EndStep();

  int32_t channels_;
  int64_t stepFrames_;            // frames in 100 ms
  std::vector<double> weights_;   // per channel; 0 leaves it out
  KWeightingFilter filter_;       // of the channels weighted above 0
  std::vector<double> stepSums_;  // per channel, squares of this step
  int64_t framesInStep_ = 0;
  std::array<double, 3> lastSteps_{};  // weighted sums of the three steps before
  int64_t steps_ = 0;                  // steps completed
  std::vector<double> blocks_;         // mean squares of the blocks above the absolute gate
  float peak_ = 0;
};

}  // namespace tonvara::audio
