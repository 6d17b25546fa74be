// An embedded picture as every tag format holds one: its MIME type, the
// picture type of ID3v2's list (3 the front cover), a description and the
// image bytes. The Vorbis-comment form of it (a FLAC picture block in
// base64) is built and parsed here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tags {

struct TagPicture {
  std::string Mime;
  std::uint8_t Type = 3;  // front cover
  std::string Description;
  std::string Data;
  bool Empty() const { return Data.empty(); }
  bool operator==(const TagPicture&) const = default;
};

inline constexpr std::uint8_t kFrontCover = 3;

// "image/jpeg" or "image/png" by the image's first bytes; empty for others.
std::string SniffImageMime(std::string_view data);

// The FLAC picture block (without its block header) and back; nullopt
// when the bytes are no whole block.
std::string FlacPictureBlock(const TagPicture& picture);
std::optional<TagPicture> ParseFlacPictureBlock(std::string_view block);

std::string Base64Encode(std::string_view bytes);
// nullopt when the text holds a character outside the alphabet.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tags
