// The K-weighting filter of ITU-R BS.1770 for the ReplayGain meter: a high
// shelf of about +4 dB above 1.5 kHz, then a high-pass at 38 Hz, run on
// chosen channels of interleaved float frames, adding up the squares of
// its output per channel.
//
// Both sections run as one: a 5-tap FIR over the input (the high-pass's
// numerator 1, -2, 1 first, exactly, then the shelf's), then a 4th-order
// all-pole recursion, computed four samples at a time with 4-wide vectors.
// Each block of four outputs is the response to the six second differences
// the shelf's numerator takes for it plus the response to the previous
// block's four outputs, so the FIR's work goes alongside the recursion's
// chain from block to block rather than in a pass of its own. Two channels
// go through together, so the processor overlaps their chains. The kernel
// is built for AVX2 with FMA and for the baseline x86-64, and picked by
// what the processor has.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tonvara::audio {

class KWeightingFilter {
 public:
  // Best takes AVX2 and FMA where the processor has them; Baseline runs
  // without them everywhere (the tests compare the two).
  enum class Kernel { Best, Baseline };

  // Filters the channels listed in `measured` (each in 0 .. channels - 1,
  // none twice) of streams of `channels` channels at `rate` (positive).
  KWeightingFilter(int32_t rate, int32_t channels, std::vector<int32_t> measured, Kernel kernel = Kernel::Best);

  // Filters `frames` interleaved frames and adds each measured channel's
  // sum of squared outputs to sums[channel]; sums holds one per channel.
  void Add(const float* interleaved, int64_t frames, double* sums);
  // Sets history too small to matter to 0, so a long silence never leaves
  // the recursion working on subnormal numbers.
  void FlushNegligible();

  // One channel's history: the last four inputs and the last four outputs,
  // oldest first.
  struct History {
    std::array<double, 4> inputs{};
    std::array<double, 4> outputs{};
  };
  // The filter for one rate: the shelf's numerator b0..b2, which the FIR
  // applies to the inputs' second differences; the recursion's
  // coefficients a1..a4; and the block form of both, the response of a
  // block of four outputs to each of the six second differences it takes
  // (`fromDifference`) and to each of the previous block's four outputs
  // (`fromOutput`), oldest first.
  struct Coefficients {
    std::array<double, 3> shelf{};
    std::array<double, 4> feedback{};
    std::array<std::array<double, 4>, 6> fromDifference{};
    std::array<std::array<double, 4>, 4> fromOutput{};
  };
  // Filters frames of interleaved channels: the coefficients, the frames,
  // their count and channel count, the measured channels with their count
  // and history, and the sums per channel.
  using Run = void (*)(const Coefficients&, const float*, int64_t, int32_t, const int32_t*, std::size_t, History*,
                       double*);

 private:
  int32_t channels_;
  std::vector<int32_t> measured_;
  std::vector<History> history_;  // per measured channel
  Coefficients coefficients_;
  Run run_;
};

}  // namespace tonvara::audio
