// The gapless-playback note of an M4A as iTunes and the players that follow
// it read it: the freeform item "iTunSMPB", holding the encoder's priming,
// the padding after the audio and the audio's length in samples. Restated
// here from the file's own edit list, which states the same for players
// that read edit lists.
#pragma once

#include <string>

namespace TagLib {
class IOStream;
}

namespace tags::taglib_formats {

inline constexpr const char* kGaplessItem = "----:com.apple.iTunes:iTunSMPB";

// The iTunSMPB text for an MP4 whose first sound track is AAC with one edit
// (its start the priming, its duration the length) and whole frames of 1024
// samples after it: " 00000000 PPPPPPPP RRRRRRRR LLLLLLLLLLLLLLLL" and eight
// more zero fields, in upper-case hexadecimal. Empty for any other file.
// Leaves the stream at its start.
std::string Mp4GaplessText(TagLib::IOStream& stream);

}  // namespace tags::taglib_formats
