// Ogg Vorbis reading through libvorbisfile, the format's reference decoder:
// the length is the last granule position less the first audio granule,
// known at open without decoding, and decoding delivers exactly that many
// frames (FFmpeg loses the last 128 frames of a stream on one page).
#include <vorbis/vorbisfile.h>

#include <array>
#include <filesystem>

#include "core/audio/audio_error.h"
#include "core/audio/sample_source.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

constexpr int kChunkFrames = 4096;

// Vorbis orders up to eight channels its own way; the reader hands them out
// in the WAVE order that FFmpeg's decoders use: output channel i takes
// Vorbis channel kOrder[channels - 1][i].
constexpr std::array<std::array<int, 8>, 8> kOrder{{{0},
                                                    {0, 1},
                                                    {0, 2, 1},
                                                    {0, 1, 2, 3},
                                                    {0, 2, 1, 3, 4},
                                                    {0, 2, 1, 5, 3, 4},
                                                    {0, 2, 1, 6, 5, 3, 4},
                                                    {0, 2, 1, 7, 5, 6, 3, 4}}};

class VorbisSource : public SampleSource {
 public:
  // Takes over a file that ov_fopen opened.
  VorbisSource(const std::string& path, std::unique_ptr<OggVorbis_File> file)
      : path_(path), owned_(std::move(file)), file_(*owned_) {
    const vorbis_info* info = ov_info(&file_, -1);
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
    total_ = ov_pcm_total(&file_, -1);
  }
  ~VorbisSource() override { ov_clear(&file_); }
  VorbisSource(const VorbisSource&) = delete;
  VorbisSource& operator=(const VorbisSource&) = delete;

  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }
  std::string Container() const override { return "ogg"; }

  bool Decode(std::vector<float>& out) override {
    while (true) {
      float** pcm = nullptr;
      int link = 0;
      const long n = ov_read_float(&file_, &pcm, kChunkFrames, &link);
      if (n == OV_HOLE) continue;  // a damaged or missing page: go on after it
      if (n < 0) Fail(path_, messages::Message(messages::Id::WithCause, {messages::Id::DecodingFailed, messages::Id::DamagedVorbisData}));
      if (n == 0) return false;
      Interleave(pcm, n, out);
      return true;
    }
  }

  std::optional<int64_t> StatedFrames() override { return total_; }
  int64_t CountFrames() override { return total_; }

 private:
  void Interleave(float** pcm, long frames, std::vector<float>& out) const {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_));
    float* dst = out.data() + start;
    for (int c = 0; c < channels_; ++c) {
      const int from = channels_ <= 8 ? kOrder[static_cast<std::size_t>(channels_ - 1)][static_cast<std::size_t>(c)] : c;
      const float* src = pcm[from];
      for (long f = 0; f < frames; ++f) dst[f * channels_ + c] = src[f];
    }
  }

  std::string path_;
  std::unique_ptr<OggVorbis_File> owned_;  // stays where libvorbisfile set it up
  OggVorbis_File& file_;
  int rate_ = 0;
  int channels_ = 0;
  int64_t total_ = 0;
};

// Every link of a chained file must share one rate and channel count, as a
// reader's blocks do; otherwise FFmpeg reads the file.
bool OneFormat(OggVorbis_File& file) {
  const vorbis_info* first = ov_info(&file, 0);
  if (!first || first->rate <= 0 || first->channels <= 0) return false;
  for (long link = 1; link < ov_streams(&file); ++link) {
    const vorbis_info* info = ov_info(&file, static_cast<int>(link));
    if (!info || info->rate != first->rate || info->channels != first->channels) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SampleSource> OpenVorbisSource(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto file = std::make_unique<OggVorbis_File>();
  const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
  if (ec || ov_fopen(path.c_str(), file.get()) != 0) return nullptr;
  // The length is the last page's granule position; one beyond what the
  // file's bytes can hold is damage, and FFmpeg's reader counts the file.
  // libvorbisfile leaves a chained file at its last link after open; a seek
  // to the start puts it back on the first.
  if (!ov_seekable(file.get()) || !OneFormat(*file) || !PlausibleFrames(ov_pcm_total(file.get(), -1), fileSize) ||
      (ov_streams(file.get()) > 1 && ov_pcm_seek(file.get(), 0) != 0)) {
    ov_clear(file.get());
    return nullptr;
  }
  return std::make_unique<VorbisSource>(path, std::move(file));
}

}  // namespace tonvara::audio
