// MP3 lengths from the frame headers and the Xing/Info, LAME and VBRI tags,
// counted the way FFmpeg's MP3 reader delivers the frames: the tag frame
// carries no audio, the LAME tag's encoder delay plus the decoder's own 529
// frames are skipped at the start, and its padding (less those 529) is
// dropped at the end of the frame count the tag states.
#include <algorithm>
#include <array>

#include "core/audio/mapped_file.h"
#include "core/audio/stated_length.h"

namespace tonvara::audio {
namespace {

constexpr int64_t kDecoderDelay = 529;

struct FrameHeader {
  int version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int layer = 0;
  int rate = 0;
  bool mono = false;
  int size = 0;             // bytes, header included
  int samples = 0;          // frames of audio it decodes to
  int side_info = 0;        // bytes between the header and a Xing tag
  std::size_t table = 0;    // its row of kBitrates
};

// Kilobits per second by table row and bit-rate index.
constexpr std::array<std::array<int, 16>, 5> kBitrates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2/2.5 layer II, III
}};

int FrameSize(int layer, int samples, int bitrate, int rate, int padding) {
  if (layer == 1) return (12 * bitrate / rate + padding) * 4;
  return samples / 8 * bitrate / rate + padding;
}

// The header at p, or an empty one (layer 0) when these four bytes are no
// frame header we can size (free-format frames included).
FrameHeader ParseHeader(const uint8_t* p) {
  static constexpr std::array<int, 3> kRates{44100, 48000, 32000};
  FrameHeader h;
  const uint32_t v = ReadBe32(p);
  if ((v >> 21) != 0x7FF) return h;
  const uint32_t versionBits = (v >> 19) & 3, layerBits = (v >> 17) & 3;
  const uint32_t rateIndex = (v >> 10) & 3, bitrateIndex = (v >> 12) & 15;
  if (versionBits == 1 || layerBits == 0 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15) return h;
  const int version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  const int layer = 4 - static_cast<int>(layerBits);
  const int divisor = version == 1 ? 1 : version == 2 ? 2 : 4;
  const int rate = kRates[rateIndex] / divisor;
  const std::size_t table = version == 1 ? static_cast<std::size_t>(layer - 1) : layer == 1 ? 3 : 4;
  const int bitrate = kBitrates[table][bitrateIndex] * 1000;
  const int padding = static_cast<int>((v >> 9) & 1);
  h.mono = ((v >> 6) & 3) == 3;
  h.samples = layer == 1 ? 384 : (layer == 3 && version != 1) ? 576 : 1152;
  h.size = FrameSize(layer, h.samples, bitrate, rate, padding);
  h.table = table;
  h.side_info = version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
  h.version = version;
  h.layer = layer;
  h.rate = rate;
  return h;
}

// The smallest and the largest frame of h's version, layer and rate.
int SmallestFrame(const FrameHeader& h) { return FrameSize(h.layer, h.samples, kBitrates[h.table][1] * 1000, h.rate, 0); }
int LargestFrame(const FrameHeader& h) { return FrameSize(h.layer, h.samples, kBitrates[h.table][14] * 1000, h.rate, 1); }

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate && a.mono == b.mono;
}

// Where the first frame would start: after every ID3v2 tag at the front.
std::size_t AfterId3v2(const MappedFile& f) {
  std::size_t pos = 0;
  const uint8_t* d = f.Data();
  while (f.Has(pos, 10) && d[pos] == 'I' && d[pos + 1] == 'D' && d[pos + 2] == '3') {
    if ((d[pos + 6] | d[pos + 7] | d[pos + 8] | d[pos + 9]) & 0x80) break;
    const std::size_t body = (std::size_t{d[pos + 6]} << 21) | (std::size_t{d[pos + 7]} << 14) |
                             (std::size_t{d[pos + 8]} << 7) | d[pos + 9];
    pos += 10 + body + ((d[pos + 5] & 0x10) ? 10 : 0);
  }
  return pos;
}

// True when what follows the last frame is nothing or a tag: an ID3v1,
// APE, Lyrics3 or appended ID3v2 tag. Anything else could hold frames a
// decoder finds after resynchronising, so only a decode can count them.
bool EndsCleanly(const MappedFile& f, std::size_t pos) {
  if (pos == f.Size()) return true;
  auto startsWith = [&](const char* text, std::size_t n) {
    return f.Has(pos, n) && std::equal(text, text + n, f.Data() + pos);
  };
  return startsWith("TAG", 3) || startsWith("APETAGEX", 8) || startsWith("LYRICSBEGIN", 11) ||
         startsWith("ID3", 3);
}

struct InfoTag {
  bool found = false;  // Xing, Info or VBRI with a frame count or a size
  int64_t frames = 0;
  int64_t bytes = 0;
  bool lame = false;  // a LAME (or FFmpeg) tag with delay and padding
  int64_t delay = 0;
  int64_t padding = 0;
};

