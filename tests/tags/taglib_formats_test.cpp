// The tag formats written and read through TagLib (FLAC, Opus,
// MP4 with AAC and ALAC, WavPack's APEv2): every field, the cover and the
// ReplayGain fields as each format's players read them, checked by FFmpeg
// as the independent reader; bad files refused and left as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <taglib/tbytevectorstream.h>

#include <filesystem>

#include "tags/tag_error.h"
#include "tags/tag_file.h"
#include "tags/taglib_formats/mp4_gapless.h"
#include "tags/taglib_formats/taglib_tags.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/temp_dir.h"

namespace {

struct Case {
  const char* name;
  const char* extension;
  std::vector<std::string> encode;  // FFmpeg's output options
  const char* trackGainKey;         // as ffprobe names the track gain
};

const Case kCases[] = {
    {"Flac", ".flac", {"-c:a", "flac"}, "replaygain_track_gain"},
    {"Opus", ".opus", {"-c:a", "libopus", "-b:a", "64k"}, "r128_track_gain"},
    {"AacM4a", ".m4a", {"-c:a", "aac", "-b:a", "96k"}, "replaygain_track_gain"},
    {"AlacM4a", ".m4a", {"-c:a", "alac"}, "replaygain_track_gain"},
    {"WavPack", ".wv", {"-c:a", "wavpack"}, "replaygain_track_gain"},
};

// A real 8x8 PNG from FFmpeg, so its own reader accepts the cover.
std::string CoverPng(const TempDir& dir) {
  const std::string png = dir / "cover.png";
  EXPECT_EQ(tagtest::Run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=8x8",
                                    "-frames:v", "1", png}),
            0);
  return ReadFileBytes(png);
}

tags::FileTags FullTags(const std::string& cover) {
  tags::FileTags t;
  t.Record.Title = "七里香 🎵";
  t.Record.Artist = "周杰伦; 费玉清";
  t.Record.Album = "七里香";
  t.Record.Year = "2004";
  t.Record.Genre = "流行";
  t.Record.Comment = "一首好歌";
  t.Record.Track = "3/10";
  t.Track = t.Record.Track;
  t.Disc = "1/2";
  t.AlbumArtist = "周杰伦";
  t.Composer = "方文山";
  t.Picture.Mime = "image/png";
  t.Picture.Data = cover;
  return t;
}

const TagFields kReplayGain = {{"REPLAYGAIN_TRACK_GAIN", "-6.52 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.988547"},
                               {"REPLAYGAIN_ALBUM_GAIN", "-7.00 dB"}, {"REPLAYGAIN_ALBUM_PEAK", "1.000000"}};

// The first attached picture as FFmpeg copies it out of the file.
std::string FfmpegCover(const std::string& path) {
  std::string bytes;
  tagtest::Run("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-an", "-map", "0:v:0", "-c:v", "copy", "-f",
                          "image2pipe", "-"},
               &bytes);
  return bytes;
}

class TagLibFormat : public testing::TestWithParam<Case> {};

TEST_P(TagLibFormat, EveryFieldCoverAndGainReadBackByUsAndFfmpeg) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir / (std::string("a") + c.extension);
  tagtest::MakeSine(path, c.encode);
  const std::string cover = CoverPng(dir);
  const std::string audioBefore = tagtest::DecodeSamples(path);
  const tags::FileTags written = FullTags(cover);

  ASSERT_TRUE(tags::HasTagFormat(path));
  tags::WriteTagFile(path, written, kReplayGain);

  const std::optional<tags::FileTags> read = tags::ReadTagFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Record.Title, written.Record.Title);
  EXPECT_EQ(read->Record.Artist, written.Record.Artist);
  EXPECT_EQ(read->Record.Album, written.Record.Album);
  EXPECT_EQ(read->Record.Year, written.Record.Year);
  EXPECT_EQ(read->Record.Genre, written.Record.Genre);
  EXPECT_EQ(read->Record.Comment, written.Record.Comment);
  EXPECT_EQ(read->Record.Track, "3/10");
  EXPECT_EQ(read->Disc, "1/2");
  EXPECT_EQ(read->AlbumArtist, written.AlbumArtist);
  EXPECT_EQ(read->Composer, written.Composer);
  EXPECT_EQ(read->Picture.Data, cover);
  EXPECT_EQ(read->Picture.Mime, "image/png");

  auto probed = tagtest::ProbeTags(path);
  EXPECT_EQ(probed["title"], written.Record.Title);
  // Two artists are two values: FFmpeg joins them by ";" where it keeps them both.
  EXPECT_EQ(probed["artist"].substr(0, 9), "周杰伦");
  EXPECT_EQ(probed["album"], written.Record.Album);
  EXPECT_EQ(probed["composer"], written.Composer);
  EXPECT_FALSE(probed[c.trackGainKey].empty()) << c.trackGainKey;
  if (std::string(c.extension) == ".opus") {
    EXPECT_EQ(probed["r128_track_gain"], "-2949");  // (-6.52 - 5) dB in 1/256 dB
    EXPECT_EQ(probed["r128_album_gain"], "-3072");
    EXPECT_EQ(probed.count("replaygain_track_gain"), 0u) << "Opus carries R128 gains alone";
  }
  EXPECT_EQ(FfmpegCover(path), cover);
  EXPECT_EQ(tagtest::DecodeSamples(path), audioBefore) << "the audio is untouched";
}

