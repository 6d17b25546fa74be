// VOX output: headerless Dialogic ADPCM, mono, at the SetVoxFormat rate.
#include "core/audio/audio_error.h"
#include "core/audio/sndfile_sink.h"

namespace tonvara::audio {

std::unique_ptr<SampleSink> OpenVoxSink(const SinkTarget& target, const OutputSettings& settings) {
  if (settings.vox_rate <= 0) Fail(target.name, messages::Id::VoxRateInvalid);
  return std::make_unique<SndfileSink>(target, settings.vox_rate, 1, SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM);
}

}  // namespace tonvara::audio
