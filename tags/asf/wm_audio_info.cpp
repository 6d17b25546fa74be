#include "tags/asf/wm_audio_info.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "tags/tag_error.h"
#include "tags/toolkit/byte_order.h"
#include "tags/toolkit/file_io.h"

namespace {

constexpr std::size_t kMaxWideChars = 511;

// Legacy header objects.
constexpr unsigned char kLegacyHeader[16] = {0xD1, 0x29, 0xE2, 0xD6, 0xDA, 0x35, 0xD1, 0x11,
                                             0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE};
constexpr unsigned char kLegacyFieldList[16] = {0xD5, 0x29, 0xE2, 0xD6, 0xDA, 0x35, 0xD1, 0x11,
                                                0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE};

using tags::Little;

std::u16string UntilZero(std::u16string text) {
  const auto zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  return text;
}

template <std::size_t N>
void SetFromWide(char (&field)[N], const std::u16string& text) {
  SetWMAField(field, tags::Utf16ToUtf8(UntilZero(text)));
}

// A text attribute: only a value of the text type counts.
template <std::size_t N>
void QueryText(const asf::InfoObject& info, std::u16string_view name, char (&field)[N]) {
  std::vector<char> buffer(0xFFFF);
  std::uint32_t type = 0;
  std::uint16_t length = static_cast<std::uint16_t>(buffer.size());
  if (info.QueryAttribute(name, type, buffer.data(), length) != asf::kOk || type != asf::kTypeString) return;
  SetFromWide(field, tags::Utf16FromBytes(std::string_view(buffer.data(), length), false));
}

std::uint16_t DecimalOrZero(const std::u16string& text);

// A text attribute of any length; empty when there is none of the text type.
std::string QueryString(const asf::InfoObject& info, std::u16string_view name) {
  std::uint32_t type = 0;
  std::string value;
  if (info.QueryValue(name, type, value) != asf::kOk || type != asf::kTypeString) return {};
  return tags::TrimControl(tags::Utf16ToUtf8(UntilZero(tags::Utf16FromBytes(value, false))));
}

// Takes a UTF-16 text up to its terminator off the front of the bytes.
std::optional<std::string> TakeWide(std::string_view& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) {
      std::string text = tags::Utf16ToUtf8(tags::Utf16FromBytes(bytes.substr(0, i), false));
      bytes.remove_prefix(i + 2);
      return text;
    }
  }
  return std::nullopt;
}

// WM/Picture: picture type, data length, MIME type, description, data.
// Of several, the front cover or else the first.
tags::TagPicture QueryPicture(const asf::InfoObject& info) {
  std::uint32_t type = 0;
  std::string value;
  if (info.QueryValue(g_wszWMPicture, type, value) != asf::kOk || type != asf::kTypeBinary || value.size() < 5)
    return {};
  std::string_view bytes(value);
  tags::TagPicture p;
  p.Type = static_cast<std::uint8_t>(bytes[0]);
  const std::uint64_t size = Little(reinterpret_cast<const unsigned char*>(bytes.data() + 1), 4);
  bytes.remove_prefix(5);
  auto mime = TakeWide(bytes);
  auto description = mime ? TakeWide(bytes) : std::nullopt;
  if (!description || size > bytes.size()) return {};
  p.Mime = *mime;
  p.Description = *description;
  p.Data = std::string(bytes.substr(0, size));
  if (const std::string sniffed = tags::SniffImageMime(p.Data); !sniffed.empty()) p.Mime = sniffed;
  return p;
}

std::string PictureValue(const tags::TagPicture& p) {
  std::string out(1, static_cast<char>(p.Type));
  tags::PutLittle(out, p.Data.size(), 4);
  auto wide = [&out](const std::string& text) {
    std::u16string w = tags::Utf8ToUtf16(text);
    w.push_back(u'\0');
    out += tags::Utf16ToBytes(w, false);
  };
  wide(p.Mime.empty() ? tags::SniffImageMime(p.Data) : p.Mime);
  wide(p.Description);
  return out + p.Data;
}

