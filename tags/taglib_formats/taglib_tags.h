// The tag formats read and written through TagLib: FLAC (Vorbis comments and
// picture blocks), Ogg Opus and Ogg FLAC (Vorbis comments with
// METADATA_BLOCK_PICTURE), MP4 (iTunes atoms with covr) and APEv2 tags
// (Monkey's Audio, WavPack). Each is mapped to and from the neutral record.
#pragma once

#include <string>

#include "tags/replay_gain.h"
#include "tags/tag_file.h"

namespace tags::taglib_formats {

// True for ".flac", ".opus", ".oga", ".m4a", ".ape" and ".wv".
bool Handles(const std::string& extension);

// Reads the file's tags, never changing it. TagError when the file cannot
// be opened or is not what its extension says.
FileTags Read(const std::string& path);

// Replaces the file's tags with these fields, the picture and the extra
// fields. When the new tags fit the room of the old ones (their padding),
// only the bytes that change are rewritten in place, and put back if the
// file does not read back with them; otherwise the tags are written into a
// copy beside the file, which is read back and then renamed over it. A
// failure leaves the file as it was.
void Write(const std::string& path, const FileTags& tags, const TagFields& extra);

// The R128 gain of an Opus comment (Q7.8 dB towards -23 LUFS) for a
// ReplayGain value ("-6.52 dB" towards -18 LUFS); empty when the text holds
// no number.
std::string R128GainText(const std::string& replayGain);

}  // namespace tags::taglib_formats
