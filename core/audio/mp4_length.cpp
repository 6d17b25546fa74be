// MP4 (M4A) lengths from the first sound track's sample table: the sum of
// the time-to-sample table less the edit list's priming (its media time),
// and no more than the edit's duration, for AAC-LC and ALAC whose sample
// entry states the rate and channels the decoder delivers.
#include <algorithm>

#include "core/audio/mapped_file.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

inline uint64_t ReadBe64(const uint8_t* p) { return (uint64_t{ReadBe32(p)} << 32) | ReadBe32(p + 4); }
inline uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

struct Box {
  std::size_t body = 0;  // first byte after the header
  std::size_t end = 0;
};

// The first child box of the given type between begin and end.
std::optional<Box> FindBox(const MappedFile& f, std::size_t begin, std::size_t end, const char* type) {
  const uint8_t* d = f.Data();
  for (std::size_t pos = begin; pos + 8 <= end;) {
    uint64_t size = ReadBe32(d + pos);
    std::size_t header = 8;
    if (size == 1) {
      if (pos + 16 > end) return std::nullopt;
      size = ReadBe64(d + pos + 8);
      header = 16;
    } else if (size == 0) {
      size = end - pos;
    }
    if (size < header || size > end - pos) return std::nullopt;
    if (std::equal(d + pos + 4, d + pos + 8, type)) return Box{pos + header, pos + static_cast<std::size_t>(size)};
    pos += static_cast<std::size_t>(size);
  }
  return std::nullopt;
}

std::optional<Box> FindPath(const MappedFile& f, Box box, std::initializer_list<const char*> path) {
  for (const char* type : path) {
    auto child = FindBox(f, box.body, box.end, type);
    if (!child) return std::nullopt;
    box = *child;
  }
  return box;
}

// Rate and channels from an AAC AudioSpecificConfig: AAC-LC only, since
// SBR and PS change what the decoder delivers; a low rate could hide
// implicit SBR, so those are left to a decode as well.
bool ReadAacConfig(const uint8_t* asc, std::size_t size, int& rate, int& channels) {
  if (size < 2) return false;
  const int objectType = asc[0] >> 3;
  const int rateIndex = ((asc[0] & 0x07) << 1) | (asc[1] >> 7);
  const int channelConfig = (asc[1] >> 3) & 0x0F;
  static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  if (objectType != 2 || rateIndex > 12 || channelConfig < 1 || channelConfig > 7) return false;
  rate = kRates[rateIndex];
  channels = channelConfig == 7 ? 8 : channelConfig;
  return rate > 24000;
}

// The AudioSpecificConfig inside an esds box's descriptors.
bool ReadEsds(const MappedFile& f, Box esds, int& rate, int& channels) {
  const uint8_t* d = f.Data();
  std::size_t pos = esds.body + 4;  // version and flags
  auto descriptor = [&](uint8_t tag, std::size_t& length) {
    if (pos + 2 > esds.end || d[pos] != tag) return false;
    ++pos;
    length = 0;
    for (int i = 0; i < 4 && pos < esds.end; ++i) {
      const uint8_t b = d[pos++];
      length = (length << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    return pos + length <= esds.end;
  };
  std::size_t length = 0;
  if (!descriptor(0x03, length)) return false;
  const uint8_t flags = d[pos + 2];
  pos += 3 + ((flags & 0x80) ? 2 : 0);
  if (flags & 0x40) {
    if (pos >= esds.end) return false;
    pos += 1 + d[pos];
  }
  if (flags & 0x20) pos += 2;
  if (!descriptor(0x04, length) || length < 13 || d[pos] != 0x40) return false;  // MPEG-4 audio
  pos += 13;
  if (!descriptor(0x05, length)) return false;
  return ReadAacConfig(d + pos, length, rate, channels);
}

// Rate and channels the decoder will deliver, from the first sample entry;
// the bit depth of ALAC (AAC has none and leaves it 0).
bool ReadSampleEntry(const MappedFile& f, Box stsd, int& rate, int& channels, int& bits) {
  const uint8_t* d = f.Data();
  if (stsd.body + 8 + 36 > stsd.end || ReadBe32(d + stsd.body + 4) < 1) return false;
  const std::size_t entry = stsd.body + 8;
  const std::size_t entryEnd = entry + ReadBe32(d + entry);
  if (entryEnd > stsd.end || entryEnd < entry + 36) return false;
  if (ReadBe16(d + entry + 16) != 0) return false;  // QuickTime's longer sound descriptions
  const uint8_t* type = d + entry + 4;
  if (std::equal(type, type + 4, "mp4a")) {
    const auto esds = FindBox(f, entry + 36, entryEnd, "esds");
    return esds && ReadEsds(f, *esds, rate, channels);
  }
  if (std::equal(type, type + 4, "alac")) {
    const auto alac = FindBox(f, entry + 36, entryEnd, "alac");
    if (!alac || alac->body + 4 + 24 > alac->end) return false;
    const uint8_t* config = d + alac->body + 4;
    bits = config[5];
    channels = config[9];
    rate = static_cast<int>(ReadBe32(config + 20));
    return channels > 0 && rate > 0;
  }
  return false;
}

// The sum of the time-to-sample table, in the media's time scale.
std::optional<uint64_t> SttsTotal(const MappedFile& f, Box stts) {
  const uint8_t* d = f.Data();
  if (stts.body + 8 > stts.end) return std::nullopt;
  const uint64_t entries = ReadBe32(d + stts.body + 4);
  if (entries > (stts.end - stts.body - 8) / 8) return std::nullopt;
  uint64_t total = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint8_t* e = d + stts.body + 8 + i * 8;
    total += uint64_t{ReadBe32(e)} * ReadBe32(e + 4);
    if (total > (uint64_t{1} << 40)) return std::nullopt;
  }
  return total;
}

struct Edit {
  uint64_t duration = 0;  // in the movie's time scale
  uint64_t mediaTime = 0;
};

// The one edit of a plain edit list; no edit list is an edit from 0 to the
// end. Empty edits, several edits or a changed rate are left to a decode.
std::optional<Edit> ReadEdit(const MappedFile& f, Box trak) {
  const auto elst = FindPath(f, trak, {"edts", "elst"});
  if (!elst) return Edit{};
  const uint8_t* d = f.Data();
  if (elst->body + 8 > elst->end) return std::nullopt;
  const int version = d[elst->body];
  const std::size_t entrySize = version == 1 ? 20 : 12;
  if (ReadBe32(d + elst->body + 4) != 1 || elst->body + 8 + entrySize > elst->end) return std::nullopt;
  const uint8_t* e = d + elst->body + 8;
  Edit edit;
  edit.duration = version == 1 ? ReadBe64(e) : ReadBe32(e);
  const int64_t mediaTime = version == 1 ? static_cast<int64_t>(ReadBe64(e + 8)) : static_cast<int32_t>(ReadBe32(e + 4));
  const uint32_t rate = ReadBe32(e + (version == 1 ? 16 : 8));
  if (mediaTime < 0 || rate != 0x00010000 || edit.duration > (uint64_t{1} << 40)) return std::nullopt;
  edit.mediaTime = static_cast<uint64_t>(mediaTime);
  return edit;
}

// The track's media time scale from its mdhd box.
uint32_t MediaTimeScale(const MappedFile& f, Box mdhd) {
  const uint8_t* d = f.Data();
  const std::size_t at = mdhd.body + (d[mdhd.body] == 1 ? 20 : 12);
  return at + 4 <= mdhd.end ? ReadBe32(d + at) : 0;
}

}  // namespace

