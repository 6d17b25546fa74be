// Ogg Opus lengths: the granule position of the stream's last page (which
// must end the stream and the file) less the pre-skip of the OpusHead
// header, at the 48 kHz every Opus decoder delivers.
#include <algorithm>

#include "core/audio/mapped_file.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr uint8_t kEndOfStream = 0x04;

inline uint64_t ReadLe64(const uint8_t* p) { return (uint64_t{ReadLe32(p + 4)} << 32) | ReadLe32(p); }

// The size of the whole page at `at` (header, segment table and body); 0
// when no whole page starts there.
std::size_t PageSize(const MappedFile& f, std::size_t at) {
  if (!f.Has(at, kPageHeader)) return 0;
  const uint8_t* d = f.Data() + at;
  if (!std::equal(d, d + 4, "OggS") || d[4] != 0) return 0;
  const std::size_t segments = d[26];
  if (!f.Has(at + kPageHeader, segments)) return 0;
  std::size_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += d[kPageHeader + i];
  const std::size_t size = kPageHeader + segments + body;
  return f.Has(at, size) ? size : 0;
}

}  // namespace

std::optional<StatedLength> OpusStatedLength(const MappedFile& f) {
  if (!f.Valid()) return std::nullopt;
  const std::size_t first = PageSize(f, 0);
  if (first == 0) return std::nullopt;
  const uint8_t* d = f.Data();
  const std::size_t head = kPageHeader + d[26];
  // The first page holds OpusHead alone: version 1, channels, pre-skip.
  if (first - head < 19 || !std::equal(d + head, d + head + 8, "OpusHead") || (d[head + 8] & 0xF0) != 0)
    return std::nullopt;
  const int channels = d[head + 9];
  const uint32_t preSkip = ReadLe16(d + head + 10);
  const uint32_t serial = ReadLe32(d + 14);
  if (channels <= 0) return std::nullopt;
  // The last page: found backwards from the end; it must be a whole page of
  // the same stream, marked as its end, and end the file. Anything else (a
  // cut file, a chained file, trailing junk) is counted by a decode.
  const std::size_t end = f.Size();
  const std::size_t lowest = end > 65536 + kPageHeader + 255 ? end - (65536 + kPageHeader + 255) : 0;
  for (std::size_t at = end - kPageHeader + 1; at-- > lowest;) {
    if (d[at] != 'O' || !std::equal(d + at, d + at + 4, "OggS")) continue;
    const std::size_t size = PageSize(f, at);
    if (size == 0 || at + size != end) continue;
    if (ReadLe32(d + at + 14) != serial || !(d[at + 5] & kEndOfStream)) return std::nullopt;
    const uint64_t granule = ReadLe64(d + at + 6);
    if (granule == ~uint64_t{0} || granule <= preSkip || granule > (uint64_t{1} << 40)) return std::nullopt;
    return StatedLength{48000, channels, static_cast<int64_t>(granule - preSkip)};
  }
  return std::nullopt;
}

}  // namespace tonvara::audio
