/*
 * Turns a row's values into the texts of its list cells: a name stripped of the characters file
 * names may not hold, a duration, a size in megabytes, a channel word and a sample rate.
 */
#include "core/runs/list_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/messages/messages.h"

std::string CleanName(std::string_view text) {
  static constexpr std::string_view Forbidden = "*?|:/\\<>\"";
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (Forbidden.find(c) == std::string_view::npos) out += c;
  return out;
}

std::string FormatDuration(int32_t milliseconds) {
  const int32_t s = milliseconds / 1000;
  const int32_t hours = s / 3600;
  const int32_t minutes = (s - hours * 3600) / 60;
  // Hours are not wrapped at 24. For example, 3723000 ms gives s = 3723, hours 1, minutes 2 and
  // seconds 3, shown as "01:02:03".
  const int32_t seconds = s % 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", hours, minutes, seconds);
  return buf;
}

std::string SizeText(uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1024.0 / 1024.0;
  // Round to 5 significant digits first, then show 2 decimals.
  char sig[64];
  // For example, 3690000 bytes is 3.519058 MB; "%.4e" gives 3.5191e+00, and "%.2f" then prints
  // 3.52MB.
  std::snprintf(sig, sizeof sig, "%.4e", mb);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2fMB", std::strtod(sig, nullptr));
  return buf;
}

std::string ChannelText(int32_t channels) {
  return messages::Chinese(channels == 1 ? messages::Id::ListMono : messages::Id::ListStereo);
}

std::string RateText(int32_t rate) { return std::to_string(rate) + " Hz"; }
