// The one constant gain of a normalized copy, from the figures of the first
// pass: to a sample peak (percent of full scale) or to an integrated
// loudness with a true-peak ceiling.
#pragma once

#include <cstdint>

#include "core/audio/loudness_meter.h"

enum class NormalizeMode : int32_t { Peak = 0, Loudness = 1 };

// The loudness targets offered, in LUFS.
inline constexpr int32_t LoudnessTargets[] = {-23, -18, -16, -14};

struct TNormalizeTarget {
  NormalizeMode mode = NormalizeMode::Peak;
  double percent = 98;       // peak mode: the peak, percent of full scale
  double lufs = -18;         // loudness mode: the integrated loudness
  double ceilingDbtp = -1;   // loudness mode: the highest true peak allowed
  bool album = false;        // one gain for the whole list
};

struct TNormalizeGain {
  double gain = 1.0;     // linear factor applied to every sample
  bool limited = false;  // the ceiling held the gain below the target's
};

// Silence (no sample above the smallest normal float) keeps gain 1.
TNormalizeGain PeakGain(double samplePeak, double percent);
// A file without a measurable loudness (silence, under 400 ms) keeps gain 1.
TNormalizeGain LoudnessGain(const tonvara::audio::LoudnessFigures& figures, double lufs, double ceilingDbtp);
struct TMainState;
// The target the settings in the shared state describe.
TNormalizeTarget NormalizationTarget(const TMainState& state);

TNormalizeGain GainFor(const TNormalizeTarget& target, const tonvara::audio::LoudnessFigures& figures);
