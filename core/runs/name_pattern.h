// Output names made from a pattern of tag fields, and the folders of the
// output tree: "{albumartist}/{album}/{track:02} {title}" names a folder per
// album artist, one per album inside it and the file by track and title.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/messages/messages.h"
#include "core/runs/main_state.h"
#include "core/runs/output_names.h"
#include "tags/audio_file_info.h"

// The values a pattern can name, as the source's tags hold them.
struct NameFields {
  std::string title, artist, album, albumArtist, year, genre;
  std::string track, disc;  // "3" or "3/12"
  std::string fileName;     // the source's name without its extension
};

// The fields of a row: its record (with the tag editor's changes) and, from
// the source's own tags, the album artist and the disc.
NameFields FieldsOf(const std::string& source, const AudioFileinfo& record, bool readSourceTags);

// True when the pattern names a field only the source's tags hold.
bool NeedsSourceTags(std::string_view pattern);

// The first field of the pattern that is not known ("{foo}", an unclosed
// "{"), or an empty result when every field is.
std::optional<std::string> UnknownField(std::string_view pattern);

// Where a pattern puts an output below the output folder: the folders, each
// ending in "/", and the name without extension. Every field passes through
// CleanName, so no value names a folder of its own; a part left empty or
// made of dots only is dropped, and no part starts with ".". An empty field
// gives a fixed text in `language` ("未知艺术家"); an empty title the file
// name; an empty number 0. An empty `name` means the pattern gave none.
struct PatternPlace {
  std::string folders;
  std::string name;
};
PatternPlace ExpandPattern(std::string_view pattern, const NameFields& fields, messages::Language language);

// The row's source folder below the folder it was added with ("A/B"), as
// output folders: each part cleaned, each ending in "/".
std::string TreeFolders(std::string_view subfolder);

// One row of a run as a front end lists it.
struct RowToName {
  std::string source;
  std::string caption;  // the list's name
  AudioFileinfo record;
  std::string subfolder;  // below the folder it was added with
};

// What the run asks for the row's output: in `folder` (ending in "/") the
// kept tree's folders (state.KeepTree), then the pattern's folders and name
// (state.NamePattern; empty: the list's name, as without a pattern), with
// state.Existing deciding about an older output.
OutputRequest RowOutputRequest(const TMainState& state, const std::string& folder, std::string_view prefix,
                               std::string_view extension, const RowToName& row);
