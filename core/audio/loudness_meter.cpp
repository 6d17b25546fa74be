/*
 * Wraps libebur128 so that each LoudnessMeter owns one library state, which is fed interleaved
 * float frames in bounded parts and read out as LoudnessFigures. The library handle lives in the
 * private State, whose destructor frees it, so a meter can be moved but not copied. Figures is
 * Album over the single meter, so one stream and several streams go through the same library calls
 * for loudness, range and peaks. MeterFile opens a file with a reader, feeds all of it to a new
 * meter, and closes the reader on success and on failure alike.
 */
#include "core/audio/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/audio/audio_error.h"

namespace tonvara::audio {

namespace {

// Without the library's histogram mode, whose 0.1 LU bins would round every
// figure: the exact mode keeps one number per 100 ms block, about 1 MB an
// hour, against the hundreds of megabytes of the decoded audio.
constexpr int Modes = EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK;
// Frames per library call: 40000 frames are fed as 16384, 16384 and 7232.
constexpr int64_t FeedFrames = 16384;

// 1.0 gives 0 dB and 0.5 about -6.02 dB; zero or below gives -infinity instead of taking a log.
double ToDb(double linear) {
  return linear > 0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

}  // namespace

bool LoudnessFigures::HasLoudness() const { return std::isfinite(integrated); }
double LoudnessFigures::SamplePeakDb() const { return ToDb(samplePeak); }
double LoudnessFigures::TruePeakDb() const { return ToDb(truePeak); }

struct LoudnessMeter::State {
  ebur128_state* handle = nullptr;
  ~State() {
    if (handle) ebur128_destroy(&handle);
  }
};

LoudnessMeter::LoudnessMeter(int32_t rate, int32_t channels, bool truePeak, bool range)
    : state_(std::make_unique<State>()) {
  // Checked before the casts to unsigned, which would turn a negative count into a huge one.
  if (rate <= 0 || channels <= 0) throw AudioError(messages::Id::LoudnessFormatInvalid);
  const int modes = Modes | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0) | (range ? EBUR128_MODE_LRA : 0);
  state_->handle = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), modes);
  if (!state_->handle) throw AudioError(messages::Id::LoudnessOutOfMemory);
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::Add(const TSampleBlock& block) { Add(block.Data(), block.Frames()); }

// The library takes at most a few seconds per call without growing its
// buffers, so long blocks are fed in parts.
void LoudnessMeter::Add(const float* interleaved, int64_t frames) {
  const auto channels = static_cast<int64_t>(state_->handle->channels);
  for (int64_t start = 0; start < frames; start += FeedFrames) {
    const int64_t count = std::min(FeedFrames, frames - start);
    // Offsets are counted in samples, because each frame holds one value per channel.
    if (ebur128_add_frames_float(state_->handle, interleaved + start * channels, static_cast<size_t>(count)) !=
        EBUR128_SUCCESS)
      throw AudioError(messages::Id::LoudnessFailed);
  }
}

LoudnessFigures LoudnessMeter::Figures() const { return Album({this}); }

LoudnessFigures LoudnessMeter::Album(const std::vector<const LoudnessMeter*>& meters) {
  LoudnessFigures figures;
  std::vector<ebur128_state*> handles;
  for (const LoudnessMeter* meter : meters) handles.push_back(meter->state_->handle);
  // With no meters there is no loudness, as for silence, so HasLoudness reports false.
  if (handles.empty()) {
    figures.integrated = -std::numeric_limits<double>::infinity();
    return figures;
  }
  if (ebur128_loudness_global_multiple(handles.data(), handles.size(), &figures.integrated) != EBUR128_SUCCESS)
    throw AudioError(messages::Id::LoudnessFailed);
  // If the range query fails, as when the meters were built without range, the range is left at 0
  // instead of throwing.
  if (ebur128_loudness_range_multiple(handles.data(), handles.size(), &figures.range) != EBUR128_SUCCESS)
    figures.range = 0;
  // The library reports the loudness of silence as -HUGE_VAL already; a
  // range without gated blocks is 0.
  if (!std::isfinite(figures.range)) figures.range = 0;
  for (ebur128_state* handle : handles) {
    for (unsigned c = 0; c < handle->channels; ++c) {
      double sample = 0, truePeak = 0;
      ebur128_sample_peak(handle, c, &sample);
      // Without true-peak mode, truePeak stays 0, and the max with the sample peak below makes it
      // read as the sample peak.
      if ((handle->mode & EBUR128_MODE_TRUE_PEAK) == EBUR128_MODE_TRUE_PEAK) ebur128_true_peak(handle, c, &truePeak);
      figures.samplePeak = std::max(figures.samplePeak, sample);
      figures.truePeak = std::max({figures.truePeak, truePeak, sample});
    }
  }
  return figures;
}

LoudnessMeter MeterFile(IAudioFile2& reader, const std::string& path) {
  // Any file still open is closed first, so the reader starts afresh.
  if (reader.IsOpen()) reader.Close();
  reader.OpenRead(path, 0, 1);
  try {
    LoudnessMeter meter(reader.StreamSampleRate(), reader.StreamChannels());
    int64_t frames = 0;
    // Reads 65536 frames at a time until an empty block marks the end.
    for (TSampleBlock block = reader.ReadSamples(65536); !block.Empty(); block = reader.ReadSamples(65536)) {
      meter.Add(block);
      frames += block.Frames();
    }
    if (frames == 0) Fail(path, messages::Id::NoReadableAudio);
    reader.Close();
    return meter;
  } catch (...) {
    reader.Close();
    throw;
  }
}

}  // namespace tonvara::audio
