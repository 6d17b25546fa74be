// TagLib as the independent reader and writer of tags: what it writes we
// read right, what we write it reads right (ID3 versions 2.4 and 2.3, Vorbis
// comments, ASF attributes), with several values, long Chinese text and emoji.
#include <taglib/asffile.h>
#include <taglib/mpegfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <gtest/gtest.h>

#include "tags/asf/wm_audio_info.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/vorbis/ogg_comments.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ffmpeg_tool.h"

namespace {

// TagLib's std::string constructor defaults to Latin-1, so the UTF-8 encoding is named here. Going
// the other way, S asks to8Bit for UTF-8.
TagLib::String U(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }
std::string S(const TagLib::String& s) { return s.to8Bit(true); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The source text is 6 characters, repeated 20 times, which gives 120 characters or 360 UTF-8
// bytes.
const std::string kLongAlbum = Repeat("范特西叶惠美", 20);  // 120 characters
const std::string kEmojiTitle = "七里香 🎵";

// TagLib writes the tag through its property interface, as a tagger would.
void WriteWithTagLib(const std::string& path, TagLib::ID3v2::Version version) {
  TagLib::MPEG::File file(path.c_str());
  ASSERT_TRUE(file.isValid());
  TagLib::PropertyMap properties;
  // Entries in a PropertyMap are StringLists, so each single value is wrapped in a list.
  properties["TITLE"] = TagLib::StringList(U(kEmojiTitle));
  TagLib::StringList artists;
  artists.append(U("周杰伦"));
  artists.append(U("费玉清"));
  properties["ARTIST"] = artists;
  properties["ALBUM"] = TagLib::StringList(U(kLongAlbum));
  properties["DATE"] = TagLib::StringList(U("2004-08-03"));
  properties["TRACKNUMBER"] = TagLib::StringList(U("3/10"));
  properties["COMMENT"] = TagLib::StringList(U("一首好歌"));
  properties["GENRE"] = TagLib::StringList(U("流行"));
  // Passing true creates the ID3v2 tag when the file has none.
  file.ID3v2Tag(true)->setProperties(properties);
  // StripOthers removes any other tag types, so only the ID3v2 tag of the chosen version remains
  // for ReadID3Tag.
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, version));
}

class TagLibWritten : public testing::TestWithParam<TagLib::ID3v2::Version> {};

TEST_P(TagLibWritten, ReadsEveryField) {
  TempDir dir;
  const std::string mp3 = dir / "a.mp3";
  tagtest::MakeSine(mp3, {"-c:a", "libmp3lame", "-b:a", "64k"});
  WriteWithTagLib(mp3, GetParam());

  const ID3StructV2 read = ReadID3Tag(mp3);
  EXPECT_EQ(read.Title, kEmojiTitle);
  // TagLib keeps the two artists apart by a terminator in either version.
  EXPECT_EQ(read.Artist, "周杰伦; 费玉清");
  EXPECT_EQ(read.Album, kLongAlbum);
  // TagLib stores the full date "2004-08-03", and the reader keeps only the year.
  EXPECT_EQ(read.Year, "2004");
  EXPECT_EQ(read.Track, "3/10");
  EXPECT_EQ(read.Comment, "一首好歌");
  EXPECT_EQ(read.Genre, "流行");
}

// These labels become the test name suffixes: V24 for version 2.4 and V23 for version 2.3.
INSTANTIATE_TEST_SUITE_P(Versions, TagLibWritten, testing::Values(TagLib::ID3v2::v4, TagLib::ID3v2::v3),
                         [](const auto& info) { return info.param == TagLib::ID3v2::v4 ? "V24" : "V23"; });

