// The "Info" frame of a constant-bit-rate MP3: the first frame of the stream,
// holding no audio, that tells decoders how many frames and bytes follow and
// how many frames of encoder delay and end padding to drop, so the stream
// decodes to exactly the frames that were encoded. LAME writes one itself
// whenever it fits into a frame of the stream's own bit rate; at low bit
// rates it does not, and the writer puts this one in its place, in a frame
// of a bit rate large enough to hold it.
#pragma once

#include <cstdint>
#include <vector>

namespace tonvara::audio {

struct Mp3StreamInfo {
  int version = 1;       // 1 MPEG-1, 0 MPEG-2 and MPEG-2.5 (as LAME counts)
  int sample_rate = 44100;
  int channel_mode = 0;  // header bits: 0 stereo, 1 joint, 2 dual channel, 3 mono
  bool copyright = false;
  bool original = true;
  int emphasis = 0;      // header bits
  int bitrate_kbps = 0;  // of the audio frames
  int lowpass_hz = 0;
  int quality = 0;       // the tag's quality field
};

// Whether LAME's own tag fits into a frame at the stream's constant bit rate
// (LAME leaves it out otherwise).
bool LameTagFits(int version, int sample_rate, int bitrate_kbps, bool mono, bool crc);

// Bytes of the Info frame for the stream: the smallest whole frame that
// holds it.
int InfoFrameSize(const Mp3StreamInfo& stream);

// The finished Info frame. `frames` and `audio_bytes` count the audio frames
// after it; `audio_crc` is the CRC-16 of those bytes.
std::vector<unsigned char> BuildInfoFrame(const Mp3StreamInfo& stream, uint32_t frames, uint64_t audio_bytes,
                                          uint16_t audio_crc, int delay, int padding);

// CRC-16 (polynomial 0x8005, reflected, as the tag's CRC fields use it).
uint16_t Crc16(uint16_t crc, const unsigned char* data, std::size_t size);

}  // namespace tonvara::audio
