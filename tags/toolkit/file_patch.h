// Rewrites of parts of a file that keep its length: the new bytes go where
// the old ones were, and the old ones are kept so the change can be undone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tags {

// New bytes for the same number of bytes at an offset of a file.
struct BytePatch {
  std::int64_t offset = 0;
  std::string bytes;
};

class FilePatcher {
 public:
  // True when the file may be opened for writing; a file without write
  // permission is left to a replacement, which keeps its mode.
  static bool Writable(const std::string& path);

  explicit FilePatcher(std::string path) : path_(std::move(path)) {}

  // Writes, of each patch, only the run of bytes that differs from the
  // file, and keeps what it replaced. False with the system's text when the
  // file cannot be read or written; what was written by then stays until
  // Undo.
  bool Apply(const std::vector<BytePatch>& patches, std::string* error);
  // Puts back the bytes Apply replaced.
  bool Undo(std::string* error);

 private:
  std::string path_;
  std::vector<BytePatch> replaced_;  // the old bytes of every run written
};

}  // namespace tags
