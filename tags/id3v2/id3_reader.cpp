// Reads the text of an MP3's tags: the ID3v2 tag at the start (versions
// 2.2, 2.3 and 2.4, with the variants other programs write), then an APEv2
// and an ID3v1 tag at the end for fields the ID3v2 tag leaves empty. Text
// without a declared encoding is decoded once for the whole file.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "tags/id3v2/id3_tag.h"
#include "tags/tag_error.h"
#include "tags/id3v2/id3v1_genres.h"
#include "tags/toolkit/byte_order.h"
#include "tags/toolkit/file_io.h"
#include "tags/toolkit/multiple_values.h"
#include "tags/toolkit/text_codec.h"
#include "tags/toolkit/text_encoding.h"

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTitle = 0, kArtist = 1, kAlbum = 2, kTrack = 3, kYear = 4, kGenre = 5, kComment = 6,
                      kAlbumArtist = 7, kComposer = 8, kDisc = 9;
constexpr std::size_t kFieldCount = 10;
// A decompressed frame larger than this is not text; it is skipped.
constexpr uLongf kMaxInflated = 16u << 20;
using tags::kValueSeparator;

// A text as a frame holds it: decoded when the frame names its encoding,
// the raw bytes when it is 8-bit text of unknown encoding.
struct FoundText {
  std::string text;
  bool legacy = false;
  bool empty() const { return text.empty(); }
};

// The reader's working record for one file.
struct Found {
  std::array<FoundText, kFieldCount> fields;
  bool commentHasDescription = false;
  FoundText txxxComment;  // a user-defined text frame named "comment"
  tags::TagPicture picture;  // the front cover, else the first picture
};

std::uint32_t SyncSafe(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 21) | (std::uint32_t{b[1]} << 14) | (std::uint32_t{b[2]} << 7) | b[3];
}

using tags::BigEndian32;

std::uint32_t LittleEndian32(const unsigned char* b) { return static_cast<std::uint32_t>(tags::Little(b, 4)); }

const unsigned char* Bytes(std::string_view s, std::size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data() + at);
}

bool ReadExactly(std::FILE* f, std::int64_t offset, void* buffer, std::size_t size) {
  return fseeko(f, offset, SEEK_SET) == 0 && std::fread(buffer, 1, size, f) == size;
}

std::string ReadAt(std::FILE* f, std::int64_t offset, std::size_t size) {
  std::string data(size, '\0');
  if (size > 0 && !ReadExactly(f, offset, data.data(), size)) return {};
  return data;
}

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::string Resync(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    out += data[i];
    if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == 0) ++i;
  }
  return out;
}

std::optional<std::string> Inflate(std::string_view data, uLongf expected) {
  uLongf size = expected > 0 && expected <= kMaxInflated ? expected : 64 * 1024;
  for (;;) {
    std::string out(size, '\0');
    uLongf produced = size;
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &produced, Bytes(data), data.size());
    if (result == Z_OK) return out.substr(0, produced);
    if (result != Z_BUF_ERROR || size >= kMaxInflated) return std::nullopt;
    size = std::min<uLongf>(size * 4, kMaxInflated);
  }
}

// The field a frame fills, by its identifier in any version; -1 for others.
int FieldOf(std::string_view id) {
  struct Entry {
    const char* id;
    std::size_t field;
  };
  static constexpr Entry kEntries[] = {
      {"TIT2", kTitle}, {"TPE1", kArtist}, {"TALB", kAlbum}, {"TRCK", kTrack}, {"TYER", kYear},
      {"TDRC", kYear},  {"TCON", kGenre},  {"COMM", kComment}, {"TT2", kTitle}, {"TP1", kArtist},
      {"TAL", kAlbum},  {"TRK", kTrack},   {"TYE", kYear},     {"TCO", kGenre}, {"COM", kComment},
      {"TPE2", kAlbumArtist}, {"TP2", kAlbumArtist}, {"TCOM", kComposer}, {"TCM", kComposer},
      {"TPOS", kDisc}, {"TPA", kDisc}};
  for (const Entry& e : kEntries) {
    if (id == e.id) return static_cast<int>(e.field);
  }
  return -1;
}

bool IsWide(unsigned char encoding) { return encoding == 1 || encoding == 2; }

