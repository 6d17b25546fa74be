#include "core/audio/full_scale.h"

#include <cmath>

namespace tonvara::audio {

bool WithinFullScale(const float* samples, std::size_t count) {
  bool within = true;
  // No early exit, so the loop stays simple enough to vectorize; a NaN fails
  // both comparisons.
  for (std::size_t i = 0; i < count; ++i) within &= samples[i] >= -1.0f && samples[i] <= 1.0f;
  return within;
}

int64_t ClipToFullScale(float* samples, std::size_t count) {
  int64_t clipped = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const float v = samples[i];
    if (v >= -1.0f && v <= 1.0f) continue;
    samples[i] = std::isnan(v) ? 0.0f : (v > 0 ? 1.0f : -1.0f);
    ++clipped;
  }
  return clipped;
}

}  // namespace tonvara::audio
