// Unit2: the text frames of an ID3v2 tag at the start of an MP3 file.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tags/toolkit/picture.h"

// The tag fields exchanged with callers, UTF-8, and the front cover (or the
// first picture when the tag has no front cover).
struct ID3StructV2 {
  std::string Title;
  std::string Artist;
  std::string Album;
  std::string Year;
  std::string Track;
  std::string Comment;
  std::string Genre;
  // Initialized here, so that records listing the first seven stay whole.
  std::string AlbumArtist{};
  std::string Composer{};
  std::string Disc{};  // "1" or "1/2"
  tags::TagPicture Picture{};
};

// User-defined text frames (TXXX): description and value, UTF-8.
using ID3UserTexts = std::vector<std::pair<std::string, std::string>>;

struct ID3FrameId {
  const char* id;
  std::string ID3StructV2::*field;
};

// Frame identifiers in the order of a written tag (track before year). The
// first seven are always written, the others when they hold text.
inline const std::array<ID3FrameId, 10> ID3FrameIds = {{
    {"TIT2", &ID3StructV2::Title},
    {"TPE1", &ID3StructV2::Artist},
    {"TALB", &ID3StructV2::Album},
    {"TRCK", &ID3StructV2::Track},
    {"TYER", &ID3StructV2::Year},
    {"TCON", &ID3StructV2::Genre},
    {"COMM", &ID3StructV2::Comment},
    {"TPE2", &ID3StructV2::AlbumArtist},
    {"TCOM", &ID3StructV2::Composer},
    {"TPOS", &ID3StructV2::Disc},
}};

// The trimmed texts of the file's tags: the ID3v2 tag (versions 2.2 to 2.4),
// then for fields it leaves empty an APEv2 tag and an ID3v1 tag at the end.
// Several values of one field come joined by "; ". An empty record when the
// file has no readable tag. Never reports an error, never changes the file. Each call
// returns its own record, so threads may read files side by side.
ID3StructV2 ReadID3Tag(const std::string& fileName);

// Puts an ID3v2.3 tag of the text frames (and an APIC frame for a picture)
// in front of the file's audio,
// replacing an ID3v2 tag already at its start. Raises TagError when the file
// cannot be read or the new version cannot be written; the file is then left
// as it was.
// `userTexts` follow the seven frames as TXXX frames.
void WriteID3Tag(const std::string& fileName, ID3StructV2 tag, const ID3UserTexts& userTexts = {});

// The bytes of the tag WriteID3Tag writes for a record.
std::string BuildID3Tag(const ID3StructV2& tag, const ID3UserTexts& userTexts = {});
