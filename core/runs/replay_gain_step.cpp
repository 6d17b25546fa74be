/*
 * Finished outputs and their meters are collected under one mutex from any thread. Moved keeps
 * stored output paths in step with renames and removals. WriteAlbumValues empties the collection,
 * combines all meters into album figures and rewrites every output's tags with track and album
 * values, collecting one message per failure.
 */
#include "core/runs/replay_gain_step.h"

#include "tags/tag_transfer.h"

using tonvara::audio::LoudnessFigures;
using tonvara::audio::ReplayGainMeter;

namespace {

// Silence has no loudness to level; it keeps a gain of 0 dB.
double GainToReference(const LoudnessFigures& figures) {
  // An integrated loudness of -23 LUFS gives -18 - (-23) = +5 dB.
  return figures.HasLoudness() ? ReplayGainReference - figures.integrated : 0.0;
}

}  // namespace

ReplayGainValues TrackReplayGain(const LoudnessFigures& figures) {
  ReplayGainValues values;
  values.trackGain = GainToReference(figures);
  values.trackPeak = figures.truePeak;
  return values;
}

void TAlbumTags::Add(const std::string& source, const std::string& output, const AudioFileinfo& record,
                     ReplayGainMeter meter, bool folderCover) {
  std::lock_guard lock(mutex_);
  entries_.push_back({source, output, record, folderCover, std::move(meter)});
}

bool TAlbumTags::Empty() const {
  std::lock_guard lock(mutex_);
  return entries_.empty();
}

void TAlbumTags::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void TAlbumTags::Moved(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  // Every entry matching `from` is handled, since erase returns the following entry.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->output != from) {
      ++it;
    } else if (to.empty()) {
      it = entries_.erase(it);
    } else {
      it->output = to;
      ++it;
    }
  }
}

void TAlbumTags::TakeAll(TAlbumTags& other) {
  // Without this check, scoped_lock would lock the same mutex twice.
  if (&other == this) return;
  std::scoped_lock lock(mutex_, other.mutex_);
  for (Entry& e : other.entries_) entries_.push_back(std::move(e));
  other.entries_.clear();
}

std::vector<messages::Message> TAlbumTags::WriteAlbumValues() {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    // Swapping out under the lock lets tag writing run unlocked, and outputs added meanwhile wait
    // for a later call.
    entries.swap(entries_);
  }
  std::vector<messages::Message> problems;
  if (entries.empty()) return problems;
  std::vector<const ReplayGainMeter*> meters;
  for (const Entry& e : entries) meters.push_back(&e.meter);
  const LoudnessFigures album = ReplayGainMeter::Album(meters);
  for (const Entry& e : entries) {
    ReplayGainValues values = TrackReplayGain(e.meter.Figures());
    // Every output gets the same album gain and peak.
    values.albumGain = GainToReference(album);
    values.albumPeak = album.truePeak;
    try {
      TransferTags(e.source, e.output, e.record, &values, e.folderCover);
    } catch (const std::exception& error) {
      // A failed output does not stop the rest from being rewritten.
      problems.push_back(messages::MessageOf(error));
    }
  }
  return problems;
}
