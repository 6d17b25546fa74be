/*
 * Chooses the tag code for a path by its lowercased extension and copies fields between each
 * format's own record and the neutral FileTags. Reading and writing both go through FormatOf, so a
 * path reaches the same format in both directions. Vorbis keeps number and total apart, joined to
 * "3/12" when read and split again when written. WMA keeps a numeric track, so only its leading
 * number survives writing. TagLib formats take and return FileTags directly.
 */
#include "tags/tag_file.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>

#include "tags/asf/wm_audio_info.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/taglib_formats/taglib_tags.h"
#include "tags/toolkit/file_extension.h"
#include "tags/toolkit/file_io.h"
#include "tags/vorbis/ogg_comments.h"

namespace tags {

namespace {

// "3/12" from a number and a total kept apart; the number alone when there
// is no total or the number already holds one.
std::string Joined(const std::string& number, const std::string& total) {
  // Joined("3", "12") gives "3/12", Joined("3/12", "12") keeps "3/12", and Joined("", "12") gives
  // "", so a total without a number is dropped.
  if (total.empty() || number.empty() || number.find('/') != std::string::npos) return number;
  return number + "/" + total;
}

// The number and the total of "3/12".
std::pair<std::string, std::string> Split(const std::string& joined) {
  // Splits at the first slash: "3/12/1" gives {"3", "12/1"}, and "3" or "" give an empty total.
  const auto slash = joined.find('/');
  if (slash == std::string::npos) return {joined, ""};
  return {joined.substr(0, slash), joined.substr(slash + 1)};
}

FileTags Mp3Tags(const std::string& path) {
  ID3StructV2 tag = ReadID3Tag(path);
  FileTags t;
  t.Record.Title = tag.Title;
  t.Record.Artist = tag.Artist;
  t.Record.Album = tag.Album;
  t.Record.Year = tag.Year;
  t.Record.Genre = tag.Genre;
  t.Record.Comment = tag.Comment;
  t.Record.Track = tag.Track;
  t.Disc = tag.Disc;
  t.AlbumArtist = tag.AlbumArtist;
  t.Composer = tag.Composer;
  t.Picture = std::move(tag.Picture);
  return t;
}

FileTags OggTags(const std::string& path) {
  OGGTag tag = ReadOggComments(path);
  FileTags t;
  t.Record.Title = tag.Title;
  t.Record.Artist = tag.Artist;
  t.Record.Album = tag.Album;
  t.Record.Year = tag.Date;
  t.Record.Genre = tag.Genre;
  t.Record.Comment = tag.Comment;
  t.Record.Track = Joined(tag.TrackNumber, tag.TrackTotal);
  t.Disc = Joined(tag.DiscNumber, tag.DiscTotal);
  t.AlbumArtist = tag.AlbumArtist;
  t.Composer = tag.Composer;
  t.Picture = std::move(tag.Picture);
  return t;
}

FileTags WmaTags(const std::string& path) {
  WMATagData tag = ReadWMATags(path);
  FileTags t;
  t.Record.Title = tag.Title;
  t.Record.Artist = tag.Author;
  t.Record.Album = tag.Album;
  t.Record.Year = tag.Year;
  t.Record.Genre = tag.Genre;
  t.Record.Comment = tag.Description;
  // A track of 0 stands for none and becomes empty text rather than "0".
  t.Record.Track = tag.Track == 0 ? std::string() : std::to_string(tag.Track);
  t.Disc = tag.PartOfSet;
  t.AlbumArtist = tag.AlbumArtist;
  t.Composer = tag.Composer;
  t.Picture = std::move(tag.Picture);
  return t;
}

void WriteMp3(const std::string& path, const FileTags& t, const TagFields& extra) {
  ID3StructV2 tag;
  tag.Title = t.Record.Title;
  tag.Artist = t.Record.Artist;
  tag.Album = t.Record.Album;
  tag.Year = t.Record.Year;
  tag.Genre = t.Record.Genre;
  tag.Comment = t.Record.Comment;
  tag.Track = t.Record.Track;
  tag.Disc = t.Disc;
  tag.AlbumArtist = t.AlbumArtist;
  tag.Composer = t.Composer;
  tag.Picture = t.Picture;
  WriteID3Tag(path, tag, extra);
}

// The track number of "3" or "3/12"; 0 when there is none that fits.
std::uint16_t LeadingNumber(const std::string& track) {
  // Reads digits up to the first non-digit: "3/12" gives 3, "abc" and "" give 0, and "70000"
  // passes 65535 at its fifth digit and gives 0.
  unsigned value = 0;
  for (char c : track) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFF) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

void WriteWma(const std::string& path, const FileTags& t, const TagFields& extra) {
  WMATagData tag{};
  tag.Title = t.Record.Title;
  tag.Author = t.Record.Artist;
  tag.Album = t.Record.Album;
  tag.Year = t.Record.Year;
  tag.Genre = t.Record.Genre;
  tag.Description = t.Record.Comment;
  // WM/TrackNumber is a number: the total has no place beside it.
  tag.Track = LeadingNumber(t.Record.Track);
  tag.PartOfSet = t.Disc;
  tag.AlbumArtist = t.AlbumArtist;
  tag.Composer = t.Composer;
  tag.Picture = t.Picture;
  WriteWMATags(path, tag, extra);
}

void WriteOgg(const std::string& path, const FileTags& t, const TagFields& extra) {
  OGGTag tag;
  tag.Title = t.Record.Title;
  tag.Artist = t.Record.Artist;
  tag.Album = t.Record.Album;
  tag.Date = t.Record.Year;
  tag.Genre = t.Record.Genre;
  tag.Comment = t.Record.Comment;
  std::tie(tag.TrackNumber, tag.TrackTotal) = Split(t.Record.Track);
  std::tie(tag.DiscNumber, tag.DiscTotal) = Split(t.Disc);
  tag.AlbumArtist = t.AlbumArtist;
  tag.Composer = t.Composer;
  tag.Picture = t.Picture;
  WriteOggComments(path, tag, extra);
}

// An ".oga" holding Ogg Vorbis: its first page carries the Vorbis
// identification header. Such a file keeps our own comment code.
bool IsOggVorbis(const std::string& path) {
  std::string error;
  FilePtr f = OpenForReading(path, &error);
  char head[35] = {};
  // A file that cannot be opened or holds under 35 bytes counts as not Vorbis, so FormatOf goes on
  // to the TagLib check.
  if (!f || std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
  // Offset 28 is the 27-byte Ogg page header plus a one-byte lacing table, where the first packet
  // starts.
  return std::string_view(head, 4) == "OggS" && std::string_view(head + 28, 7) == "\x01vorbis";
}

// Which code reads and writes the file's tags.
enum class Format { None, Id3, Vorbis, Asf, TagLib };

Format FormatOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".mp3") return Format::Id3;
  if (ext == ".ogg") return Format::Vorbis;
  if (ext == ".wma") return Format::Asf;
  // Only an ".oga" path is opened here; every other extension is decided without reading the file.
  if (ext == ".oga" && IsOggVorbis(path)) return Format::Vorbis;
  if (taglib_formats::Handles(ext)) return Format::TagLib;
  return Format::None;
}

}  // namespace

