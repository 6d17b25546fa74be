/*
 * Reads the ten-byte ID3v2 header at the file's start and, for a version 2 to 4 tag with a
 * sync-safe size, checks that size against MaxId3TagBytes and then counts its frames against
 * MaxId3Frames. It returns a cause only when a bound is passed.
 */
#include "core/audio/id3_guard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tonvara::audio {
namespace {

constexpr int64_t kHeaderSize = 10;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Four 7-bit bytes, high first: 00 00 02 01 gives 2 << 7 | 1 = 257.
uint32_t SyncSafe(const unsigned char* b) {
  return (uint32_t{b[0]} << 21) | (uint32_t{b[1]} << 14) | (uint32_t{b[2]} << 7) | b[3];
}

uint32_t BigEndian(const unsigned char* b, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
  return v;
}

// Frames of the tag body, counted as FFmpeg walks them (headers of 6 bytes
// in version 2, 10 in versions 3 and 4); the walk ends at padding.
int CountFrames(const std::vector<unsigned char>& body, int major) {
  const std::size_t header = major == 2 ? 6 : 10;
  int count = 0;
  std::size_t pos = 0;
  while (pos + header <= body.size() && body[pos] != 0) {
    const unsigned char* h = body.data() + pos;
    const uint32_t size = major == 2 ? BigEndian(h + 3, 3) : major == 4 ? SyncSafe(h + 4) : BigEndian(h + 4, 4);
    ++count;
    // Stops once past the bound, so a huge tag of tiny frames is not walked to its end and the
    // caller sees at most MaxId3Frames + 1.
    if (count > MaxId3Frames) break;
    pos += header + size;
  }
  return count;
}

}  // namespace

std::optional<std::string> OversizedId3Tag(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  unsigned char header[kHeaderSize];
  if (std::fread(header, 1, sizeof header, f.get()) != sizeof header || std::memcmp(header, "ID3", 3) != 0)
    return std::nullopt;
  const int major = header[3];
  // A size byte with bit 7 set is not sync-safe, so the tag is left to FFmpeg rather than
  // measured.
  if (major < 2 || major > 4 || (header[6] | header[7] | header[8] | header[9]) & 0x80) return std::nullopt;
  // A size beyond the file's end reaches only to it, as FFmpeg reads it.
  struct stat st {};
  if (fstat(fileno(f.get()), &st) != 0) return std::nullopt;
  const int64_t size = std::min<int64_t>(SyncSafe(header + 6), st.st_size - kHeaderSize);
  if (size > MaxId3TagBytes) return "ID3 标签过大，文件已损坏";
  std::vector<unsigned char> body(static_cast<std::size_t>(size));
  // A short read shrinks the body, so the frame walk never reaches bytes that were not read.
  body.resize(std::fread(body.data(), 1, body.size(), f.get()));
  if (CountFrames(body, major) > MaxId3Frames)
    return "ID3 标签的帧数超过 " + std::to_string(MaxId3Frames) + "，文件已损坏";
  return std::nullopt;
}

}  // namespace tonvara::audio
