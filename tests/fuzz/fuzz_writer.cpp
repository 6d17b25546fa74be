// The audio component's writer on any samples: the input's bytes taken as
// 32-bit floats just as they lie (so NaN, infinities, values like 1e30 and
// denormals all occur), after two bytes that choose the channel count and
// the input rate, written through every output format. Every write must
// end in a finished file with no temporary file left, and the writer must
// count at least every sample that was not a number or beyond full scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/audio/audio.h"
#include "core/audio/audio_file.h"
#include "core/audio/lame_encoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kRates[] = {8000, 22050, 44100, 48000, 96000};
constexpr const char* kExtensions[] = {".mp3", ".wav", ".wma", ".ogg", ".vox"};
constexpr std::int64_t kSliceFrames = 1000;

std::int64_t Wild(const TSampleBlock& block) {
  std::int64_t n = 0;
  for (const float v : block.Samples()) n += !(v >= -1.0f && v <= 1.0f);
  return n;
}

void WriteAll(const TSampleBlock& block, int rate, const char* extension) {
  const std::string path = (fuzz::ScratchDir() / (std::string("output") + extension)).string();
  std::filesystem::remove(path);
  TAudioFile2 writer;
  TAudioFile2LameEnc encoder;
  writer.SetEnabled(true);
  writer.SetMp3Encoder(&encoder);
  writer.SetWavFormat(0, 0, 16);
  writer.SetWmaProfile(13);
  writer.SetOggFormat(0, 0, 0, 0, 0, 300);
  writer.SetInputFormat(rate, block.Channels());
  try {
    writer.OpenWrite(path, 0);
    for (std::int64_t start = 0; start < block.Frames(); start += kSliceFrames) {
      const std::int64_t frames = std::min(kSliceFrames, block.Frames() - start);
      TSampleBlock slice(block.Channels(), frames);
      std::memcpy(slice.Data(), block.Data() + start * block.Channels(),
                  static_cast<std::size_t>(frames * block.Channels()) * sizeof(float));
      writer.WriteSamples(slice);
    }
    writer.Close();
  } catch (const AudioError& e) {
    fuzz::Fail(std::string("writing ") + extension + " failed: " + e.what());
  }
  if (writer.ClippedSamples() < Wild(block)) fuzz::Fail(std::string("clipped samples not all counted for ") + extension);
  if (fuzz::FileBytes(path).empty() && block.Frames() > 0 && std::string(extension) != ".vox")
    fuzz::Fail(std::string("an empty output for ") + extension);
  std::filesystem::remove(path);
  if (fuzz::ScratchFileCount() != 0) fuzz::Fail(std::string("a temporary file was left by ") + extension);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int channels = 1 + data[0] % 6;
  const int rate = kRates[data[1] % std::size(kRates)];
  const std::size_t samples = (size - 2) / sizeof(float);
  const std::int64_t frames = static_cast<std::int64_t>(samples) / channels;
  TSampleBlock block(channels, frames);
  if (frames > 0) std::memcpy(block.Data(), data + 2, static_cast<std::size_t>(frames * channels) * sizeof(float));
  for (const char* extension : kExtensions) WriteAll(block, rate, extension);
  return 0;
}
