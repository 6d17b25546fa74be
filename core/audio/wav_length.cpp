// WAV lengths from the chunk list: the data chunk's size over the frame
// size, for the sample formats that FFmpeg reads as whole frames.
#include "core/audio/mapped_file.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

constexpr uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE;

struct WavFormat {
  int rate = 0;
  int channels = 0;
  int block_align = 0;
  int bits = 0;
  uint16_t tag = 0;
};

bool ReadFormat(const MappedFile& f, std::size_t at, std::size_t size, WavFormat& fmt) {
  if (size < 16) return false;
  const uint8_t* d = f.Data() + at;
  fmt.tag = ReadLe16(d);
  fmt.channels = ReadLe16(d + 2);
  fmt.rate = static_cast<int>(ReadLe32(d + 4));
  fmt.block_align = ReadLe16(d + 12);
  fmt.bits = ReadLe16(d + 14);
  // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
  if (fmt.tag == kExtensible) fmt.tag = size >= 26 ? ReadLe16(d + 24) : 0;
  return true;
}

bool WholeFrames(const WavFormat& fmt) {
  const bool known = fmt.tag == kPcm || fmt.tag == kFloat || fmt.tag == kALaw || fmt.tag == kMuLaw;
  const bool bits = fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32 || fmt.bits == 64;
  return known && bits && fmt.rate > 0 && fmt.channels > 0 && fmt.block_align == fmt.channels * fmt.bits / 8;
}

}  // namespace

std::optional<StatedLength> WavStatedLength(const MappedFile& f) {
  if (!f.Valid() || !f.Has(0, 12)) return std::nullopt;
  const uint8_t* d = f.Data();
  if (!std::equal(d, d + 4, "RIFF") || !std::equal(d + 8, d + 12, "WAVE")) return std::nullopt;
  WavFormat fmt;
  bool haveFormat = false;
  for (std::size_t pos = 12; f.Has(pos, 8);) {
    const uint32_t size = ReadLe32(d + pos + 4);
    const std::size_t body = pos + 8;
    if (std::equal(d + pos, d + pos + 4, "fmt ")) {
      if (!f.Has(body, size) || !ReadFormat(f, body, size, fmt)) return std::nullopt;
      haveFormat = true;
    } else if (std::equal(d + pos, d + pos + 4, "data")) {
      // 0 and 0xFFFFFFFF are left by writers that never finished the
      // header; the reader then reads to the end, which a decode counts.
      if (!haveFormat || !WholeFrames(fmt) || size == 0 || size == 0xFFFFFFFFu) return std::nullopt;
      // A header that claims more than the file holds: what the file holds.
      const std::size_t held = std::min<std::size_t>(size, f.Size() - body);
      return StatedLength{fmt.rate, fmt.channels, static_cast<int64_t>(held / static_cast<std::size_t>(fmt.block_align)),
                          fmt.bits};
    }
    pos = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace tonvara::audio