std::optional<StatedLength> Mp4StatedLength(const MappedFile& f) {
  if (!f.Valid() || !f.Has(0, 12) || !std::equal(f.Data() + 4, f.Data() + 8, "ftyp")) return std::nullopt;
  const auto moov = FindBox(f, 0, f.Size(), "moov");
  if (!moov) return std::nullopt;
  const auto mvhd = FindBox(f, moov->body, moov->end, "mvhd");
  if (!mvhd || mvhd->body + 24 > mvhd->end) return std::nullopt;
  const uint8_t* d = f.Data();
  const uint32_t movieScale = ReadBe32(d + mvhd->body + (d[mvhd->body] == 1 ? 20 : 12));
  // Fragmented files keep their samples outside the sample table.
  if (FindBox(f, moov->body, moov->end, "mvex") || movieScale == 0) return std::nullopt;
  for (std::size_t pos = moov->body;;) {
    const auto trak = FindBox(f, pos, moov->end, "trak");
    if (!trak) break;
    pos = trak->end;
    const auto hdlr = FindPath(f, *trak, {"mdia", "hdlr"});
    if (!hdlr || hdlr->body + 12 > hdlr->end || !std::equal(d + hdlr->body + 8, d + hdlr->body + 12, "soun")) continue;
    const auto mdhd = FindPath(f, *trak, {"mdia", "mdhd"});
    const auto stsd = FindPath(f, *trak, {"mdia", "minf", "stbl", "stsd"});
    const auto stts = FindPath(f, *trak, {"mdia", "minf", "stbl", "stts"});
    if (!mdhd || !stsd || !stts) return std::nullopt;
    int rate = 0, channels = 0, bits = 0;
    if (!ReadSampleEntry(f, *stsd, rate, channels, bits)) return std::nullopt;
    const uint32_t scale = MediaTimeScale(f, *mdhd);
    const auto total = SttsTotal(f, *stts);
    const auto edit = ReadEdit(f, *trak);
    if (scale != static_cast<uint32_t>(rate) || !total || !edit || edit->mediaTime >= *total) return std::nullopt;
    uint64_t frames = *total - edit->mediaTime;
    // The edit's duration in the media's samples, rounded up: a movie time
    // scale coarser than the rate cannot shorten the track by a rounding.
    if (edit->duration > 0) {
      const uint64_t edited = (edit->duration * scale + movieScale - 1) / movieScale;
      frames = std::min(frames, edited);
    }
    if (frames == 0) return std::nullopt;
    return StatedLength{rate, channels, static_cast<int64_t>(frames), bits};
  }
  return std::nullopt;
}

}  // namespace tonvara::audio
