// Loudness measurement after EBU R128 through libebur128: integrated
// loudness, loudness range, sample peak and true peak of one stream, and of
// several streams taken together as one album.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/audio.h"

namespace tonvara::audio {

// A stream's loudness figures. Silence (and a stream too short for one
// 400 ms block) has no integrated loudness: `integrated` is then -infinity
// and HasLoudness() false.
struct LoudnessFigures {
  double integrated = 0;  // LUFS
  double range = 0;       // LU
  double samplePeak = 0;  // linear, 1.0 = full scale
  double truePeak = 0;    // linear, 1.0 = full scale
  bool HasLoudness() const;
  double SamplePeakDb() const;  // dBFS; -infinity for silence
  double TruePeakDb() const;    // dBTP; -infinity for silence
};

// Measures one stream fed block by block. It keeps one number per 100 ms
// of audio (about 1 MB an hour), never the audio itself.
class LoudnessMeter {
 public:
  // Without `truePeak` the true peak is not computed (it costs more than
  // everything else together) and reads as the sample peak; without `range`
  // the loudness range is not kept (a quarter of the rest) and reads 0.
  LoudnessMeter(int32_t rate, int32_t channels, bool truePeak = true, bool range = true);
  ~LoudnessMeter();
  LoudnessMeter(LoudnessMeter&&) noexcept;
  LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

  void Add(const TSampleBlock& block);
  void Add(const float* interleaved, int64_t frames);
  LoudnessFigures Figures() const;
  // The figures of all meters together, as one programme.
  static LoudnessFigures Album(const std::vector<const LoudnessMeter*>& meters);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The meter of the whole file at `path`, read by `reader` (opened and closed
// here). Throws AudioError when the file cannot be read or holds no audio.
LoudnessMeter MeterFile(IAudioFile2& reader, const std::string& path);

}  // namespace tonvara::audio
