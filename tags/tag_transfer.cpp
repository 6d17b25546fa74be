#include "tags/tag_transfer.h"

#include "tags/tag_error.h"
#include "tags/tag_file.h"

void TransferTags(const std::string& outputPath, const AudioFileinfo& record, const ReplayGainValues* replayGain) {
  try {
    tags::WriteTagFile(outputPath, record, replayGain ? ReplayGainFields(*replayGain) : TagFields{});
  } catch (const TagError& e) {
    throw TagTransferError("“" + outputPath + "”：无法写入标签（" + e.what() + "）");
  }
}
