// VOX reading through libsndfile. The format has no header, so the rate is
// the one the caller says the file was written at.
#include <filesystem>

#include "core/audio/audio_error.h"
#include "core/audio/sample_source.h"
#include "core/audio/sndfile_util.h"

namespace tonvara::audio {
namespace {

constexpr sf_count_t kChunkFrames = 8192;

class VoxSource : public SampleSource {
 public:
  VoxSource(const std::string& path, int rate) : rate_(rate) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) Fail(path, messages::Id::NotAFile);
    if (std::filesystem::file_size(path, ec) == 0) Fail(path, messages::Id::FileEmpty);
    if (rate <= 0) Fail(path, messages::Id::VoxRateInvalid);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
    file_.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!file_) Fail(path, messages::WithCause(messages::Id::CannotReadVox, sf_strerror(nullptr)));
    frames_ = info.frames;
  }

  int Rate() const override { return rate_; }
  int Channels() const override { return 1; }
  int SampleBits() const override { return 16; }  // Dialogic ADPCM decodes to 12-bit samples

  bool Decode(std::vector<float>& out) override {
    std::size_t start = out.size();
    out.resize(start + kChunkFrames);
    sf_count_t n = sf_readf_float(file_.get(), out.data() + start, kChunkFrames);
    out.resize(start + static_cast<std::size_t>(n > 0 ? n : 0));
    return n > 0;
  }

  std::string Container() const override { return "vox"; }
  // Two samples per byte: the header-less format states its own length.
  std::optional<int64_t> StatedFrames() override { return frames_; }
  int64_t CountFrames() override { return frames_; }

 private:
  int rate_;
  SndfilePtr file_;
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> OpenVoxSource(const std::string& path, int rate) {
  return std::make_unique<VoxSource>(path, rate);
}

}  // namespace tonvara::audio
