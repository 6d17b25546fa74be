// The sample peak of interleaved float samples, eight samples at a time
// with AVX where the processor has AVX2, four at a time elsewhere.
#pragma once

#include <cstdint>

namespace tonvara::audio {

// The largest of `peak` and the magnitudes of `count` samples; a NaN
// sample is passed over, as by std::max.
float SamplePeak(const float* samples, int64_t count, float peak);

}  // namespace tonvara::audio
