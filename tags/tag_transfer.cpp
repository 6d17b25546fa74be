/*
 * Writes a run's output tags through WriteTagFile, adding ReplayGain fields when given, and turns
 * a TagError into a TagTransferError whose text names the output path and carries the writer's
 * message.
 */
#include "tags/tag_transfer.h"

#include "tags/tag_error.h"
#include "tags/tag_file.h"
#include "tags/toolkit/folder_cover.h"

namespace {

void Write(const std::string& outputPath, const tags::FileTags& tags, const ReplayGainValues* replayGain) {
  try {
    tags::WriteTagFile(outputPath, tags, replayGain ? ReplayGainFields(*replayGain) : TagFields{});
  } catch (const TagError& e) {
    throw TagTransferError("“" + outputPath + "”：无法写入标签（" + e.what() + "）");
  }
}

}  // namespace

void TransferTags(const std::string& outputPath, const AudioFileinfo& record, const ReplayGainValues* replayGain) {
  tags::FileTags t;
  t.Record = record;
  Write(outputPath, t, replayGain);
}

void TransferTags(const std::string& sourcePath, const std::string& outputPath, const AudioFileinfo& record,
                  const ReplayGainValues* replayGain, bool folderCover) {
  // An output with no tag format returns before the source is opened.
  if (!tags::HasTagFormat(outputPath)) return;
  tags::FileTags t;
  try {
    // A format without tags leaves t empty, as does a read failure.
    if (auto read = tags::ReadTagFile(sourcePath)) t = std::move(*read);
  } catch (const TagError&) {
    // The record still holds what the list read when the file was added.
  }
  // The record replaces the source's core fields, and Track is set again so it matches
  // Record.Track.
  t.Record = record;
  t.Track = record.Track;
  // The folder is searched only when the source gave no picture.
  if (t.Picture.Empty() && folderCover) t.Picture = tags::FolderCover(sourcePath);
  Write(outputPath, t, replayGain);
}
