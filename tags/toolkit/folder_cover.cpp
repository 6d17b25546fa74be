/*
 * Finds a cover image beside an audio file. It lists the folder once into a map keyed by
 * lower-cased name, then probes the fixed names in order and returns the first candidate whose
 * bytes load and sniff as JPEG or PNG. A candidate that fails to load is skipped, and the search
 * goes on.
 */
#include "tags/toolkit/folder_cover.h"

#include <array>
#include <filesystem>
#include <map>
#include <system_error>

#include "tags/toolkit/file_io.h"

namespace tags {

namespace {

namespace fs = std::filesystem;

// 16 << 20 is 16,777,216 bytes, the 16 MiB limit.
constexpr std::int64_t kMaxCoverBytes = std::int64_t{16} << 20;
constexpr std::array<const char*, 3> kStems = {"cover", "folder", "front"};
constexpr std::array<const char*, 3> kExtensions = {".jpg", ".jpeg", ".png"};

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The image bytes of a file, empty when it is no JPEG or PNG within limits.
std::string ImageBytes(const fs::path& path) {
  FilePtr f = OpenForReading(path.string(), nullptr);
  if (!f) return {};
  const std::int64_t length = FileLength(f.get());
  // Zero rules out an empty file, and -1 a failed fstat.
  if (length <= 0 || length > kMaxCoverBytes) return {};
  std::string data(static_cast<std::size_t>(length), '\0');
  if (std::fseek(f.get(), 0, SEEK_SET) != 0 || std::fread(data.data(), 1, data.size(), f.get()) != data.size())
    return {};
  const std::string mime = SniffImageMime(data);
  return mime == "image/jpeg" || mime == "image/png" ? data : std::string();
}

}  // namespace

TagPicture FolderCover(const std::string& audioPath) {
  const fs::path folder = fs::path(audioPath).parent_path();
  // Lower-case name to the folder's entry, so any case matches.
  std::map<std::string, fs::path> entries;
  std::error_code ec;
  // An empty parent (a bare file name) means the current folder. A listing error ends the loop and
  // keeps the entries seen so far.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    // When two names differ only in case, emplace keeps the first one listed. Lower folds ASCII
    // letters only.
    entries.emplace(Lower(it->path().filename().string()), it->path());
  }
  for (const char* stem : kStems) {
    for (const char* extension : kExtensions) {
      const auto found = entries.find(std::string(stem) + extension);
      if (found == entries.end()) continue;
      TagPicture picture;
      picture.Data = ImageBytes(found->second);
      if (picture.Empty()) continue;
      picture.Mime = SniffImageMime(picture.Data);
      picture.Type = kFrontCover;
      return picture;
    }
  }
  return {};
}

}  // namespace tags