TEST(TagLibReads, WhatWeWrite) {
  TempDir dir;
  const std::string mp3 = dir / "a.mp3";
  tagtest::MakeSine(mp3, {"-c:a", "libmp3lame", "-b:a", "64k"});
  ID3StructV2 tag;
  tag.Title = kEmojiTitle;
  tag.Artist = "Björk";
  tag.Album = kLongAlbum;
  tag.Year = "1997";
  tag.Track = "7";
  tag.Comment = "注释 with ASCII";
  tag.Genre = "Electronic";
  // The writer is expected to split on "; ", which is checked below as two separate composer
  // values.
  tag.Composer = "周杰伦; 费玉清";
  WriteID3Tag(mp3, tag);

  TagLib::MPEG::File file(mp3.c_str());
  ASSERT_TRUE(file.isValid());
  TagLib::Tag* read = file.ID3v2Tag();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(S(read->title()), kEmojiTitle);
  EXPECT_EQ(S(read->artist()), "Björk");
  EXPECT_EQ(S(read->album()), kLongAlbum);
  // TagLib's year() and track() are numbers, so "7" must parse as 7.
  EXPECT_EQ(read->year(), 1997u);
  EXPECT_EQ(read->track(), 7u);
  EXPECT_EQ(S(read->comment()), "注释 with ASCII");
  EXPECT_EQ(S(read->genre()), "Electronic");
  // Several values are separate values of one frame.
  const TagLib::StringList composers = file.ID3v2Tag()->properties()["COMPOSER"];
  ASSERT_EQ(composers.size(), 2u);
  EXPECT_EQ(S(composers[0]), "周杰伦");
  EXPECT_EQ(S(composers[1]), "费玉清");
  // A length above 900 ms shows that TagLib still finds the audio frames after our tag.
  EXPECT_GT(file.audioProperties()->lengthInMilliseconds(), 900);
}

TEST(TagLibReads, WhatWeWriteIntoWma) {
  TempDir dir;
  const std::string wma = dir / "a.wma";
  tagtest::MakeSine(wma, {"-c:a", "wmav2", "-b:a", "64k"});
  WMATagData tag;
  tag.Title = kEmojiTitle;
  tag.Album = kLongAlbum;
  tag.Composer = "周杰伦; 费玉清";
  // The composer text should become two WM/Composer attributes rather than one joined string.
  WriteWMATags(wma, tag);

  TagLib::ASF::File file(wma.c_str());
  ASSERT_TRUE(file.isValid());
  EXPECT_EQ(S(file.tag()->title()), kEmojiTitle);
  EXPECT_EQ(S(file.tag()->album()), kLongAlbum);
  const TagLib::ASF::AttributeList composers = file.tag()->attributeListMap()["WM/Composer"];
  ASSERT_EQ(composers.size(), 2u);
  EXPECT_EQ(S(composers[0].toString()), "周杰伦");
  EXPECT_EQ(S(composers[1].toString()), "费玉清");
}

TEST(TagLibOgg, SeveralValuesAndADescriptionCommentReadAndWriteBack) {
  TempDir dir;
  const std::string ogg = dir / "a.ogg";
  tagtest::MakeSine(ogg, {"-c:a", "libvorbis"});
  {
    TagLib::Ogg::Vorbis::File file(ogg.c_str());
    ASSERT_TRUE(file.isValid());
    TagLib::Ogg::XiphComment* comments = file.tag();
    comments->addField("TITLE", U(kEmojiTitle));
    // With false, the call adds a second ARTIST field instead of replacing the first one.
    comments->addField("ARTIST", U("周杰伦"), false);
    comments->addField("ARTIST", U("费玉清"), false);
    comments->addField("DESCRIPTION", U("一首好歌"));
    ASSERT_TRUE(file.save());
  }
  OGGTag read = ReadOggComments(ogg);
  EXPECT_EQ(read.Title, kEmojiTitle);
  EXPECT_EQ(read.Artist, "周杰伦; 费玉清");
  // A DESCRIPTION comment fills the Comment field.
  EXPECT_EQ(read.Comment, "一首好歌");

  // The fields just read are written back with an album added. This checks that the joined artists
  // split into two fields again.
  read.Album = kLongAlbum;
  WriteOggComments(ogg, read);
  TagLib::Ogg::Vorbis::File file(ogg.c_str());
  ASSERT_TRUE(file.isValid());
  const TagLib::StringList artists = file.tag()->fieldListMap()["ARTIST"];
  ASSERT_EQ(artists.size(), 2u);
  EXPECT_EQ(S(artists[0]), "周杰伦");
  EXPECT_EQ(S(artists[1]), "费玉清");
  EXPECT_EQ(S(file.tag()->album()), kLongAlbum);
  EXPECT_EQ(S(file.tag()->title()), kEmojiTitle);
}

}  // namespace
