#include "core/runs/name_pattern.h"

#include <algorithm>
#include <cctype>

#include "core/runs/file_properties.h"
#include "core/runs/list_text.h"
#include "core/runs/output_names.h"
#include "tags/tag_error.h"
#include "tags/tag_file.h"
#include "tags/toolkit/text_codec.h"

namespace {

// The longest name a folder of the tree may have.
constexpr std::size_t MaxFolderName = 255;

// A folder's or file's name as the tree uses it: no leading "." (never
// hidden, never ".."), no spaces at either end, cut to the longest name.
std::string PartName(std::string text) {
  text.erase(0, std::min(text.find_first_not_of(". "), text.size()));
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.size() > MaxFolderName) {
    std::size_t end = MaxFolderName;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  }
  return text;
}

// "3/12" → "3", padded with zeros to `width` digits when it is a number.
std::string NumberText(const std::string& value, std::size_t width) {
  std::string number = value.substr(0, value.find('/'));
  number.erase(0, number.find_first_not_of(' '));
  number.erase(number.find_last_not_of(' ') + 1);
  if (number.empty()) number = "0";
  const bool digits = std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits && number.size() < width) number.insert(0, width - number.size(), '0');
  return number;
}

// A tag value as a part of a name: the characters a name may not hold
// dropped, no control characters, no leading dots or spaces.
std::string Clean(const std::string& value) { return PartName(tags::TrimControl(CleanName(value))); }

// The value cleaned, or the fixed text when nothing of it is left.
std::string Or(const std::string& value, messages::Id fixed, messages::Language language) {
  std::string clean = Clean(value);
  if (!clean.empty()) return clean;
  return std::string(messages::Text(fixed, language));
}

// The value of "{field}" or "{field:0N}"; empty when the field is unknown.
std::optional<std::string> FieldValue(std::string_view field, const NameFields& f, messages::Language language) {
  std::size_t width = 0;
  if (const auto colon = field.find(':'); colon != std::string_view::npos) {
    const std::string_view format = field.substr(colon + 1);
    field = field.substr(0, colon);
    if (field != "track" && field != "disc") return std::nullopt;
    if (format.empty() || format.size() > 2 ||
        !std::all_of(format.begin(), format.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    width = static_cast<std::size_t>(std::stoi(std::string(format)));
  }
  using messages::Id;
  if (field == "title") return Clean(f.title).empty() ? Clean(f.fileName) : Clean(f.title);
  if (field == "artist") return Or(f.artist, Id::UnknownArtist, language);
  if (field == "album") return Or(f.album, Id::UnknownAlbum, language);
  if (field == "albumartist") return Or(f.albumArtist.empty() ? f.artist : f.albumArtist, Id::UnknownArtist, language);
  if (field == "year") return Or(f.year, Id::UnknownYear, language);
  if (field == "genre") return Or(f.genre, Id::UnknownGenre, language);
  if (field == "track") return NumberText(f.track, width);
  if (field == "disc") return NumberText(f.disc, width);
  if (field == "filename") return Clean(f.fileName);
  return std::nullopt;
}

// One "/"-free part of the pattern with its fields filled in and cleaned.
std::string ExpandPart(std::string_view part, const NameFields& fields, messages::Language language) {
  std::string text;
  std::size_t at = 0;
  while (at < part.size()) {
    const std::size_t open = part.find('{', at);
    if (open == std::string_view::npos) {
      text += CleanName(part.substr(at));
      break;
    }
    text += CleanName(part.substr(at, open - at));
    const std::size_t close = part.find('}', open);
    if (close == std::string_view::npos) break;
    if (const auto value = FieldValue(part.substr(open + 1, close - open - 1), fields, language))
      text += CleanName(*value);
    at = close + 1;
  }
  return PartName(std::move(text));
}

}  // namespace

NameFields FieldsOf(const std::string& source, const AudioFileinfo& record, bool readSourceTags) {
  NameFields fields;
  fields.title = record.Title;
  fields.artist = record.Artist;
  fields.album = record.Album;
  fields.year = record.Year;
  fields.genre = record.Genre;
  fields.track = record.Track;
  const std::string name = FileNameOf(source);
  const std::size_t dot = name.rfind('.');
  fields.fileName = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (!readSourceTags) return fields;
  try {
    if (const auto read = tags::ReadTagFile(source)) {
      fields.albumArtist = read->AlbumArtist;
      fields.disc = read->Disc;
    }
  } catch (const TagError&) {
    // A source whose tags cannot be read names its outputs without them.
  }
  return fields;
}

bool NeedsSourceTags(std::string_view pattern) {
  return pattern.find("{albumartist}") != std::string_view::npos || pattern.find("{disc") != std::string_view::npos;
}

std::optional<std::string> UnknownField(std::string_view pattern) {
  const NameFields none;
  std::size_t at = 0;
  while ((at = pattern.find('{', at)) != std::string_view::npos) {
    const std::size_t close = pattern.find('}', at);
    if (close == std::string_view::npos) return std::string(pattern.substr(at));
    const std::string_view field = pattern.substr(at + 1, close - at - 1);
    if (!FieldValue(field, none, messages::Language::English)) return "{" + std::string(field) + "}";
    at = close + 1;
  }
  return std::nullopt;
}

PatternPlace ExpandPattern(std::string_view pattern, const NameFields& fields, messages::Language language) {
  PatternPlace place;
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = pattern.find('/', at);
    const std::string part = ExpandPart(pattern.substr(at, slash == std::string_view::npos ? slash : slash - at),
                                        fields, language);
    if (slash == std::string_view::npos) {
      place.name = part;
      return place;
    }
    if (!part.empty()) place.folders += part + "/";
    at = slash + 1;
  }
}

std::string TreeFolders(std::string_view subfolder) {
  std::string folders;
  std::size_t at = 0;
  while (at <= subfolder.size()) {
    const std::size_t slash = std::min(subfolder.find('/', at), subfolder.size());
    const std::string part = PartName(CleanName(subfolder.substr(at, slash - at)));
    if (!part.empty()) folders += part + "/";
    at = slash + 1;
  }
  return folders;
}

OutputRequest RowOutputRequest(const TMainState& state, const std::string& folder, std::string_view prefix,
                               std::string_view extension, const RowToName& row) {
  OutputRequest request;
  request.folder = folder;
  if (state.KeepTree) request.folder += TreeFolders(row.subfolder);
  request.prefix = std::string(prefix);
  request.extension = std::string(extension);
  request.existing = static_cast<ExistingOutputs>(std::clamp(state.Existing, 0, 2));
  // A caption with nothing usable for a name ("." or "///") gives the
  // source's file name instead.
  request.name = CaptionParts(OutputCaption(row.caption).empty() ? FileNameOf(row.source) : row.caption);
  if (!state.NamePattern.empty()) {
    const NameFields fields = FieldsOf(row.source, row.record, NeedsSourceTags(state.NamePattern));
    const PatternPlace place = ExpandPattern(
        state.NamePattern, fields, state.EnglishNames ? messages::Language::English : messages::Language::Chinese);
    request.folder += place.folders;
    // A pattern that ends in "/" names folders only; the list's name follows.
    if (!place.name.empty()) request.name = PatternParts(place.name);
  }
  return request;
}
