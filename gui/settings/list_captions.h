// The entries of the settings dialog's fixed lists as the user reads them. A
// stored list index is a position in one of these lists, so their order is
// part of the settings file. (The numbers behind them: fixed_lists.h.)
#pragma once

#include <array>
#include <string_view>

#include "core/settings/fixed_lists.h"
#include "core/settings/settings_keys.h"

namespace captions {

using std::string_view_literals::operator""sv;

// Position p in this list is the stored index. The static_assert below ties this list's length to
// lists::SampleRates, whose entry p holds the number this text shows.
inline constexpr std::array SampleRates = {"8000 Hz"sv,  "11025 Hz"sv, "12000 Hz"sv, "16000 Hz"sv, "22050 Hz"sv,
                                           "24000 Hz"sv, "32000 Hz"sv, "44100 Hz"sv, "48000 Hz"sv};

// Seventeen entries, from 8 to 320 Kbps; a stored index of 11 reads as 128 Kbps.
inline constexpr std::array FullBitrates = {"8 Kbps"sv,   "16 Kbps"sv,  "24 Kbps"sv,  "32 Kbps"sv,  "40 Kbps"sv,
                                            "48 Kbps"sv,  "56 Kbps"sv,  "64 Kbps"sv,  "80 Kbps"sv,  "96 Kbps"sv,
                                            "112 Kbps"sv, "128 Kbps"sv, "160 Kbps"sv, "192 Kbps"sv, "224 Kbps"sv,
                                            "256 Kbps"sv, "320 Kbps"sv};

// The rates VOX sources are read at: 6000 Hz and the sample-rate list.
inline constexpr std::array VoxReadRates = {"6000 Hz"sv,  "8000 Hz"sv,  "11025 Hz"sv, "12000 Hz"sv, "16000 Hz"sv,
                                            "22050 Hz"sv, "24000 Hz"sv, "32000 Hz"sv, "44100 Hz"sv, "48000 Hz"sv};

// The full list without 40 and 56 Kbps.
inline constexpr std::array ShortBitrates = {"8 Kbps"sv,   "16 Kbps"sv,  "24 Kbps"sv,  "32 Kbps"sv,  "48 Kbps"sv,
                                             "64 Kbps"sv,  "80 Kbps"sv,  "96 Kbps"sv,  "112 Kbps"sv, "128 Kbps"sv,
                                             "160 Kbps"sv, "192 Kbps"sv, "224 Kbps"sv, "256 Kbps"sv, "320 Kbps"sv};

// Both the Ogg and the WAV channel keys use this list, so both store 0 for the first entry and 1
// for the second.
inline constexpr std::array MonoStereo = {"单声道"sv, "立体声"sv};

// Five entries, so the MP3 channel key's range ends at 4.
inline constexpr std::array Mp3Channels = {"单声道"sv, "立体声"sv, "联合立体声"sv, "强制联合立体声"sv, "双通道"sv};

// The dialog treats position 0 as constant bit rate and enables its VBR controls only for the
// other four entries.
inline constexpr std::array VbrMethods = {"无"sv, "默认"sv, "老"sv, "新"sv, "MTRH"sv};
inline constexpr int VbrMethodNone = 0;  // constant bit rate

// Four entries, so the ATH key's range ends at 3.
inline constexpr std::array AthModes = {"默认"sv, "唯一"sv, "禁用"sv, "仅短区块"sv};

// Three entries, so the de-emphasis key's range ends at 2.
inline constexpr std::array Deemphases = {"默认"sv, "0/15 微妙"sv, "citt j.17"sv};

// Eleven presets, so the preset key's range ends at 10.
inline constexpr std::array Presets = {"Phone"sv, "SW"sv,   "AM"sv, "FM"sv, "Voice"sv,  "Radio"sv,
                                       "Type"sv,  "HiFi"sv, "CD"sv, "Studio"sv, "R3Mix"sv};

inline constexpr std::array AltPresets = {"Fast Standard"sv, "Standard"sv, "Fast Extreme"sv, "Extrene"sv,
                                          "Insane"sv};

inline constexpr std::array WavModes = {"CD 品质WAV格式."sv, "最好品质WAV格式."sv, "自定义WAV格式."sv};
// This is the last of the three WAV modes; the dialog enables the rate, bits and channel lists
// only while this one is chosen.
inline constexpr int WavModeCustom = 2;  // bits, channels and rate from their own keys

// Two entries, so the WAV bits key holds 0 or 1.
inline constexpr std::array WavBits = {"8 bps"sv, "16 bps"sv};

// FLAC: "as the source" and then the sample-rate list.
inline constexpr std::array FlacRates = {"与源文件相同"sv, "8000 Hz"sv,  "11025 Hz"sv, "12000 Hz"sv, "16000 Hz"sv,
                                         "22050 Hz"sv,    "24000 Hz"sv, "32000 Hz"sv, "44100 Hz"sv, "48000 Hz"sv};
// Here the "as the source" entry comes last, at position 2, unlike FlacRates, where it is position
// 0.
inline constexpr std::array FlacBits = {"16 位"sv, "24 位"sv, "与源文件相同"sv};
// Three Opus modes, stored as 0 to 2.
inline constexpr std::array OpusModes = {"VBR (可变码率)"sv, "受限 VBR"sv, "CBR (恒定码率)"sv};
inline constexpr std::array OpusApplications = {"音乐"sv, "语音"sv};

// Entries 20 and 22 read the same; they are two distinct positions.
inline constexpr std::array WmaFormats = {
    "WMA9 48KHz, 192Kbps, 立体声, CBR"sv,  // 0
    "WMA9 48KHz, 160Kbps, 立体声, CBR"sv,
    "WMA9 48KHz, 128Kbps, 立体声, CBR"sv,
    "WMA9 48KHz, 96Kbps, 立体声, CBR"sv,
    "WMA9 48KHz, 64Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 320Kbps, 立体声, CBR"sv,  // 5
    "WMA9 44KHz, 256Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 192Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 160Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 128Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 96Kbps, 立体声, CBR"sv,  // 10
    "WMA9 44KHz, 80Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 64Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 48Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 32Kbps, 立体声, CBR"sv,
    "WMA9 44KHz, 48Kbps, 单声, CBR"sv,  // 15
    "WMA9 44KHz, 32Kbps, 单声, CBR"sv,
    "WMA9 44KHz, 20Kbps, 单声, CBR"sv,
    "WMA9 32KHz, 48Kbps, 立体声, CBR"sv,
    "WMA9 32KHz, 40Kbps, 立体声, CBR"sv,
    "WMA9 32KHz, 32Kbps, 立体声, CBR"sv,  // 20
    "WMA9 32KHz, 20Kbps, 单声, CBR"sv,
    "WMA9 32KHz, 32Kbps, 立体声, CBR"sv,
    "WMA9 32KHz, 22Kbps, 立体声, CBR"sv,
    "WMA9 22KHz, 20Kbps, 立体声, CBR"sv,
    "WMA9 22KHz, 20Kbps, 单声, CBR"sv,  // 25
    "WMA9 22KHz, 16Kbps, 单声, CBR"sv,
    "WMA9 16KHz, 20Kbps, 立体声, CBR"sv,
    "WMA9 16KHz, 16Kbps, 立体声, CBR"sv,
    "WMA9 16KHz, 16Kbps, 单声, CBR"sv,
    "WMA9 16KHz, 12Kbps, 单声, CBR"sv,  // 30
    "WMA9 16KHz, 10Kbps, 单声, CBR"sv,
    "WMA9 11KHz, 10Kbps, 单声, CBR"sv,
    "WMA9 11KHz, 8Kbps, 单声, CBR"sv,
    "WMA9 8KHz,  12Kbps, 立体声, CBR"sv,
    "WMA9 8KHz,  8Kbps, 单声, CBR"sv,  // 35
    "WMA9 8KHz,  6Kbps, 单声, CBR"sv,
    "WMA9 8KHz,  5Kbps, 单声, CBR"sv,
    "WMA9 48KHz, 立体声, VBR 质量 98"sv,
    "WMA9 48KHz, 立体声, VBR 质量 90"sv,
    "WMA9 44KHz, 立体声, VBR 质量 98"sv,  // 40
    "WMA9 44KHz, 立体声, VBR 质量 90"sv,
    "WMA9 44KHz, 立体声, VBR 质量 75"sv,
    "WMA9 44KHz, 立体声, VBR 质量 50"sv,
    "WMA9 44KHz, 立体声, VBR 质量 25"sv,
    "WMA9 44KHz, 立体声, VBR 质量 10"sv,  // 45
    "WMA9 44KHz, 立体声, 无损耗"sv,
};

// Each list is as long as the range of the keys that refer to it.
static_assert(SampleRates.size() == keys::SampleRateCount && SampleRates.size() == lists::SampleRates.size());
// Each assert fails the build when a list grows or shrinks without the key range and the number
// table that share its index.
static_assert(FullBitrates.size() == keys::FullBitrateCount && FullBitrates.size() == lists::FullBitrates.size());
static_assert(ShortBitrates.size() == keys::ShortBitrateCount && ShortBitrates.size() == lists::ShortBitrates.size());
// The WMA list is checked only against its key count; no number table sits beside it here.
static_assert(WmaFormats.size() == keys::WmaFormatCount);
static_assert(VoxReadRates.size() == keys::VoxReadRateCount && VoxReadRates.size() == lists::VoxReadRates.size());
static_assert(Mp3Channels.size() == keys::Mp3Channel.max + 1);
// One caption list serves two keys, so both key ranges must stay the same length as it.
static_assert(MonoStereo.size() == keys::OggChannel.max + 1 && MonoStereo.size() == keys::WavChannel.max + 1);
static_assert(VbrMethods.size() == keys::VbrMethod.max + 1);
static_assert(AthModes.size() == keys::AthMode.max + 1);
static_assert(Deemphases.size() == keys::Deemphasis.max + 1);
static_assert(Presets.size() == keys::Preset.max + 1);
// The alternate presets use a key separate from the presets, and each key has its own range.
static_assert(AltPresets.size() == keys::AltPreset.max + 1);
static_assert(WavModes.size() == keys::WavMode.max + 1);
static_assert(WavBits.size() == keys::WavBits.max + 1);
// FlacRates is one entry longer than the sample-rate table because of its leading entry, so FLAC
// positions 1 to 9 read as sample-rate positions 0 to 8.
static_assert(FlacRates.size() == keys::FlacFrequency.max + 1 && FlacRates.size() == lists::SampleRates.size() + 1);
static_assert(FlacBits.size() == keys::FlacBits.max + 1);
static_assert(OpusModes.size() == keys::OpusMode.max + 1);
// A size equal to max + 1 means one caption for each value from 0 to max.
static_assert(OpusApplications.size() == keys::OpusApplication.max + 1);

}  // namespace captions