// A number attribute: a 32-bit number kept in 16 bits, or a decimal text
// as some taggers store the track number ("3" or "3/12").
std::uint16_t QueryNumber(const asf::InfoObject& info, std::u16string_view name) {
  std::vector<char> buffer(0xFFFF);
  std::uint32_t type = 0;
  std::uint16_t length = static_cast<std::uint16_t>(buffer.size());
  if (info.QueryAttribute(name, type, buffer.data(), length) != asf::kOk) return 0;
  if (type == asf::kTypeDword && length == 4) {
    return static_cast<std::uint16_t>(Little(reinterpret_cast<const unsigned char*>(buffer.data()), 4));
  }
  if (type != asf::kTypeString) return 0;
  std::u16string text = tags::Utf16FromBytes(std::string_view(buffer.data(), length), false);
  text = text.substr(0, text.find(u'\0'));
  return DecimalOrZero(text.substr(0, text.find(u'/')));
}

bool ReadWithSdk(const std::string& fileName, WMATagData& local) {
  std::unique_ptr<asf::InfoObject> info;
  if (!WMASdkAvailable() || WMAudioCreateInfo(fileName, info) != asf::kOk) return false;
  local.Status = -1;
  QueryText(*info, g_wszWMTitle, local.Title);
  QueryText(*info, g_wszWMAuthor, local.Author);
  QueryText(*info, g_wszWMAlbumTitle, local.Album);
  QueryText(*info, g_wszWMYear, local.Year);
  // FFmpeg stores the year under its own name "date".
  if (local.Year[0] == '\0') QueryText(*info, u"date", local.Year);
  local.Track = QueryNumber(*info, g_wszWMTrackNumber);
  if (local.Track == 0) local.Track = QueryNumber(*info, g_wszWMTrack);
  QueryText(*info, g_wszWMDescription, local.Description);
  QueryText(*info, g_wszWMGenre, local.Genre);
  local.AlbumArtist = QueryString(*info, g_wszWMAlbumArtist);
  local.Composer = QueryString(*info, g_wszWMComposer);
  local.PartOfSet = QueryString(*info, g_wszWMPartOfSet);
  local.Picture = QueryPicture(*info);
  info->FinishInfo();
  return true;
}

bool EqualsIgnoringCase(const std::u16string& a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A decimal number, else 0.
std::uint16_t DecimalOrZero(const std::u16string& text) {
  const std::string s = tags::Utf16ToUtf8(text);
  if (s.empty()) return 0;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return 0;
  return static_cast<std::uint16_t>(v);
}

// One field of a field list object; false when the stream ends.
bool ReadLegacyField(std::FILE* f, WMATagData& local) {
  unsigned char head[9];
  if (std::fread(head, 1, sizeof head, f) != sizeof head) return false;
  const unsigned type = head[0];
  std::u16string name;
  std::u16string value;
  if (!ReadWideChars(f, Little(head + 5, 2), name) || !ReadWideChars(f, Little(head + 7, 2), value)) return false;
  switch (type) {
    case 1: SetFromWide(local.Author, value); break;
    case 2: SetFromWide(local.Title, value); break;
    case 3: SetFromWide(local.LegacyField3, value); break;
    case 4: SetFromWide(local.Description, value); break;
    default:
      if (type < 100) break;
      if (EqualsIgnoringCase(name, g_wszWMTrack)) {
        local.Track = DecimalOrZero(value);
      } else if (EqualsIgnoringCase(name, g_wszWMYear)) {
        SetFromWide(local.Year, value);
      } else if (EqualsIgnoringCase(name, g_wszWMAlbumTitle)) {
        SetFromWide(local.Album, value);
      }
  }
  return true;
}

// The legacy header: a header object whose children include field lists.
// A cut-short stream ends the parse with what was found.
bool ReadLegacyHeader(const std::string& fileName, WMATagData& local) {
  tags::FilePtr f = tags::OpenForReading(fileName, nullptr);
  if (!f) return false;
  unsigned char object[24];
  if (std::fread(object, 1, sizeof object, f.get()) != sizeof object ||
      std::memcmp(object, kLegacyHeader, 16) != 0) {
    return false;
  }
  local.Status = -1;
  std::uint64_t remaining = Little(object + 16, 8);
  while (remaining > 0) {
    if (std::fread(object, 1, sizeof object, f.get()) != sizeof object) break;
    const std::uint64_t size = Little(object + 16, 8);
    if (size == 0 || size > remaining) break;
    remaining -= size;
    if (std::memcmp(object, kLegacyFieldList, 16) == 0) {
      unsigned char count[2];
      if (std::fread(count, 1, 2, f.get()) != 2) break;
      bool complete = true;
      for (std::uint64_t i = 0; i < Little(count, 2) && complete; ++i) complete = ReadLegacyField(f.get(), local);
      if (!complete) break;
    } else if (size < 24 || fseeko(f.get(), static_cast<off_t>(size - 24), SEEK_CUR) != 0) {
      break;
    }
  }
  return true;
}

}  // namespace

