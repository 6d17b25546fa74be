#include "tags/asf/wm_audio_info.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "tags/tag_error.h"
#include "tags/toolkit/byte_order.h"
#include "tags/toolkit/file_io.h"
#include "tags/toolkit/multiple_values.h"
#include "tags/toolkit/text_codec.h"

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

std::string FromWide(const std::u16string& text) { return tags::TrimControl(tags::Utf16ToUtf8(UntilZero(text))); }

// A text attribute of any length: only values of the text type count, and
// several values of the name (two composers) come joined.
std::string QueryText(const asf::InfoObject& info, std::u16string_view name) {
  std::string joined;
  for (const asf::Attribute& a : info.QueryAll(name)) {
    if (a.type == asf::kTypeString) tags::AppendValue(joined, FromWide(tags::Utf16FromBytes(a.value, false)));
  }
  return joined;
}

std::uint16_t DecimalOrZero(const std::u16string& text);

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
  const auto value = info.QueryAttribute(g_wszWMPicture);
  if (!value || value->type != asf::kTypeBinary || value->value.size() < 5) return {};
  std::string_view bytes(value->value);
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
  const auto value = info.QueryAttribute(name);
  if (!value) return 0;
  if (value->type == asf::kTypeDword && value->value.size() == 4) {
    return static_cast<std::uint16_t>(Little(reinterpret_cast<const unsigned char*>(value->value.data()), 4));
  }
  if (value->type != asf::kTypeString) return 0;
  std::u16string text = UntilZero(tags::Utf16FromBytes(value->value, false));
  return DecimalOrZero(text.substr(0, text.find(u'/')));
}

bool ReadWithSdk(const std::string& fileName, WMATagData& local) {
  const std::unique_ptr<asf::InfoObject> info = WMASdkAvailable() ? WMAudioCreateInfo(fileName) : nullptr;
  if (!info) return false;
  local.Status = -1;
  local.Title = QueryText(*info, g_wszWMTitle);
  local.Author = QueryText(*info, g_wszWMAuthor);
  local.Album = QueryText(*info, g_wszWMAlbumTitle);
  local.Year = QueryText(*info, g_wszWMYear);
  // FFmpeg stores the year under its own name "date".
  if (local.Year.empty()) local.Year = QueryText(*info, u"date");
  local.Track = QueryNumber(*info, g_wszWMTrackNumber);
  if (local.Track == 0) local.Track = QueryNumber(*info, g_wszWMTrack);
  local.Description = QueryText(*info, g_wszWMDescription);
  local.Genre = QueryText(*info, g_wszWMGenre);
  local.AlbumArtist = QueryText(*info, g_wszWMAlbumArtist);
  local.Composer = QueryText(*info, g_wszWMComposer);
  local.PartOfSet = QueryText(*info, g_wszWMPartOfSet);
  local.Picture = QueryPicture(*info);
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
    case 1: local.Author = FromWide(value); break;
    case 2: local.Title = FromWide(value); break;
    case 3: local.LegacyField3 = FromWide(value); break;
    case 4: local.Description = FromWide(value); break;
    default:
      if (type < 100) break;
      if (EqualsIgnoringCase(name, g_wszWMTrack)) {
        local.Track = DecimalOrZero(value);
      } else if (EqualsIgnoringCase(name, g_wszWMYear)) {
        local.Year = FromWide(value);
      } else if (EqualsIgnoringCase(name, g_wszWMAlbumTitle)) {
        local.Album = FromWide(value);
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
  if (!tags::OpenForReading(fileName, &error)) throw TagError(messages::Message(messages::Id::TagCannotOpen, {fileName, error}));
  WMATagData local{};
  if (ReadWithSdk(fileName, local)) return local;
  local = WMATagData{};
  if (ReadLegacyHeader(fileName, local)) return local;
  return WMATagData{};
}

void WriteWMATags(const std::string& fileName, WMATagData tag,
                  const std::vector<std::pair<std::string, std::string>>& extra) {
  const std::unique_ptr<asf::InfoObject> info = WMASdkAvailable() ? WMAudioCreateInfo(fileName) : nullptr;
  if (!info) throw TagError(messages::Message(messages::Id::TagCannotWriteTo, {fileName, messages::Id::CannotRewriteAsfHeader}));
  // Fields that hold several values (two composers) get them one by one;
  // the content description's Author holds one text, so its artists stay
  // joined there.
  const std::pair<std::u16string_view, const std::string*> texts[] = {
      {g_wszWMAuthor, &tag.Author},           {g_wszWMTitle, &tag.Title},
      {g_wszWMAlbumTitle, &tag.Album},        {g_wszWMYear, &tag.Year},
      {g_wszWMDescription, &tag.Description}, {g_wszWMGenre, &tag.Genre},
      {g_wszWMAlbumArtist, &tag.AlbumArtist}, {g_wszWMComposer, &tag.Composer},
      {g_wszWMPartOfSet, &tag.PartOfSet}};
  for (const auto& [name, text] : texts) {
    if (!tags::IsValidUtf8(*text)) continue;  // a text that cannot be converted is not stored
    const bool several = name == g_wszWMGenre || name == g_wszWMAlbumArtist || name == g_wszWMComposer;
    // An empty field leaves no attribute behind, not even an old one.
    info->StoreTexts(name, several ? tags::SplitValues(*text) : std::vector<std::string>{*text});
  }
  for (const auto& [name, text] : extra) {
    if (tags::IsValidUtf8(name) && tags::IsValidUtf8(text) && !name.empty())
      info->StoreTexts(tags::Utf8ToUtf16(name), {text});
  }
  // No track number is no attribute, not "track 0"; one the file had goes.
  info->RemoveAttribute(g_wszWMTrackNumber);
  info->RemoveAttribute(g_wszWMTrack);
  if (tag.Track != 0) {
    const char track[4] = {static_cast<char>(tag.Track & 0xFF), static_cast<char>(tag.Track >> 8), 0, 0};
    info->StoreAttribute(g_wszWMTrackNumber, asf::kTypeDword, std::string(track, sizeof track));
  }
  info->RemoveAttribute(g_wszWMPicture);
  if (!tag.Picture.Empty()) info->StoreAttribute(g_wszWMPicture, asf::kTypeBinary, PictureValue(tag.Picture));
  info->FinishInfo();
}
