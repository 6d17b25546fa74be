/*
 * Gives a run its settings file. With no keys it is the user's own file; otherwise it is a copy in
 * a fresh temporary folder with the keys written in, and the destructor deletes that folder.
 */
#include "cli/run_settings.h"

#include <cstdlib>
#include <string>

#include "cli/arguments.h"
#include "cli/messages.h"
#include "core/settings/settings_store.h"

namespace cli {

namespace fs = std::filesystem;

RunSettings::RunSettings(const TSettingsStore& store, const std::vector<std::pair<const SettingKey*, int32_t>>& keys)
    : file_(store.FileName()) {
  if (keys.empty()) return;
  std::string pattern = (fs::temp_directory_path() / "tonvara-cli.XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw UsageError(Tr("无法创建临时设置文件", "cannot create a temporary settings file"));
  folder_ = pattern;
  file_ = folder_ / "tonvara.ini";
  // Any failure removes the temporary folder before the exception goes on. A copy error is only
  // recorded in ec, and the keys are written regardless.
  try {
    std::error_code ec;
    if (fs::is_regular_file(store.FileName(), ec)) fs::copy_file(store.FileName(), file_, ec);
    TSettingsStore copy(file_);
    for (const auto& [key, value] : keys) copy.WriteInt(*key, value);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
}

RunSettings::~RunSettings() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

}  // namespace cli
