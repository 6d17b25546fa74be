// The files the commands work on: each FILE argument, and the audio files of
// each FOLDER argument as the window's folder command adds them, passed
// through the same tag step and property step; unsupported ones are reported
// with the window's text and left out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/messages/messages.h"

#include "tags/audio_file_info.h"
#include "core/runs/file_properties.h"
#include "core/runs/folder_listing.h"

class TSettingsStore;

namespace cli {

// One accepted file, like one row of the window's list with its record.
struct ListedFile {
  std::string path;
  std::string caption;
  AudioFileinfo record;
  TFileProperties properties;
  std::string subfolder;  // the source's folder below its folder argument
};

struct FileSet {
  std::vector<ListedFile> files;
  int refused = 0;  // missing or unsupported files
};

// `report` receives one message (in Chinese, as the window shows it) per
// refused file. VOX sources are read at `voxRate` Hz, or at the stored read
// rate when it is 0.
// With `recursive` every audio file below a folder argument is listed.
FileSet ListFiles(const std::vector<std::string>& arguments, bool recursive, const TSettingsStore& store,
                  int32_t voxRate, const std::function<void(const messages::Message&)>& report);

// The arguments as paths: folders give their audio entries in file-manager
// order (no tag or property step), with `recursive` those of every folder
// below them; a missing path or an unreadable folder is reported and left out.
std::vector<ListedPath> ExpandArguments(const std::vector<std::string>& arguments, bool recursive,
                                        const std::function<void(const messages::Message&)>& report, int& refused);

}  // namespace cli
