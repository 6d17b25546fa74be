// Every field and the cover carried by tonvara-cli's conversions: MP3, OGG,
// WMA, FLAC and M4A sources (and for FLAC, Opus and M4A outputs an MP3
// source) tagged by TagLib with every field and a front cover
// (larger than 64 KiB, so that WMA files keep it in the Metadata Library
// object), converted to every tagged output format, read back by TagLib;
// the audio of each output decodes to the same samples as the conversion of
// an untagged copy of its source.
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/opusfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/cli/cli_process.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/temp_dir.h"

namespace tonvara::test {
namespace {

namespace fs = std::filesystem;

// Turns UTF-8 text into a TagLib string; without the UTF8 flag TagLib would read the bytes as
// Latin-1 and the Chinese fields would not match.
TagLib::String U(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }
// to8Bit(true) gives back UTF-8, so tag values read from TagLib compare directly with the UTF-8
// literals in the expectations.
std::string S(const TagLib::String& s) { return s.to8Bit(true); }
// Wraps raw bytes, including embedded zero bytes, since the length is passed explicitly.
TagLib::ByteVector Bytes(const std::string& s) { return TagLib::ByteVector(s.data(), static_cast<unsigned>(s.size())); }
std::string FromBytes(const TagLib::ByteVector& v) { return std::string(v.data(), v.size()); }

// A JPEG's first bytes and 80,000 more of no meaning: readers only carry it.
std::string Cover() {
  // The length 10 is given so the embedded zero byte is kept instead of ending the string.
  std::string data("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
  unsigned x = 12345;
  // Each step multiplies and adds, then keeps bits 24 to 31, so the 80,000 bytes are the same on
  // every run; 10 + 80,000 = 80,010 bytes, above 65,536.
  for (int i = 0; i < 80000; ++i) data += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return data;
}

struct Source {
  const char* ext;
  const char* codec;
};
// Each source extension with the encoder name passed after -c:a when MakeSine creates the file.
constexpr Source kSources[] = {
    {"mp3", "libmp3lame"}, {"ogg", "libvorbis"}, {"wma", "wmav2"}, {"flac", "flac"}, {"m4a", "aac"}};

// The title carries the extension, e.g. "晴天 ogg", so each output's tags show which source they
// came from.
TagLib::PropertyMap Fields(const std::string& ext) {
  TagLib::PropertyMap p;
  p["TITLE"] = TagLib::StringList(U("晴天 " + ext));
  p["ARTIST"] = TagLib::StringList(U("周杰伦"));
  p["ALBUM"] = TagLib::StringList(U("叶惠美"));
  p["DATE"] = TagLib::StringList(U("2003"));
  p["GENRE"] = TagLib::StringList(U("流行"));
  p["COMMENT"] = TagLib::StringList(U("一首好歌"));
  p["ALBUMARTIST"] = TagLib::StringList(U("群星"));
  p["COMPOSER"] = TagLib::StringList(U("方文山"));
  // WM/TrackNumber holds a number alone.
  // Vorbis comments (OGG, FLAC) keep the totals in fields of their own.
  const bool comments = ext == "ogg" || ext == "flac";
  // mp3 and m4a get "3/10"; wma gets "3"; ogg and flac get "3" with the total in TRACKTOTAL.
  p["TRACKNUMBER"] = TagLib::StringList(U(ext == "wma" || comments ? "3" : "3/10"));
  if (comments) p["TRACKTOTAL"] = TagLib::StringList(U("10"));
  // Only Vorbis comments split the disc total off; mp3, m4a and wma all get "1/2".
  p["DISCNUMBER"] = TagLib::StringList(U(comments ? "1" : "1/2"));
  if (comments) p["DISCTOTAL"] = TagLib::StringList(U("2"));
  return p;
}

// A front-cover picture block as FLAC and Ogg keep it; the file takes it over.
TagLib::FLAC::Picture* FrontCover(const std::string& cover) {
  // Returned as a raw pointer, because addPicture is given ownership of it.
  auto* picture = new TagLib::FLAC::Picture;
  picture->setMimeType("image/jpeg");
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setData(Bytes(cover));
  return picture;
}

// Chooses the writer by extension, and any extension not listed is written as ASF (WMA). A failed
// ASSERT_TRUE here returns from this helper only, though the failure is still recorded for the
// test.
void TagWithTagLib(const std::string& path, const std::string& ext, const std::string& cover) {
  if (ext == "mp3") {
    TagLib::MPEG::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    // Passing true creates the ID3v2 tag, since the source was made with its metadata stripped.
    f.ID3v2Tag(true)->setProperties(Fields(ext));
    auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
    apic->setMimeType("image/jpeg");
    apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    apic->setPicture(Bytes(cover));
    // The tag takes ownership of the frame, so apic is not deleted here.
    f.ID3v2Tag()->addFrame(apic);
    ASSERT_TRUE(f.save());
  } else if (ext == "ogg") {
    TagLib::Ogg::Vorbis::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    f.tag()->setProperties(Fields(ext));
    f.tag()->addPicture(FrontCover(cover));
    ASSERT_TRUE(f.save());
  } else if (ext == "flac") {
    TagLib::FLAC::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    // Passing true creates the Vorbis comment block if the FLAC file has none.
    f.xiphComment(true)->setProperties(Fields(ext));
    f.addPicture(FrontCover(cover));
    ASSERT_TRUE(f.save());
  } else if (ext == "m4a") {
    TagLib::MP4::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    f.tag()->setProperties(Fields(ext));
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, Bytes(cover)));
    // "covr" is the MP4 atom that holds cover art; it is set as a list holding one JPEG.
    f.tag()->setItem("covr", TagLib::MP4::Item(covers));
    ASSERT_TRUE(f.save());
  } else {
    TagLib::ASF::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    f.tag()->setProperties(Fields(ext));
    TagLib::ASF::Picture picture;
    picture.setMimeType("image/jpeg");
    picture.setType(TagLib::ASF::Picture::FrontCover);
    picture.setPicture(Bytes(cover));
    // setAttribute replaces any existing WM/Picture attribute with this single picture.
    f.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
    ASSERT_TRUE(f.save());
  }
}

// The output's picture as TagLib reads it: MIME type and bytes.
std::pair<std::string, std::string> PictureOf(const std::string& path) {
  // extension() keeps the leading dot, which is why the comparisons below use ".mp3" and ".ogg".
  const std::string ext = fs::path(path).extension().string();
  if (ext == ".mp3") {
    TagLib::MPEG::File f(path.c_str());
    // An empty pair means no picture; the folder-cover test relies on empty MIME and bytes when
    // nothing was embedded.
    if (!f.ID3v2Tag()) return {};
    const auto frames = f.ID3v2Tag()->frameListMap()["APIC"];
    if (frames.isEmpty()) return {};
    const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frames.front());
    return {S(apic->mimeType()), FromBytes(apic->picture())};
  }
  if (ext == ".ogg") {
    TagLib::Ogg::Vorbis::File f(path.c_str());
    const auto pictures = f.tag()->pictureList();
    if (pictures.isEmpty()) return {};
    return {S(pictures.front()->mimeType()), FromBytes(pictures.front()->data())};
  }
  // Every other extension is read as ASF, so this helper suits only the mp3, ogg and wma outputs;
  // the FLAC, Opus and M4A test reads its pictures inline.
  TagLib::ASF::File f(path.c_str());
  const auto& attributes = f.tag()->attributeListMap();
  if (!attributes.contains("WM/Picture")) return {};
  const TagLib::ASF::Picture picture = attributes["WM/Picture"].front().toPicture();
  return {S(picture.mimeType()), FromBytes(picture.picture())};
}

