#include "core/audio/sample_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tonvara::audio {

namespace {

// Floats handled as one, with their bits: eight where the processor has
// AVX, four (one SSE register) elsewhere.
using Eight = float __attribute__((vector_size(32)));
using EightBits = uint32_t __attribute__((vector_size(32)));
using Four = float __attribute__((vector_size(16)));
using FourBits = uint32_t __attribute__((vector_size(16)));

// The larger of each lane of `most` and the magnitudes of the samples.
template <typename Floats, typename Bits>
[[gnu::always_inline]] inline void TakeLarger(Floats& most, const float* samples) {
  Bits bits;
  std::memcpy(&bits, samples, sizeof bits);
  bits &= 0x7fffffffu;
  Floats magnitudes;
  std::memcpy(&magnitudes, &bits, sizeof magnitudes);
  most = magnitudes > most ? magnitudes : most;
}

// Four vectors of samples at a time, so that their maxima do not wait for
// each other; inlined into both entry points below, so each is compiled
// for its entry point's instruction set.
template <typename Floats, typename Bits>
[[gnu::always_inline]] inline float Peak(const float* samples, int64_t count, float peak) {
  constexpr int64_t Lanes = sizeof(Floats) / sizeof(float);
  Floats a{}, b{}, c{}, d{};
  int64_t i = 0;
  for (; i + 4 * Lanes <= count; i += 4 * Lanes) {
    TakeLarger<Floats, Bits>(a, samples + i);
    TakeLarger<Floats, Bits>(b, samples + i + Lanes);
    TakeLarger<Floats, Bits>(c, samples + i + 2 * Lanes);
    TakeLarger<Floats, Bits>(d, samples + i + 3 * Lanes);
  }
  a = a > b ? a : b;
  c = c > d ? c : d;
  a = a > c ? a : c;
  for (int64_t j = 0; j < Lanes; ++j) peak = std::max(peak, a[j]);
  for (; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

float PeakBaseline(const float* samples, int64_t count, float peak) {
  return Peak<Four, FourBits>(samples, count, peak);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) float PeakAvx2(const float* samples, int64_t count, float peak) {
  return Peak<Eight, EightBits>(samples, count, peak);
}
#endif

}  // namespace

float SamplePeak(const float* samples, int64_t count, float peak) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return PeakAvx2(samples, count, peak);
#endif
  return PeakBaseline(samples, count, peak);
}

}  // namespace tonvara::audio
