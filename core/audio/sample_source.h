// A decoder that hands out a file's samples as interleaved floats.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonvara::audio {

class SampleSource {
 public:
  virtual ~SampleSource() = default;
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;
  // Bits of each sample as the file holds it: the integer depth of PCM and
  // lossless streams (8 .. 32), 32 or 64 for float PCM, 0 for lossy codecs
  // and wherever the file does not say.
  virtual int SampleBits() const { return 0; }
  // Appends the next decoded frames to out; false once nothing is left.
  virtual bool Decode(std::vector<float>& out) = 0;
  // The name of the container as the decoder knows it ("mp3", "ogg", ...).
  virtual std::string Container() const = 0;
  // Frames the whole file decodes to, as the file states them without
  // decoding; empty when only a decode can tell. Leaves the source unread.
  virtual std::optional<int64_t> StatedFrames() = 0;
  // Frames the whole file decodes to, counted by decoding without keeping
  // the samples. Uses up this source: open a new one to read.
  virtual int64_t CountFrames() = 0;
};

// VOX (headerless Dialogic ADPCM, mono) at the given rate through libsndfile.
std::unique_ptr<SampleSource> OpenVoxSource(const std::string& path, int rate);
// Ogg Vorbis through libvorbisfile; nullptr for any other file, and for a
// chained file whose links differ in rate or channels.
std::unique_ptr<SampleSource> OpenVorbisSource(const std::string& path);
// MP3, WAV, FLAC, Ogg Opus and MP4 files whose headers state their format and exact length:
// known without opening a decoder, which opens (FFmpeg) at the first
// Decode. nullptr when the headers give no exact answer.
std::unique_ptr<SampleSource> OpenHeaderSource(const std::string& path);
// Everything else through FFmpeg.
std::unique_ptr<SampleSource> OpenFfmpegSource(const std::string& path);

}  // namespace tonvara::audio