TEST_P(TagLibFormat, ASecondWriteReplacesTheTagsAndLeavesNoTemporaryFile) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir / (std::string("a") + c.extension);
  tagtest::MakeSine(path, c.encode);
  tags::WriteTagFile(path, FullTags(CoverPng(dir)), kReplayGain);
  tags::FileTags second;
  second.Record.Title = "新标题";
  tags::WriteTagFile(path, second);

  const auto read = tags::ReadTagFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Record.Title, "新标题");
  EXPECT_EQ(read->Record.Artist, "");
  EXPECT_EQ(read->Record.Track, "");
  EXPECT_TRUE(read->Picture.Empty());
  EXPECT_EQ(tagtest::ProbeTags(path).count(c.trackGainKey), 0u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 2) << "the file and the cover, no temporary copy";
}

// A new value of the same length fits the room the tags had: the file is
// rewritten where it is (the same file, not a copy renamed over it), its
// audio untouched. A cover larger than the tag's padding does not fit, and
// the tags go through a copy. An Ogg comment packet is always copied.
TEST_P(TagLibFormat, ATagThatFitsItsRoomIsRewrittenInPlaceAndOneThatDoesNotByACopy) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir / (std::string("a") + c.extension);
  tagtest::MakeSine(path, c.encode);
  tags::FileTags t = FullTags(CoverPng(dir));
  tags::WriteTagFile(path, t, kReplayGain);
  const std::string audioBefore = tagtest::DecodeSamples(path);
  const auto inode = [&] {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto before = inode();

  TagFields gains = kReplayGain;
  gains[2].second = "-8.00 dB";  // the album gain, as long as before
  tags::WriteTagFile(path, t, gains);
  const bool ogg = std::string(c.extension) == ".opus";
  EXPECT_EQ(inode() == before, !ogg) << "rewritten in place";
  const std::string albumKey = ogg ? "r128_album_gain" : "replaygain_album_gain";
  EXPECT_EQ(tagtest::ProbeTags(path)[albumKey], ogg ? "-3328" : "-8.00 dB");
  EXPECT_EQ(tagtest::DecodeSamples(path), audioBefore);

  const std::string png = dir / "large.png";
  ASSERT_EQ(tagtest::Run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "nullsrc=s=160x160,geq=random(1)*255:random(2)*255:random(3)*255", "-frames:v",
                                    "1", png}),
            0);
  t.Picture.Data = ReadFileBytes(png);
  ASSERT_GT(t.Picture.Data.size(), 40000u);
  const auto beforeCover = inode();
  tags::WriteTagFile(path, t, gains);
  EXPECT_NE(inode(), beforeCover) << "a copy renamed over the file";
  EXPECT_EQ(FfmpegCover(path), t.Picture.Data);
  EXPECT_EQ(tagtest::DecodeSamples(path), audioBefore);
}

INSTANTIATE_TEST_SUITE_P(Formats, TagLibFormat, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TagLibFormats, AFileThatIsNotItsFormatIsRefusedAndLeftAsItWas) {
  TempDir dir;
  for (const char* ext : {".flac", ".opus", ".oga", ".m4a", ".ape", ".wv"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir / (std::string("bad") + ext);
    const std::string junk = "not audio at all, just some bytes of text\n";
    WriteFileBytes(path, junk);
    EXPECT_THROW(tags::ReadTagFile(path), TagError);
    tags::FileTags t;
    t.Record.Title = "x";
    EXPECT_THROW(tags::WriteTagFile(path, t), TagError);
    EXPECT_EQ(ReadFileBytes(path), junk);
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 6);
}

// An Ogg FLAC file tagged by another program (FFmpeg) lists with its tags:
// the Vorbis comments in its FLAC stream are read, several values joined.
TEST(TagLibFormats, AnOgaHoldingFlacTaggedElsewhereIsRead) {
  TempDir dir;
  const std::string path = dir / "elsewhere.oga";
  tagtest::MakeSine(path, {"-c:a", "flac", "-f", "ogg", "-metadata", "title=夜曲", "-metadata", "artist=周杰伦",
                           "-metadata", "album=十一月的萧邦", "-metadata", "date=2005", "-metadata",
                           "tracknumber=1", "-metadata", "tracktotal=12"});
  const auto read = tags::ReadTagFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Record.Title, "夜曲");
  EXPECT_EQ(read->Record.Artist, "周杰伦");
  EXPECT_EQ(read->Record.Album, "十一月的萧邦");
  EXPECT_EQ(read->Record.Year, "2005");
  EXPECT_EQ(read->Record.Track, "1/12");
}

