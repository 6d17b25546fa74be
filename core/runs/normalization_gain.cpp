/*
 * Turns measured figures into a linear gain factor for the peak or loudness mode. It marks a
 * loudness gain that was held at the true-peak ceiling.
 */
#include "core/runs/normalization_gain.h"

#include <cfloat>
#include <cmath>

#include "core/runs/main_state.h"

TNormalizeGain PeakGain(double samplePeak, double percent) {
  // A peak below FLT_MIN, NaN or infinite gives a default gain instead of a division. For example,
  // peak 0.5 at 98 percent gives 1.96.
  if (!(samplePeak >= FLT_MIN) || !std::isfinite(samplePeak)) return {};
  return {percent / 100.0 / samplePeak, false};
}

TNormalizeGain LoudnessGain(const tonvara::audio::LoudnessFigures& figures, double lufs, double ceilingDbtp) {
  if (!figures.HasLoudness() || !(figures.truePeak >= FLT_MIN)) return {};
  double gainDb = lufs - figures.integrated;
  bool limited = false;
  const double headroomDb = ceilingDbtp - figures.TruePeakDb();
  // For example, a target of -18, integrated -23, true peak -3 dBTP and ceiling -1 asks for 5 dB
  // but has 2 dB of headroom. The gain becomes 2 dB, about 1.26, and is marked limited.
  if (gainDb > headroomDb) {
    gainDb = headroomDb;
    limited = true;
  }
  return {std::pow(10.0, gainDb / 20.0), limited};
}

TNormalizeGain GainFor(const TNormalizeTarget& target, const tonvara::audio::LoudnessFigures& figures) {
  if (target.mode == NormalizeMode::Loudness) return LoudnessGain(figures, target.lufs, target.ceilingDbtp);
  return PeakGain(figures.samplePeak, target.percent);
}

TNormalizeTarget NormalizationTarget(const TMainState& state) {
  TNormalizeTarget target;
  // Any NorMode other than 1 selects peak normalization.
  target.mode = state.NorMode == 1 ? NormalizeMode::Loudness : NormalizeMode::Peak;
  target.percent = state.NorVolume;
  target.lufs = state.NorTarget;
  target.ceilingDbtp = state.NorTruePeak;
  target.album = state.NorAlbum;
  return target;
}