// Length of the string at the start of data up to its terminator;
// terminatorSize is set to the terminator's length, 0 when the string runs
// to the end.
std::size_t StringLength(std::string_view data, unsigned char encoding, std::size_t& terminatorSize) {
  if (IsWide(encoding)) {
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      if (data[i] == 0 && data[i + 1] == 0) return terminatorSize = 2, i;
    }
  } else {
    const auto zero = data.find('\0');
    if (zero != std::string_view::npos) return terminatorSize = 1, zero;
  }
  terminatorSize = 0;
  return data.size();
}

FoundText DecodeString(std::string_view bytes, unsigned char encoding) {
  switch (encoding) {
    case 1: {
      bool bigEndian = false;
      if (bytes.size() >= 2) {
        const auto a = static_cast<unsigned char>(bytes[0]);
        const auto b = static_cast<unsigned char>(bytes[1]);
        if ((a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE)) {
          bigEndian = a == 0xFE;
          bytes.remove_prefix(2);
        }
      }
      return {tags::Utf16ToUtf8(tags::Utf16FromBytes(bytes, bigEndian))};
    }
    case 2:
      return {tags::Utf16ToUtf8(tags::Utf16FromBytes(bytes, true))};
    case 3:
      return {tags::SanitizeUtf8(bytes)};
    default:
      return {std::string(bytes), true};
  }
}

FoundText TakeString(std::string_view& data, unsigned char encoding) {
  std::size_t terminator = 0;
  const std::size_t len = StringLength(data, encoding, terminator);
  FoundText text = DecodeString(data.substr(0, len), encoding);
  data.remove_prefix(len + terminator);
  return text;
}

// Every string left in data, joined: version 2.4 separates the values of
// one field by a terminator.
FoundText TakeValues(std::string_view data, unsigned char encoding) {
  FoundText all = TakeString(data, encoding);
  while (!data.empty()) {
    const FoundText next = TakeString(data, encoding);
    if (next.empty()) continue;
    if (!all.empty()) all.text += kValueSeparator;
    all.text += next.text;
  }
  return all;
}

// The encoding byte of a frame; a first byte that is no known encoding is
// taken as part of an 8-bit text.
unsigned char TakeEncoding(std::string_view& data) {
  const auto encoding = static_cast<unsigned char>(data[0]);
  if (encoding > 3) return 0;
  data.remove_prefix(1);
  return encoding;
}

// A year frame of version 2.4 holds a timestamp; the record keeps the year.
FoundText YearOf(FoundText year) {
  const std::string& t = year.text;
  if (t.size() > 4 && t.find_first_not_of("0123456789") == 4 && (t[4] == '-' || t[4] == 'T')) {
    year.text = t.substr(0, 4);
  }
  return year;
}

void StoreComment(Found& found, std::string_view data) {
  if (data.size() < 4) return;
  const unsigned char encoding = TakeEncoding(data);
  data.remove_prefix(std::min<std::size_t>(3, data.size()));  // language
  // Comments with a short description ("iTunNORM" and the like) hold data
  // of other programs; the user's comment is the one without.
  const bool hasDescription = !TakeString(data, encoding).empty();
  FoundText text = TakeValues(data, encoding);
  if (hasDescription && !found.commentHasDescription && !found.fields[kComment].empty()) return;
  found.fields[kComment] = std::move(text);
  found.commentHasDescription = hasDescription;
}

// A user-defined text frame: some programs keep the comment in one named
// "comment" (any case).
void StoreUserText(Found& found, std::string_view data) {
  if (data.empty()) return;
  const unsigned char encoding = TakeEncoding(data);
  FoundText description = TakeString(data, encoding);
  std::string name = description.text;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "comment" || name == "description") found.txxxComment = TakeValues(data, encoding);
}

bool IsPictureFrame(std::string_view id) { return id == "APIC" || id == "PIC"; }

