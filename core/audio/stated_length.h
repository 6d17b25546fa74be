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
  // Bits of each sample as the file holds it: the integer depth of PCM and
  // lossless streams, 32 or 64 for float; 0 for lossy codecs.
  int bits = 0;
};

// False for a length no codec packs into a file of this many bytes: a
// damaged header, to be counted by a decode instead.
bool PlausibleFrames(int64_t frames, uintmax_t fileSize);

// MPEG audio (MP3): the Xing/Info frame's count less the LAME tag's delay
// and padding, a VBRI header's count, or a walk over the frame headers.
// Empty where only a decode can tell (damage, junk between frames, a frame
// cut off at the end).
std::optional<StatedLength> Mp3StatedLength(const MappedFile& file);

// RIFF WAVE holding plain PCM, float, A-law or mu-law: the data chunk's size
// (no more than the file holds) over the frame size.
std::optional<StatedLength> WavStatedLength(const MappedFile& file);

// FLAC: STREAMINFO's total sample count, when the last frame header of the
// file ends there (a cut file, or a count of 0, states nothing).
std::optional<StatedLength> FlacStatedLength(const MappedFile& file);

// Ogg Opus at 48 kHz: the granule position of the last page, which must end
// the stream and the file, less the header's pre-skip.
std::optional<StatedLength> OpusStatedLength(const MappedFile& file);

// MP4 with AAC-LC or ALAC: the sample table's length less the edit list's
// priming, no longer than the edit. Fragmented files, several edits and
// SBR/PS streams state nothing.
std::optional<StatedLength> Mp4StatedLength(const MappedFile& file);

}  // namespace tonvara::audio
