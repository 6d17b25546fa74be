#include "core/audio/k_weighting_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tonvara::audio {

namespace {

using Coefficients = KWeightingFilter::Coefficients;
using History = KWeightingFilter::History;

// Four doubles handled as one: a block of four outputs of one channel.
using Block = double __attribute__((vector_size(32)));

// Frames taken per pass: the inputs of two channels as doubles and their
// second differences (8 kB, on the stack) stay in the first-level cache.
constexpr int64_t ChunkFrames = 256;
// History this small is set to 0 by FlushNegligible.
constexpr double Negligible = 1e-30;

// A second-order section's coefficients, a0 = 1.
struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The shelf of about +4 dB above 1.5 kHz and the high-pass at 38 Hz, for
// this rate.
Biquad Shelf(int32_t rate) {
  const double K = std::tan(std::numbers::pi * 1681.974450955533 / rate);
  const double Q = 0.7071752369554196;
  const double Vh = std::pow(10.0, 3.999843853973347 / 20.0);
  const double Vb = std::pow(Vh, 0.4996667741545416);
  const double a0 = 1.0 + K / Q + K * K;
  return {(Vh + Vb * K / Q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
          2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};
}

Biquad HighPass(int32_t rate) {
  const double K = std::tan(std::numbers::pi * 38.13547087602444 / rate);
  const double Q = 0.5003270373238773;
  const double a0 = 1.0 + K / Q + K * K;
  return {1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};
}

// The product of two polynomials of degree 2 in z^-1.
std::array<double, 5> Product(const std::array<double, 3>& p, const std::array<double, 3>& q) {
  std::array<double, 5> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i + j] += p[i] * q[j];
  return r;
}

// One output of the recursion: its FIR output less the feedback of the
// last four outputs (oldest first).
double Recursion(const std::array<double, 4>& feedback, const std::array<double, 4>& outputs, double input) {
  return input - feedback[0] * outputs[3] - feedback[1] * outputs[2] - feedback[2] * outputs[1] -
         feedback[3] * outputs[0];
}

// Four outputs of the recursion, one at a time, from four FIR outputs and
// the history before them.
std::array<double, 4> BlockOf(const std::array<double, 4>& feedback, const std::array<double, 4>& inputs,
                              std::array<double, 4> outputs) {
  std::array<double, 4> block{};
  for (std::size_t j = 0; j < 4; ++j) {
    block[j] = Recursion(feedback, outputs, inputs[j]);
    outputs = {outputs[1], outputs[2], outputs[3], block[j]};
  }
  return block;
}

Coefficients Design(int32_t rate) {
  const Biquad s = Shelf(rate);
  const Biquad h = HighPass(rate);
  Coefficients k;
  k.shelf = {s.b0, s.b1, s.b2};
  const std::array<double, 5> denominator = Product({1.0, s.a1, s.a2}, {1.0, h.a1, h.a2});
  std::copy(denominator.begin() + 1, denominator.end(), k.feedback.begin());
  for (std::size_t m = 0; m < 6; ++m) {
    // The shelf's numerator over the block when difference m of the six
    // it takes (the two before the block and the block's own four) is 1.
    std::array<double, 4> fir{};
    for (std::size_t j = 0; j < 4; ++j)
      if (m <= j + 2 && j + 2 - m <= 2) fir[j] = k.shelf[j + 2 - m];
    k.fromDifference[m] = BlockOf(k.feedback, fir, {});
  }
  for (std::size_t i = 0; i < 4; ++i) {
    std::array<double, 4> unit{};
    unit[i] = 1.0;
    k.fromOutput[i] = BlockOf(k.feedback, {}, unit);
  }
  return k;
}

double Flushed(double v) { return std::fabs(v) < Negligible ? 0.0 : v; }

// The kernel. Every function from here to the two entry points is inlined
// into both, so each is compiled for its entry point's instruction set.

[[gnu::always_inline]] inline void Load(Block& to, const std::array<double, 4>& from) {
  std::memcpy(&to, from.data(), sizeof to);
}

// Channel `channel` of `frames` interleaved frames, as doubles. The loops
// here go four frames at a time, so that the compiler turns each step into
// vector operations even where it vectorizes only loops of a known count.
[[gnu::always_inline]] inline void TakeChannel(const float* interleaved, int32_t channels, int32_t channel,
                                               int64_t frames, double* __restrict to) {
  const float* from = interleaved + channel;
  const int64_t whole = frames / 4 * 4;
  if (channels == 1) {
    for (int64_t n = 0; n < whole; n += 4)
      for (int64_t j = n; j < n + 4; ++j) to[j] = from[j];
  } else {
    for (int64_t n = 0; n < whole; n += 4)
      for (int64_t j = n; j < n + 4; ++j) to[j] = from[j * channels];
  }
  for (int64_t j = whole; j < frames; ++j) to[j] = from[j * channels];
}

// Both channels of `frames` stereo frames, as doubles.
[[gnu::always_inline]] inline void TakeStereo(const float* interleaved, int64_t frames, double* __restrict left,
                                              double* __restrict right) {
  const int64_t whole = frames / 4 * 4;
  for (int64_t n = 0; n < whole; n += 4)
    for (int64_t j = n; j < n + 4; ++j) {
      left[j] = interleaved[2 * j];
      right[j] = interleaved[2 * j + 1];
    }
  for (int64_t j = whole; j < frames; ++j) {
    left[j] = interleaved[2 * j];
    right[j] = interleaved[2 * j + 1];
  }
}

// Second difference i of `inputs`, x[i + 2] - 2 x[i + 1] + x[i]: the FIR's
// factor (1, -2, 1), exact for float inputs, so that a constant input gives
// exactly 0 and nothing of it reaches the recursion, whose gain near 0 Hz
// is about a million.
[[gnu::always_inline]] inline double Difference(const double* inputs, int64_t i) {
  return inputs[i + 2] - 2.0 * inputs[i + 1] + inputs[i];
}

// Second differences i .. i + 3 of `inputs` at once.
[[gnu::always_inline]] inline void StoreDifferences(const double* inputs, int64_t i, double* differences) {
  Block x0, x1, x2;
  std::memcpy(&x0, inputs + i, sizeof x0);
  std::memcpy(&x1, inputs + i + 1, sizeof x1);
  std::memcpy(&x2, inputs + i + 2, sizeof x2);
  const Block d = x2 - 2.0 * x1 + x0;
  std::memcpy(differences + i, &d, sizeof d);
}

// The FIR's output for difference i + 2 of `differences`.
[[gnu::always_inline]] inline double Fir(const std::array<double, 3>& shelf, const double* differences, int64_t i) {
  return shelf[0] * differences[i + 2] + shelf[1] * differences[i + 1] + shelf[2] * differences[i];
}

// The block form as vectors.
struct BlockForm {
  Block fromDifference[6], fromOutput[4];
};

// The next block of one channel's outputs after `last`, from the six
// second differences `d` (the two before the block and its own four); adds
// their squares to `squares`.
[[gnu::always_inline]] inline void NextBlock(const BlockForm& f, const double* d, Block& last, Block& squares) {
  // Two sums of three, so each block's input terms are ready early.
  const Block fromInputs = (f.fromDifference[0] * d[0] + f.fromDifference[1] * d[1] + f.fromDifference[2] * d[2]) +
                           (f.fromDifference[3] * d[3] + f.fromDifference[4] * d[4] + f.fromDifference[5] * d[5]);
  const Block z = last;
  // The next block waits for these four terms: two short sums of two
  // rather than one chain of four.
  last = (fromInputs + f.fromOutput[3] * z[3] + f.fromOutput[2] * z[2]) +
         (f.fromOutput[1] * z[1] + f.fromOutput[0] * z[0]);
  squares += last * last;
}

// The frames after the whole blocks, one at a time, from `from` on. Keeps
// the last four outputs in the history and gives the sum of all squares.
[[gnu::always_inline]] inline double Finish(const Coefficients& k, const double* differences, int64_t from,
                                            int64_t frames, const Block& last, const Block& squares, History& history) {
  std::array<double, 4> outputs;
  std::memcpy(outputs.data(), &last, sizeof outputs);
  double sum = squares[0] + squares[1] + squares[2] + squares[3];
  for (int64_t n = from; n < frames; ++n) {
    const double z = Recursion(k.feedback, outputs, Fir(k.shelf, differences, n));
    outputs = {outputs[1], outputs[2], outputs[3], z};
    sum += z * z;
  }
  history.outputs = outputs;
  return sum;
}

// The filter over `Count` channels (1 or 2) side by side, their chains
// overlapping: `inputs` begin with the four of the history and are 0 for
// four past the frames; `differences` take their second differences, each
// computed a block ahead of the block that takes it. Adds the squares of
// the outputs to `sums`.
template <int Count>
[[gnu::always_inline]] inline void Recurse(const Coefficients& k, const BlockForm& f,
                                           const double (&inputs)[Count][ChunkFrames + 8],
                                           double (&differences)[Count][ChunkFrames + 6], int64_t frames,
                                           History* history, double* sums) {
  Block lastA{}, lastB{}, squaresA{}, squaresB{};
  Load(lastA, history[0].outputs);
  if constexpr (Count == 2) Load(lastB, history[1].outputs);
  for (int c = 0; c < Count; ++c)
    for (int64_t i = 0; i < 6; ++i) differences[c][i] = Difference(inputs[c], i);
  const int64_t whole = frames / 4 * 4;
  for (int64_t n = 0; n < whole; n += 4) {
    StoreDifferences(inputs[0], n + 6, differences[0]);
    NextBlock(f, differences[0] + n, lastA, squaresA);
    if constexpr (Count == 2) {
      StoreDifferences(inputs[1], n + 6, differences[1]);
      NextBlock(f, differences[1] + n, lastB, squaresB);
    }
  }
  sums[0] += Finish(k, differences[0], whole, frames, lastA, squaresA, history[0]);
  if constexpr (Count == 2) sums[1] += Finish(k, differences[1], whole, frames, lastB, squaresB, history[1]);
}

// `Count` measured channels (1 or 2) through the filter, a chunk at a time.
// Stereo takes both channels of a stereo stream in one pass.
template <int Count, bool Stereo>
[[gnu::always_inline]] inline void FilterChannels(const Coefficients& k, const float* interleaved, int64_t frames,
                                                  int32_t channels, const int32_t* measured, History* history,
                                                  double* sums) {
  BlockForm f;
  for (std::size_t i = 0; i < 6; ++i) Load(f.fromDifference[i], k.fromDifference[i]);
  for (std::size_t i = 0; i < 4; ++i) Load(f.fromOutput[i], k.fromOutput[i]);
  alignas(32) double inputs[Count][ChunkFrames + 8];
  alignas(32) double differences[Count][ChunkFrames + 6];
  double sumOf[Count] = {};
  for (int64_t done = 0; done < frames; done += ChunkFrames) {
    const int64_t n = std::min(ChunkFrames, frames - done);
    const float* chunk = interleaved + done * channels;
    if constexpr (Stereo)
      TakeStereo(chunk, n, inputs[0] + 4, inputs[1] + 4);
    else
      for (int c = 0; c < Count; ++c) TakeChannel(chunk, channels, measured[c], n, inputs[c] + 4);
    for (int c = 0; c < Count; ++c) {
      std::copy(history[c].inputs.begin(), history[c].inputs.end(), inputs[c]);
      std::fill(inputs[c] + n + 4, inputs[c] + n + 8, 0.0);
    }
    Recurse<Count>(k, f, inputs, differences, n, history, sumOf);
    for (int c = 0; c < Count; ++c) std::copy(inputs[c] + n, inputs[c] + n + 4, history[c].inputs.begin());
  }
  for (int c = 0; c < Count; ++c) sums[measured[c]] += sumOf[c];
}

// The measured channels in pairs, and an odd one alone.
[[gnu::always_inline]] inline void Filter(const Coefficients& k, const float* interleaved, int64_t frames,
                                          int32_t channels, const int32_t* measured, std::size_t count,
                                          History* history, double* sums) {
  if (channels == 2 && count == 2 && measured[0] == 0 && measured[1] == 1)
    return FilterChannels<2, true>(k, interleaved, frames, channels, measured, history, sums);
  std::size_t c = 0;
  for (; c + 2 <= count; c += 2)
    FilterChannels<2, false>(k, interleaved, frames, channels, measured + c, history + c, sums);
  if (c < count) FilterChannels<1, false>(k, interleaved, frames, channels, measured + c, history + c, sums);
}

void FilterBaseline(const Coefficients& k, const float* interleaved, int64_t frames, int32_t channels,
                    const int32_t* measured, std::size_t count, History* history, double* sums) {
  Filter(k, interleaved, frames, channels, measured, count, history, sums);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2,fma"))) void FilterAvx2(const Coefficients& k, const float* interleaved, int64_t frames,
                                                    int32_t channels, const int32_t* measured, std::size_t count,
                                                    History* history, double* sums) {
  Filter(k, interleaved, frames, channels, measured, count, history, sums);
}
#endif

KWeightingFilter::Run RunFor(KWeightingFilter::Kernel kernel) {
#if defined(__x86_64__) || defined(__i386__)
  if (kernel == KWeightingFilter::Kernel::Best && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return FilterAvx2;
#endif
  (void)kernel;
  return FilterBaseline;
}

}  // namespace

KWeightingFilter::KWeightingFilter(int32_t rate, int32_t channels, std::vector<int32_t> measured, Kernel kernel)
    : channels_(channels),
      measured_(std::move(measured)),
      history_(measured_.size()),
      coefficients_(Design(rate)),
      run_(RunFor(kernel)) {}

void KWeightingFilter::Add(const float* interleaved, int64_t frames, double* sums) {
  if (frames > 0)
    run_(coefficients_, interleaved, frames, channels_, measured_.data(), measured_.size(), history_.data(), sums);
}

void KWeightingFilter::FlushNegligible() {
  for (History& h : history_) {
    for (double& v : h.inputs) v = Flushed(v);
    for (double& v : h.outputs) v = Flushed(v);
  }
}

}  // namespace tonvara::audio
