#include "core/audio/full_scale.h"

#include <cmath>
#include <cstring>

namespace tonvara::audio {

// Four samples compared at a time: the compiler does not vectorize the
// plain loop (a NaN must fail both comparisons), and every block of every
// conversion goes through here. A lane's mask is all ones while its samples
// are within full scale.
bool WithinFullScale(const float* samples, std::size_t count) {
  using Lane = float __attribute__((vector_size(16)));
  using Mask = int32_t __attribute__((vector_size(16)));
  constexpr std::size_t Width = sizeof(Lane) / sizeof(float);
  Mask within = {-1, -1, -1, -1};
  std::size_t i = 0;
  for (; i + Width <= count; i += Width) {
    Lane v;
    std::memcpy(&v, samples + i, sizeof v);
    within &= (v >= -1.0f) & (v <= 1.0f);
  }
  bool all = within[0] & within[1] & within[2] & within[3];
  for (; i < count; ++i) all &= samples[i] >= -1.0f && samples[i] <= 1.0f;
  return all;
}

int64_t ClipToFullScale(float* samples, std::size_t count) {
  if (WithinFullScale(samples, count)) return 0;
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
