// Byte order of the tag formats' numbers: ASF stores them little-endian,
// ID3v2 big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tags {

// The little-endian number in the first `bytes` bytes (at most 8).
inline std::uint64_t Little(const unsigned char* b, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

// The little-endian number of `bytes` bytes at offset `at`.
inline std::uint64_t Little(std::string_view b, std::size_t at, int bytes) {
  return Little(reinterpret_cast<const unsigned char*>(b.data() + at), bytes);
}

// Appends the number as `bytes` little-endian bytes.
inline void PutLittle(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Overwrites `bytes` bytes at offset `at` with the number, little-endian.
inline void SetLittle(std::string& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The big-endian 32-bit number in the first four bytes.
inline std::uint32_t BigEndian32(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Appends the number as four big-endian bytes.
inline void AppendBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace tags
