/*
 * Maps the stored settings of one output format onto the writer, and for MP3 onto the encoder
 * object. ConfigureOutputFormat picks one function per format. Most settings are list positions:
 * sample rates and bitrates are looked up in the fixed lists, channel counts are position plus
 * one, and presets and WMA profiles are shifted by one. The store is read at call time and the
 * values are passed straight on.
 */
#include "core/runs/output_format.h"

#include "core/runs/main_state.h"
#include "core/audio/audio.h"
#include "core/settings/fixed_lists.h"
#include "core/settings/settings_store.h"

namespace {

// A stored list position is checked against its key's range by the store
// (outside it reads as the key's default); these lists are at least as long.
int32_t SampleRate(const TSettingsStore& store, const SettingKey& key) {
  return lists::SampleRates.at(static_cast<std::size_t>(store.ReadRunInt(key)));
}
int32_t Bitrate(const TSettingsStore& store, const SettingKey& key) {
  return lists::FullBitrates.at(static_cast<std::size_t>(store.ReadRunInt(key)));
}

constexpr int32_t WavSampleSizes[] = {8, 16};

void ConfigurePresets(const TSettingsStore& store, IAudioFile2LameEnc& encoder) {
  // Stored positions start at 0, presets are numbered from 1; position 2 selects preset 3.
  if (store.ReadFlag(keys::PresetOn)) encoder.SetPreset(store.ReadRunInt(keys::Preset) + 1);
  if (store.ReadFlag(keys::AltPresetOn)) encoder.SetAltPreset(store.ReadRunInt(keys::AltPreset) + 1);
}

void ConfigureMp3Properties(const TSettingsStore& store, IAudioFile2LameEnc& encoder) {
  encoder.SetWriteVbrHeader(store.ReadFlag(keys::VbrHeader));
  encoder.SetEnforceMinBitrate(store.ReadFlag(keys::VbrEnforceMin));
  encoder.SetCrc(store.ReadFlag(keys::Crc));
  encoder.SetAllowDiffShort(store.ReadFlag(keys::AllowDiffShort));
  encoder.SetBitReservoir(store.ReadFlag(keys::BitReservoir));
  encoder.SetShortBlocks(store.ReadFlag(keys::ShortBlocks));
  encoder.SetStrictIso(store.ReadFlag(keys::StrictIso));

  // -1 goes to the encoder when a filter is off; otherwise the stored frequency.
  encoder.SetHighpassFreq(store.ReadFlag(keys::HighpassOn) ? store.ReadRunInt(keys::HighpassFreq) : -1);
  encoder.SetLowpassFreq(store.ReadFlag(keys::LowpassOn) ? store.ReadRunInt(keys::LowpassFreq) : -1);

  // Position 0 is passed as -1.
  encoder.SetVbrMode(store.ReadRunInt(keys::VbrMethod) - 1);
  encoder.SetAthMode(store.ReadRunInt(keys::AthMode));

  const int32_t channel = store.ReadRunInt(keys::Mp3Channel);
  // Position 0 selects mono through force-mono and sets no channel mode; every other position is
  // passed unchanged as the channel mode.
  if (channel == 0)
    encoder.SetForceMono(1);
  else
    encoder.SetChannelMode(channel);

  encoder.SetDeemphasis(store.ReadRunInt(keys::Deemphasis));
  encoder.SetQuality(store.ReadRunInt(keys::Mp3Quality));

  // Both values are positions in the full bitrate list, looked up to bitrates.
  encoder.SetBitrate(Bitrate(store, keys::Mp3Bitrate));
  encoder.SetVbrBitrate(Bitrate(store, keys::VbrBitrate));

  encoder.SetHighpassWidth(store.ReadRunInt(keys::HighpassWidth));
  encoder.SetLowpassWidth(store.ReadRunInt(keys::LowpassWidth));

  encoder.SetVbrQuality(store.ReadRunInt(keys::VbrQuality));
  encoder.SetOutputSampleRate(SampleRate(store, keys::Mp3Frequency));
}

void ConfigureMp3(const TSettingsStore& store, IAudioFile2& writer, IAudioFile2LameEnc& encoder,
                  const std::string& commandLine) {
  const bool presetMode = store.ReadFlag(keys::PresetOn) || store.ReadFlag(keys::AltPresetOn);
  // With either preset flag on, only presets are set and none of the individual MP3 properties are
  // touched.
  if (presetMode)
    ConfigurePresets(store, encoder);
  else
    ConfigureMp3Properties(store, encoder);
  // Applied after the presets or properties, and only when text was given.
  if (!commandLine.empty()) encoder.SetCommandLine(commandLine);
  writer.SetMp3Encoder(&encoder);
}

void ConfigureWav(const TSettingsStore& store, IAudioFile2& writer) {
  // An open writer is closed before its WAV format changes.
  if (writer.IsOpen()) writer.Close();
  switch (store.ReadRunInt(keys::WavMode)) {
    case 0:  // CD quality
      writer.SetWavFormat(44100, 2, 16);
      break;
    case 1:  // best quality
      writer.SetWavFormat(48000, 2, 32);
      break;
    case 2:  // custom
      // Channels are position plus one, so 0 gives one channel; the bits position picks 8 or 16.
      writer.SetWavFormat(SampleRate(store, keys::WavFrequency), store.ReadRunInt(keys::WavChannel) + 1,
                          WavSampleSizes[store.ReadRunInt(keys::WavBits)]);
      break;
    // Any other mode leaves the writer's WAV format as it was.
    default:
      break;
  }
}

void ConfigureWma(const TSettingsStore& store, IAudioFile2& writer) {
  // Profiles count from 1, positions from 0.
  writer.SetWmaProfile(store.ReadRunInt(keys::WmaFormat) + 1);
}

void ConfigureOgg(const TSettingsStore& store, IAudioFile2& writer) {
  const int32_t rate = SampleRate(store, keys::OggFrequency);
  const int32_t channels = store.ReadRunInt(keys::OggChannel) + 1;
  const bool vbr = store.ReadFlag(keys::OggVbr);
  const bool qualityMode = store.ReadFlag(keys::OggQualityMode);
  // Constant bitrate with quality -1 only when neither VBR nor quality mode is on.
  if (!vbr && !qualityMode) writer.SetOggFormat(rate, channels, Bitrate(store, keys::OggBitrate), 0, 0, -1);
  if (qualityMode)
    writer.SetOggFormat(rate, channels, 0, 0, 0, static_cast<int16_t>(store.ReadRunInt(keys::OggQuality)));
  // With both flags on, the quality call runs first and this VBR call is the last one made.
  if (vbr)
    writer.SetOggFormat(rate, channels, Bitrate(store, keys::OggBitrate), Bitrate(store, keys::OggMinBitrate),
                        Bitrate(store, keys::OggMaxBitrate), -1);
}

void ConfigureVox(const TSettingsStore& store, IAudioFile2& writer) {
  writer.SetVoxFormat(SampleRate(store, keys::VoxRate));
}

// 0 asks the writer for the source's depth.
constexpr int32_t FlacSampleSizes[] = {16, 24, 0};

// Rate 0 keeps the source's rate; the sample-rate list follows it.
void ConfigureFlac(const TSettingsStore& store, IAudioFile2& writer) {
  const int32_t position = store.ReadRunInt(keys::FlacFrequency);
  // Example: position 0 gives rate 0; position 3 gives SampleRates[2], as the list is shifted by
  // the extra first entry.
  const int32_t rate = position == 0 ? 0 : lists::SampleRates.at(static_cast<std::size_t>(position - 1));
  // Bits position 2 gives 0, the source's depth.
  writer.SetFlacFormat(rate, FlacSampleSizes[store.ReadRunInt(keys::FlacBits)], store.ReadRunInt(keys::FlacLevel));
}

void ConfigureOpus(const TSettingsStore& store, IAudioFile2& writer) {
  writer.SetOpusFormat(store.ReadRunInt(keys::OpusBitrate), store.ReadRunInt(keys::OpusMode),
                       store.ReadRunInt(keys::OpusApplication) == 1);
}

void ConfigureAac(const TSettingsStore& store, IAudioFile2& writer) {
  writer.SetAacFormat(store.ReadRunInt(keys::AacBitrate));
}

}  // namespace

