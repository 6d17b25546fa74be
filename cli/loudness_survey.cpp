/*
 * Measures each listed file with one shared reader, keeps every file's meter, then combines the
 * meters into album figures. The report's files entries stay index-aligned with the input: a file
 * that fails prints a problem and gets an empty entry, and only measured files reach the album.
 */
#include "cli/loudness_survey.h"

#include "core/runs/file_properties.h"
#include "cli/messages.h"
#include "core/audio/audio_file.h"

namespace cli {

using tonvara::audio::LoudnessMeter;

LoudnessReport MeasureAll(const std::vector<ListedFile>& files, const TSettingsStore& store, int32_t voxRate) {
  LoudnessReport report;
  std::vector<LoudnessMeter> meters;
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.SetVoxFormat(voxRate > 0 ? voxRate : VoxReadRate(&store));
  for (const ListedFile& f : files) {
    try {
      meters.push_back(tonvara::audio::MeterFile(reader, f.path));
      report.files.push_back(meters.back().Figures());
    } catch (const std::exception& e) {
      PrintProblem(f.path + ": 无法测量响度: " + e.what());
      report.files.push_back(std::nullopt);
    }
  }
  // Pointers are taken only after the last push_back, so no reallocation can move the meters they
  // point to.
  if (!meters.empty()) {
    std::vector<const LoudnessMeter*> all;
    for (const LoudnessMeter& m : meters) all.push_back(&m);
    report.album = LoudnessMeter::Album(all);
  }
  return report;
}

}  // namespace cli
