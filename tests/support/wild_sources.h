// Small generated sources whose samples lie far outside full scale or
// whose headers claim what no recording holds, for the fault and fuzz
// regressions.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/audio/audio_file.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/temp_dir.h"

namespace tonvara::test {

inline void AppendLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 32-bit float WAV (format tag 3) of the given interleaved samples; the
// rate goes into the header as it stands, however unreal.
inline std::string FloatWav(uint32_t rate, int channels, const std::vector<float>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
  std::string out = "RIFF";
  AppendLittle(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  AppendLittle(out, 16, 4);
  AppendLittle(out, 3, 2);
  AppendLittle(out, static_cast<uint32_t>(channels), 2);
  AppendLittle(out, rate, 4);
  AppendLittle(out, rate * static_cast<uint32_t>(channels) * 4, 4);
  AppendLittle(out, static_cast<uint32_t>(channels) * 4, 2);
  AppendLittle(out, 32, 2);
  out += "data";
  AppendLittle(out, dataBytes, 4);
  const std::size_t at = out.size();
  out.resize(at + dataBytes);
  std::memcpy(out.data() + at, samples.data(), dataBytes);
  return out;
}

// A quiet sine with one sample of `spike` in its middle.
inline std::string FloatWavWithSpike(uint32_t rate, int channels, int64_t frames, float spike) {
  TSampleBlock sine = Sine(44100, channels, frames, 440, 0.25);
  std::vector<float> samples = sine.Samples();
  samples[samples.size() / 2] = spike;
  return FloatWav(rate, channels, samples);
}

// Nothing but denormal values, about -840 dB.
inline std::string DenormalFloatWav(uint32_t rate, int channels, int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  const float tiny = std::numeric_limits<float>::denorm_min();
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = tiny * static_cast<float>(i % 7) * (i % 2 ? 1 : -1);
  return FloatWav(rate, channels, samples);
}

// An MP3 with 300 bits flipped past its first frames, which FFmpeg decodes
// without an error to samples up to about 36,000 times full scale
// (a tiny file under tests/data/audio).
inline std::string BitFlippedMp3() { return ReadFileBytes(std::string(TONVARA_AUDIO_TEST_DATA) + "/bit_flipped.mp3"); }

// An ID3v2.4 tag of `frames` TXXX frames, each with its own description:
// the kind of tag whose parse in FFmpeg grows with the square of its frames.
inline std::string ManyFrameId3Tag(int frames) {
  auto syncSafe = [](uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((v >> (21 - 7 * i)) & 0x7F);
    return b;
  };
  std::string body;
  for (int i = 0; i < frames; ++i) {
    const std::string data = std::string(1, '\0') + "note " + std::to_string(i) + std::string(1, '\0') + "x";
    body += "TXXX" + syncSafe(static_cast<uint32_t>(data.size())) + std::string(2, '\0') + data;
  }
  return std::string("ID3\x04\x00\x00", 6) + syncSafe(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace tonvara::test