// Returns the fields keyed by TagLib's upper-case property names; for any other extension p stays
// empty and so does the map.
std::map<std::string, std::string> TextOf(const std::string& path) {
  std::map<std::string, std::string> out;
  const std::string ext = fs::path(path).extension().string();
  TagLib::PropertyMap p;
  if (ext == ".mp3") p = TagLib::MPEG::File(path.c_str()).properties();
  if (ext == ".ogg") p = TagLib::Ogg::Vorbis::File(path.c_str()).properties();
  if (ext == ".wma") p = TagLib::ASF::File(path.c_str()).properties();
  // A field with several values becomes one string joined by "; ", so an unexpected second value
  // makes the equality checks fail.
  for (const auto& [key, values] : p) out[S(key)] = S(values.toString("; "));
  return out;
}

// Expects exactly one entry in the folder; with none it returns an empty path, and with more it
// records a failure and returns the first.
std::string OnlyFileIn(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
  EXPECT_EQ(files.size(), 1u) << folder;
  return files.empty() ? std::string() : files.front();
}

// For each source, an untagged and a tagged copy go through the same conversion to mp3, ogg and
// wma into separate folders, dir/<source>/<format>/tagged and dir/<source>/<format>/plain.
TEST(TagMatrix, EveryFieldAndTheCoverReachEveryTaggedOutputAndTheAudioIsUntouched) {
  TempDir dir;
  const std::string cover = Cover();
  for (const Source& source : kSources) {
    const std::string ext = source.ext;
    const std::string plain = (dir / ("plain." + ext)).string();
    const std::string tagged = (dir / ("tagged." + ext)).string();
    tagtest::MakeSine(plain, {"-c:a", source.codec, "-map_metadata", "-1"});
    // The tagged copy starts byte for byte from the plain one, so any difference in decoded
    // samples can only come from the tags.
    fs::copy_file(plain, tagged);
    TagWithTagLib(tagged, ext, cover);

    for (const char* format : {"mp3", "ogg", "wma"}) {
      SCOPED_TRACE(ext + " to " + format);
      const fs::path outTagged = dir / ext / format / "tagged";
      const fs::path outPlain = dir / ext / format / "plain";
      // Both copies are converted with identical options; only their output folders differ.
      for (const auto& [input, out] : {std::pair{tagged, outTagged}, {plain, outPlain}}) {
        const CliResult r = RunCli({"convert", "-f", format, "-o", out.string(), input},
                                   {.configHome = dir / "config"});
        ASSERT_EQ(r.code, 0) << r.err;
      }
      const std::string output = OnlyFileIn(outTagged);
      auto text = TextOf(output);
      EXPECT_EQ(text["TITLE"], "晴天 " + ext);
      EXPECT_EQ(text["ARTIST"], "周杰伦");
      EXPECT_EQ(text["ALBUM"], "叶惠美");
      EXPECT_EQ(text["DATE"], "2003");
      EXPECT_EQ(text["GENRE"], "流行");
      EXPECT_EQ(text["COMMENT"], "一首好歌");
      EXPECT_EQ(text["ALBUMARTIST"], "群星");
      EXPECT_EQ(text["COMPOSER"], "方文山");
      // Only a WMA source lacks a track total, because Fields gives it "3" alone.
      const bool hasTotal = ext != "wma";  // a WMA source holds the number alone
      const std::string f = format;
      if (f == "mp3") {
        // An ogg or flac source's TRACKNUMBER "3" and TRACKTOTAL "10" are expected to combine into
        // "3/10" in the ID3v2 output.
        EXPECT_EQ(text["TRACKNUMBER"], hasTotal ? "3/10" : "3");
        EXPECT_EQ(text["DISCNUMBER"], "1/2");
      } else if (f == "ogg") {
        EXPECT_EQ(text["TRACKNUMBER"], "3");
        // For a WMA source there is no total, and operator[] on the missing key yields an empty
        // string, which is what is compared.
        EXPECT_EQ(text["TRACKTOTAL"], hasTotal ? "10" : "");
        EXPECT_EQ(text["DISCNUMBER"], "1");
        EXPECT_EQ(text["DISCTOTAL"], "2");
      } else {
        // WMA output: track number alone, but disc number with its total.
        EXPECT_EQ(text["TRACKNUMBER"], "3");
        EXPECT_EQ(text["DISCNUMBER"], "1/2");
      }
      const auto [mime, bytes] = PictureOf(output);
      EXPECT_EQ(mime, "image/jpeg");
      // EXPECT_TRUE rather than EXPECT_EQ, so a failure prints only the size instead of both
      // 80,010-byte strings.
      EXPECT_TRUE(bytes == cover) << "picture of " << bytes.size() << " bytes";

      const std::string samples = tagtest::DecodeSamples(output);
      EXPECT_FALSE(samples.empty());
      // Decoded samples of the tagged and plain outputs must match exactly.
      EXPECT_TRUE(samples == tagtest::DecodeSamples(OnlyFileIn(outPlain))) << "the tags changed the audio";
    }
  }
}