// An attached picture: APIC names its MIME type, version 2.2's PIC a
// three-letter image format. A front cover replaces any other picture.
void StorePicture(Found& found, std::string_view id, std::string_view data) {
  if (data.size() < 2) return;
  if (!found.picture.Empty() && found.picture.Type == tags::kFrontCover) return;
  const auto encoding = static_cast<unsigned char>(data[0]);
  if (encoding > 3) return;
  data.remove_prefix(1);
  tags::TagPicture picture;
  if (id == "PIC") {
    if (data.size() < 4) return;
    std::string format(data.substr(0, 3));
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    picture.Mime = format == "png" ? "image/png" : format == "jpg" ? "image/jpeg" : "image/" + format;
    data.remove_prefix(3);
  } else {
    const auto zero = data.find('\0');
    if (zero == std::string_view::npos) return;
    picture.Mime = tags::SanitizeUtf8(data.substr(0, zero));
    data.remove_prefix(zero + 1);
  }
  if (data.empty()) return;
  picture.Type = static_cast<std::uint8_t>(data[0]);
  data.remove_prefix(1);
  FoundText description = TakeString(data, encoding);
  picture.Description = description.legacy ? tags::SanitizeUtf8(description.text) : description.text;
  picture.Data = std::string(data);
  if (picture.Data.empty()) return;
  // A MIME type some writers leave out or misname is taken from the bytes.
  if (const std::string sniffed = tags::SniffImageMime(picture.Data); !sniffed.empty()) picture.Mime = sniffed;
  if (found.picture.Empty() || picture.Type == tags::kFrontCover) found.picture = std::move(picture);
}

void StoreFrame(Found& found, std::string_view id, std::string_view data) {
  if (id == "TXXX" || id == "TXX") return StoreUserText(found, data);
  if (IsPictureFrame(id)) return StorePicture(found, id, data);
  const int field = FieldOf(id);
  if (field < 0 || data.empty()) return;
  if (static_cast<std::size_t>(field) == kComment) return StoreComment(found, data);
  const unsigned char encoding = TakeEncoding(data);
  FoundText text = TakeValues(data, encoding);
  found.fields[field] = static_cast<std::size_t>(field) == kYear ? YearOf(std::move(text)) : std::move(text);
}

// Frame data with the frame's format flags undone; nullopt when it is
// encrypted or does not decompress.
std::optional<std::string> FrameData(std::string_view data, int major, bool tagUnsync, unsigned char flags) {
  std::string plain;
  uLongf inflatedSize = 0;
  bool compressed = false;
  if (major == 4) {
    if (flags & 0x04) return std::nullopt;  // encrypted
    const std::size_t skip = (flags & 0x40) ? 1 : 0;
    const bool hasLength = (flags & 0x01) != 0;
    if (data.size() < skip + (hasLength ? 4 : 0)) return std::string();
    data.remove_prefix(skip);
    if (hasLength) {
      inflatedSize = SyncSafe(Bytes(data));
      data.remove_prefix(4);
    }
    plain = (flags & 0x02) || tagUnsync ? Resync(data) : std::string(data);
    compressed = (flags & 0x08) != 0;
  } else {
    if (flags & 0x40) return std::nullopt;  // encrypted
    compressed = (flags & 0x80) != 0;
    if (compressed) {
      if (data.size() < 4) return std::string();
      inflatedSize = BigEndian32(Bytes(data));
      data.remove_prefix(4);
    }
    if (flags & 0x20) data.remove_prefix(std::min<std::size_t>(1, data.size()));  // group
    plain = std::string(data);
  }
  if (!compressed) return plain;
  return Inflate(plain, inflatedSize);
}

bool IsFrameIdByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// True when a frame, the padding or the end of the tag starts at `at`.
bool FrameCanStartAt(std::string_view body, std::size_t at, std::size_t idLength) {
  if (at == body.size()) return true;
  if (at > body.size()) return false;
  if (body[at] == 0) return true;
  if (at + idLength > body.size()) return false;
  for (std::size_t i = 0; i < idLength; ++i) {
    if (!IsFrameIdByte(body[at + i])) return false;
  }
  return true;
}

// The size of a version 2.4 frame. Some writers put plain 32-bit sizes
// there; a size byte with its top bit set, or a sync-safe reading that
// lands off the next frame where the plain one lands on it, shows that.
std::size_t Version4FrameSize(std::string_view body, std::size_t pos) {
  const unsigned char* b = Bytes(body, pos + 4);
  const std::size_t syncSafe = SyncSafe(b);
  const std::size_t plain = BigEndian32(b);
  if ((b[0] | b[1] | b[2] | b[3]) & 0x80) return plain;
  if (syncSafe != plain && !FrameCanStartAt(body, pos + kHeaderSize + syncSafe, 4) &&
      FrameCanStartAt(body, pos + kHeaderSize + plain, 4)) {
    return plain;
  }
  return syncSafe;
}

