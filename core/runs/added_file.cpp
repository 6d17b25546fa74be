/*
 * Builds one list row for a path: the tag step fills the caption and record, then a reader of its
 * own gives the properties, whose duration also goes into the record.
 */
#include "core/runs/added_file.h"

#include "core/runs/tag_step.h"
#include "core/audio/audio_file.h"

TAddedFile ReadAddedFile(const std::string& path, int32_t voxRate) {
  TAddedFile file;
  file.path = path;
  file.caption = FileNameOf(path);
  // When the tag step returns false, the row stays unsupported and no reader is opened.
  if (!ReadAddedFileTags(path, file.caption, file.record)) return file;
  TAudioFile2 reader;
  reader.SetEnabled(true);
  const std::optional<TFileProperties> properties = ReadFileProperties(reader, voxRate, path);
  if (!properties) return file;
  file.properties = *properties;
  file.record.Duration = properties->DurationMs;
  file.supported = true;
  return file;
}
