// The audio files of a folder as the list adds them: the folder's own
// entries, or with its subfolders every accepted file below it, each with
// its folder relative to the one that was added (so the output tree can
// repeat it).
#pragma once

#include <string>
#include <vector>

struct ListedPath {
  std::string path;
  // The source's folder below the added folder ("" for the folder itself,
  // "A/B" two levels down).
  std::string subfolder;
};

struct FolderListing {
  std::vector<ListedPath> files;
  // Folders that could not be read, each named once; their files are left out.
  std::vector<std::string> unreadable;
};

// Without `recursive` the folder's own audio entries in file-manager order.
// With it, file-manager order folder by folder: a folder's subfolders first,
// each with everything below it, then its own files. A folder reached twice
// (a symbolic link to a folder above it or beside it) is listed once; hidden
// folders are not entered.
FolderListing ListFolder(const std::string& folder, bool recursive);

// `folder` and `name` joined with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);
