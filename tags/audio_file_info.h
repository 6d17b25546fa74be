// The tag record of one list row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioFileinfo {
  std::string Title;
  std::string Artist;
  std::string Year;
  std::string Album;
  std::string Comment;
  std::string Genre;
  std::string Track;  // as the source holds it: "3" or "3/12"
  int32_t Duration = 0;  // milliseconds
};

// Element i belongs to list row i.
using TFileInfos = std::vector<AudioFileinfo>;
