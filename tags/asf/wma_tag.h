// WMATag: the tag record of WMA files, the attribute names, and the entry to
// the attribute layer that creates an info object for a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tags/asf/asf.h"
#include "tags/toolkit/picture.h"

// The record exchanged with callers. Texts are UTF-8 of any length: the
// attributes are UTF-16 texts without a limit of their own, so nothing is
// cut to fit the record.
struct WMATagData {
  std::int32_t Status = 0;  // -1 when tags were read, 0 otherwise
  std::string Year{};
  std::uint16_t Track = 0;
  std::string Author{};
  std::string Title{};
  std::string Album{};
  std::string Description{};
  std::string LegacyField3{};
  std::string Genre{};
  std::string AlbumArtist{};
  std::string Composer{};
  std::string PartOfSet{};  // the disc: "1" or "1/2"
  tags::TagPicture Picture{};
};

inline constexpr std::u16string_view g_wszWMTitle = u"Title";
inline constexpr std::u16string_view g_wszWMAuthor = u"Author";
inline constexpr std::u16string_view g_wszWMAlbumTitle = u"WM/AlbumTitle";
inline constexpr std::u16string_view g_wszWMYear = u"WM/Year";
inline constexpr std::u16string_view g_wszWMTrackNumber = u"WM/TrackNumber";
inline constexpr std::u16string_view g_wszWMTrack = u"WM/Track";
inline constexpr std::u16string_view g_wszWMDescription = u"Description";
inline constexpr std::u16string_view g_wszWMGenre = u"WM/Genre";
inline constexpr std::u16string_view g_wszWMAlbumArtist = u"WM/AlbumArtist";
inline constexpr std::u16string_view g_wszWMComposer = u"WM/Composer";
inline constexpr std::u16string_view g_wszWMPartOfSet = u"WM/PartOfSet";
inline constexpr std::u16string_view g_wszWMPicture = u"WM/Picture";

// The attribute layer is part of the program, so it is always there.
bool WMASdkAvailable();

// Creates the info object for a file; null when the file cannot be opened
// or holds no current ASF header.
std::unique_ptr<asf::InfoObject> WMAudioCreateInfo(const std::string& fileName);