// The new outputs carry every field and the cover as the others do, read
// back by TagLib through each format's own class, and by ffprobe.
TEST(TagMatrix, FlacOpusAndM4aOutputsCarryEveryFieldAndTheCover) {
  TempDir dir;
  const std::string cover = Cover();
  const std::string source = (dir / "tagged.mp3").string();
  tagtest::MakeSine(source, {"-c:a", "libmp3lame", "-map_metadata", "-1"});
  TagWithTagLib(source, "mp3", cover);
  // These formats are read through their own TagLib classes here, because PictureOf and TextOf do
  // not handle them.
  for (const char* format : {"flac", "opus", "m4a"}) {
    SCOPED_TRACE(format);
    const fs::path out = dir / format;
    const CliResult r = RunCli({"convert", "-f", format, "-o", out.string(), source}, {.configHome = dir / "config"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string output = OnlyFileIn(out);
    TagLib::PropertyMap p;
    std::pair<std::string, std::string> picture;
    const std::string f = format;
    if (f == "flac") {
      TagLib::FLAC::File file(output.c_str());
      p = file.properties();
      // In FLAC the pictures belong to the file, not to its Vorbis comment.
      if (!file.pictureList().isEmpty())
        picture = {S(file.pictureList().front()->mimeType()), FromBytes(file.pictureList().front()->data())};
    } else if (f == "opus") {
      TagLib::Ogg::Opus::File file(output.c_str());
      p = file.properties();
      // In Opus the pictures are kept in the Vorbis comment returned by tag().
      if (!file.tag()->pictureList().isEmpty())
        picture = {S(file.tag()->pictureList().front()->mimeType()), FromBytes(file.tag()->pictureList().front()->data())};
    } else {
      TagLib::MP4::File file(output.c_str());
      p = file.properties();
      const TagLib::MP4::CoverArtList art = file.tag()->item("covr").toCoverArtList();
      if (!art.isEmpty())
        picture = {art.front().format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg" : "other",
                   FromBytes(art.front().data())};
    }
    std::map<std::string, std::string> text;
    for (const auto& [key, values] : p) text[S(key)] = S(values.toString("; "));
    EXPECT_EQ(text["TITLE"], "晴天 mp3");
    EXPECT_EQ(text["ARTIST"], "周杰伦");
    EXPECT_EQ(text["ALBUM"], "叶惠美");
    EXPECT_EQ(text["DATE"], "2003");
    EXPECT_EQ(text["GENRE"], "流行");
    EXPECT_EQ(text["COMMENT"], "一首好歌");
    EXPECT_EQ(text["ALBUMARTIST"], "群星");
    EXPECT_EQ(text["COMPOSER"], "方文山");
    // Only the first character is checked, so both "3" and "3/10" pass, whichever form the format
    // keeps.
    EXPECT_EQ(text["TRACKNUMBER"].substr(0, 1), "3");
    EXPECT_EQ(text["DISCNUMBER"].substr(0, 1), "1");
    EXPECT_EQ(picture.first, "image/jpeg");
    EXPECT_TRUE(picture.second == cover) << "picture of " << picture.second.size() << " bytes";
    // ffprobe reports the key in lower case, as "title".
    EXPECT_EQ(tagtest::ProbeTags(output)["title"], "晴天 mp3");
  }
}

// A PNG's signature and a little more: enough for every reader to carry it.
std::string SmallPng() { return std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(300, '\x42'); }

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the first file's object from the JSON array, or an empty object when the output does not
// parse as an array or the array is empty.
QJsonObject TagsJson(const std::string& path, const fs::path& config) {
  const CliResult r = RunCli({"tags", "--json", path}, {.configHome = config});
  EXPECT_EQ(r.code, 0) << r.err;
  const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
  return files.isEmpty() ? QJsonObject() : files[0].toObject();
}

TEST(TagMatrix, ASourceWithoutAPictureLendsItsFoldersCoverUnlessSwitchedOff) {
  TempDir dir;
  fs::create_directories(dir / "album");
  const std::string source = (dir / "album" / "song.ogg").string();
  // The Ogg source carries text fields set through ffmpeg but no picture, so any cover in the
  // output can only come from the folder.
  tagtest::MakeSine(source, {"-t", "0.3", "-c:a", "libvorbis", "-metadata", "title=歌", "-metadata", "disc=2/3",
                             "-metadata", "album_artist=群星", "-metadata", "composer=作曲"});
  const std::string png = SmallPng();
  // The upper-case name and the non-image front.jpg beside it: the test expects the PNG's bytes in
  // the output.
  WriteFile(dir / "album" / "Cover.PNG", png);
  WriteFile(dir / "album" / "front.jpg", "not an image at all");

  // The settings key switches it off as the command-line switch does.
  WriteFile(dir / "off.ini", "[Tags]\nfolder cover=0\n");
  const struct {
    std::vector<std::string> switches;
    bool embedded;
  } cases[] = {{{}, true}, {{"--no-folder-cover"}, false}, {{"--config", (dir / "off.ini").string()}, false},
               {{"--config", (dir / "off.ini").string(), "--folder-cover"}, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const fs::path out = dir / ("out" + std::to_string(n++));
    std::vector<std::string> args = {"convert", "-f", "mp3", "-o", out.string()};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.push_back(source);
    const CliResult r = RunCli(args, {.configHome = dir / "config"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string output = OnlyFileIn(out);
    const auto [mime, bytes] = PictureOf(output);
    // With no cover, PictureOf returns empty strings for both the bytes and the MIME type.
    EXPECT_EQ(bytes, c.embedded ? png : "");
    EXPECT_EQ(mime, c.embedded ? "image/png" : "");

    // tags --json names every field and the picture's type and size.
    const QJsonObject json = TagsJson(output, dir / "config");
    EXPECT_EQ(json["title"].toString().toStdString(), "歌");
    EXPECT_EQ(json["disc"].toString().toStdString(), "2/3");
    EXPECT_EQ(json["album_artist"].toString().toStdString(), "群星");
    EXPECT_EQ(json["composer"].toString().toStdString(), "作曲");
    if (c.embedded) {
      EXPECT_EQ(json["picture"].toObject()["mime"].toString().toStdString(), "image/png");
      EXPECT_EQ(json["picture"].toObject()["size_bytes"].toInteger(), static_cast<qint64>(png.size()));
    } else {
      // The key must be present and null, not absent.
      EXPECT_TRUE(json.contains("picture") && json["picture"].isNull());
    }
  }
}

}  // namespace
}  // namespace tonvara::test
