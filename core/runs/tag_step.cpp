#include "core/runs/tag_step.h"

#include "core/runs/list_text.h"
#include "tags/tag_error.h"
#include "tags/tag_file.h"
#include "tags/toolkit/text_codec.h"

namespace {

// A title fit to be a caption and, later, an output file name.
std::string CleanTitle(const std::string& title) { return tags::TrimControl(CleanName(title)); }

}  // namespace

bool ReadAddedFileTags(const std::string& path, std::string& caption, AudioFileinfo& record) {
  std::optional<tags::FileTags> read;
  // A file that is not what its extension says (an ".ogg" that is no Ogg
  // Vorbis stream), cannot be read or is no regular file is refused like an
  // unsupported one, so the rest of the files still get added.
  try {
    read = tags::ReadTagFile(path);
  } catch (const TagError&) {
    return false;
  }
  if (!read) return true;
  // The list's record takes every field a conversion carries on.
  record.Title = CleanTitle(read->Record.Title);
  if (!record.Title.empty()) caption = record.Title;
  record.Artist = read->Record.Artist;
  record.Album = read->Record.Album;
  record.Genre = read->Record.Genre;
  record.Year = read->Record.Year;
  record.Comment = read->Record.Comment;
  record.Track = read->Track;
  return true;
}
