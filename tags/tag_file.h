// The one entry to the tag formats: reads the tags of a path into the neutral
// record and writes a record into a path, the format chosen by the path's
// extension (".mp3" ID3v2, ".ogg" Vorbis comments, ".wma" ASF attributes;
// ".flac", ".opus", ".oga", ".m4a", ".ape" and ".wv" through TagLib, an
// ".oga" holding Ogg Vorbis through our Vorbis comments).
// The tag step of the list, the tag transfer of the runs and the command
// line's tag listing all go through here.
#pragma once

#include <optional>
#include <string>

#include "tags/audio_file_info.h"
#include "tags/replay_gain.h"
#include "tags/toolkit/picture.h"

namespace tags {

// The tags of one file: the neutral record (its Duration stays 0; its Track
// is "3" or "3/12"), the fields the list's record does not hold, and the
// front cover (or the first picture when there is no front cover).
struct FileTags {
  AudioFileinfo Record;
  std::string Track;  // the same as Record.Track
  std::string Disc;   // "1" or "1/2"
  std::string AlbumArtist;
  std::string Composer;
  TagPicture Picture;
};

// True when the path's extension names a format with tags.
bool HasTagFormat(const std::string& path);

// Reads the tags of the file. Empty when the extension names no format with
// tags; an empty record when the file has none. Raises TagError when the
// file is not what its extension says (an ".ogg" that is no Ogg Vorbis
// stream), cannot be opened or is no regular file. Never changes the file.
std::optional<FileTags> ReadTagFile(const std::string& path);

// Writes every field and the picture into the file, in place of the tags it
// had; an empty field leaves nothing behind. A file whose extension names
// no format with tags is left alone. Raises TagError with the cause when
// the tags cannot be written; the file is then left as it was. The `extra`
// fields (name and value) follow: TXXX frames in ID3v2, further Vorbis
// comments, further ASF string attributes, APEv2 items, MP4 freeform atoms
// "----:com.apple.iTunes:name" (ReplayGain names in lower case); Opus turns
// REPLAYGAIN_*_GAIN into R128_*_GAIN and leaves the peaks out.
void WriteTagFile(const std::string& path, const FileTags& tags, const TagFields& extra = {});

// The record's fields alone (no disc, album artist, composer or picture).
void WriteTagFile(const std::string& path, const AudioFileinfo& record, const TagFields& extra = {});

}  // namespace tags
