/*
 * Walks a folder depth-first with POSIX stat and access checks, gathering the listed audio files
 * and any unreadable folders into one FolderListing. Each folder's entries come in file-manager
 * order. Its subfolders are walked before its own files are added, and each file keeps its folder
 * relative to the start. A set of device and inode pairs stops the walk from entering a folder
 * twice through links.
 */
#include "core/runs/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "core/runs/file_properties.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

class Walk {
 public:
  Walk(FolderListing& listing, bool recursive) : listing_(listing), recursive_(recursive) {}

  void Folder(const std::string& folder, const std::string& subfolder) {
    struct stat info {};
    // stat follows links, so a link to a folder is walked as that folder, and a start that is not
    // a folder gives an empty listing.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    // A folder seen before (through a link) is not walked again.
    if (!visited_.insert({info.st_dev, info.st_ino}).second) return;
    // Checked with the effective ids: listing needs both read and search permission.
    if (faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0) {
      listing_.unreadable.push_back(folder);
      return;
    }
    std::vector<std::pair<std::string, std::string>> subfolders;  // path, relative path
    std::vector<std::string> files;
    for (const std::string& name : FolderEntryNames(folder)) {
      const std::string path = JoinPath(folder, name);
      if (recursive_ && IsFolder(path)) {
        // Only folders are skipped for a leading '.', so a hidden audio file is still listed.
        // Relative paths grow by level: "B" inside "A" becomes "A/B".
        if (name[0] != '.') subfolders.emplace_back(path, subfolder.empty() ? name : subfolder + "/" + name);
      } else if (IsListedAudioExtension(name)) {
        files.push_back(path);
      }
    }
    for (const auto& [path, relative] : subfolders) Folder(path, relative);
    for (std::string& path : files) listing_.files.push_back({std::move(path), subfolder});
  }

 private:
  static bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  FolderListing& listing_;
  const bool recursive_;
  std::set<FolderId> visited_;
};

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives "/name".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

FolderListing ListFolder(const std::string& folder, bool recursive) {
  FolderListing listing;
  // visited_ belongs to this one walk, so each call starts with no folders seen.
  Walk(listing, recursive).Folder(folder, "");
  return listing;
}
