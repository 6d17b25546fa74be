/*
 * Applies same-length patches in place through a raw descriptor and records the bytes each run
 * overwrote, so Undo can write them back. Apply and Undo each open the file afresh, and the
 * recorded runs accumulate over Apply calls until an Undo succeeds.
 */
#include "tags/toolkit/file_patch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tags {
namespace {

// Closes the descriptor on every return of Apply and Undo; a negative fd from a failed open is
// skipped.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Error 0 becomes EIO. This happens when a read hits the end of the file: pread then returns 0
// without setting errno, which the callers reset to 0 beforehand.
bool Fail(std::string* error, int err) {
  if (error) *error = std::strerror(err ? err : EIO);
  return false;
}

bool ReadAt(int fd, std::int64_t offset, std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, std::int64_t offset, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool FilePatcher::Writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool FilePatcher::Apply(const std::vector<BytePatch>& patches, std::string* error) {
  const Descriptor file{open(path_.c_str(), O_RDWR | O_CLOEXEC)};
  if (file.fd < 0) return Fail(error, errno);
  for (const BytePatch& patch : patches) {
    std::string old(patch.bytes.size(), '\0');
    errno = 0;
    if (!ReadAt(file.fd, patch.offset, old)) return Fail(error, errno);
    // Only the bytes from the first to the last that differ are written.
    std::size_t first = 0;
    while (first < old.size() && old[first] == patch.bytes[first]) ++first;
    if (first == old.size()) continue;
    // first points at a differing byte, so the backward scan below stops at or after it. Example:
    // old ABCD and new AXYD give first 1 and end 3, so XY is written and BC is kept.
    std::size_t end = old.size();
    while (old[end - 1] == patch.bytes[end - 1]) --end;
    const std::int64_t at = patch.offset + static_cast<std::int64_t>(first);
    // Recorded before the write, so a run that fails part way is still put back by Undo.
    replaced_.push_back({at, old.substr(first, end - first)});
    errno = 0;
    if (!WriteAt(file.fd, at, patch.bytes.data() + first, end - first)) return Fail(error, errno);
  }
  return true;
}

bool FilePatcher::Undo(std::string* error) {
  const Descriptor file{open(path_.c_str(), O_WRONLY | O_CLOEXEC)};
  if (file.fd < 0) return Fail(error, errno);
  // Newest run first, so where runs overlap, the oldest bytes are written last.
  for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
    errno = 0;
    if (!WriteAt(file.fd, it->offset, it->bytes.data(), it->bytes.size())) return Fail(error, errno);
  }
  replaced_.clear();
  return true;
}

}  // namespace tags