TEST(TagLibFormats, AnOgaHoldingVorbisKeepsOurVorbisComments) {
  TempDir dir;
  const std::string path = dir / "a.oga";
  tagtest::MakeSine(path, {"-c:a", "libvorbis", "-f", "ogg"});
  tags::FileTags t;
  t.Record.Title = "标题";
  t.Record.Track = "3/10";
  tags::WriteTagFile(path, t);
  auto probed = tagtest::ProbeTags(path);
  EXPECT_EQ(probed["title"], "标题");
  EXPECT_EQ(tags::ReadTagFile(path)->Record.Track, "3/10");
}

// The iTunSMPB note as mutagen reads it; empty when the file has none.
std::string GaplessNote(const std::string& path) {
  std::string out;
  tagtest::Run("/usr/bin/python3",
               {"-c",
                "import sys, mutagen.mp4\n"
                "v = mutagen.mp4.MP4(sys.argv[1]).get('----:com.apple.iTunes:iTunSMPB')\n"
                "print(bytes(v[0]).decode() if v else '', end='')",
                path},
               &out);
  return out;
}

// An M4A's gapless note: one its encoder wrote stays as it was through a
// tag write; an AAC file without one gets it from its edit list, an ALAC
// file (no priming) none.
TEST(TagLibFormats, AnM4aKeepsItsGaplessNoteOrGetsOneFromItsEditList) {
  TempDir dir;
  const std::string aac = dir / "aac.m4a";
  const std::string alac = dir / "alac.m4a";
  tagtest::MakeSine(aac, {"-c:a", "aac"});
  tagtest::MakeSine(alac, {"-c:a", "alac"});
  tags::FileTags t;
  t.Record.Title = "标题";

  tags::WriteTagFile(aac, t);
  const std::string restated = GaplessNote(aac);
  EXPECT_EQ(restated.substr(0, 19), " 00000000 00000400 ") << restated;
  const std::string encoders = " 00000000 00000840 000001C0 0000000000010000 00000000 00000000 00000000 00000000 "
                               "00000000 00000000 00000000 00000000";
  ASSERT_EQ(tagtest::Run("/usr/bin/python3",
                         {"-c",
                          "import sys, mutagen.mp4\n"
                          "f = mutagen.mp4.MP4(sys.argv[1])\n"
                          "f['----:com.apple.iTunes:iTunSMPB'] = [sys.argv[2].encode()]\n"
                          "f.save()",
                          aac, encoders}),
            0);
  tags::WriteTagFile(aac, t);
  EXPECT_EQ(GaplessNote(aac), encoders);
  EXPECT_EQ(tags::ReadTagFile(aac)->Record.Title, "标题");

  tags::WriteTagFile(alac, t);
  EXPECT_EQ(GaplessNote(alac), "");
}

// A damaged movie header (every byte of it changed in turn, or the file cut
// anywhere) gives a whole note or none, never a read beyond the data.
TEST(TagLibFormats, TheGaplessNoteOfADamagedM4aIsWholeOrNone) {
  TempDir dir;
  const std::string path = dir / "a.m4a";
  tagtest::MakeSine(path, {"-c:a", "aac", "-movflags", "+faststart"});
  const std::string bytes = ReadFileBytes(path);
  const auto noteOf = [](const std::string& data) {
    TagLib::ByteVector vector(data.data(), static_cast<unsigned>(data.size()));
    TagLib::ByteVectorStream stream(vector);
    return tags::taglib_formats::Mp4GaplessText(stream);
  };
  const std::string whole = noteOf(bytes);
  ASSERT_EQ(whole.size(), 116u) << whole;
  const std::size_t moov = bytes.find("moov");
  ASSERT_NE(moov, std::string::npos);
  const std::size_t moovEnd = std::min(bytes.size(), moov + 4000);
  for (std::size_t at = moov - 4; at < moovEnd; ++at) {
    for (const char value : {'\0', '\x01', '\xFF'}) {
      std::string damaged = bytes;
      damaged[at] = value;
      const std::string note = noteOf(damaged);
      EXPECT_TRUE(note.empty() || note.size() == whole.size()) << at;
    }
  }
  for (std::size_t cut = 0; cut < bytes.size(); cut += 37) {
    const std::string note = noteOf(bytes.substr(0, cut));
    EXPECT_TRUE(note.empty() || note == whole) << cut;
  }
}

TEST(TagLibFormats, R128GainIsTheReplayGainLessFiveDbInQ78) {
  using tags::taglib_formats::R128GainText;
  EXPECT_EQ(R128GainText("-6.52 dB"), "-2949");
  EXPECT_EQ(R128GainText("+5.00 dB"), "0");
  EXPECT_EQ(R128GainText("200 dB"), "32767");
  EXPECT_EQ(R128GainText("gain"), "");
}

}  // namespace