void ReadXing(const MappedFile& f, std::size_t at, InfoTag& tag) {
  const uint8_t* d = f.Data();
  if (!f.Has(at, 8)) return;
  if (ReadBe32(d + at) != 0x58696E67u && ReadBe32(d + at) != 0x496E666Fu) return;  // "Xing", "Info"
  const uint32_t flags = ReadBe32(d + at + 4);
  std::size_t pos = at + 8;
  if ((flags & 1) && f.Has(pos, 4)) tag.frames = ReadBe32(d + pos), pos += 4;
  if ((flags & 2) && f.Has(pos, 4)) tag.bytes = ReadBe32(d + pos), pos += 4;
  if (flags & 4) pos += 100;
  if (flags & 8) pos += 4;
  if (f.Has(pos, 24) && (std::equal(d + pos, d + pos + 4, "LAME") || std::equal(d + pos, d + pos + 4, "Lavf") ||
                         std::equal(d + pos, d + pos + 4, "Lavc"))) {
    const uint32_t v = (uint32_t{d[pos + 21]} << 16) | (uint32_t{d[pos + 22]} << 8) | d[pos + 23];
    tag.lame = true;
    tag.delay = v >> 12;
    tag.padding = v & 4095;
  }
}

void ReadVbri(const MappedFile& f, std::size_t at, InfoTag& tag) {
  const uint8_t* d = f.Data();
  if (!f.Has(at, 18) || ReadBe32(d + at) != 0x56425249u) return;  // "VBRI"
  if (((d[at + 4] << 8) | d[at + 5]) != 1) return;
  tag.bytes = ReadBe32(d + at + 10);
  tag.frames = ReadBe32(d + at + 14);
}

InfoTag ReadInfoTag(const MappedFile& f, std::size_t first, const FrameHeader& h) {
  InfoTag tag;
  if (h.layer != 3) return tag;
  ReadXing(f, first + 4 + static_cast<std::size_t>(h.side_info), tag);
  ReadVbri(f, first + 4 + 32, tag);
  tag.found = tag.frames > 0 || tag.bytes > 0;
  // A file much longer than the tag says is taken as several files joined:
  // the count no longer ends the stream.
  const int64_t rest = static_cast<int64_t>(f.Size() - first) - 4;
  if (tag.bytes > 0 && rest > tag.bytes && rest - tag.bytes > tag.bytes / 16) tag.frames = 0;
  // A count that frames of this stream could not fill the stated bytes with
  // (a damaged tag) is no answer either: the frame headers are walked.
  if (tag.frames > 0 && tag.bytes > 0 &&
      (tag.frames * SmallestFrame(h) > tag.bytes || tag.bytes > (tag.frames + 1) * LargestFrame(h)))
    tag.frames = 0;
  return tag;
}

// Frames delivered from `audioFrames` frames of `samples` each: the start
// skip carries across frames, and the end trim of a frame applies only when
// it fits in what the start skip left of that frame.
int64_t DeliveredFrames(int64_t audioFrames, int samples, const InfoTag& tag) {
  if (!tag.lame) return audioFrames * samples;
  int64_t skip = tag.delay + kDecoderDelay;
  const bool trimEnd = tag.frames > 0;
  const int64_t firstDiscard = tag.frames * samples - tag.padding + kDecoderDelay;
  const int64_t lastDiscard = tag.frames * samples;
  int64_t total = 0;
  for (int64_t k = 0; k < audioFrames; ++k) {
    const int64_t start = k * samples, end = start + samples;
    int64_t n = samples;
    const int64_t skipped = std::min(skip, n);
    skip -= skipped;
    n -= skipped;
    if (n == 0) continue;
    if (trimEnd && end >= firstDiscard && start < lastDiscard) {
      const int64_t discard = std::min<int64_t>(end - firstDiscard, samples);
      if (discard > 0 && discard <= n) n -= discard;
    }
    total += n;
  }
  return total;
}

}  // namespace

std::optional<StatedLength> Mp3StatedLength(const MappedFile& f) {
  if (!f.Valid()) return std::nullopt;
  const std::size_t first = AfterId3v2(f);
  if (!f.Has(first, 4)) return std::nullopt;
  const FrameHeader head = ParseHeader(f.Data() + first);
  if (head.layer == 0) return std::nullopt;
  // The next two frames must follow where the first says (or the file end),
  // as a decoder's own check of a stream start needs.
  std::size_t pos = first;
  for (int i = 0; i < 3 && pos != f.Size(); ++i) {
    if (!f.Has(pos, 4)) return std::nullopt;
    const FrameHeader h = ParseHeader(f.Data() + pos);
    if (h.layer == 0 || !SameStream(h, head)) return std::nullopt;
    pos += static_cast<std::size_t>(h.size);
  }

  const InfoTag tag = ReadInfoTag(f, first, head);
  const std::size_t audioStart = first + (tag.found ? static_cast<std::size_t>(head.size) : 0);
  StatedLength length{head.rate, head.mono ? 1 : 2, 0};

  // A whole file that the tag describes: its count is the answer.
  if (tag.found && tag.frames > 0 && tag.bytes > 0 && f.Has(first, static_cast<std::size_t>(tag.bytes)) &&
      EndsCleanly(f, first + static_cast<std::size_t>(tag.bytes))) {
    length.frames = DeliveredFrames(tag.frames, head.samples, tag);
    return length;
  }
  // Otherwise every frame header, without decoding.
  int64_t frames = 0;
  for (pos = audioStart; f.Has(pos, 4); ++frames) {
    const FrameHeader h = ParseHeader(f.Data() + pos);
    if (h.layer == 0) break;
    if (!SameStream(h, head)) return std::nullopt;
    if (!f.Has(pos, static_cast<std::size_t>(h.size))) return std::nullopt;  // cut off inside a frame
    pos += static_cast<std::size_t>(h.size);
  }
  if (!EndsCleanly(f, pos)) return std::nullopt;
  length.frames = DeliveredFrames(frames, head.samples, tag);
  return length;
}

}  // namespace tonvara::audio
