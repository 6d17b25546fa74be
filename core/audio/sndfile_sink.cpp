#include "core/audio/sndfile_sink.h"

#include <array>

#include "core/audio/audio_error.h"

namespace tonvara::audio {
namespace {

// The channels of 3 to 8-channel samples as the reader delivers them and
// every writer takes them (FFmpeg's default layout for the count). Stated in
// a WAV's channel mask, so that readers find each channel where it is;
// libsndfile's own choice (quad for 4, 7.1 with front-centre pairs for 8)
// would have them mixed into other places.
constexpr std::array<std::array<int, 8>, 9> kLayouts = {{
    {},
    {},
    {},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_LFE},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_REAR_CENTER},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_CENTER,
     SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT},
    {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
     SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT},
}};

}  // namespace

SndfileSink::SndfileSink(const SinkTarget& target, int rate, int channels, int format)
    : name_(target.name), rate_(rate), channels_(channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  if (!sf_format_check(&info)) Fail(name_, messages::Id::UnsupportedSampleFormat);
  file_.reset(sf_open(target.path.c_str(), SFM_WRITE, &info));
  if (!file_) Fail(name_, messages::WithCause(messages::Id::CannotCreateOutputFile, sf_strerror(nullptr)));
  // Samples beyond full scale are clipped instead of wrapping round.
  sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const int type = format & SF_FORMAT_TYPEMASK;
  if ((type == SF_FORMAT_WAV || type == SF_FORMAT_RF64) && channels >= 3 && channels <= 8) {
    std::array<int, 8> layout = kLayouts[static_cast<std::size_t>(channels)];
    sf_command(file_.get(), SFC_SET_CHANNEL_MAP_INFO, layout.data(), static_cast<int>(sizeof(int)) * channels);
  }
  // An RF64 file that stays below 4 GiB is closed as an ordinary WAV.
  if (type == SF_FORMAT_RF64) sf_command(file_.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  pairs_ = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VOX_ADPCM;
}

void SndfileSink::Write(const float* samples, int64_t frames) {
  if (frames <= 0) return;
  if (!pairs_) return WriteFrames(samples, frames);
  joined_.clear();
  if (has_held_) joined_.push_back(held_);
  joined_.insert(joined_.end(), samples, samples + frames);
  has_held_ = joined_.size() % 2 != 0;
  if (has_held_) {
    held_ = joined_.back();
    joined_.pop_back();
  }
  WriteFrames(joined_.data(), static_cast<int64_t>(joined_.size()));
}

void SndfileSink::WriteFrames(const float* samples, int64_t frames) {
  if (frames <= 0) return;
  // libsndfile may report a VOX count rounded up to a whole byte; fewer
  // than asked is the failure. Its VOX encoder only logs a short write of the
  // system, so the file's error state is checked as well.
  if (sf_writef_float(file_.get(), samples, frames) < frames || sf_error(file_.get()) != SF_ERR_NO_ERROR)
    Fail(name_, messages::WithCause(messages::Id::WriteFailed, sf_strerror(file_.get())));
}

void SndfileSink::Finish() {
  // The odd last VOX sample takes one byte, padded with silence.
  if (has_held_) WriteFrames(&held_, 1);
  has_held_ = false;
  sf_write_sync(file_.get());
  if (sf_error(file_.get()) != SF_ERR_NO_ERROR)
    Fail(name_, messages::WithCause(messages::Id::WriteFailed, sf_strerror(file_.get())));
  int r = sf_close(file_.release());
  if (r != 0) Fail(name_, messages::WithCause(messages::Id::CannotFinishOutputFile, sf_error_number(r)));
}

}  // namespace tonvara::audio