// Walks the frames of the tag body. A frame reaching beyond the tag, a
// malformed identifier or the zero bytes of padding end the walk.
void ReadFrames(std::string_view body, int major, bool tagUnsync, Found& found) {
  const std::size_t idLength = major == 2 ? 3 : 4;
  const std::size_t headerSize = major == 2 ? 6 : kHeaderSize;
  std::size_t pos = 0;
  while (pos + headerSize <= body.size() && FrameCanStartAt(body, pos, idLength) && body[pos] != 0) {
    const std::string_view id = body.substr(pos, idLength);
    std::size_t size = 0;
    unsigned char flags = 0;
    if (major == 2) {
      const unsigned char* b = Bytes(body, pos + 3);
      size = (std::size_t{b[0]} << 16) | (std::size_t{b[1]} << 8) | b[2];
    } else {
      size = major == 4 ? Version4FrameSize(body, pos) : BigEndian32(Bytes(body, pos + 4));
      flags = static_cast<unsigned char>(body[pos + 9]);
    }
    const std::size_t dataStart = pos + headerSize;
    if (size > body.size() - dataStart) return;
    if (FieldOf(id) >= 0 || id == "TXXX" || id == "TXX" || IsPictureFrame(id)) {
      if (auto data = FrameData(body.substr(dataStart, size), major, tagUnsync, flags)) StoreFrame(found, id, *data);
    }
    pos = dataStart + size;
  }
}

// Reads the ID3v2 tag at the start of the file into found.
void ReadVersion2(std::FILE* f, std::int64_t fileSize, Found& found) {
  unsigned char header[kHeaderSize];
  if (fileSize < static_cast<std::int64_t>(kHeaderSize) || !ReadExactly(f, 0, header, kHeaderSize) ||
      std::memcmp(header, "ID3", 3) != 0) {
    return;
  }
  const int major = header[3];
  const unsigned char flags = header[5];
  if (major < 2 || major > 4) return;
  if (major == 2 && (flags & 0x40)) return;  // a compression no program defined
  const std::int64_t size = std::min<std::int64_t>(SyncSafe(header + 6), fileSize - std::int64_t{kHeaderSize});
  std::string body = ReadAt(f, kHeaderSize, static_cast<std::size_t>(size));
  const bool tagUnsync = (flags & 0x80) != 0;
  // Before version 2.4 unsynchronisation covers the whole tag, frame
  // headers included, and frame sizes count the bytes without it.
  if (tagUnsync && major < 4) body = Resync(body);
  std::string_view frames = body;
  if ((flags & 0x40) && major >= 3 && frames.size() >= 4) {  // extended header
    const std::size_t skip = major == 4 ? SyncSafe(Bytes(frames)) : 4 + std::size_t{BigEndian32(Bytes(frames))};
    frames.remove_prefix(std::min(skip, frames.size()));
  }
  ReadFrames(frames, major, tagUnsync && major == 4, found);
}

// The APEv2 tag that ends the file or stands before an ID3v1 tag; its
// values are UTF-8.
std::array<std::string, kFieldCount> ReadApe(std::FILE* f, std::int64_t fileSize, bool hasVersion1) {
  std::array<std::string, kFieldCount> fields;
  const std::int64_t footerAt = fileSize - (hasVersion1 ? 128 : 0) - 32;
  if (footerAt < 0) return fields;
  const std::string footer = ReadAt(f, footerAt, 32);
  if (footer.size() != 32 || footer.compare(0, 8, "APETAGEX") != 0) return fields;
  const std::uint32_t size = LittleEndian32(Bytes(footer, 12));
  const std::uint32_t count = LittleEndian32(Bytes(footer, 16));
  if (size < 32 || size - 32 > footerAt) return fields;
  const std::string items = ReadAt(f, footerAt - (size - 32), size - 32);
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < count && pos + 8 < items.size(); ++i) {
    const std::uint32_t length = LittleEndian32(Bytes(items, pos));
    const std::uint32_t itemFlags = LittleEndian32(Bytes(items, pos + 4));
    const std::size_t keyEnd = items.find('\0', pos + 8);
    if (keyEnd == std::string::npos || length > items.size() - keyEnd - 1) break;
    std::string key = items.substr(pos + 8, keyEnd - pos - 8);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = items.substr(keyEnd + 1, length);
    pos = keyEnd + 1 + length;
    if ((itemFlags & 0x06) != 0) continue;  // binary or external
    for (std::size_t at; (at = value.find('\0')) != std::string::npos;) value.replace(at, 1, kValueSeparator);
    static constexpr std::pair<const char*, std::size_t> kKeys[] = {
        {"title", kTitle}, {"artist", kArtist}, {"album", kAlbum},    {"track", kTrack},
        {"year", kYear},   {"genre", kGenre},   {"comment", kComment},
        {"album artist", kAlbumArtist}, {"albumartist", kAlbumArtist}, {"composer", kComposer}, {"disc", kDisc}};
    for (const auto& [name, field] : kKeys) {
      if (key == name) fields[field] = tags::SanitizeUtf8(value);
    }
  }
  return fields;
}

