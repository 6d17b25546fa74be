/*
 * Checks the WMA tag code against hand-built legacy headers and against files encoded by FFmpeg.
 * LegacyField, FieldList, Object and LegacyHeader build byte images, and each parameterized
 * WmaLegacy case writes its image, reads it with ReadWMATags and compares the fields, then checks
 * that the file bytes are unchanged. The WmaFile fixture encodes a fresh file for each test. The
 * tests write tags with WriteWMATags or straight through an InfoObject, then read them back with
 * ReadWMATags and with the FFmpeg probe and decoder helpers. The write tests also check the file
 * itself: the bytes after the header, the recorded file size, the object count, the mode, and that
 * no other file is left in the folder.
 */
#include "tags/asf/wm_audio_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tags/tag_error.h"
#include "tags/toolkit/file_io.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/tag_bytes.h"

namespace {

using tagtest::LittleEndian;

// Encodes each UTF-16 unit as two little-endian bytes, so u"ab" becomes the four bytes 'a', 0,
// 'b', 0, the text form used in every header built below.
std::string Wide(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += LittleEndian(c, 2);
  return out;
}

// Pieces of a legacy ASF header.
const std::string kLegacyHeader("\xD1\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\x00\xA0\xC9\x03\x49\xBE", 16);
const std::string kLegacyFieldList("\xD5\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\x00\xA0\xC9\x03\x49\xBE", 16);

// One field of a field list: a type byte, four zero bytes, the name and value lengths counted in
// UTF-16 units (two bytes each), then the name and the value; the fixed part is 9 bytes, so
// LegacyField(2, u"", u"Found") is 9 + 10 = 19 bytes.
std::string LegacyField(int type, const std::u16string& name, const std::u16string& value) {
  return std::string(1, static_cast<char>(type)) + std::string(4, '\0') + LittleEndian(name.size(), 2) +
         LittleEndian(value.size(), 2) + Wide(name) + Wide(value);
}
// Wraps the fields in an object: a 16-byte identifier, an 8-byte size that counts its own 24
// header bytes, a 2-byte field count, then the fields; two 19-byte fields give a size of 24 + 2 +
// 38 = 64.
std::string FieldList(const std::vector<std::string>& fields) {
  std::string body = LittleEndian(fields.size(), 2);
  for (const auto& f : fields) body += f;
  return kLegacyFieldList + LittleEndian(24 + body.size(), 8) + body;
}
// Builds a child object whose declared size need not match its real length, so a case can declare
// 0, or more than the header holds; the body is bodySize zero bytes.
std::string Object(char fill, std::uint64_t declaredSize, std::size_t bodySize) {
  return std::string(16, fill) + LittleEndian(declaredSize, 8) + std::string(bodySize, '\0');
}
// The size covers the 24-byte object header plus the children; the text appended after it lies
// outside the header, and the final byte comparison shows that reading leaves it alone.
std::string LegacyHeader(const std::string& children) {
  return kLegacyHeader + LittleEndian(24 + children.size(), 8) + children + "data after the header";
}

// Returns only the permission bits of the file's mode.
mode_t ModeOf(const std::string& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// A record with non-default values, used both as a write payload and as a prior value that a read
// has to replace.
WMATagData Filled() {
  WMATagData t{};
  t.Status = 5;
  t.Title = "kept";
  return t;
}

// One legacy case: the file image and the expected fields; the defaults stand for fields the image
// leaves empty, and track 0 stands for none.
struct LegacyCase {
  const char* name;
  std::string bytes;
  std::string title, author, year = "", album = "", description = "", field3 = "";
  std::uint16_t track = 0;
};

// Lets GoogleTest print a case by its name instead of dumping its bytes.
void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }

class WmaLegacy : public testing::TestWithParam<LegacyCase> {};

TEST_P(WmaLegacy, ParsesTheFieldLists) {
  TempDir dir;
  const std::string file = (dir / "old.wma").string();
  WriteFileBytes(file, GetParam().bytes);
  WMATagData tag = Filled();
  // The record read replaces every prefilled value; Status -1 marks a file where tags were found.
  tag = ReadWMATags(file);
  EXPECT_EQ(tag.Status, -1);
  EXPECT_EQ(tag.Title, GetParam().title);
  EXPECT_EQ(tag.Author, GetParam().author);
  EXPECT_EQ(tag.Year, GetParam().year);
  EXPECT_EQ(tag.Album, GetParam().album);
  EXPECT_EQ(tag.Description, GetParam().description);
  EXPECT_EQ(tag.LegacyField3, GetParam().field3);
  EXPECT_EQ(tag.Track, GetParam().track);
  // Reading must not alter the file.
  EXPECT_EQ(ReadFileBytes(file), GetParam().bytes);
}

// In these cases types 1 to 4 fill Author, Title, LegacyField3 and Description. Types 100 and 120
// are matched by name regardless of case, so "wm/YEAR" gives the year. The album value stops at
// its first NUL, and "Other", type 50 and the unknown 40-byte object are skipped. The cut-short
// image keeps 24 + 24 + 2 header bytes, the 19-byte first field, the second field's 9-byte fixed
// part and 4 of its 12 value bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WmaLegacy,
    testing::Values(
        LegacyCase{"AllFieldTypes",
                   LegacyHeader(Object('x', 40, 16) +
                                FieldList({LegacyField(1, u"", u"作者"), LegacyField(2, u"", u"Title"),
                                           LegacyField(3, u"", u"Three"), LegacyField(4, u"", u"Desc"),
                                           LegacyField(100, u"wm/YEAR", u"1999"), LegacyField(120, u"WM/Track", u"12"),
                                           LegacyField(100, u"WM/AlbumTitle", std::u16string(u"Alb\0junk", 8)),
                                           LegacyField(100, u"Other", u"x"), LegacyField(50, u"", u"ignored")})),
                   "Title", "作者", "1999", "Alb", "Desc", "Three", 12},
        LegacyCase{"LongValueKeepsTheStreamInStep",
                   LegacyHeader(FieldList({LegacyField(4, u"", std::u16string(600, u'd')), LegacyField(2, u"", u"After")})),
                   "After", "", "", "", std::string(511, 'd')},  // the first 511 units of the field
        LegacyCase{"TrackThatIsNoNumber", LegacyHeader(FieldList({LegacyField(100, u"WM/TRACK", u"7a")})), "", ""},
        LegacyCase{"ZeroSizedObjectEndsTheParse",
                   LegacyHeader(FieldList({LegacyField(2, u"", u"Found")}) + Object('z', 0, 8) +
                                FieldList({LegacyField(1, u"", u"Lost")})),
                   "Found", ""},
        LegacyCase{"OversizedObjectEndsTheParse",
                   LegacyHeader(FieldList({LegacyField(2, u"", u"Found")}) + Object('z', 5000, 8) +
                                FieldList({LegacyField(1, u"", u"Lost")})),
                   "Found", ""},
        LegacyCase{"CutShortFieldKeepsWhatWasFound",
                   LegacyHeader(FieldList({LegacyField(2, u"", u"Found"), LegacyField(1, u"", u"Author")}))
                       .substr(0, 24 + 24 + 2 + 9 + 10 + 9 + 4),
                   "Found", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadWideChars keeps at most 511 units but consumes every unit asked for, so after 600 units the
// next read still starts at "bc"; a count of 0 succeeds with an empty text, and reading past the
// end returns false.
TEST(WmaLegacy, ReadWideCharsSkipsBeyond511Units) {
  TempDir dir;
  const std::string file = (dir / "w.bin").string();
  WriteFileBytes(file, Wide(std::u16string(600, u'a')) + Wide(u"bc"));
  tags::FilePtr f(std::fopen(file.c_str(), "rb"));
  std::u16string text;
  ASSERT_TRUE(ReadWideChars(f.get(), 600, text));
  EXPECT_EQ(text, std::u16string(511, u'a'));
  ASSERT_TRUE(ReadWideChars(f.get(), 2, text));
  EXPECT_EQ(text, u"bc");
  EXPECT_TRUE(ReadWideChars(f.get(), 0, text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(ReadWideChars(f.get(), 1, text));
}

// Text that is not ASF and an empty file both read as Status 0 with empty fields; a write to
// either throws TagError and leaves the bytes as they were.
TEST(WmaRead, FilesWithoutTagsGiveAnEmptyRecordAndRefuseAWrite) {
  TempDir dir;
  const std::string file = (dir / "x.wma").string();
  for (const std::string& bytes : {std::string("not asf at all, just text"), std::string()}) {
    WriteFileBytes(file, bytes);
    const WMATagData tag = ReadWMATags(file);
    EXPECT_EQ(tag.Status, 0);
    EXPECT_EQ(tag.Title, "");
    EXPECT_THROW(WriteWMATags(file, Filled()), TagError);
    EXPECT_EQ(ReadFileBytes(file), bytes);
  }
  // A file that cannot be opened is an error, not a file without tags.
  EXPECT_THROW(ReadWMATags((dir / "missing.wma").string()), TagError);
  // Only x.wma remains: the failed read created no missing.wma, and the refused writes left no
  // other file.
  EXPECT_EQ(tagtest::FolderEntries(dir.Path()), std::vector<std::string>{"x.wma"});
}

class WmaFile : public testing::Test {
 protected:
  // Every file is encoded as wmav2 at 64k; a test's own options are appended after these and
  // passed to MakeSine.
  void Make(const std::vector<std::string>& options) {
    file_ = (dir_ / "sine.wma").string();
    std::vector<std::string> all = {"-c:a", "wmav2", "-b:a", "64k"};
    all.insert(all.end(), options.begin(), options.end());
    tagtest::MakeSine(file_, all);
  }
  // Reads the size field that follows the 16-byte identifier at the start of the file, laid out as
  // in LegacyHeader, so substr(HeaderSize(...)) is everything after the header.
  std::uint64_t HeaderSize(const std::string& bytes) { return tagtest::Little(bytes, 16); }
  TempDir dir_;
  std::string file_;
};

TEST_F(WmaFile, ChineseTagsAreWrittenAndReadByUsAndByFfmpeg) {
  // Runs the same write and checks on a file that already carries tags and on one encoded without
  // metadata.
  for (bool withTags : {true, false}) {
    SCOPED_TRACE(withTags ? "file with tags" : "file without tags");
    if (withTags) {
      Make({"-metadata", "title=旧标题", "-metadata", "artist=旧歌手", "-metadata", "album=Old album"});
      WMATagData read{};
      read = ReadWMATags(file_);
      EXPECT_EQ(read.Status, -1);
      EXPECT_EQ(read.Title, "旧标题");
      EXPECT_EQ(read.Author, "旧歌手");
      EXPECT_EQ(read.Album, "Old album");
    } else {
      // -map_metadata -1 drops all metadata, so this write starts from a file without tags.
      Make({"-map_metadata", "-1", "-fflags", "+bitexact"});
    }
    const std::string before = ReadFileBytes(file_);
    const std::string samples = tagtest::DecodeSamples(file_);
    // The file is made read-only; the write below must still succeed, and the mode check
    // afterwards expects 0444 to remain.
    chmod(file_.c_str(), 0444);

    WMATagData tag{};
    tag.Title = "月亮代表我的心";
    tag.Author = "邓丽君";
    tag.Album = "专辑";
    tag.Year = "1977";
    tag.Genre = "Pop";
    tag.Track = 3;
    ASSERT_NO_THROW(WriteWMATags(file_, tag));

    WMATagData back{};
    back = ReadWMATags(file_);
    EXPECT_EQ(back.Title, "月亮代表我的心");
    EXPECT_EQ(back.Author, "邓丽君");
    EXPECT_EQ(back.Album, "专辑");
    EXPECT_EQ(back.Year, "1977");
    EXPECT_EQ(back.Genre, "Pop");
    EXPECT_EQ(back.Description, "");
    EXPECT_EQ(back.Track, 3);

    auto probed = tagtest::ProbeTags(file_);
    EXPECT_EQ(probed["title"], "月亮代表我的心");
    EXPECT_EQ(probed["artist"], "邓丽君");
    EXPECT_EQ(probed["album"], "专辑");
    EXPECT_EQ(probed["genre"], "Pop");
    // The decoded audio must be identical to the audio before the write.
    EXPECT_EQ(tagtest::DecodeSamples(file_), samples);

    // Everything after the header is untouched; the file size recorded in
    // the File Properties object is the new size.
    const std::string after = ReadFileBytes(file_);
    EXPECT_EQ(after.substr(HeaderSize(after)), before.substr(HeaderSize(before)));
    const auto properties = after.find(std::string("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11", 8));
    ASSERT_NE(properties, std::string::npos);
    // The 8-byte value 40 bytes after the matched identifier must equal the new file length.
    EXPECT_EQ(tagtest::Little(after, properties + 40), after.size());
    std::uint32_t objects = 0;
    // Child objects start at offset 30, after the 24-byte object header, the 4-byte count at
    // offset 24 and two more bytes; each step adds the size stored 16 bytes into the child, and
    // the number of steps must equal the stored count.
    for (std::uint64_t pos = 30; pos < HeaderSize(after); pos += tagtest::Little(after, pos + 16)) ++objects;
    EXPECT_EQ(tagtest::Little(after, 24, 4), objects);
    EXPECT_EQ(ModeOf(file_), 0444u);
    // The write leaves no extra file in the folder.
    EXPECT_EQ(tagtest::FolderEntries(dir_.Path()), std::vector<std::string>{"sine.wma"});
    // Restores write permission so the next pass can make the file again and the temporary folder
    // can be removed.
    chmod(file_.c_str(), 0644);
  }
}

// A header that grew keeps room to spare (a Padding object), so the next
// change that fits is written where the header is: the same file, its
// length and audio untouched, read by FFmpeg.
TEST_F(WmaFile, AChangeThatFitsTheHeaderRoomIsWrittenInPlace) {
  // The file starts without tags, so the first write has to enlarge the header.
  Make({"-map_metadata", "-1"});
  const std::string samples = tagtest::DecodeSamples(file_);
  WMATagData tag{};
  tag.Title = "月亮代表我的心";
  tag.Album = "专辑";
  ASSERT_NO_THROW(WriteWMATags(file_, tag));
  struct stat first {};
  // first holds the inode and size after that first write.
  ASSERT_EQ(stat(file_.c_str(), &first), 0);

  tag.Album = "另一张专辑，名字更长一些";
  ASSERT_NO_THROW(WriteWMATags(file_, tag));
  struct stat second {};
  ASSERT_EQ(stat(file_.c_str(), &second), 0);
  // The same inode and size mean the second, longer album went into the existing header room and
  // not into a new file.
  EXPECT_EQ(second.st_ino, first.st_ino) << "written in place";
  EXPECT_EQ(second.st_size, first.st_size);
  EXPECT_EQ(ReadWMATags(file_).Album, tag.Album);
  EXPECT_EQ(tagtest::ProbeTags(file_)["album"], tag.Album);
  EXPECT_EQ(tagtest::DecodeSamples(file_), samples);
}

TEST_F(WmaFile, NumbersAndTypesFollowTheAttributeRules) {
  Make({"-metadata", "title=T"});
  {
    // Attributes stored here go straight into the header through the InfoObject; the block ends,
    // and this object is destroyed, before the file is read.
    const std::unique_ptr<asf::InfoObject> info = WMAudioCreateInfo(file_);
    ASSERT_TRUE(info);
    const std::string zero("\0\0\0\0", 4), seven("\7\0\0\0", 4);
    // A TrackNumber of 0 is stored next to a Track of 7, and the read below gives 7.
    info->StoreAttribute(u"WM/TrackNumber", asf::kTypeDword, zero);
    info->StoreAttribute(u"WM/Track", asf::kTypeDword, seven);
    // An album stored as binary is not read as text, so Album stays empty.
    info->StoreAttribute(u"WM/AlbumTitle", asf::kTypeBinary, "abc");
    // The title is 200 units plus a terminating zero unit; the read returns the 200 characters.
    info->StoreAttribute(u"Title", asf::kTypeString, Wide(std::u16string(200, u'长') + u'\0'));
    // A content description field is a text; a number has its width.
    EXPECT_THROW(info->StoreAttribute(u"Author", asf::kTypeDword, seven), TagError);
    // A DWORD of three bytes is refused with TagError, as is a DWORD for Author on the line above.
    EXPECT_THROW(info->StoreAttribute(u"WM/Track", asf::kTypeDword, "\7\0\0"), TagError);
    ASSERT_NO_THROW(info->FinishInfo());
  }
  WMATagData tag = ReadWMATags(file_);
  EXPECT_EQ(tag.Track, 7);
  EXPECT_EQ(tag.Album, "");
  // The attribute is UTF-16 of any length: nothing is cut.
  EXPECT_EQ(tag.Title, tagtest::Repeat("长", 200));

  // Writing stores an empty Description as a lone terminator and removes
  // the track number (no "track 0", and not the 7 that was there).
  ASSERT_NO_THROW(WriteWMATags(file_, tag = WMATagData{}));
  // A fresh InfoObject reads the rewritten file so its raw attributes can be inspected.
  const std::unique_ptr<asf::InfoObject> info = WMAudioCreateInfo(file_);
  ASSERT_TRUE(info);
  const auto description = info->QueryAttribute(u"Description");
  ASSERT_TRUE(description);
  EXPECT_EQ(description->type, asf::kTypeString);
  EXPECT_EQ(description->value, std::string(2, '\0'));
  EXPECT_FALSE(info->QueryAttribute(u"WM/TrackNumber"));
  EXPECT_FALSE(info->QueryAttribute(u"WM/Track"));
  EXPECT_FALSE(info->QueryAttribute(u"WM/Nothing"));
}

// Long CJK texts of every field, several composers and genres, and a
// description that a writer put into the extended content object.
TEST_F(WmaFile, LongTextsAndSeveralValuesSurviveAndOtherWritersAreRead) {
  Make({});
  WMATagData tag{};
  tag.Title = tagtest::Repeat("月", 300);
  tag.Author = tagtest::Repeat("歌", 100) + "; B";
  tag.Album = tagtest::Repeat("专", 150);
  tag.Year = "1977";
  tag.Description = tagtest::Repeat("评", 400);
  tag.Genre = "流行; Rock";
  tag.Composer = "作曲一; 作曲二";
  ASSERT_NO_THROW(WriteWMATags(file_, tag));
  const WMATagData back = ReadWMATags(file_);
  // Compares the six text fields through member pointers; Year is left out of this loop.
  for (auto field : {&WMATagData::Title, &WMATagData::Author, &WMATagData::Album, &WMATagData::Description,
                     &WMATagData::Genre, &WMATagData::Composer})
    EXPECT_EQ(back.*field, tag.*field);
  // Separate values in the file, as other programs list them.
  const std::unique_ptr<asf::InfoObject> info = WMAudioCreateInfo(file_);
  ASSERT_TRUE(info);
  // Composer and Genre each hold two values joined by "; ", and each is stored as two separate
  // values.
  EXPECT_EQ(info->QueryAll(u"WM/Composer").size(), 2u);
  EXPECT_EQ(info->QueryAll(u"WM/Genre").size(), 2u);

  // The description moved into the extended content object, as some
  // writers store it (named "Xescription" here, then renamed in place).
  info->RemoveAttribute(u"Description");
  // StoreTexts with an empty list leaves no WM/Composer value, so the read below gives an empty
  // Composer.
  info->StoreTexts(u"Xescription", {"扩展注释"});
  info->StoreTexts(u"WM/Composer", {});
  ASSERT_NO_THROW(info->FinishInfo());
  std::string bytes = ReadFileBytes(file_);
  const std::string renamed = Wide(u"Xescription");
  // Overwrites the two bytes of the UTF-16 "X" with "D", which turns the name into Description
  // without changing its length, so no size in the header has to change.
  bytes.replace(bytes.find(renamed), 2, Wide(u"D"));
  WriteFileBytes(file_, bytes);
  const WMATagData moved = ReadWMATags(file_);
  // With the plain Description removed, the reader takes the description from the extended content
  // object.
  EXPECT_EQ(moved.Description, "扩展注释");
  EXPECT_EQ(moved.Composer, "");
}

}  // namespace
