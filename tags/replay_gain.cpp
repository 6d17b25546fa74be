/*
 * Turns ReplayGain values into name and value tag fields: gains as two-decimal text with " dB"
 * after them, peaks as six-decimal linear text, and the album pair each only when set.
 */
#include "tags/replay_gain.h"

#include <charconv>
#include <cmath>

namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  // -0.00 reads badly; a gain that rounds to zero is written as 0.00.
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
  // std::to_chars ignores the locale, so the point is always a dot; -0.004 at two decimals falls
  // under 0.005 and is written as "0.00".
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

std::string Gain(double db) { return Fixed(db, 2) + " dB"; }
// A NaN, infinite, zero or negative peak is written as "0.000000".
std::string Peak(double linear) { return Fixed(std::isfinite(linear) && linear > 0 ? linear : 0, 6); }

}  // namespace

TagFields ReplayGainFields(const ReplayGainValues& values) {
  TagFields fields = {{"REPLAYGAIN_TRACK_GAIN", Gain(values.trackGain)},
                      {"REPLAYGAIN_TRACK_PEAK", Peak(values.trackPeak)}};
  if (values.albumGain) fields.emplace_back("REPLAYGAIN_ALBUM_GAIN", Gain(*values.albumGain));
  if (values.albumPeak) fields.emplace_back("REPLAYGAIN_ALBUM_PEAK", Peak(*values.albumPeak));
  return fields;
}