bool ReadWideChars(std::FILE* stream, std::size_t n, std::u16string& text) {
  text.clear();
  if (n == 0) return true;
  const std::size_t kept = n < kMaxWideChars ? n : kMaxWideChars;
  std::string bytes(kept * 2, '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
  if (n > kept) {
    // Skip by reading, so a stream cut short is noticed here too.
    std::vector<char> rest((n - kept) * 2);
    if (std::fread(rest.data(), 1, rest.size(), stream) != rest.size()) return false;
  }
  text = UntilZero(tags::Utf16FromBytes(bytes, false));
  return true;
}

WMATagData ReadWMATags(const std::string& fileName) {
  // A file that cannot be read is an error, not a file without tags.
  std::string error;
  if (!tags::OpenForReading(fileName, &error)) throw TagError("Cannot open " + fileName + ": " + error);
  WMATagData local{};
  if (ReadWithSdk(fileName, local)) return local;
  local = WMATagData{};
  if (ReadLegacyHeader(fileName, local)) return local;
  return WMATagData{};
}

void WriteWMATags(const std::string& fileName, WMATagData tag,
                  const std::vector<std::pair<std::string, std::string>>& extra) {
  static constexpr const char* CannotRewrite = "无法改写 ASF 文件头";
  std::unique_ptr<asf::InfoObject> info;
  if (!WMASdkAvailable() || WMAudioCreateInfo(fileName, info) != asf::kOk) throw TagError(CannotRewrite);
  std::vector<std::pair<std::u16string, std::string>> texts = {
      {std::u16string(g_wszWMAuthor), WMAFieldText(tag.Author)},
      {std::u16string(g_wszWMTitle), WMAFieldText(tag.Title)},
      {std::u16string(g_wszWMAlbumTitle), WMAFieldText(tag.Album)},
      {std::u16string(g_wszWMYear), WMAFieldText(tag.Year)},
      {std::u16string(g_wszWMDescription), WMAFieldText(tag.Description)},
      {std::u16string(g_wszWMGenre), WMAFieldText(tag.Genre)},
      {std::u16string(g_wszWMAlbumArtist), tag.AlbumArtist},
      {std::u16string(g_wszWMComposer), tag.Composer},
      {std::u16string(g_wszWMPartOfSet), tag.PartOfSet}};
  for (const auto& [name, text] : extra)
    if (tags::IsValidUtf8(name)) texts.emplace_back(tags::Utf8ToUtf16(name), text);
  for (const auto& [name, text] : texts) {
    if (!tags::IsValidUtf8(text)) continue;  // a text that cannot be converted is not stored
    if (text.empty()) {
      info->RemoveAttribute(name);  // an empty field leaves no attribute behind, not even an old one
      continue;
    }
    std::u16string wide = tags::Utf8ToUtf16(text);
    wide.push_back(u'\0');
    info->StoreValue(name, asf::kTypeString, tags::Utf16ToBytes(wide, false));
  }
  // No track number is no attribute, not "track 0"; one the file had goes.
  info->RemoveAttribute(g_wszWMTrackNumber);
  info->RemoveAttribute(g_wszWMTrack);
  if (tag.Track != 0) {
    const unsigned char track[4] = {static_cast<unsigned char>(tag.Track & 0xFF),
                                    static_cast<unsigned char>(tag.Track >> 8), 0, 0};
    info->StoreAttribute(g_wszWMTrackNumber, asf::kTypeDword, track, sizeof track);
  }
  info->RemoveAttribute(g_wszWMPicture);
  if (!tag.Picture.Empty()) info->StoreValue(g_wszWMPicture, asf::kTypeBinary, PictureValue(tag.Picture));
  if (info->FinishInfo() != asf::kOk) throw TagError(CannotRewrite);
}
