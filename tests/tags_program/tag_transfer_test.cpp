// Tag transfer into run outputs: files written by our audio writers, tagged
// from a row's record, read back by our readers and by ffprobe.
#include "tags/tag_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/audio/audio_file.h"
#include "tags/tag_file.h"
#include "tags/toolkit/file_extension.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/vorbis/ogg_comments.h"
#include "tags/toolkit/text_codec.h"
#include "tags/asf/wm_audio_info.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ffmpeg_tool.h"

namespace fs = std::filesystem;

namespace {

// 22050 frames at 44100 Hz make half a second of audio.
constexpr int kRate = 44100;
constexpr int64_t kFrames = 22050;

// An output as a run leaves it: a sine through our writer, closed.
std::string WriteOutput(const TempDir& dir, const std::string& name) {
  const std::string path = (dir / name).string();
  TAudioFile2 writer;
  // Only names ending in .vox are switched to VOX at 8000 Hz before writing.
  if (name.ends_with(".vox")) writer.SetVoxFormat(8000);
  // A two-channel sine is written and the file closed, as a finished run leaves it.
  tonvara::test::WriteWithOurWriter(writer, path, tonvara::test::Sine(kRate, 2, kFrames), kRate);
  return path;
}

// Every text field is set, with non-ASCII text, plus a track and a duration.
AudioFileinfo ChineseRecord() {
  AudioFileinfo r;
  r.Title = "晴天";
  r.Artist = "周杰伦";
  r.Album = "叶惠美";
  r.Year = "2003";
  r.Genre = "流行";
  r.Comment = "一首好歌";
  r.Track = "7";
  r.Duration = 269000;
  return r;
}

// What our reader for the extension finds, in the record's terms;
// `extra` collects the comment and the track.
AudioFileinfo ReadBack(const std::string& path, std::string& extra) {
  // A failed read gives an all-empty record, which makes every later comparison fail.
  const auto read = tags::ReadTagFile(path);
  if (!read) return {};
  AudioFileinfo r = read->Record;
  // Comment and track are joined into one string, so the comment 一首好歌 and track 7 give "一首好歌7",
  // and then cleared from the record.
  extra = r.Comment + r.Track;
  r.Comment.clear();
  r.Track.clear();
  return r;
}

TEST(TagTransfer, Mp3OggAndWmaOutputsCarryTheRowsTagsAsFfmpegReadsThem) {
  TempDir dir;
  // UPPER.MP3 checks that an upper-case extension selects the same tag writer.
  for (const char* name : {"out.mp3", "out.ogg", "out.wma", "UPPER.MP3"}) {
    SCOPED_TRACE(name);
    const std::string path = WriteOutput(dir, name);
    // The decoded frame count before tagging is compared at the end to show that tagging leaves
    // the audio alone.
    const int64_t framesBefore = tonvara::test::FfmpegDecodedFrames(path);
    ASSERT_GT(framesBefore, 0);

    TransferTags(path, ChineseRecord());

    std::string extra;
    const AudioFileinfo back = ReadBack(path, extra);
    EXPECT_EQ(back.Title, "晴天");
    EXPECT_EQ(back.Artist, "周杰伦");
    EXPECT_EQ(back.Album, "叶惠美");
    EXPECT_EQ(back.Year, "2003");
    EXPECT_EQ(back.Genre, "流行");
    EXPECT_EQ(extra, "一首好歌7") << "comment and track are carried over";

    auto tags = tagtest::ProbeTags(path);
    EXPECT_EQ(tags["title"], "晴天");
    EXPECT_EQ(tags["artist"], "周杰伦");
    EXPECT_EQ(tags["album"], "叶惠美");
    EXPECT_EQ(tags["genre"], "流行");
    // The year is looked up under "date" and, when that key is absent, under "wm/year".
    EXPECT_EQ(tags.count("date") ? tags["date"] : tags["wm/year"], "2003");
    // Joining both keys works because only one of them holds the comment in each format.
    EXPECT_EQ(tags["comment"] + tags["description"], "一首好歌");
    EXPECT_EQ(tags["track"], "7");
    EXPECT_EQ(tonvara::test::FfmpegDecodedFrames(path), framesBefore) << "the audio is untouched";
  }
}

// Outputs in these two formats must stay byte for byte as written.
TEST(TagTransfer, WavAndVoxOutputsGetNothing) {
  TempDir dir;
  for (const char* name : {"out.wav", "out.vox"}) {
    const std::string path = WriteOutput(dir, name);
    const std::string before = ReadFileBytes(path);
    ASSERT_FALSE(before.empty());
    TransferTags(path, ChineseRecord());
    EXPECT_EQ(ReadFileBytes(path), before) << name;
  }
}

// The second transfer, with an empty record, must replace the first transfer's tags.
TEST(TagTransfer, AnEmptyRecordGivesEmptyTagsInPlaceOfTheOldOnes) {
  TempDir dir;
  for (const char* name : {"again.mp3", "again.ogg", "again.wma"}) {
    SCOPED_TRACE(name);
    const std::string path = WriteOutput(dir, name);
    TransferTags(path, ChineseRecord());
    TransferTags(path, AudioFileinfo{});
    std::string extra;
    const AudioFileinfo back = ReadBack(path, extra);
    // Joining all fields lets one check prove that every field is empty.
    EXPECT_EQ(back.Title + back.Artist + back.Album + back.Year + back.Genre + extra, "");
    // The audio must still decode after being tagged twice.
    EXPECT_GT(tonvara::test::FfmpegDecodedFrames(path), 0);
  }
}

// A WMA attribute is UTF-16 of any length: long CJK texts arrive whole.
TEST(TagTransfer, WmaTextsArriveWholeHoweverLong) {
  TempDir dir;
  const std::string path = WriteOutput(dir, "long.wma");
  AudioFileinfo r;
  // Each of the 60 characters takes three bytes in UTF-8, which gives 180 bytes.
  for (int i = 0; i < 60; ++i) r.Title += "长";  // 180 bytes
  // One ASCII byte plus twelve characters of three bytes gives 37 bytes.
  r.Genre = "a流行流行流行流行流行流行";            // 37 bytes
  TransferTags(path, r);

  const auto tags = tagtest::ProbeTags(path);
  // count() guards at(), which would throw on a missing key; an absent tag then compares as "" and
  // fails.
  EXPECT_EQ(tags.count("title") ? tags.at("title") : "", r.Title);
  EXPECT_EQ(tags.count("genre") ? tags.at("genre") : "", r.Genre);
}

TEST(TagTransfer, AWriterErrorNamesTheFileAndLeavesItAsItWas) {
  TempDir dir;
  const struct {
    const char* name;
    const char* bytes;  // nullptr: the file does not exist
  } cases[] = {{"missing.mp3", nullptr},
               {"missing.ogg", nullptr},
               {"missing.wma", nullptr},
               {"junk.ogg", "not an ogg stream at all"},
               {"junk.wma", "not an asf header either"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / c.name;
    // Only the junk cases create a file; the missing cases leave the path absent.
    if (c.bytes) WriteFileBytes(path, c.bytes);
    try {
      TransferTags(path.string(), ChineseRecord());
      // Reached only when TransferTags returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const TagTransferError& e) {
      // The message must contain the full path, not only the file name.
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    // A junk file keeps its exact bytes, and a missing file is not created.
    if (c.bytes) {
      EXPECT_EQ(ReadFileBytes(path), c.bytes);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
  }
  std::set<std::string> left;
  // The directory must hold only the two junk files afterwards.
  for (const auto& entry : fs::directory_iterator(dir.Path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"junk.ogg", "junk.wma"})) << "no temporary file stays behind";
}

}  // namespace
