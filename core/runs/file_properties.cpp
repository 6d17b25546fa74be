/*
 * Helpers that list files without the list window: a file's audio properties read through a
 * caller's reader, the VOX read rate from the settings, the text for an unsupported file, and
 * folder entries in file-manager order. ReadFileProperties closes the reader on both of its paths,
 * so the same reader can go on to the next file.
 */
#include "core/runs/file_properties.h"

#include <QCollator>
#include <QDir>
#include <QStringList>
#include <QLocale>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/audio/audio.h"
#include "core/settings/fixed_lists.h"
#include "core/settings/settings_store.h"
#include "tags/toolkit/file_extension.h"

namespace {


// file_size reports a failure as -1, so the error code decides, and an unreadable size counts as
// 0.
uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Leaves the reader closed and ready for the next file.
void ResetReader(IAudioFile2& reader) {
  // Close errors are swallowed so that the enable toggle below still runs.
  try {
    reader.Close();
  } catch (const AudioError&) {
  }
  reader.SetEnabled(false);
  reader.SetEnabled(true);
}

}  // namespace

std::optional<TFileProperties> ReadFileProperties(IAudioFile2& reader, int32_t voxRate, const std::string& path) {
  TFileProperties p;
  try {
    // A reader left open by an earlier file is closed first, so OpenRead starts from a closed
    // reader.
    if (reader.IsOpen()) reader.Close();
    // Set before OpenRead so that a ".vox" source is opened at this rate.
    reader.SetVoxFormat(voxRate);
    reader.OpenRead(path, 0, 1);
    p.DurationMs = reader.DurationMs();
    p.SampleRate = reader.SampleRate();
    p.Channels = reader.Channels();
  } catch (const AudioError&) {
    // A failed open is folded into a zero duration, so the one test below covers both a file the
    // component cannot open and one it opens but finds no duration in.
    p.DurationMs = 0;
  }
  if (p.DurationMs == 0) {
    ResetReader(reader);
    return std::nullopt;
  }
  // The size comes from the file system, not from the component.
  reader.Close();
  p.SizeBytes = FileSize(path);
  return p;
}

int32_t VoxReadRate(const TSettingsStore* store) {
  // The stored or default value is a position in the rate list, not a rate.
  const int32_t index = store ? store->ReadInt(keys::VoxReadRate) : keys::VoxReadRate.def;
  return lists::VoxReadRates[static_cast<std::size_t>(index)];
}

messages::Message UnsupportedFileText(const std::string& path) {
  return messages::Message(messages::Id::UnsupportedFile, {FileNameOf(path)});
}

void SortLikeFileManager(QStringList& names) {
  QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Names that differ only in letter case keep one fixed order among themselves.
  std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
    const int order = collator.compare(a, b);
    // Collator ties, such as "A.mp3" and "a.mp3" with case ignored, fall back to QString's
    // code-unit order, so "A.mp3" comes first because 'A' (65) is less than 'a' (97).
    return order != 0 ? order < 0 : a < b;
  });
}

std::vector<std::string> FolderEntryNames(const std::string& folder) {
  const QDir dir(QString::fromStdString(folder));
  // Unsorted because the order is set right after.
  QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  SortLikeFileManager(names);
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(names.size()));
  for (const QString& name : names) result.push_back(name.toStdString());
  return result;
}

bool IsListedAudioExtension(const std::string& fileName) {
  static constexpr const char* Extensions[] = {".mp3", ".wav", ".ogg", ".wma", ".rm", ".vox", ".flac", ".opus", ".oga",
                                                 ".m4a", ".aac", ".ape", ".wv"};
  // Lowered first, so "Song.MP3" matches ".mp3".
  const std::string ext = tags::LowerExtension(fileName);
  return std::any_of(std::begin(Extensions), std::end(Extensions), [&](const char* e) { return ext == e; });
}

std::string FileNameOf(const std::string& path) {
  // Only '/' separates: a path without one is returned whole, and one ending in '/' gives "".
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