std::string Version1Text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  return std::string(bytes);
}

// The ID3v1 (and v1.1, with a track number) tag in the last 128 bytes.
std::optional<std::array<FoundText, kFieldCount>> ReadVersion1(std::FILE* f, std::int64_t fileSize) {
  if (fileSize < 128) return std::nullopt;
  const std::string tag = ReadAt(f, fileSize - 128, 128);
  if (tag.size() != 128 || tag.compare(0, 3, "TAG") != 0) return std::nullopt;
  std::array<FoundText, kFieldCount> fields;
  fields[kTitle] = {Version1Text(std::string_view(tag).substr(3, 30)), true};
  fields[kArtist] = {Version1Text(std::string_view(tag).substr(33, 30)), true};
  fields[kAlbum] = {Version1Text(std::string_view(tag).substr(63, 30)), true};
  fields[kYear] = {Version1Text(std::string_view(tag).substr(93, 4)), true};
  const bool hasTrack = tag[125] == 0 && tag[126] != 0;
  fields[kComment] = {Version1Text(std::string_view(tag).substr(97, hasTrack ? 28 : 30)), true};
  if (hasTrack) fields[kTrack] = {std::to_string(static_cast<unsigned char>(tag[126]))};
  const auto genre = static_cast<unsigned char>(tag[127]);
  if (genre < tags::kId3v1Genres.size()) fields[kGenre] = {tags::kId3v1Genres[genre]};
  return fields;
}

std::string& FieldRef(ID3StructV2& tag, std::size_t field) { return tag.*ID3FrameIds[field].field; }

}  // namespace

ID3StructV2 ReadID3Tag(const std::string& fileName) {
  ID3StructV2 tag;
  std::string error;
  tags::FilePtr f = tags::OpenForReading(fileName, &error);
  if (!f) throw TagError(messages::Message(messages::Id::TagCannotOpen, {fileName, error}));
  const std::int64_t fileSize = tags::FileLength(f.get());
  Found found;
  ReadVersion2(f.get(), fileSize, found);
  if (found.fields[kComment].empty()) found.fields[kComment] = found.txxxComment;
  const auto version1 = ReadVersion1(f.get(), fileSize);
  const auto ape = ReadApe(f.get(), fileSize, version1.has_value());

  // All of the file's undeclared 8-bit text decides its encoding together.
  std::vector<std::string> legacy;
  for (const FoundText& t : found.fields) {
    if (t.legacy) legacy.push_back(t.text);
  }
  if (version1) {
    for (const FoundText& t : *version1) {
      if (t.legacy) legacy.push_back(t.text);
    }
  }
  const tags::LegacyEncoding encoding = tags::DecideLegacyEncoding(legacy);
  auto decoded = [&](const FoundText& t) { return t.legacy ? tags::DecodeLegacy(t.text, encoding) : t.text; };

  for (std::size_t i = 0; i < kFieldCount; ++i) {
    std::string text = tags::TrimControl(decoded(found.fields[i]));
    if (text.empty()) text = tags::TrimControl(ape[i]);
    if (text.empty() && version1) text = tags::TrimControl(decoded((*version1)[i]));
    FieldRef(tag, i) = std::move(text);
  }
  tag.Picture = std::move(found.picture);
  return tag;
}