void ConfigureOutputFormat(int32_t format, const TSettingsStore& store, IAudioFile2& writer,
                           IAudioFile2LameEnc& encoder, const std::string& commandLine) {
  // Format numbers outside the eight cases leave the writer unconfigured.
  switch (format) {
    case FormatMp3:
      ConfigureMp3(store, writer, encoder, commandLine);
      break;
    case FormatWav:
      ConfigureWav(store, writer);
      break;
    case FormatWma:
      ConfigureWma(store, writer);
      break;
    case FormatOgg:
      ConfigureOgg(store, writer);
      break;
    case FormatVox:
      ConfigureVox(store, writer);
      break;
    case FormatFlac:
      ConfigureFlac(store, writer);
      break;
    case FormatOpus:
      ConfigureOpus(store, writer);
      break;
    case FormatAac:
      ConfigureAac(store, writer);
      break;
    default:
      break;
  }
}

std::string OutputExtension(int32_t format) {
  switch (format) {
    case FormatMp3: return ".mp3";
    case FormatWav: return ".wav";
    case FormatWma: return ".wma";
    case FormatOgg: return ".ogg";
    case FormatVox: return ".vox";
    case FormatFlac: return ".flac";
    case FormatOpus: return ".opus";
    case FormatAac: return ".m4a";
    default: return {};
  }
}
