/*
 * Derives gapless playback text (priming, padding and length in hexadecimal) for the AAC sound
 * track of an MP4 file from its movie header. ReadMoov walks the top-level boxes of the stream and
 * loads the moov box whole. Child and Path then walk boxes inside that buffer by offset. TrackText
 * reads the single edit, the sample count and both time scales to compute the three numbers.
 * Mp4GaplessText picks the first sound track and rewinds the stream before it inspects the buffer.
 */
#include "tags/taglib_formats/mp4_gapless.h"

#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tags::taglib_formats {
namespace {

constexpr uint64_t kAacFrame = 1024;
// A movie header of an audio file is a few kilobytes to a few megabytes (the
// sample tables); anything larger is not read.
constexpr uint64_t kLargestMoov = 64u << 20;

uint64_t Be(const TagLib::ByteVector& data, unsigned at, unsigned bytes) {
  uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}

// One box inside the movie header: where its contents start and end.
struct Box {
  // Offsets into the moov buffer; end is exclusive.
  unsigned body = 0;
  unsigned end = 0;
};

// The first child of `parent` named `name`.
std::optional<Box> Child(const TagLib::ByteVector& data, Box parent, const char* name) {
  // Each box starts with a 32-bit size and a four-byte name; size 1 means a 64-bit size follows,
  // and size 0 means the box runs to its parent's end.
  for (unsigned at = parent.body; at + 8 <= parent.end;) {
    uint64_t size = Be(data, at, 4);
    unsigned header = 8;
    if (size == 1) {
      if (at + 16 > parent.end) return std::nullopt;
      size = Be(data, at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = parent.end - at;
    }
    // A size below its header or past the parent stops the search, so boxes after a damaged one
    // are never found.
    if (size < header || size > parent.end - at) return std::nullopt;
    if (data.mid(at + 4, 4) == name) return Box{at + header, static_cast<unsigned>(at + size)};
    at += static_cast<unsigned>(size);
  }
  return std::nullopt;
}

std::optional<Box> Path(const TagLib::ByteVector& data, Box from, std::initializer_list<const char*> names) {
  std::optional<Box> box = from;
  for (const char* name : names)
    if (!(box = Child(data, *box, name))) return std::nullopt;
  return box;
}

// The time scale of an mvhd or mdhd box (version 0 or 1).
std::optional<uint64_t> TimeScale(const TagLib::ByteVector& data, Box box) {
  if (box.body >= box.end) return std::nullopt;
  // The body opens with a version byte and three flag bytes; version 1 has 64-bit creation and
  // modification times, putting the scale at 4+8+8=20 instead of 4+4+4=12.
  const unsigned at = box.body + (data[box.body] == 1 ? 20u : 12u);
  if (at + 4 > box.end) return std::nullopt;
  const uint64_t scale = Be(data, at, 4);
  return scale > 0 ? std::optional<uint64_t>(scale) : std::nullopt;
}

// The movie header box read whole; empty when the file has none in reach.
TagLib::ByteVector ReadMoov(TagLib::IOStream& s) {
  const auto fileLength = static_cast<uint64_t>(s.length());
  for (uint64_t at = 0; at + 8 <= fileLength;) {
    s.seek(static_cast<long>(at));
    // Sixteen bytes cover a 64-bit size; a size-1 box with a shorter header keeps size 1 and ends
    // the walk below.
    const TagLib::ByteVector header = s.readBlock(16);
    if (header.size() < 8) break;
    uint64_t size = Be(header, 0, 4);
    if (size == 1 && header.size() == 16) size = Be(header, 8, 8);
    else if (size == 0) size = fileLength - at;
    if (size < 8 || size > fileLength - at) break;
    if (header.mid(4, 4) == "moov") {
      // A moov over 64 MiB ends the walk, so the result is empty.
      if (size > kLargestMoov) break;
      s.seek(static_cast<long>(at));
      return s.readBlock(static_cast<unsigned long>(size));
    }
    at += size;
  }
  return {};
}

std::string Text(uint64_t priming, uint64_t padding, uint64_t length) {
  char text[160];
  std::snprintf(text, sizeof text,
                " 00000000 %08" PRIX64 " %08" PRIX64 " %016" PRIX64
                " 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
                priming, padding, length);
  return text;
}

// The note of one track; empty unless it is the AAC sound track described.
std::string TrackText(const TagLib::ByteVector& data, Box trak, uint64_t movieScale) {
  const auto hdlr = Path(data, trak, {"mdia", "hdlr"});
  const auto mdhd = Path(data, trak, {"mdia", "mdhd"});
  const auto stsd = Path(data, trak, {"mdia", "minf", "stbl", "stsd"});
  const auto stsz = Path(data, trak, {"mdia", "minf", "stbl", "stsz"});
  const auto elst = Path(data, trak, {"edts", "elst"});
  // The handler type follows four bytes of version and flags and four reserved bytes.
  if (!hdlr || hdlr->body + 12 > hdlr->end || data.mid(hdlr->body + 8, 4) != "soun") return {};
  if (!mdhd || !stsd || !stsz || !elst) return {};
  // The first sample entry's format follows version and flags, entry count and that entry's size.
  if (stsd->body + 16 > stsd->end || data.mid(stsd->body + 12, 4) != "mp4a") return {};
  const auto mediaScale = TimeScale(data, *mdhd);
  if (!mediaScale || stsz->body + 12 > stsz->end) return {};
  // The sample count sits after version, flags and the sample size; each sample is taken as one
  // 1024-sample AAC frame.
  const uint64_t frames = Be(data, stsz->body + 8, 4);
  // One edit: its duration in the movie's scale, its start in the media's.
  if (elst->body + 8 > elst->end || Be(data, elst->body + 4, 4) != 1) return {};
  const bool wide = data[elst->body] == 1;
  const unsigned entry = elst->body + 8;
  if (entry + (wide ? 20u : 12u) > elst->end) return {};
  const uint64_t duration = Be(data, entry, wide ? 8 : 4);
  const uint64_t start = Be(data, entry + (wide ? 8 : 4), wide ? 8 : 4);
  if ((wide ? start >> 63 : start >> 31) != 0 || duration == 0 || duration > (uint64_t{1} << 40)) return {};
  // Converts the edit's duration to media units, rounding up: duration 1 at movie scale 600 and
  // media scale 44100 gives 73.5, written as 74.
  const uint64_t length = (duration * *mediaScale + movieScale - 1) / movieScale;
  const uint64_t total = frames * kAacFrame;
  // With 100 frames the total is 102400; start 2112 and length 100000 leave padding 288, which is
  // kept, while padding of 2048 or more is rejected.
  if (start + length > total || total - start - length >= 2 * kAacFrame) return {};
  return Text(start, total - start - length, length);
}

}  // namespace

std::string Mp4GaplessText(TagLib::IOStream& stream) {
  const TagLib::ByteVector moov = ReadMoov(stream);
  // Rewinds whatever ReadMoov left, on every path, including an empty result.
  stream.seek(0);
  if (moov.size() < 8) return {};
  // Body 8 skips moov's own size and name.
  const Box root{8, moov.size()};
  const auto mvhd = Child(moov, root, "mvhd");
  const auto movieScale = mvhd ? TimeScale(moov, *mvhd) : std::nullopt;
  if (!movieScale) return {};
  Box rest = root;
  while (const auto trak = Child(moov, rest, "trak")) {
    const auto hdlr = Path(moov, *trak, {"mdia", "hdlr"});
    if (hdlr && hdlr->body + 12 <= hdlr->end && moov.mid(hdlr->body + 8, 4) == "soun")
      return TrackText(moov, *trak, *movieScale);
    // The next search starts after this trak, so non-sound tracks are skipped in file order.
    rest.body = trak->end;
  }
  return {};
}

}  // namespace tags::taglib_formats
