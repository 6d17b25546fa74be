// The loudness of every listed file and of all of them as one album, for
// "info --loudness" and for an album-wide gain of "convert".
#pragma once

#include <optional>
#include <vector>

#include "cli/file_set.h"
#include "core/audio/loudness_meter.h"

class TSettingsStore;

namespace cli {

struct LoudnessReport {
  std::vector<std::optional<tonvara::audio::LoudnessFigures>> files;  // empty where measuring failed
  std::optional<tonvara::audio::LoudnessFigures> album;               // of the files measured
};

// Reads every file once; a file that cannot be read is reported (in the
// message language) and left out of the album.
LoudnessReport MeasureAll(const std::vector<ListedFile>& files, const TSettingsStore& store, int32_t voxRate);

}  // namespace cli
