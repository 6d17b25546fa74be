// The command line: a command, its options and its files and folders.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/settings_keys.h"

namespace cli {

// A command line that cannot be carried out; the text says why in one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Command { Help, Version, Convert, Info, Tags };

// The options of "convert"; unset ones take the settings file's values.
struct ConvertOptions {
  std::optional<int32_t> format;  // output format index
  std::string outputDir;
  bool normalize = false;
  std::optional<int32_t> normalizeMode;  // 0 peak, 1 loudness; unset: the settings file's
  std::optional<int32_t> target;         // LUFS
  std::optional<double> truePeak;        // dBTP
  bool albumGain = false;                // one normalization gain, and album ReplayGain, for all files
  std::optional<bool> replayGain;        // ReplayGain tags in the outputs
  std::optional<bool> folderCover;       // the folder's cover image for sources without a picture
  std::optional<int32_t> fadeIn;   // seconds; 0 switches the fade off
  std::optional<int32_t> fadeOut;
  std::optional<std::string> title, artist, album, year, genre;
  int jobs = 0;  // files at once; 0 for one per core
  std::optional<bool> keepTree;         // outputs in the folders of their sources
  std::optional<std::string> namePattern;  // "{albumartist}/{album}/{track:02} {title}"
  std::optional<int32_t> existing;      // an ExistingOutputs value
  bool dryRun = false;                  // prints what would be written, changes nothing
  std::string configFile;
  // Encoder settings given on the command line, in place of the settings
  // file's: a key of the table and its stored value.
  std::vector<std::pair<const SettingKey*, int32_t>> encoderKeys;
};

struct Arguments {
  Command command = Command::Help;
  bool json = false;
  bool loudness = false;  // info: the loudness figures of each file and of all together
  ConvertOptions convert;
  std::vector<std::string> inputs;  // files and folders, in the order given
  bool recursive = false;           // folders with every folder below them
  int32_t voxRate = 0;  // Hz VOX sources are read at; 0 for the stored rate
};

// Parses the words after the program name. Options may come before, between
// or after the files; "--" ends the options. Throws UsageError.
Arguments ParseArguments(const std::vector<std::string>& words);

}  // namespace cli
