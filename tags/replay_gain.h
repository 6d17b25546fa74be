// ReplayGain 2.0 values (reference -18 LUFS) and the tag fields that carry
// them, named as players read them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ReplayGainValues {
  double trackGain = 0;  // dB to bring the track to the reference
  double trackPeak = 0;  // linear, 1.0 = full scale
  std::optional<double> albumGain;
  std::optional<double> albumPeak;
};

using TagFields = std::vector<std::pair<std::string, std::string>>;

// REPLAYGAIN_TRACK_GAIN "-6.52 dB", REPLAYGAIN_TRACK_PEAK "0.988547", and the
// album pair when there is one; numbers with a dot whatever the locale.
TagFields ReplayGainFields(const ReplayGainValues& values);
