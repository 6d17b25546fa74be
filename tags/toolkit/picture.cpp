/*
 * Builds and parses the FLAC picture block, a sequence of big-endian 32-bit counts each followed
 * by that many bytes. It also provides the base64 coding and image-type sniffing used around it.
 * BlockReader walks the block so that any short field yields nullopt instead of reading past the
 * end.
 */
#include "tags/toolkit/picture.h"

#include "tags/toolkit/byte_order.h"

namespace tags {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A cursor over a FLAC picture block's big-endian fields.
class BlockReader {
 public:
  explicit BlockReader(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> Number() {
    // pos_ only advances after a successful size check, so it never exceeds the size and this
    // subtraction cannot wrap.
    if (bytes_.size() - pos_ < 4) return std::nullopt;
    const auto v = BigEndian32(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
    pos_ += 4;
    return v;
  }
  std::optional<std::string> Bytes(std::optional<std::uint32_t> n) {
    // A missing count (the Number before it failed) also yields nullopt, which lets the parser
    // chain its reads.
    if (!n || bytes_.size() - pos_ < *n) return std::nullopt;
    std::string s(bytes_.substr(pos_, *n));
    pos_ += *n;
    return s;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string SniffImageMime(std::string_view data) {
  if (data.size() >= 3 && data.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (data.size() >= 8 && data.substr(0, 8) == "\x89PNG\r\n\x1A\n") return "image/png";
  // GIF is recognised here too; FolderCover still accepts only JPEG and PNG.
  if (data.size() >= 6 && (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a")) return "image/gif";
  return {};
}

std::string FlacPictureBlock(const TagPicture& picture) {
  std::string out;
  AppendBigEndian32(out, picture.Type);
  AppendBigEndian32(out, static_cast<std::uint32_t>(picture.Mime.size()));
  out += picture.Mime;
  AppendBigEndian32(out, static_cast<std::uint32_t>(picture.Description.size()));
  out += picture.Description;
  for (int i = 0; i < 4; ++i) AppendBigEndian32(out, 0);  // width, height, depth, colours: unknown
  AppendBigEndian32(out, static_cast<std::uint32_t>(picture.Data.size()));
  return out + picture.Data;
}

std::optional<TagPicture> ParseFlacPictureBlock(std::string_view block) {
  BlockReader r(block);
  TagPicture p;
  const auto type = r.Number();
  // Each read runs only when the one before succeeded. Once a field is short, every later one is
  // nullopt, so checking type and data also covers mime and description.
  auto mime = r.Bytes(r.Number());
  auto description = mime ? r.Bytes(r.Number()) : std::nullopt;
  for (int i = 0; i < 4 && description; ++i) {
    if (!r.Number()) return std::nullopt;
  }
  auto data = description ? r.Bytes(r.Number()) : std::nullopt;
  if (!type || !data) return std::nullopt;
  // Only the low 8 bits of the type are kept.
  p.Type = static_cast<std::uint8_t>(*type);
  p.Mime = std::move(*mime);
  p.Description = std::move(*description);
  p.Data = std::move(*data);
  return p;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters per three input bytes, rounded up.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                            (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two leftover bytes are padded. For "Ma" the bits give T, W and E plus one '=', so the
  // output is TWE=.
  if (i < bytes.size()) {
    std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) v |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    // Decoding stops at the first '='; line breaks and spaces are skipped.
    if (c == '=') break;
    if (c == '\n' || c == '\r' || c == ' ') continue;
    const int v = Base64Value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // Leftover characters carry partial bytes: two give one byte and three give two (TWE yields Ma).
  // A single leftover character is dropped.
  if (count == 2) out += static_cast<char>((bits >> 4) & 0xFF);
  if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  }
  return out;
}

}  // namespace tags
