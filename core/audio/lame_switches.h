// LAME's own command-line switches, as the settings dialog's command-line
// box takes them: each becomes a step on a LAME handle, applied after the
// encoder properties. Every switch that sets something the LAME library can
// do is honoured; switches of the LAME program's own file handling (raw
// input, decoding, output folders) are refused with a message naming them;
// display switches and ID3 tag switches are accepted and have no effect
// (the conversion writes the row's tags itself).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct lame_global_struct;

using LameStep = std::function<void(lame_global_struct*)>;

// Separate ("-b 128", "--lowpass 16") and attached ("-b128", "-V2", "-mj",
// "--lowpass=16") values, and clustered flags ("-hc"). Throws AudioError
// naming the first switch that is unknown, cannot be honoured or has a bad
// value.
std::vector<LameStep> ParseLameSwitches(const std::string& text);

// The older named presets ("phone" .. "studio"), defined by the encoder
// settings.
bool IsNamedPreset(const std::string& name);
bool ApplyNamedPreset(lame_global_struct* lame, const std::string& name);
