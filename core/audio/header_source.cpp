// MP3, WAV, FLAC, Ogg Opus and MP4 files whose headers state their format and exact length are
// opened from those headers alone: listing a folder needs no more, and
// FFmpeg's own opening (its probing of the first packets) costs far more
// than the header walk. The decoder is opened when the first samples are
// wanted, and must find the format the headers gave.
#include <algorithm>
#include <utility>

#include "core/audio/audio_error.h"
#include "core/audio/id3_guard.h"
#include "core/audio/mapped_file.h"
#include "core/audio/sample_source.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

class HeaderSource : public SampleSource {
 public:
  HeaderSource(std::string path, std::string container, const StatedLength& length)
      : path_(std::move(path)), container_(std::move(container)), length_(length) {}

  int Rate() const override { return length_.rate; }
  int Channels() const override { return length_.channels; }
  int SampleBits() const override { return length_.bits; }
  std::string Container() const override { return container_; }
  std::optional<int64_t> StatedFrames() override { return length_.frames; }
  int64_t CountFrames() override { return length_.frames; }

  bool Decode(std::vector<float>& out) override { return Decoder().Decode(out); }

 private:
  SampleSource& Decoder() {
    if (!decoder_) {
      auto decoder = OpenFfmpegSource(path_);
      if (decoder->Rate() != length_.rate || decoder->Channels() != length_.channels)
        Fail(path_, messages::Id::HeaderFormatMismatch);
      decoder_ = std::move(decoder);
    }
    return *decoder_;
  }

  std::string path_;
  std::string container_;
  StatedLength length_;
  std::unique_ptr<SampleSource> decoder_;
};

// A FLAC stream, after an ID3v2 tag or not: never walked as MP3 frames.
bool IsFlac(const MappedFile& file) {
  std::size_t at = 0;
  const uint8_t* d = file.Data();
  if (file.Has(0, 10) && std::equal(d, d + 3, "ID3"))
    at = 10 + ((std::size_t{d[6] & 0x7Fu} << 21) | (std::size_t{d[7] & 0x7Fu} << 14) | (std::size_t{d[8] & 0x7Fu} << 7) |
               (d[9] & 0x7Fu));
  return file.Has(at, 4) && std::equal(d + at, d + at + 4, "fLaC");
}

bool Plausible(const StatedLength& length, std::size_t fileSize) {
  return length.rate > 0 && length.channels > 0 && PlausibleFrames(length.frames, fileSize);
}

}  // namespace

// No codec whose length a file states packs more frames than this into
// one byte of the file: Opus at most 5760 a packet of a byte or more, Vorbis
// 4096 a packet, FLAC 65535 a frame of a dozen bytes or more, ALAC 4096 and
// AAC 1024 a packet, MP3 1152 a frame of 24 bytes or more, PCM one or less.
// A stated length beyond it is damage: the file is counted by a decode
// rather than read out to that length with silence (3 kB and 8 kB Ogg files
// once stated 596 hours).
bool PlausibleFrames(int64_t frames, uintmax_t fileSize) {
  constexpr uintmax_t MostFramesPerByte = 8192;
  return frames >= 0 && static_cast<uintmax_t>(frames) <= fileSize * MostFramesPerByte;
}

std::unique_ptr<SampleSource> OpenHeaderSource(const std::string& path) {
  std::optional<StatedLength> length;
  std::string container;
  std::size_t fileSize = 0;
  {
    const MappedFile file(path);
    if (!file.Valid()) return nullptr;
    fileSize = file.Size();
    // Each file is tried only as what its first bytes say it is.
    const uint8_t* d = file.Data();
    const bool ogg = file.Has(0, 4) && std::equal(d, d + 4, "OggS");
    const bool mp4 = file.Has(0, 8) && std::equal(d + 4, d + 8, "ftyp");
    if ((length = FlacStatedLength(file))) {
      container = "flac";
    } else if (ogg || mp4) {
      if (ogg && (length = OpusStatedLength(file))) container = "ogg";
      if (mp4 && (length = Mp4StatedLength(file))) container = "mov,mp4,m4a,3gp,3g2,mj2";
    } else if (!IsFlac(file)) {
      if ((length = WavStatedLength(file))) {
        container = "wav";
      } else if ((length = Mp3StatedLength(file))) {
        container = "mp3";
      }
    }
  }
  if (!length || !Plausible(*length, fileSize)) return nullptr;
  // A tag FFmpeg is not given is not opened here either: the decoder's
  // opening refuses it with its own message.
  if (container == "mp3" && OversizedId3Tag(path)) return nullptr;
  return std::make_unique<HeaderSource>(path, container, *length);
}

}  // namespace tonvara::audio
