// ReplayGain tags for the outputs of a run. Each output gets its track gain
// and peak with its other tags as soon as it is finished; the album gain and
// peak need every output of the list, so they are added at the end, when
// the outputs' meters are put together.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/messages/messages.h"

#include "tags/audio_file_info.h"
#include "core/audio/replay_gain_meter.h"
#include "tags/replay_gain.h"

// ReplayGain 2.0's reference loudness, LUFS.
inline constexpr double ReplayGainReference = -18.0;

// The track values of what a meter measured; the peak is the meter's true
// peak, which a meter without it gives as the sample peak.
ReplayGainValues TrackReplayGain(const tonvara::audio::LoudnessFigures& figures);

// The finished outputs of one list; safe to add to from several threads.
class TAlbumTags {
 public:
  void Add(const std::string& source, const std::string& output, const AudioFileinfo& record,
           tonvara::audio::ReplayGainMeter meter, bool folderCover);
  bool Empty() const;
  void Clear();
  // An output renamed to `to`, or removed when `to` is empty.
  void Moved(const std::string& from, const std::string& to);
  // Moves every output of `other` to the end of this collection.
  void TakeAll(TAlbumTags& other);
  // Rewrites every output's tags with the album values added; one message
  // per output that could not be rewritten (that output keeps its track
  // values). Empties the collection.
  std::vector<messages::Message> WriteAlbumValues();

 private:
  struct Entry {
    std::string source;
    std::string output;
    AudioFileinfo record;
    bool folderCover;
    tonvara::audio::ReplayGainMeter meter;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};
