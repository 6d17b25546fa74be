/*
 * Builds the runs' output paths from a cleaned caption and checks the disk for names already
 * present. A request's candidates are the whole name, then up to a hundred numbered stems. Each is
 * cut at a UTF-8 boundary so that it and the writer's temporary name fit the folder's name limit.
 * ChooseOutput walks them in order against the disk and the names already claimed in the run.
 * FreeOutputPath wraps that in Number mode; helpers compare modification times and name a hidden
 * replacement file.
 */
#include "core/runs/output_names.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "core/runs/list_text.h"

namespace {

constexpr int MaxNumberedNames = 100;
// The longest number suffix, "_100".
constexpr std::size_t NumberRoom = 4;
// The writers' hidden temporary name beside an output: "." + name + ".XXXXXX".
constexpr std::size_t TemporaryRoom = 8;

// Bytes a name in `folder` may have, with room left for the temporary name.
std::size_t NameRoom(const std::string& folder) {
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  // A failed or unknown pathconf falls back to 255 bytes; after TemporaryRoom that leaves 247.
  if (limit <= 0) limit = 255;
  return static_cast<std::size_t>(limit) - TemporaryRoom;
}

// At most `bytes` bytes of `text`, never ending inside a UTF-8 character.
std::string CutAtCharacter(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A name counts as taken when anything is there, a dangling link included.
bool OnDisk(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links; an error reading the status counts as free.
  const auto status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  std::string result(dot == std::string_view::npos ? name : name.substr(0, dot));
  result += extension;
  return result;
}

std::string OutputCaption(std::string_view caption) {
  std::string clean = CleanName(caption);
  // An all-dot name gives npos; the min turns that into erasing everything.
  clean.erase(0, std::min(clean.find_first_not_of('.'), clean.size()));
  return clean;
}

std::string NumberingStem(std::string_view caption) {
  const std::size_t dot = caption.find('.');
  // A leading dot would leave an empty stem, so such captions keep their whole text.
  if (dot == std::string_view::npos || dot == 0) return std::string(caption);
  return std::string(caption.substr(0, dot));
}

std::optional<std::string> FreeOutputPath(const std::string& folder, std::string_view prefix,
                                          std::string_view caption, std::string_view extension) {
  return FreeOutputPath(folder, prefix, caption, extension, {});
}

NameParts CaptionParts(std::string_view caption) {
  const std::string clean = OutputCaption(caption);
  const std::size_t dot = clean.rfind('.');
  // Example: "a.b.c" gives whole "a.b" and stem "a".
  return {dot == std::string::npos ? clean : clean.substr(0, dot), NumberingStem(clean)};
}

NameParts PatternParts(std::string name) { return {name, name}; }

namespace {

// Candidate `n` of the request: 0 the whole name, 1..100 the numbered ones.
// Stems are cut so that every candidate, and its temporary name, fits.
class Candidates {
 public:
  explicit Candidates(const OutputRequest& request)
      : base_(request.folder + request.prefix), extension_(request.extension) {
    const std::size_t fixed = request.prefix.size() + request.extension.size();
    // Room is 0 when prefix and extension alone fill the limit. Example: limit 247 with "Nor_" and
    // ".flac" leaves 238 bytes for the whole name and 234 for the stem.
    const std::size_t room = NameRoom(request.folder) > fixed ? NameRoom(request.folder) - fixed : 0;
    whole_ = CutAtCharacter(request.name.whole, room);
    stem_ = CutAtCharacter(request.name.numberingStem, room > NumberRoom ? room - NumberRoom : 0);
  }

  std::string operator[](int n) const {
    if (n == 0) return base_ + whole_ + extension_;
    return base_ + stem_ + "_" + std::to_string(n) + extension_;
  }

 private:
  std::string base_;
  std::string extension_;
  std::string whole_;
  std::string stem_;
};

}  // namespace

std::optional<OutputChoice> ChooseOutput(const OutputRequest& request,
                                         const std::function<bool(const std::string& path)>& claimed) {
  const Candidates candidates(request);
  for (int n = 0; n <= MaxNumberedNames; ++n) {
    const std::string path = candidates[n];
    if (request.existing == ExistingOutputs::Number) {
      // Number mode never returns a name that is on the disk or claimed.
      if (!OnDisk(path) && !(claimed && claimed(path))) return OutputChoice{path, false};
    } else if (!(claimed && claimed(path))) {
      // Other modes take the first name this run has not claimed and report whether a file is
      // already there.
      return OutputChoice{path, OnDisk(path)};
    }
  }
  return std::nullopt;
}

bool SourceIsNewer(const std::string& source, const std::string& output) {
  std::error_code ec;
  const auto sourceTime = std::filesystem::last_write_time(source, ec);
  // An unreadable source never counts as newer.
  if (ec) return false;
  const auto outputTime = std::filesystem::last_write_time(output, ec);
  // An output whose time cannot be read counts as older, so the source is converted again.
  return ec || sourceTime > outputTime;
}

std::string ReplacementPath(const std::string& output, std::string_view extension) {
  // One counter for the whole process, so no two calls build the same name; the process id keeps
  // other processes' names apart.
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = output.rfind('/');
  // Without a slash the name lands in the current folder.
  const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
  while (true) {
    std::string path = folder + ".tonvara-new-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
                       std::string(extension);
    // A name already on the disk is skipped by trying the next counter value.
    if (!OnDisk(path)) return path;
  }
}

std::optional<std::string> FreeOutputPath(const std::string& folder, std::string_view prefix,
                                          std::string_view caption, std::string_view extension,
                                          const std::function<bool(const std::string& path)>& reserved) {
  const OutputRequest request{folder, std::string(prefix), CaptionParts(caption), std::string(extension),
                              ExistingOutputs::Number};
  const auto choice = ChooseOutput(request, reserved);
  if (!choice) return std::nullopt;
  return choice->path;
}
