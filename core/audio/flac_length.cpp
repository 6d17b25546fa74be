// FLAC lengths from STREAMINFO's total sample count, trusted only when the
// file's last frame header ends exactly there: a cut or damaged file, or
// one whose count is 0 ("unknown"), is left to a decode.
#include <algorithm>
#include <array>

#include "core/audio/mapped_file.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

// Where the FLAC stream starts: after an ID3v2 tag some taggers put in front.
std::size_t StreamStart(const MappedFile& f) {
  const uint8_t* d = f.Data();
  if (!f.Has(0, 10) || d[0] != 'I' || d[1] != 'D' || d[2] != '3') return 0;
  const std::size_t size = (std::size_t{d[6] & 0x7Fu} << 21) | (std::size_t{d[7] & 0x7Fu} << 14) |
                           (std::size_t{d[8] & 0x7Fu} << 7) | (d[9] & 0x7Fu);
  return 10 + size + ((d[5] & 0x10) ? 10 : 0);
}

uint8_t Crc8(const uint8_t* p, std::size_t n) {
  uint8_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

struct FrameHeader {
  uint64_t firstSample = 0;
  uint32_t blockSize = 0;
};

// The frame header at `at`, checked by its CRC-8; the first sample it holds
// (a frame number times the block size for fixed-size streams).
std::optional<FrameHeader> ParseFrameHeader(const MappedFile& f, std::size_t at, uint32_t fixedBlockSize) {
  if (!f.Has(at, 16)) return std::nullopt;
  const uint8_t* d = f.Data() + at;
  if (d[0] != 0xFF || (d[1] & 0xFE) != 0xF8) return std::nullopt;
  const bool variable = d[1] & 1;
  const int sizeCode = d[2] >> 4, rateCode = d[2] & 0x0F;
  if (sizeCode == 0 || rateCode == 15 || (d[3] >> 4) > 10 || (d[3] & 1)) return std::nullopt;
  // The UTF-8-like coded number: one to seven bytes.
  std::size_t pos = 4;
  uint64_t number = d[4];
  int more = 0;
  if ((number & 0x80) == 0) {
    more = 0;
  } else if ((number & 0xE0) == 0xC0) {
    more = 1, number &= 0x1F;
  } else if ((number & 0xF0) == 0xE0) {
    more = 2, number &= 0x0F;
  } else if ((number & 0xF8) == 0xF0) {
    more = 3, number &= 0x07;
  } else if ((number & 0xFC) == 0xF8) {
    more = 4, number &= 0x03;
  } else if ((number & 0xFE) == 0xFC) {
    more = 5, number &= 0x01;
  } else if (number == 0xFE) {
    more = 6, number = 0;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < more; ++i) {
    const uint8_t b = d[++pos];
    if ((b & 0xC0) != 0x80) return std::nullopt;
    number = (number << 6) | (b & 0x3F);
  }
  ++pos;
  static constexpr std::array<uint32_t, 16> kSizes = {0, 192, 576, 1152, 2304, 4608, 0, 0,
                                                      256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  uint32_t blockSize = kSizes[static_cast<std::size_t>(sizeCode)];
  if (sizeCode == 6) blockSize = d[pos++] + 1u;
  else if (sizeCode == 7) blockSize = ((uint32_t{d[pos]} << 8) | d[pos + 1]) + 1u, pos += 2;
  if (rateCode == 12) pos += 1;
  else if (rateCode == 13 || rateCode == 14) pos += 2;
  if (Crc8(d, pos) != d[pos]) return std::nullopt;
  FrameHeader h;
  h.blockSize = blockSize;
  h.firstSample = variable ? number : number * fixedBlockSize;
  return h;
}

// The last frame header of the file: searched backwards from the end, over
// no more than the largest frame the stream states (or 1 MiB).
std::optional<FrameHeader> LastFrameHeader(const MappedFile& f, std::size_t audioStart, uint32_t maxFrameSize,
                                           uint32_t fixedBlockSize) {
  const std::size_t window = maxFrameSize > 0 ? std::size_t{maxFrameSize} + 16 : std::size_t{1} << 20;
  const std::size_t end = f.Size();
  const std::size_t lowest = end > window && end - window > audioStart ? end - window : audioStart;
  for (std::size_t at = end >= 2 ? end - 2 : 0; at + 1 > lowest && at >= audioStart; --at) {
    if (auto h = ParseFrameHeader(f, at, fixedBlockSize)) return h;
    if (at == 0) break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<StatedLength> FlacStatedLength(const MappedFile& f) {
  if (!f.Valid()) return std::nullopt;
  std::size_t pos = StreamStart(f);
  if (!f.Has(pos, 4 + 4 + 34) || !std::equal(f.Data() + pos, f.Data() + pos + 4, "fLaC")) return std::nullopt;
  pos += 4;
  const uint8_t* d = f.Data();
  // The first block must be STREAMINFO (type 0, 34 bytes).
  if ((d[pos] & 0x7F) != 0 || ((d[pos + 1] << 16) | (d[pos + 2] << 8) | d[pos + 3]) != 34) return std::nullopt;
  const uint8_t* si = d + pos + 4;
  const uint32_t minBlock = (si[0] << 8) | si[1], maxBlock = (si[2] << 8) | si[3];
  const uint32_t maxFrame = (uint32_t{si[7]} << 16) | (si[8] << 8) | si[9];
  const int rate = static_cast<int>((uint32_t{si[10]} << 12) | (si[11] << 4) | (si[12] >> 4));
  const int channels = ((si[12] >> 1) & 0x07) + 1;
  const int bits = (((si[12] & 0x01) << 4) | (si[13] >> 4)) + 1;
  const uint64_t total = (uint64_t{si[13] & 0x0Fu} << 32) | ReadBe32(si + 14);
  if (rate <= 0 || total == 0 || minBlock < 16 || maxBlock < minBlock) return std::nullopt;
  // The metadata blocks up to the last one, where the audio starts.
  for (bool last = d[pos] & 0x80; !last;) {
    pos += 4 + ((d[pos + 1] << 16) | (d[pos + 2] << 8) | d[pos + 3]);
    if (!f.Has(pos, 4)) return std::nullopt;
    last = d[pos] & 0x80;
  }
  pos += 4 + ((d[pos + 1] << 16) | (d[pos + 2] << 8) | d[pos + 3]);
  if (!f.Has(pos, 1)) return std::nullopt;
  const auto lastFrame = LastFrameHeader(f, pos, maxFrame, maxBlock);
  if (!lastFrame || lastFrame->firstSample + lastFrame->blockSize != total) return std::nullopt;
  return StatedLength{rate, channels, static_cast<int64_t>(total), bits};
}

}  // namespace tonvara::audio
