// Keeps samples on their way to an encoder within what every encoder takes:
// finite and within full scale. Decoders of damaged files, float sources,
// gain and resampling can all give values beyond it, and some encoders stop
// the whole program on them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tonvara::audio {

// True when every sample is a number within -1.0 .. 1.0.
bool WithinFullScale(const float* samples, std::size_t count);

// Clips in place: beyond full scale (infinities included) to -1.0 or 1.0,
// anything that is not a number to silence. Returns how many were changed.
// Samples already within full scale, the usual case, cost one quick check.
int64_t ClipToFullScale(float* samples, std::size_t count);

}  // namespace tonvara::audio
