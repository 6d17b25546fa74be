// Exact lengths read from what a file already says, without decoding: each
// equals the frame count the reader then delivers for that file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonvara::audio {

class MappedFile;

struct StatedLength {
  int rate = 0;
  int channels = 0;
  int64_t frames = 0;
};

// MPEG audio (MP3): the Xing/Info frame's count less the LAME tag's delay
// and padding, a VBRI header's count, or a walk over the frame headers.
// Empty where only a decode can tell (damage, junk between frames, a frame
// cut off at the end).
std::optional<StatedLength> Mp3StatedLength(const MappedFile& file);

// RIFF WAVE holding plain PCM, float, A-law or mu-law: the data chunk's size
// (no more than the file holds) over the frame size.
std::optional<StatedLength> WavStatedLength(const MappedFile& file);

}  // namespace tonvara::audio
