// One file read as the list adds it: the tag step, then the property step.
// The window's background adding and tonvara-cli both take their rows from it.
#pragma once

#include <cstdint>
#include <string>

#include "tags/audio_file_info.h"
#include "core/runs/file_properties.h"

struct TAddedFile {
  std::string path;
  std::string caption;  // the file name, or the cleaned title of its tag
  AudioFileinfo record;
  TFileProperties properties;
  bool supported = false;  // false: the file is refused as unsupported
};

// Reads `path` with a reader of its own (".vox" at `voxRate` Hz), so calls
// on several threads at once are safe.
TAddedFile ReadAddedFile(const std::string& path, int32_t voxRate);
