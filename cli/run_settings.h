// The settings file a conversion run reads: the user's own, or, when the
// command line gives encoder settings, a private copy of it with those
// values written in. The user's file is never written; the copy is removed
// when the run ends.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "core/settings/settings_keys.h"

class TSettingsStore;

namespace cli {

class RunSettings {
 public:
  RunSettings(const TSettingsStore& store, const std::vector<std::pair<const SettingKey*, int32_t>>& keys);
  ~RunSettings();
  RunSettings(const RunSettings&) = delete;
  RunSettings& operator=(const RunSettings&) = delete;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path folder_;  // the copy's own folder; empty without a copy
  std::filesystem::path file_;
};

}  // namespace cli
