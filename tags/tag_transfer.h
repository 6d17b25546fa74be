// Writes a row's tags into a file that a run produced, by the file's
// extension: ID3v2 for ".mp3", WMA attributes for ".wma", Vorbis comments
// for ".ogg"; other outputs get none.
#pragma once

#include <stdexcept>
#include <string>

#include "tags/audio_file_info.h"
#include "tags/replay_gain.h"

// A tag writer that failed; the text names the file and the cause.
class TagTransferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// With `replayGain`, the ReplayGain fields go in beside the record's tags.
void TransferTags(const std::string& outputPath, const AudioFileinfo& record,
                  const ReplayGainValues* replayGain = nullptr);

// A conversion's tags: every field and the picture of the source's own tags,
// with the record's fields (as the list read them and the tag editor
// changed them) in place of the source's title, artist, album, year, genre,
// comment and track. A source whose tags cannot be read gives the record
// alone. With `folderCover`, a source without a picture lends the cover
// image of its folder (cover, folder or front .jpg/.png).
void TransferTags(const std::string& sourcePath, const std::string& outputPath, const AudioFileinfo& record,
                  const ReplayGainValues* replayGain, bool folderCover = true);
