#include "core/audio/audio_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Frame i of n gets start + (end - start) * i / (n - 1) percent, so the
// first frame has exactly the start gain and the last exactly the end gain.
void TAudioTransform2::ApplyGainRamp(TSampleBlock& block, float start, float end) {
  const int64_t frames = block.Frames();
  const int channels = block.Channels();
  if (frames == 0) return;
  float* data = block.Data();
  const double from = start / 100.0;
  const double step = frames > 1 ? (end - start) / 100.0 / static_cast<double>(frames - 1) : 0.0;
  for (int64_t f = 0; f < frames; ++f) {
    const float gain = static_cast<float>(from + step * static_cast<double>(f));
    for (int c = 0; c < channels; ++c) data[f * channels + c] *= gain;
  }
}

// The peak is the largest magnitude among the chosen samples; the gain
// brings it to percent of full scale. A silent block has no level to scale;
// a peak below the smallest normal float counts as silence, since its gain
// would not fit in a float. The gain is worked out in double and applied
// only when it is finite.
void TAudioTransform2::Normalize(TSampleBlock& block, float percent, int32_t channel) {
  const int channels = block.Channels();
  if (block.Empty() || channel >= channels) return;
  const int first = channel < 0 ? 0 : channel;
  const int stride = channel < 0 ? 1 : channels;
  std::vector<float>& samples = block.Samples();
  double peak = 0;
  for (std::size_t i = static_cast<std::size_t>(first); i < samples.size(); i += stride)
    peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
  if (!std::isfinite(peak) || peak < static_cast<double>(std::numeric_limits<float>::min())) return;
  const double gain = static_cast<double>(percent) / 100.0 / peak;
  if (!std::isfinite(gain)) return;
  for (std::size_t i = static_cast<std::size_t>(first); i < samples.size(); i += stride)
    samples[i] = static_cast<float>(samples[i] * gain);
}
