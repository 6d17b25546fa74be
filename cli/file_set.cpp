#include "cli/file_set.h"

#include <filesystem>
#include <system_error>

#include "core/runs/file_properties.h"
#include "core/runs/parallel_reading.h"
#include "core/settings/settings_store.h"

namespace cli {

namespace {

constexpr const char* MissingSuffix = " 不存在.";

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::vector<std::string> ExpandArguments(const std::vector<std::string>& arguments,
                                         const std::function<void(const std::string&)>& report, int& refused) {
  std::vector<std::string> paths;
  for (const std::string& argument : arguments) {
    if (IsFolder(argument)) {
      for (const std::string& name : FolderEntryNames(argument))
        if (IsListedAudioExtension(name)) paths.push_back(JoinPath(argument, name));
    } else if (Exists(argument)) {
      paths.push_back(argument);
    } else {
      report(argument + MissingSuffix);
      ++refused;
    }
  }
  return paths;
}

FileSet ListFiles(const std::vector<std::string>& arguments, const TSettingsStore& store, int32_t voxRate,
                  const std::function<void(const std::string&)>& report) {
  FileSet set;
  if (voxRate <= 0) voxRate = VoxReadRate(&store);
  // The tag step and the property step of every file, on all cores; the
  // results (and the reports of refused files) keep the arguments' order.
  TParallelReading reading(
      ExpandArguments(arguments, report, set.refused),
      [voxRate](const std::string& path) { return ReadAddedFile(path, voxRate); }, TParallelReading::DefaultThreads());
  reading.Wait();
  for (TAddedFile& added : reading.TakeReady()) {
    if (!added.supported) {
      report(UnsupportedFileText(added.path));
      ++set.refused;
      continue;
    }
    set.files.push_back(ListedFile{std::move(added.path), std::move(added.caption), std::move(added.record),
                                   added.properties});
  }
  return set;
}

}  // namespace cli
