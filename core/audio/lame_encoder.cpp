#include "core/audio/lame_encoder.h"
#include "core/audio/lame_switches.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The older named presets LAME no longer ships, as parameter sets of our
// own: bit rate (kbit/s), channel mode, output rate and lowpass (Hz). The
// speech-grade ones use an average bit rate, since a constant-rate frame
// that small has no room for the LAME/Info tag that makes decoding gapless.
// R3Mix is LAME's own preset.
struct NamedPreset {
  const char* name;
  int bitrate;
  bool average;
  MPEG_mode mode;
  int rate;
  int lowpass;
};
constexpr NamedPreset kPresets[] = {
    {"phone", 16, true, MONO, 8000, 3700},            // 1 Phone
    {"sw", 24, true, MONO, 11025, 4800},              // 2 SW (short wave)
    {"am", 40, true, MONO, 16000, 7200},              // 3 AM
    {"fm", 96, false, JOINT_STEREO, 32000, 14000},    // 4 FM
    {"voice", 56, true, MONO, 24000, 11000},          // 5 Voice
    {"radio", 112, false, JOINT_STEREO, 44100, 15000},  // 6 Radio
    {"tape", 128, false, JOINT_STEREO, 44100, 16500},   // 7 Tape
    {"hifi", 160, false, JOINT_STEREO, 44100, 17500},   // 8 HiFi
    {"cd", 192, false, STEREO, 44100, 19000},         // 9 CD
    {"studio", 256, false, STEREO, 44100, 20000},     // 10 Studio
};
constexpr int kR3Mix = 11;

// 1 Fast Standard, 2 Standard, 3 Fast Extreme, 4 Extreme, 5 Insane.
constexpr int kAltPresets[] = {STANDARD_FAST, STANDARD, EXTREME_FAST, EXTREME, INSANE};

void ApplyNamedPreset(lame_t lame, const NamedPreset& p) {
  if (p.average) {
    lame_set_VBR(lame, vbr_abr);
    lame_set_VBR_mean_bitrate_kbps(lame, p.bitrate);
  } else {
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, p.bitrate);
  }
  lame_set_mode(lame, p.mode);
  lame_set_out_samplerate(lame, p.rate);
  lame_set_lowpassfreq(lame, p.lowpass);
}


}  // namespace

bool ApplyNamedPreset(lame_t lame, const std::string& name) {
  for (const NamedPreset& p : kPresets)
    if (name == p.name) {
      ApplyNamedPreset(lame, p);
      return true;
    }
  return false;
}

bool IsNamedPreset(const std::string& name) {
  for (const NamedPreset& p : kPresets)
    if (name == p.name) return true;
  return false;
}

void TAudioFile2LameEnc::SetPreset(int32_t number) {
  if (number < 1 || number > kR3Mix) throw AudioError("MP3 预设编号无效：" + std::to_string(number));
  ClearCommandLine();
  preset_ = number;
  alt_preset_ = 0;
  last_was_preset_ = true;
}

void TAudioFile2LameEnc::SetAltPreset(int32_t number) {
  if (number < 1 || number > 5) throw AudioError("MP3 备选预设编号无效：" + std::to_string(number));
  ClearCommandLine();
  if (!last_was_preset_) preset_ = 0;
  alt_preset_ = number;
  last_was_preset_ = false;
}

void TAudioFile2LameEnc::SetCommandLine(const std::string& text) {
  command_line_ = ParseLameSwitches(text);
  last_was_preset_ = false;
}

void TAudioFile2LameEnc::ApplyProperties(lame_t l) const {
  lame_set_bWriteVbrTag(l, p_.write_vbr_header);
  lame_set_VBR_hard_min(l, p_.enforce_min_bitrate);
  lame_set_error_protection(l, p_.crc);
  lame_set_disable_reservoir(l, !p_.bit_reservoir);
  // Both switches set LAME's one short-block setting, so they combine as
  // "--noshort" and "--allow-diff-short" do: without short blocks none are
  // used; with them, the channels' block types may differ only when allowed.
  // (LAME couples them in stereo and joint stereo whatever is asked; the
  // difference shows in dual channel.)
  if (p_.short_blocks) lame_set_allow_diff_short(l, p_.allow_diff_short);
  else lame_set_no_short_blocks(l, 1);
  lame_set_strict_ISO(l, p_.strict_iso);
  // A filter frequency of -1 leaves the filter to LAME, as when it is
  // unchecked in the settings; a width only counts with its frequency.
  if (p_.highpass_freq >= 0) {
    lame_set_highpassfreq(l, p_.highpass_freq);
    if (p_.highpass_width >= 0) lame_set_highpasswidth(l, p_.highpass_width);
  }
  if (p_.lowpass_freq >= 0) {
    lame_set_lowpassfreq(l, p_.lowpass_freq);
    if (p_.lowpass_width >= 0) lame_set_lowpasswidth(l, p_.lowpass_width);
  }
  // VbrMode: -1 constant, 0 default VBR, 1 old (rh), 2 new (mt), 3 MTRH.
  static constexpr vbr_mode kVbr[] = {vbr_default, vbr_rh, vbr_mt, vbr_mtrh};
  if (p_.vbr_mode >= 0 && p_.vbr_mode <= 3) {
    lame_set_VBR(l, kVbr[p_.vbr_mode]);
    lame_set_VBR_quality(l, static_cast<float>(std::clamp(p_.vbr_quality, 0, 9)));
    // Bitrate is the lowest bit rate, VbrBitrate the highest when above it.
    lame_set_VBR_min_bitrate_kbps(l, p_.bitrate);
    if (p_.vbr_bitrate > p_.bitrate) lame_set_VBR_max_bitrate_kbps(l, p_.vbr_bitrate);
  } else {
    lame_set_VBR(l, vbr_off);
    lame_set_brate(l, p_.bitrate);
  }
  switch (p_.ath_mode) {
    case 1: lame_set_ATHonly(l, 1); break;
    case 2: lame_set_noATH(l, 1); break;
    case 3: lame_set_ATHshort(l, 1); break;
    default: break;
  }
  if (p_.force_mono) {
    lame_set_mode(l, MONO);
  } else {
    switch (p_.channel_mode) {
      case 1: lame_set_mode(l, STEREO); break;
      case 2: lame_set_mode(l, JOINT_STEREO); break;
      case 3:
        lame_set_mode(l, JOINT_STEREO);
        lame_set_force_ms(l, 1);
        break;
      case 4: lame_set_mode(l, DUAL_CHANNEL); break;
      default: break;
    }
  }
  // Deemphasis: 0 none, 1 50/15 us, 2 CCITT J.17 (LAME's code 3).
  if (p_.deemphasis == 1) lame_set_emphasis(l, 1);
  if (p_.deemphasis == 2) lame_set_emphasis(l, 3);
  lame_set_quality(l, std::clamp(p_.quality, 0, 9));
  if (p_.output_sample_rate > 0) lame_set_out_samplerate(l, p_.output_sample_rate);
}

void TAudioFile2LameEnc::ApplyTo(lame_t l) const {
  if (preset_ == 0 && alt_preset_ == 0) {
    ApplyProperties(l);
  } else {
    if (preset_ == kR3Mix) lame_set_preset(l, R3MIX);
    else if (preset_ > 0) ApplyNamedPreset(l, kPresets[preset_ - 1]);
    if (alt_preset_ > 0) lame_set_preset(l, kAltPresets[alt_preset_ - 1]);
  }
  for (const Step& step : command_line_) step(l);
}
