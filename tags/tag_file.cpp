#include "tags/tag_file.h"

#include <cstdint>

#include "tags/asf/wm_audio_info.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/toolkit/file_extension.h"
#include "tags/vorbis/ogg_comments.h"

namespace tags {

namespace {

FileTags Mp3Tags(const std::string& path) {
  const ID3StructV2 tag = ReadID3Tag(path);
  FileTags t;
  t.Record.Title = tag.Title;
  t.Record.Artist = tag.Artist;
  t.Record.Album = tag.Album;
  t.Record.Year = tag.Year;
  t.Record.Genre = tag.Genre;
  t.Record.Comment = tag.Comment;
  t.Track = tag.Track;
  t.Record.Track = t.Track;
  return t;
}

FileTags OggTags(const std::string& path) {
  const OGGTag tag = ReadOggComments(path);
  FileTags t;
  t.Record.Title = tag.Title;
  t.Record.Artist = tag.Artist;
  t.Record.Album = tag.Album;
  t.Record.Year = tag.Date;
  t.Record.Genre = tag.Genre;
  t.Record.Comment = tag.Comment;
  t.Track = tag.TrackNumber;
  t.Record.Track = t.Track;
  return t;
}

FileTags WmaTags(const std::string& path) {
  const WMATagData tag = ReadWMATags(path);
  FileTags t;
  t.Record.Title = WMAFieldText(tag.Title);
  t.Record.Artist = WMAFieldText(tag.Author);
  t.Record.Album = WMAFieldText(tag.Album);
  t.Record.Year = WMAFieldText(tag.Year);
  t.Record.Genre = WMAFieldText(tag.Genre);
  t.Record.Comment = WMAFieldText(tag.Description);
  t.Track = tag.Track == 0 ? std::string() : std::to_string(tag.Track);
  t.Record.Track = t.Track;
  return t;
}

void WriteMp3(const std::string& path, const AudioFileinfo& record, const TagFields& extra) {
  ID3StructV2 tag;
  tag.Title = record.Title;
  tag.Artist = record.Artist;
  tag.Album = record.Album;
  tag.Year = record.Year;
  tag.Genre = record.Genre;
  tag.Comment = record.Comment;
  tag.Track = record.Track;
  WriteID3Tag(path, tag, extra);
}

// The track number of "3" or "3/12"; 0 when there is none that fits.
std::uint16_t LeadingNumber(const std::string& track) {
  unsigned value = 0;
  for (char c : track) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFF) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

void WriteWma(const std::string& path, const AudioFileinfo& record, const TagFields& extra) {
  WMATagData tag{};
  SetWMAField(tag.Title, record.Title);
  SetWMAField(tag.Author, record.Artist);
  SetWMAField(tag.Album, record.Album);
  SetWMAField(tag.Year, record.Year);
  SetWMAField(tag.Genre, record.Genre);
  SetWMAField(tag.Description, record.Comment);
  tag.Track = LeadingNumber(record.Track);
  WriteWMATags(path, tag, extra);
}

void WriteOgg(const std::string& path, const AudioFileinfo& record, const TagFields& extra) {
  OGGTag tag;
  tag.Title = record.Title;
  tag.Artist = record.Artist;
  tag.Album = record.Album;
  tag.Date = record.Year;
  tag.Genre = record.Genre;
  tag.Comment = record.Comment;
  tag.TrackNumber = record.Track;
  WriteOggComments(path, tag, extra);
}

}  // namespace

std::optional<FileTags> ReadTagFile(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".mp3") return Mp3Tags(path);
  if (ext == ".ogg") return OggTags(path);
  if (ext == ".wma") return WmaTags(path);
  return std::nullopt;
}

void WriteTagFile(const std::string& path, const AudioFileinfo& record, const TagFields& extra) {
  const std::string ext = LowerExtension(path);
  if (ext == ".mp3") {
    WriteMp3(path, record, extra);
  } else if (ext == ".wma") {
    WriteWma(path, record, extra);
  } else if (ext == ".ogg") {
    WriteOgg(path, record, extra);
  }
}

}  // namespace tags
