// A look at the ID3v2 tag in front of a file before FFmpeg parses it.
// FFmpeg's parser keeps every frame in lists it searches for each new one,
// so a tag of tens of thousands of frames takes minutes; no real file holds
// a tag of more than a few hundred frames or of many megabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonvara::audio {

inline constexpr int64_t MaxId3TagBytes = int64_t{64} << 20;
inline constexpr int MaxId3Frames = 2048;

// The cause when the file starts with an ID3v2 tag beyond those bounds;
// nothing for any other file, also one that cannot be read.
std::optional<std::string> OversizedId3Tag(const std::string& path);

}  // namespace tonvara::audio
