#include "core/audio/audio_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/audio/audio_error.h"
#include "core/audio/full_scale.h"
#include "core/audio/output_file.h"
#include "core/audio/resampler.h"
#include "core/audio/sample_source.h"

using namespace tonvara::audio;

namespace {

std::string LowerExtension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

TAudioFile2::TAudioFile2() = default;

TAudioFile2::~TAudioFile2() { AbandonWriter(); }

void TAudioFile2::CheckCanOpen(const std::string& name) const {
  if (!enabled_) Fail(name, messages::Id::AudioObjectDisabled);
  if (IsOpen()) Fail(name, messages::Id::AudioObjectBusy);
}

void TAudioFile2::OpenRead(const std::string& name, int32_t, int32_t) {
  CheckCanOpen(name);
  ResetReader();
  auto source = OpenSource(name);
  CheckReadableRate(name, source->Rate());
  // The length the file states; only a file that states none exactly is
  // counted by a decoding pass, on a second decoder.
  const std::optional<int64_t> stated = source->StatedFrames();
  const int64_t count = stated ? *stated : OpenSource(name)->CountFrames();
  rate_ = source->Rate();
  channels_ = source->Channels();
  bits_ = source->SampleBits();
  sample_count_ = count;
  source_ = std::move(source);
  read_name_ = name;
}

std::unique_ptr<SampleSource> TAudioFile2::OpenSource(const std::string& name) const {
  if (LowerExtension(name) == ".vox") return OpenVoxSource(name, settings_.vox_rate);
  if (auto stated = OpenHeaderSource(name)) return stated;
  if (auto vorbis = OpenVorbisSource(name)) return vorbis;
  return OpenFfmpegSource(name);
}

void TAudioFile2::Rewind() {
  if (!source_) Fail(read_name_, messages::Id::NoSourceOpen);
  auto source = OpenSource(read_name_);
  if (source->Rate() != rate_ || source->Channels() != channels_) Fail(read_name_, messages::Id::SourceChanged);
  source_ = std::move(source);
  pending_.clear();
  pending_pos_ = 0;
  delivered_ = 0;
  source_ended_ = false;
}

// A rate outside what real recordings use is a damaged or hostile header: a
// 44 KB file claiming 1 Hz would become gigabytes at any output rate.
void TAudioFile2::CheckReadableRate(const std::string& name, int rate) {
  if (rate < MinReadRate || rate > MaxReadRate)
    Fail(name, messages::Message(messages::Id::UnsupportedReadRate,
                                  {std::to_string(rate), std::to_string(MinReadRate), std::to_string(MaxReadRate)}));
}

void TAudioFile2::ResetReader() {
  source_.reset();
  read_name_.clear();
  pending_.clear();
  pending_pos_ = 0;
  delivered_ = 0;
  source_ended_ = false;
  sample_count_ = 0;
  rate_ = 0;
  channels_ = 0;
  bits_ = 0;
}

int32_t TAudioFile2::DurationMs() const {
  if (rate_ <= 0 || sample_count_ <= 0) return 0;
  int64_t ms = (sample_count_ * 1000 + rate_ / 2) / rate_;
  return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

// Decodes straight into the block, after what was left over from the last
// call; what a decoder step gives beyond the block waits for the next call.
// So even a whole-file block is built without a second copy.
TSampleBlock TAudioFile2::ReadSamples(int64_t frames) {
  if (!source_ || frames <= 0) return {};
  // Never more than the count promised, so SampleCount and the blocks agree.
  frames = std::min(frames, sample_count_ - delivered_);
  if (frames <= 0) return {};
  const std::size_t wanted = static_cast<std::size_t>(frames) * channels_;
  std::vector<float> samples;
  samples.reserve(wanted);
  const std::size_t fromPending = std::min(wanted, pending_.size() - pending_pos_);
  const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(pending_pos_);
  samples.assign(first, first + static_cast<std::ptrdiff_t>(fromPending));
  pending_pos_ += fromPending;
  if (pending_pos_ == pending_.size()) {
    pending_.clear();
    pending_pos_ = 0;
  }
  while (samples.size() < wanted && !source_ended_) source_ended_ = !source_->Decode(samples);
  // A damaged file can end before the length its headers state (frames the
  // decoder had to drop): the rest of that length is silence, so the file
  // is as long as it was listed and fades and outputs end where promised.
  if (samples.size() < wanted && source_ended_) samples.resize(wanted, 0.0f);
  if (samples.size() > wanted) {
    pending_.assign(samples.begin() + static_cast<std::ptrdiff_t>(wanted), samples.end());
    pending_pos_ = 0;
    samples.resize(wanted);
  }
  samples.resize(samples.size() - samples.size() % channels_);
  TSampleBlock block;
  block.SetChannels(channels_);
  block.Samples() = std::move(samples);
  delivered_ += block.Frames();
  return block;
}

void TAudioFile2::SetInputFormat(int32_t rate, int32_t channels) {
  if (sink_) return;  // an open writer keeps the format it was opened with
  input_rate_ = rate;
  input_channels_ = channels;
}

void TAudioFile2::SetInputSampleBits(int32_t bits) {
  if (sink_) return;
  input_bits_ = bits;
}

void TAudioFile2::SetWavFormat(int32_t rate, int32_t channels, int32_t bits) {
  settings_.wav_rate = rate;
  settings_.wav_channels = channels;
  settings_.wav_bits = bits;
}

void TAudioFile2::SetVoxFormat(int32_t rate) { settings_.vox_rate = rate; }
void TAudioFile2::SetWmaProfile(int32_t number) { settings_.wma_profile = number; }

void TAudioFile2::SetOggFormat(int32_t rate, int32_t channels, int32_t bitrate, int32_t minimum,
                               int32_t maximum, int16_t quality) {
  settings_.ogg_rate = rate;
  settings_.ogg_channels = channels;
  settings_.ogg_bitrate = bitrate;
  settings_.ogg_minimum = minimum;
  settings_.ogg_maximum = maximum;
  settings_.ogg_quality = quality;
}

void TAudioFile2::SetMp3Encoder(IAudioFile2LameEnc* encoder) { settings_.lame = encoder; }

void TAudioFile2::SetFlacFormat(int32_t rate, int32_t bits, int32_t level) {
  settings_.flac_rate = rate;
  settings_.flac_bits = bits;
  settings_.flac_level = level;
}

void TAudioFile2::SetOpusFormat(int32_t kbps, int32_t mode, bool voice) {
  settings_.opus_kbps = kbps;
  settings_.opus_mode = mode;
  settings_.opus_voice = voice;
}

void TAudioFile2::SetAacFormat(int32_t kbps) { settings_.aac_kbps = kbps; }

void TAudioFile2::OpenWrite(const std::string& name, int32_t) {
  CheckCanOpen(name);
  if (input_rate_ <= 0 || input_channels_ <= 0) Fail(name, messages::Id::InputFormatInvalid);
  std::string ext = LowerExtension(name);
  using Opener = std::unique_ptr<SampleSink> (*)(const SinkTarget&, const OutputSettings&);
  Opener opener = nullptr;
  if (ext == ".wav") opener = OpenWavSink;
  else if (ext == ".vox") opener = OpenVoxSink;
  else if (ext == ".mp3") opener = OpenMp3Sink;
  else if (ext == ".ogg") opener = OpenOggSink;
  else if (ext == ".wma") opener = OpenWmaSink;
  else if (ext == ".flac") opener = OpenFlacSink;
  else if (ext == ".opus") opener = OpenOpusSink;
  else if (ext == ".m4a") opener = OpenAacSink;
  else Fail(name, messages::Id::UnsupportedOutputFormat);
  auto output = std::make_unique<OutputFile>(name);
  SinkTarget target{output->TemporaryPath(), name, input_rate_, input_channels_, input_bits_};
  auto sink = opener(target, settings_);
  resampler_ = std::make_unique<Resampler>(name, input_rate_, input_channels_, sink->Rate(), sink->Channels());
  output_ = std::move(output);
  sink_ = std::move(sink);
  clipped_ = 0;
}

void TAudioFile2::WriteSamples(const TSampleBlock& block) {
  if (!sink_) throw AudioError(messages::Id::WriteWithoutOutput);
  if (block.Empty()) return;
  if (block.Channels() != input_channels_) {
    std::string name = output_->Name();
    AbandonWriter();
    Fail(name, messages::Id::WriteChannelsMismatch);
  }
  WriteConverted(block.Data(), block.Frames());
}

// Every sample reaches the encoder through here (Close's flush included),
// finite and within full scale: clipped before the resampler, whose filter
// then sees no wild values, and again after it, where filtering and mixing
// can overshoot. Each clipped sample is counted. When the output has the
// input's rate and channels, the (clipped) input goes to the encoder as it
// is, without a copy.
void TAudioFile2::WriteConverted(const float* samples, int64_t frames) {
  try {
    const std::size_t count = static_cast<std::size_t>(frames) * input_channels_;
    if (!tonvara::audio::WithinFullScale(samples, count)) {
      clipped_input_.assign(samples, samples + count);
      clipped_ += tonvara::audio::ClipToFullScale(clipped_input_.data(), count);
      samples = clipped_input_.data();
    }
    if (resampler_->PassesThrough()) {
      sink_->Write(samples, frames);
      return;
    }
    // A slice at a time, so the converted samples stay small whatever the
    // ratio of the rates.
    const int64_t slice = resampler_->SliceFrames();
    for (int64_t start = 0; start < frames; start += slice) {
      converted_.clear();
      resampler_->Convert(samples + start * input_channels_, std::min(slice, frames - start), converted_);
      WriteToSink();
    }
  } catch (...) {
    AbandonWriter();
    throw;
  }
}

void TAudioFile2::WriteToSink() {
  clipped_ += tonvara::audio::ClipToFullScale(converted_.data(), converted_.size());
  sink_->Write(converted_.data(), static_cast<int64_t>(converted_.size()) / sink_->Channels());
}

void TAudioFile2::AbandonWriter() {
  sink_.reset();
  resampler_.reset();
  output_.reset();
  converted_.clear();
  converted_.shrink_to_fit();
  clipped_input_.clear();
  clipped_input_.shrink_to_fit();
}

void TAudioFile2::Close() {
  if (source_) ResetReader();
  if (!sink_) return;
  try {
    converted_.clear();
    resampler_->Flush(converted_);
    WriteToSink();
    sink_->Finish();
    output_->Commit();
  } catch (...) {
    AbandonWriter();
    throw;
  }
  AbandonWriter();
}

void TAudioFile2::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    ResetReader();
    AbandonWriter();
  }
}
