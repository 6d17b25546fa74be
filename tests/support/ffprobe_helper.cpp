/*
 * Runs FFmpeg's command-line tools through the shell with popen and system, and turns their text
 * output into numbers, tags, samples and loudness figures. RunAndCapture reads a command's
 * standard output to the end. KeyValues and Number parse the key=value lines ffprobe prints with
 * its default writer. Every path parameter passes through ShellQuote before it is joined into a
 * command line.
 */
#include "tests/support/ffprobe_helper.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace tonvara::test {
namespace {

// Lets unique_ptr close a popen stream with pclose, which also waits for the command to end.
struct PipeCloser {
  void operator()(FILE* f) const { pclose(f); }
};

// Only standard output is captured, so the commands here send standard error to /dev/null or merge
// it with 2>&1; an empty result means popen failed or the command printed nothing.
std::string RunAndCapture(const std::string& command) {
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) return {};
  std::string out;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// Lines without '=' are skipped, and only the first '=' splits, so a value may itself contain '='.
std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // The stream's entries come first; keep them over the container's.
    values.emplace(key, line.substr(eq + 1));
  }
  return values;
}

// A missing key gives 0, and so does text atoll cannot read, such as N/A.
int64_t Number(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return 0;
  return std::atoll(it->second.c_str());
}

}  // namespace

FfmpegLoudnessFigures FfmpegLoudness(const std::string& path) {
  const std::string log = RunAndCapture("ffmpeg -nostdin -hide_banner -nostats -i " + ShellQuote(path) +
                                        " -af ebur128=peak=true -f null - 2>&1");
  FfmpegLoudnessFigures figures;
  // rfind takes the last Summary block, and each label is searched only after it, so earlier log
  // text with the same labels is not matched.
  const auto summary = log.rfind("Summary:");
  if (summary == std::string::npos) return figures;
  auto value = [&](const std::string& label, double& out) {
    const auto at = log.find(label, summary);
    if (at == std::string::npos) return false;
    out = std::strtod(log.c_str() + at + label.size(), nullptr);
    return true;
  };
  // The && chain stops at the first missing label, so ok is true only when all three were found;
  // strtod yields 0 for unreadable text without failing.
  figures.ok = value("I:", figures.integrated) && value("LRA:", figures.range) && value("Peak:", figures.truePeak);
  return figures;
}

std::map<std::string, std::string> FfprobeTags(const std::string& path) {
  const std::string text = RunAndCapture("ffprobe -v error -select_streams a:0 -show_entries "
                                         "format_tags:stream_tags -of default=noprint_wrappers=1 " +
                                         ShellQuote(path) + " 2>/dev/null");
  std::map<std::string, std::string> tags;
  for (const auto& [key, value] : KeyValues(text)) {
    // Default output names tags like TAG:title; the part after the first colon is kept and
    // upper-cased, and emplace keeps the first of two keys that meet under one name.
    std::string name = key.substr(key.find(':') == std::string::npos ? 0 : key.find(':') + 1);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tags.emplace(name, value);
  }
  return tags;
}

std::string CommandOutput(const std::string& command) { return RunAndCapture(command); }

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Inside single quotes only the quote itself is special, so it becomes '\'' (close, escaped
    // quote, reopen); for example, it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

ProbedAudio ProbeAudio(const std::string& path) {
  std::string stream = RunAndCapture(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels,bits_per_sample,bits_per_raw_sample,bit_rate,duration_ts "
      "-of default=noprint_wrappers=1 " + ShellQuote(path) + " 2>/dev/null");
  std::string format = RunAndCapture(
      "ffprobe -v error -show_entries format=format_name,duration,bit_rate "
      "-of default=noprint_wrappers=1 " + ShellQuote(path) + " 2>/dev/null");
  auto s = KeyValues(stream);
  auto f = KeyValues(format);
  ProbedAudio probed;
  // A missing codec_name means no audio stream was reported, and the other fields keep their zero
  // defaults.
  probed.ok = s.count("codec_name") > 0;
  if (!probed.ok) return probed;
  probed.codec_name = s["codec_name"];
  probed.format_name = f["format_name"];
  probed.sample_rate = static_cast<int>(Number(s, "sample_rate"));
  probed.channels = static_cast<int>(Number(s, "channels"));
  probed.bits_per_sample = static_cast<int>(Number(s, "bits_per_sample"));
  probed.bits_per_raw_sample = static_cast<int>(Number(s, "bits_per_raw_sample"));
  probed.duration_ts = Number(s, "duration_ts");
  probed.bit_rate = Number(s, "bit_rate");
  // When the stream reports no bit rate, the container's overall rate is used.
  if (probed.bit_rate == 0) probed.bit_rate = Number(f, "bit_rate");
  probed.duration = std::atof(f["duration"].c_str());
  return probed;
}

std::vector<float> FfmpegDecodedSamples(const std::string& path) {
  std::string raw = RunAndCapture("ffmpeg -v error -nostdin -i " + ShellQuote(path) +
                                  " -map 0:a:0 -f f32le -c:a pcm_f32le - 2>/dev/null");
  // Integer division drops any trailing bytes short of a whole float.
  std::vector<float> samples(raw.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  return samples;
}

int64_t FfmpegDecodedFrames(const std::string& path) {
  ProbedAudio probed = ProbeAudio(path);
  if (!probed.ok || probed.channels <= 0) return -1;
  // Counts bytes as they stream in instead of keeping them, so a long file needs no large buffer.
  std::unique_ptr<FILE, PipeCloser> pipe(popen(("ffmpeg -v error -nostdin -i " + ShellQuote(path) +
                                                " -map 0:a:0 -f f32le -c:a pcm_f32le - 2>/dev/null")
                                                   .c_str(),
                                               "r"));
  if (!pipe) return -1;
  int64_t bytes = 0;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) bytes += static_cast<int64_t>(n);
  // Each sample is a 4-byte float, so a frame is 4 times the channel count: 2 channels and 352800
  // bytes give 44100 frames.
  return bytes / (4 * probed.channels);
}

bool RunFfmpeg(const std::string& arguments) {
  // -n makes ffmpeg refuse to overwrite an existing output rather than prompt, and system returns
  // 0 only for a zero exit status.
  std::string command = "ffmpeg -v error -nostdin -n " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace tonvara::test