bool HasTagFormat(const std::string& path) {
  const std::string ext = LowerExtension(path);
  // Unlike FormatOf this never opens the file, so an ".oga" counts whenever TagLib handles that
  // extension.
  return ext == ".mp3" || ext == ".ogg" || ext == ".wma" || taglib_formats::Handles(ext);
}

std::optional<FileTags> ReadTagFile(const std::string& path) {
  std::optional<FileTags> read;
  switch (FormatOf(path)) {
    case Format::Id3: read = Mp3Tags(path); break;
    case Format::Vorbis: read = OggTags(path); break;
    case Format::Asf: read = WmaTags(path); break;
    case Format::TagLib: read = taglib_formats::Read(path); break;
    case Format::None: break;
  }
  // The Track mirror is filled here once for every format, so the readers above leave it empty.
  if (read) read->Track = read->Record.Track;
  return read;
}

void WriteTagFile(const std::string& path, const FileTags& tags, const TagFields& extra) {
  switch (FormatOf(path)) {
    case Format::Id3: WriteMp3(path, tags, extra); break;
    case Format::Vorbis: WriteOgg(path, tags, extra); break;
    case Format::Asf: WriteWma(path, tags, extra); break;
    case Format::TagLib: taglib_formats::Write(path, tags, extra); break;
    // An unknown extension writes nothing and raises nothing.
    case Format::None: break;
  }
}

void WriteTagFile(const std::string& path, const AudioFileinfo& record, const TagFields& extra) {
  FileTags t;
  // Every other field stays empty, and since writing replaces all tags, the file loses its disc,
  // album artist, composer and picture.
  t.Record = record;
  WriteTagFile(path, t, extra);
}

}  // namespace tags
