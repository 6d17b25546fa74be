// The WMA format list of the settings dialog as encoder parameters for
// FFmpeg's wmav2 encoder.
#pragma once

#include <string>

namespace tonvara::audio {

struct WmaProfile {
  int rate;
  int channels;
  int kbps;          // what the encoder is given
  int listed_kbps;   // what the list names; 0 for the quality and lossless entries
};

constexpr int kWmaProfileCount = 47;

// Profile 1..47 (entry number - 1 of the list); nullptr outside that range.
const WmaProfile* FindWmaProfile(int number);

// Whether the entry is made as the list names it. The VBR quality entries,
// the lossless entry and the entries below 24 kbit/s are not: there is no
// WMA VBR or lossless encoder here, and wmav2 starts at 24 kbit/s.
bool WmaProfileAsListed(const WmaProfile& profile);

// What the entry is really encoded as, in words: codec, mode, bit rate, rate
// and channels, and why it differs from the list where it does. Chinese, or
// English for the command line's English messages.
std::string WmaEncodingText(const WmaProfile& profile, bool english = false);

}  // namespace tonvara::audio
