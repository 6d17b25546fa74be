#include "core/audio/replay_gain_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/audio/audio_error.h"
#include "core/audio/sample_peak.h"

namespace tonvara::audio {

namespace {

// Blocks quieter than -70 LUFS are left out (the absolute gate); of the
// rest, those 10 LU below their mean are left out too (the relative gate).
constexpr double LoudnessOffset = -0.691;
const double AbsoluteGate = std::pow(10.0, (-70.0 - LoudnessOffset) / 10.0);
constexpr double RelativeGate = 0.1;

double EnergyToLoudness(double energy) { return 10.0 * std::log10(energy) + LoudnessOffset; }

// The channel weights: 1 for the front channels, 1.41 for the surround
// pair, 0 for the low-frequency channel and for channels beyond the sixth,
// in the channel orders of 4, 5 and 6-channel files.
std::vector<double> ChannelWeights(int32_t channels) {
  constexpr double Surround = 1.41;
  if (channels == 4) return {1, 1, Surround, Surround};
  if (channels == 5) return {1, 1, 1, Surround, Surround};
  std::vector<double> weights(static_cast<std::size_t>(channels), 0.0);
  constexpr double Order[] = {1, 1, 1, 0, Surround, Surround};
  for (std::size_t i = 0; i < weights.size() && i < std::size(Order); ++i) weights[i] = Order[i];
  return weights;
}

// The channels with a weight, the ones the filter measures.
std::vector<int32_t> MeasuredChannels(const std::vector<double>& weights) {
  std::vector<int32_t> measured;
  for (std::size_t c = 0; c < weights.size(); ++c)
    if (weights[c] != 0) measured.push_back(static_cast<int32_t>(c));
  return measured;
}

int32_t ValidChannels(int32_t rate, int32_t channels) {
  if (rate <= 0 || channels <= 0) throw AudioError(messages::Id::LoudnessFormatInvalid);
  return channels;
}

}  // namespace

ReplayGainMeter::ReplayGainMeter(int32_t rate, int32_t channels)
    : channels_(ValidChannels(rate, channels)),
      stepFrames_((static_cast<int64_t>(rate) + 5) / 10),
      weights_(ChannelWeights(channels)),
      filter_(rate, channels, MeasuredChannels(weights_)),
      stepSums_(static_cast<std::size_t>(channels), 0.0) {}

void ReplayGainMeter::Add(const TSampleBlock& block) { Add(block.Data(), block.Frames()); }

void ReplayGainMeter::Add(const float* interleaved, int64_t frames) {
  TrackPeak(interleaved, frames);
  while (frames > 0) {
    const int64_t count = std::min(frames, stepFrames_ - framesInStep_);
    filter_.Add(interleaved, count, stepSums_.data());
    framesInStep_ += count;
    if (framesInStep_ == stepFrames_) EndStep();
    interleaved += count * channels_;
    frames -= count;
  }
}

void ReplayGainMeter::TrackPeak(const float* interleaved, int64_t frames) {
  peak_ = SamplePeak(interleaved, frames * channels_, peak_);
}

// A step of 100 ms is complete: from the fourth step on, the last four make
// a 400 ms block, whose mean square is kept when it passes the absolute gate.
void ReplayGainMeter::EndStep() {
  double step = 0;
  for (int32_t c = 0; c < channels_; ++c) {
    step += weights_[c] * stepSums_[c];
    stepSums_[c] = 0;
  }
  filter_.FlushNegligible();
  framesInStep_ = 0;
  ++steps_;
  if (steps_ >= 4) {
    const double energy = (lastSteps_[0] + lastSteps_[1] + lastSteps_[2] + step) / (4.0 * stepFrames_);
    if (energy >= AbsoluteGate) blocks_.push_back(energy);
  }
  lastSteps_ = {lastSteps_[1], lastSteps_[2], step};
}

LoudnessFigures ReplayGainMeter::Figures() const { return Album({this}); }

LoudnessFigures ReplayGainMeter::Album(const std::vector<const ReplayGainMeter*>& meters) {
  double sum = 0;
  std::size_t count = 0;
  float peak = 0;
  for (const ReplayGainMeter* meter : meters) {
    for (double energy : meter->blocks_) sum += energy;
    count += meter->blocks_.size();
    peak = std::max(peak, meter->peak_);
  }
  LoudnessFigures figures;
  figures.integrated = -std::numeric_limits<double>::infinity();
  figures.samplePeak = figures.truePeak = peak;
  if (count == 0) return figures;
  const double threshold = sum / static_cast<double>(count) * RelativeGate;
  double gatedSum = 0;
  std::size_t gatedCount = 0;
  for (const ReplayGainMeter* meter : meters)
    for (double energy : meter->blocks_)
      if (energy >= threshold) {
        gatedSum += energy;
        ++gatedCount;
      }
  if (gatedCount > 0) figures.integrated = EnergyToLoudness(gatedSum / static_cast<double>(gatedCount));
  return figures;
}

}  // namespace tonvara::audio
