/*
 * Turns the command's file and folder arguments into accepted files. ExpandArguments lists paths
 * in argument order, reporting and counting missing paths and unreadable folders. ListFiles reads
 * every path in parallel with ReadAddedFile, then keeps the supported results in order beside the
 * subfolder each path came from.
 */
#include "cli/file_set.h"

#include <filesystem>
#include <system_error>

#include "core/runs/file_properties.h"
#include "core/runs/parallel_reading.h"
#include "core/settings/settings_store.h"

namespace cli {

namespace {

// The error_code overload makes a missing or unreadable path return false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symlink still counts as present and is
  // handed to the reading step.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

// `refused` is only ever increased, never reset. An unreadable folder below a folder argument is
// counted, while the readable entries of that argument are still listed.
std::vector<ListedPath> ExpandArguments(const std::vector<std::string>& arguments, bool recursive,
                                        const std::function<void(const messages::Message&)>& report, int& refused) {
  std::vector<ListedPath> paths;
  for (const std::string& argument : arguments) {
    if (IsFolder(argument)) {
      FolderListing listing = ListFolder(argument, recursive);
      for (ListedPath& file : listing.files) paths.push_back(std::move(file));
      for (const std::string& folder : listing.unreadable) {
        report(messages::Message(messages::Id::UnreadableFolder, {folder}));
        ++refused;
      }
    } else if (Exists(argument)) {
      paths.push_back({argument, {}});
    } else {
      report(messages::Message(messages::Id::NotFound, {argument}));
      ++refused;
    }
  }
  return paths;
}

FileSet ListFiles(const std::vector<std::string>& arguments, bool recursive, const TSettingsStore& store,
                  int32_t voxRate, const std::function<void(const messages::Message&)>& report) {
  FileSet set;
  // A rate of 0 or below means the stored VOX read rate.
  if (voxRate <= 0) voxRate = VoxReadRate(&store);
  std::vector<std::string> paths;
  std::vector<std::string> subfolders;
  for (ListedPath& file : ExpandArguments(arguments, recursive, report, set.refused)) {
    paths.push_back(std::move(file.path));
    subfolders.push_back(std::move(file.subfolder));
  }
  // The tag step and the property step of every file, on all cores; the
  // results (and the reports of refused files) keep the arguments' order.
  TParallelReading reading(
      std::move(paths),
      [voxRate](const std::string& path) { return ReadAddedFile(path, voxRate); }, TParallelReading::DefaultThreads());
  reading.Wait();
  std::size_t index = 0;
  for (TAddedFile& added : reading.TakeReady()) {
    // subfolders is parallel to paths, so this index is correct only while TakeReady returns
    // results in input order.
    std::string& subfolder = subfolders[index++];
    if (!added.supported) {
      report(UnsupportedFileText(added.path));
      ++set.refused;
      continue;
    }
    set.files.push_back(ListedFile{std::move(added.path), std::move(added.caption), std::move(added.record),
                                   added.properties, std::move(subfolder)});
  }
  return set;
}

}  // namespace cli
