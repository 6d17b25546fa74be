#include "core/audio/mp3_info_frame.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tonvara::audio {
namespace {

// Layer III bit rates (kbit/s) by header index 1..14.
constexpr std::array<int, 15> kMpeg1Rates = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> kMpeg2Rates = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// The Xing part: "Info", flags, frames, bytes, 100 TOC entries, quality.
constexpr int kXingSize = 4 + 4 + 4 + 4 + 100 + 4;
// The LAME extension after it, the tag CRC included.
constexpr int kLameSize = 36;
// LAME's own tag: the Xing part and the extension.
constexpr int kLameTagSize = kXingSize + kLameSize;

int SideInfoSize(int version, bool mono) { return version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17); }

int FrameBytes(int version, int sample_rate, int kbps) { return (version + 1) * 72000 * kbps / sample_rate; }

const std::array<int, 15>& Rates(int version) { return version == 1 ? kMpeg1Rates : kMpeg2Rates; }

// Smallest bit-rate index whose frame holds the header, the side
// information and the tag.
int BitrateIndex(const Mp3StreamInfo& s) {
  const int needed = 4 + SideInfoSize(s.version, s.channel_mode == 3) + kLameTagSize;
  for (int i = 1; i < 15; ++i)
    if (FrameBytes(s.version, s.sample_rate, Rates(s.version)[static_cast<std::size_t>(i)]) >= needed) return i;
  return 14;
}

int SampleRateIndex(int rate) {
  switch (rate) {
    case 44100: case 22050: case 11025: return 0;
    case 48000: case 24000: case 12000: return 1;
    default: return 2;  // 32000, 16000, 8000
  }
}

// Header version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5.
int VersionBits(const Mp3StreamInfo& s) {
  if (s.version == 1) return 3;
  return s.sample_rate >= 16000 ? 2 : 0;
}

void PutBe32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

uint16_t Crc16(uint16_t crc, const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i]);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

bool LameTagFits(int version, int sample_rate, int bitrate_kbps, bool mono, bool crc) {
  const int sideinfo = 4 + SideInfoSize(version, mono) + (crc ? 2 : 0);
  return FrameBytes(version, sample_rate, bitrate_kbps) >= sideinfo + kLameTagSize;
}

int InfoFrameSize(const Mp3StreamInfo& stream) {
  return FrameBytes(stream.version, stream.sample_rate, Rates(stream.version)[static_cast<std::size_t>(BitrateIndex(stream))]);
}

std::vector<unsigned char> BuildInfoFrame(const Mp3StreamInfo& s, uint32_t frames, uint64_t audio_bytes,
                                          uint16_t audio_crc, int delay, int padding) {
  const int size = InfoFrameSize(s);
  std::vector<unsigned char> f(static_cast<std::size_t>(size), 0);
  // Frame header without CRC and without padding.
  f[0] = 0xFF;
  f[1] = static_cast<unsigned char>(0xE0 | (VersionBits(s) << 3) | (1 << 1) | 1);
  f[2] = static_cast<unsigned char>((BitrateIndex(s) << 4) | (SampleRateIndex(s.sample_rate) << 2));
  f[3] = static_cast<unsigned char>((s.channel_mode << 6) | (s.copyright ? 8 : 0) | (s.original ? 4 : 0) |
                                    (s.emphasis & 3));
  // The side information stays zero: the frame holds no audio.
  unsigned char* p = f.data() + 4 + SideInfoSize(s.version, s.channel_mode == 3);
  std::memcpy(p, "Info", 4);
  // The byte counts are 32-bit fields: a stream of 4 GiB or more leaves them
  // out (the Xing flag cleared, the LAME tag's music length zero) rather
  // than store a wrapped size that readers would take for the file's end.
  const uint64_t whole = audio_bytes + static_cast<uint64_t>(size);
  const bool bytesFit = whole <= UINT32_MAX;
  const uint32_t total = bytesFit ? static_cast<uint32_t>(whole) : 0;
  PutBe32(p + 4, bytesFit ? 0x0F : 0x0D);  // frames, bytes (when they fit), TOC and quality present
  unsigned char* field = p + 8;
  PutBe32(field, frames);
  field += 4;
  if (bytesFit) {
    PutBe32(field, total);
    field += 4;
  }
  for (int i = 0; i < 100; ++i) field[i] = static_cast<unsigned char>(i * 256 / 100);  // even: constant rate
  field += 100;
  PutBe32(field, static_cast<uint32_t>(std::clamp(s.quality, 0, 100)));
  field += 4;

  unsigned char* l = field;
  std::string encoder = std::string("LAME") + get_lame_short_version();
  encoder.resize(9, ' ');
  std::memcpy(l, encoder.data(), 9);
  l[9] = 0x01;  // tag revision 0, constant bit rate
  l[10] = static_cast<unsigned char>(std::clamp(s.lowpass_hz / 100, 0, 255));
  // Peak and the two ReplayGain fields (l[11..18]) stay zero: not measured.
  l[20] = static_cast<unsigned char>(std::min(s.bitrate_kbps, 255));
  const int d = std::clamp(delay, 0, 4095);
  const int e = std::clamp(padding, 0, 4095);
  l[21] = static_cast<unsigned char>(d >> 4);
  l[22] = static_cast<unsigned char>(((d & 0x0F) << 4) | (e >> 8));
  l[23] = static_cast<unsigned char>(e & 0xFF);
  PutBe32(l + 28, total);
  l[32] = static_cast<unsigned char>(audio_crc >> 8);
  l[33] = static_cast<unsigned char>(audio_crc & 0xFF);
  const auto tagEnd = static_cast<std::size_t>(l + 34 - f.data());
  const uint16_t crc = Crc16(0, f.data(), tagEnd);
  l[34] = static_cast<unsigned char>(crc >> 8);
  l[35] = static_cast<unsigned char>(crc & 0xFF);
  return f;
}

}  // namespace tonvara::audio
