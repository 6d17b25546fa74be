// Tags as other programs write them: ID3v2.2, whole-tag
// unsynchronisation, compressed frames, version 2.4 tags with plain frame
// sizes, timestamps and several values, user-defined comment frames, the
// ID3v1 and APEv2 tags at the end, and 8-bit text judged over the file.
#include <zlib.h>

#include <gtest/gtest.h>

#include "tags/id3v2/id3_tag.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tag_bytes.h"

namespace {

using tagtest::BigEndian32;
using tagtest::Id3Frame;
using tagtest::Id3Tag;

// A text frame body: encoding byte zero, then the raw bytes. For example, Text("Song") is five
// bytes long.
std::string Text(const std::string& s) { return std::string(1, '\0') + s; }
// Bytes after the tag, which the reader must skip and leave unchanged.
const std::string kAudio = "\xFF\xFB\x90\x64 frames of audio";

// Every 0xFF gets a zero byte after it, as an unsynchronising writer does.
std::string Unsynchronise(const std::string& data) {
  std::string out;
  // For example, FF FE becomes FF 00 FE. The UTF-16 byte-order mark in kUtf16Artist grows by one
  // byte, and the reader must drop that zero before decoding.
  for (char c : data) {
    out += c;
    if (static_cast<unsigned char>(c) == 0xFF) out += '\0';
  }
  return out;
}

std::string Compress(const std::string& data) {
  // The size is both input and output: the buffer's capacity going in, the compressed length
  // coming out, which the resize then keeps.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

// An ID3v2.2 frame: a three-letter id, a 24-bit big-endian size and no flag bytes. For example,
// Text("Song") gives the size bytes 00 00 05.
std::string V22Frame(const std::string& id, const std::string& data) {
  const auto n = data.size();
  return id + std::string{static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)} + data;
}

// An ID3v1.1 tag: 30-byte title, artist and album, year, comment, track, genre.
std::string Version1(const std::string& title, const std::string& artist, const std::string& album,
                     const std::string& year, int track, int genre) {
  // Pads with zeros, then cuts to n bytes. Longer text is truncated and shorter text is
  // zero-filled, so the tag is 3+30+30+30+4+28+1+1+1 = 128 bytes.
  auto field = [](const std::string& s, std::size_t n) { return (s + std::string(n, '\0')).substr(0, n); };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + std::string(28, '\0') +
         '\0' + static_cast<char>(track) + static_cast<char>(genre);
}

std::string ApeItem(const std::string& key, const std::string& value) {
  // The value length as 4 little-endian bytes, 4 zero flag bytes, the key ending in a zero, then
  // the value with no terminator.
  return tagtest::LittleEndian(value.size(), 4) + std::string(4, '\0') + key + '\0' + value;
}

std::string ApeTag(const std::string& items, int count) {
  // Footer only, with no header: the version 2000, a size counting the items plus the 32-byte
  // footer, the item count, then 12 zero bytes. Items of 20 bytes give a size of 52.
  return items + "APETAGEX" + tagtest::LittleEndian(2000, 4) + tagtest::LittleEndian(items.size() + 32, 4) +
         tagtest::LittleEndian(count, 4) + std::string(12, '\0');
}

// One file and what the reader must return. The name labels the case, bytes is the whole file, and
// expected holds every field.
struct VariantCase {
  const char* name;
  std::string bytes;
  ID3StructV2 expected;
};

// Lets gtest print the case name instead of the file bytes when a case fails.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class Id3Variants : public testing::TestWithParam<VariantCase> {};

TEST_P(Id3Variants, ReadEveryField) {
  TempDir dir;
  const auto file = dir / "t.mp3";
  WriteFileBytes(file, GetParam().bytes);
  const ID3StructV2 read = ReadID3Tag(file);
  const ID3StructV2& want = GetParam().expected;
  // Each entry pairs a frame id with a member pointer of ID3StructV2, so every field is compared
  // and a mismatch names its frame id.
  for (const auto& [id, field] : ID3FrameIds) EXPECT_EQ(read.*field, want.*field) << id;
  // Reading must leave the file byte for byte as it was written.
  EXPECT_EQ(ReadFileBytes(file), GetParam().bytes);
}

// Fields go in the order title, artist, album, year, track, comment, genre; omitted fields stay
// empty.
ID3StructV2 Record(std::string title, std::string artist = "", std::string album = "", std::string year = "",
                   std::string track = "", std::string comment = "", std::string genre = "") {
  return {std::move(title), std::move(artist), std::move(album), std::move(year),
          std::move(track), std::move(comment), std::move(genre)};
}

// Encoding byte 1, the little-endian byte-order mark FF FE, then "Björk" in UTF-16LE as ten bytes.
const std::string kUtf16Artist = std::string("\x01\xFF\xFE", 3) + std::string("B\0j\0\xF6\0r\0k\0", 10);
// A version 2.4 recording timestamp; the case that uses it expects only the leading year in the
// Year field.
const std::string kV24Timestamp = Id3Frame("TDRC", Text("2004-05-01T10:00"), 4);

INSTANTIATE_TEST_SUITE_P(
    Cases, Id3Variants,
    testing::Values(
        VariantCase{"Version22ThreeLetterFrames",
                    std::string("ID3\x02\0\0", 6) +
                        tagtest::SyncSafe32(
                            static_cast<std::uint32_t>((V22Frame("TT2", Text("Song")) + V22Frame("TP1", Text("Band")) +
                                                        V22Frame("TYE", Text("1999")) + V22Frame("TRK", Text("3/9")))
                                                           .size())) +
                        V22Frame("TT2", Text("Song")) + V22Frame("TP1", Text("Band")) + V22Frame("TYE", Text("1999")) +
                        V22Frame("TRK", Text("3/9")) + kAudio,
                    Record("Song", "Band", "", "1999", "3/9")},
        // The UTF-16 byte-order mark holds 0xFF: everything after it used to be lost.
        VariantCase{"Version23WholeTagUnsynchronisation",
                    [] {
                      // The frames are unsynchronised as one body, so the sync-safe size in the
                      // header counts the inserted zeros.
                      const std::string body =
                          Unsynchronise(Id3Frame("TPE1", kUtf16Artist) + Id3Frame("TIT2", Text("After")));
                      // Flag byte 0x80 marks the whole tag as unsynchronised.
                      return std::string("ID3\x03\0\x80", 6) +
                             tagtest::SyncSafe32(static_cast<std::uint32_t>(body.size())) + body + kAudio;
                    }(),
                    Record("After", "Björk")},
        VariantCase{"Version23CompressedFrame",
                    Id3Tag("TIT2" + BigEndian32(static_cast<std::uint32_t>(4 + Compress(Text("Packed")).size())) +
                           std::string("\0\x80", 2) + BigEndian32(7) + Compress(Text("Packed")) +
                           Id3Frame("TPE1", Text("Plain"))) +
                        kAudio,
                    Record("Packed", "Plain")},
        VariantCase{"Version24CompressedFrame",
                    Id3Tag("TIT2" + tagtest::SyncSafe32(static_cast<std::uint32_t>(4 + Compress(Text("Packed")).size())) +
                               std::string("\0\x09", 2) + tagtest::SyncSafe32(7) + Compress(Text("Packed")),
                           4) +
                        kAudio,
                    Record("Packed")},
        // A writer bug: plain 32-bit sizes in a version 2.4 tag. 300 reads as
        // 172 sync-safe, which lands inside the frame.
        VariantCase{"Version24PlainFrameSizes",
                    Id3Tag(Id3Frame("TXXX", std::string("\0x", 2) + std::string(298, 'y')) + Id3Frame("TIT2", Text("Found")) +
                               Id3Frame("TPE1", std::string(1, '\0') + std::string(198, 'a')),
                           4) +
                        kAudio,
                    Record("Found", std::string(198, 'a'))},
        VariantCase{"Version24TimestampGivesTheYear", Id3Tag(kV24Timestamp, 4) + kAudio, Record("", "", "", "2004")},
        VariantCase{"Version24SeveralValues", Id3Tag(Id3Frame("TPE1", std::string("\x03" "周杰伦\0费玉清", 20), 4), 4),
                    Record("", "周杰伦; 费玉清")},
        VariantCase{"UserDefinedCommentFrame",
                    Id3Tag(Id3Frame("TXXX", std::string("\x03" "comment\0From a ripper", 22))),
                    Record("", "", "", "", "", "From a ripper")},
        VariantCase{"DeclaredEncodingIsNeverSecondGuessed", Id3Tag(Id3Frame("TIT2", "\x03" "Caf\xC3\xA9")),
                    Record("Café")},
        // "Jóga" alone could be two Chinese characters; the artist settles it.
        VariantCase{"EightBitTextJudgedOverTheWholeFile",
                    Id3Tag(Id3Frame("TIT2", Text("J\xF3ga")) + Id3Frame("TPE1", Text("Bj\xF6rk")) +
                           Id3Frame("TALB", Text("Homogenic"))),
                    Record("Jóga", "Björk", "Homogenic")},
        VariantCase{"Version1OnlyInGbk",
                    kAudio + Version1("\xC6\xDF\xC0\xEF\xCF\xE3", "\xD6\xDC\xBD\xDC\xC2\xD7", "", "2004", 5, 13),
                    Record("七里香", "周杰伦", "", "2004", "5", "", "Pop")},
        VariantCase{"Version1FillsWhatVersion2LeavesEmpty",
                    Id3Tag(Id3Frame("TIT2", Text("From v2"))) + kAudio +
                        Version1("From v1", "Artist v1", "Album v1", "1990", 0, 255),
                    Record("From v2", "Artist v1", "Album v1", "1990")},
        VariantCase{"ApeTagBeforeVersion1",
                    kAudio + ApeTag(ApeItem("Title", "Ape title") + ApeItem("Artist", std::string("A\0B", 3)), 2) +
                        Version1("v1 title", "", "", "", 0, 255),
                    Record("Ape title", "A; B")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
