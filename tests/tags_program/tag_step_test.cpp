// The tag step of adding files: captions and records from MP3, OGG and WMA
// tags written by FFmpeg, through both add operations of the file list.
#include "core/runs/tag_step.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <filesystem>

#include "gui/file_list.h"
#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "core/settings/settings_store.h"
#include "tests/support/fake_audio_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ffmpeg_tool.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/vorbis/ogg_comments.h"
#include "tags/asf/wm_audio_info.h"

namespace fs = std::filesystem;
using Kind = dialogs::RecordingDialogs::Kind;

namespace {

// The six text fields of a record, compared as one value so that a mismatch reports all six
// together rather than stopping at the first wrong field.
struct Fields {
  std::string Title, Artist, Year, Album, Comment, Genre;
  bool operator==(const Fields&) const = default;
};

// Copies only the six text fields; the duration and any other members of the record take no part
// in the comparison.
Fields FieldsOf(const AudioFileinfo& r) { return {r.Title, r.Artist, r.Year, r.Album, r.Comment, r.Genre}; }

// Lets gtest print Fields in failure messages; the bars keep empty fields visible, so a record
// with only an artist prints as {|Nobody||||}.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "{" << f.Title << "|" << f.Artist << "|" << f.Year << "|" << f.Album << "|" << f.Comment << "|"
            << f.Genre << "}";
}

class TagStepTest : public ::testing::Test {
 protected:
  // The list is the last member declared, so the widget, state, reader and store it is built over
  // are already constructed when it is.
  TagStepTest() : list(lv, state, reader, store) {
    // The tree gets every column up to the path column, so rows added by the list have the columns
    // it writes into.
    lv.setColumnCount(Tfm_main::ColPath + 1);
    // Installing ReadAddedFileTags as the tag step makes both add operations read tags, as the
    // tests below expect.
    list.TagStep = ReadAddedFileTags;
  }

  // A short sine encoded by FFmpeg with the given codec and tags.
  std::string Make(const fs::path& file, const std::string& codec, const std::vector<std::string>& metadata = {}) {
    // Each metadata entry becomes its own pair, so {"artist=X"} adds "-metadata", "artist=X" after
    // the 0.2 second length and the codec.
    std::vector<std::string> options = {"-t", "0.2", "-c:a", codec};
    for (const auto& m : metadata) options.insert(options.end(), {"-metadata", m});
    tagtest::MakeSine(file.string(), options);
    // An empty entry in the fake reader makes the audio step accept the file, so what the tests
    // see comes from the tag step.
    reader.files[file.string()] = {};
    return file.string();
  }
  std::string Junk(const fs::path& file) {
    // The bytes start with the Ogg page marker and the name ends in .ogg, yet there is no stream
    // behind them for the tag reader.
    WriteFileBytes(file, "OggS but not really a Vorbis stream");
    reader.files[file.string()] = {};  // the audio reader would take it: only the tag step refuses it
    return file.string();
  }
  // Reads column 0 of every top-level row in list order, which is where the caption goes.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < lv.topLevelItemCount(); ++i) out.push_back(lv.topLevelItem(i)->text(0).toStdString());
    return out;
  }

  // Each test gets a fresh temporary directory for the files it makes.
  TempDir dir;
  QTreeWidget lv;
  TMainState state;
  FakeAudioFile reader;
  std::unique_ptr<TSettingsStore> store;
  // Tests queue file choices here before AddFiles and read the boxes shown afterwards.
  dialogs::RecordingDialogs boxes;
  TFileList list;
};

TEST_F(TagStepTest, AddedFilesTakeCleanedTitlesAndTheirTagFields) {
  // FFmpeg keeps comments where our readers do not look (TXXX, DESCRIPTION,
  // an extended "Description"); the next test covers them.
  const std::vector<std::string> all = {"title=  Song: One  ", "artist=周杰伦", "album=叶惠美", "genre=流行",
                                        "date=2003"};
  // Titles are cleaned before they become captions: "  Song: One  " loses its outer spaces and its
  // colon to give "Song One", and "A<B>C" gives "ABC".
  boxes.fileChoices.push_back({
      Make(dir / "tagged.mp3", "libmp3lame", all),
      Make(dir / "untitled.mp3", "libmp3lame", {"artist=Nobody"}),
      Make(dir / "UPPER.MP3", "libmp3lame", {"title=Loud"}),
      Make(dir / "tagged.wma", "wmav2", {"title=\t晴天 ", "artist=周杰伦", "album=叶惠美", "genre=Pop",
                                         "date=2003"}),
      Make(dir / "bare.wma", "wmav2"),
      Make(dir / "tagged.ogg", "libvorbis", {"title=A<B>C", "artist=王菲", "album=Faye", "genre=Rock",
                                             "date=1999"}),
      Make(dir / "plain.wav", "pcm_s16le", {"title=Ignored"}),
  });
  // WaitUntilAdded comes before any check, so every chosen file has either been added as a row or
  // refused.
  list.AddFiles();
  list.WaitUntilAdded();

  // No file here is refused, so no box at all is shown.
  EXPECT_TRUE(boxes.boxes.empty());
  // Files without a usable title keep their file name as caption, and the WAV file keeps its name
  // although FFmpeg was given a title for it.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Song One", "untitled.mp3", "Loud", "晴天", "bare.wma", "ABC",
                                                  "plain.wav"}));
  // One record per row, in the same order as the captions.
  ASSERT_EQ(state.FileInfos.size(), 7u);
  const Fields expected[] = {
      {"Song One", "周杰伦", "2003", "叶惠美", "", "流行"},
      {"", "Nobody", "", "", "", ""},
      {"Loud", "", "", "", "", ""},
      {"晴天", "周杰伦", "2003", "叶惠美", "", "Pop"},
      {},  // no tags, although the WMA file before it had some
      {"ABC", "王菲", "1999", "Faye", "", "Rock"},
      {},  // WAV files keep six empty strings
  };
  // The row index in the message points at the failing file.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(FieldsOf(state.FileInfos[i]), expected[i]) << "row " << i;
}

TEST_F(TagStepTest, CommentsComeFromEachFormatsCommentFieldAndTheYearIsRead) {
  // Tags written by our own writers, which put the comment where the
  // readers take it from.
  const std::string mp3 = Make(dir / "c.mp3", "libmp3lame");
  const std::string ogg = Make(dir / "c.ogg", "libvorbis");
  const std::string wma = Make(dir / "c.wma", "wmav2");
  // The positions of this aggregate map to title, artist, album, year, an unchecked value, comment
  // and genre, as the first expected row shows.
  ID3StructV2 id3{"标题一", "A1", "B1", "2001", "7", "评论一", "G1"};
  WriteID3Tag(mp3, id3);
  // This aggregate runs album, title, artist, comment, genre, year and a last value that is not
  // checked.
  OGGTag ogt{"B2", "标题二", "A2", "评论二", "G2", "2002", "8"};
  WriteOggComments(ogg, ogt);
  // Value-initialised so that every field not set below stays empty.
  WMATagData wmt{};
  wmt.Title = "标题三";
  wmt.Author = "A3";
  wmt.Album = "B3";
  wmt.Year = "2003";
  wmt.Description = "评论三";
  wmt.Genre = "G3";
  // A failed write stops the test here instead of producing misleading field mismatches.
  ASSERT_NO_THROW(WriteWMATags(wma, wmt));

  boxes.fileChoices.push_back({mp3, ogg, wma});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"标题一", "标题二", "标题三"}));
  ASSERT_EQ(state.FileInfos.size(), 3u);
  EXPECT_EQ(FieldsOf(state.FileInfos[0]), (Fields{"标题一", "A1", "2001", "B1", "评论一", "G1"}));
  EXPECT_EQ(FieldsOf(state.FileInfos[1]), (Fields{"标题二", "A2", "2002", "B2", "评论二", "G2"}));
  EXPECT_EQ(FieldsOf(state.FileInfos[2]), (Fields{"标题三", "A3", "2003", "B3", "评论三", "G3"}));
}

TEST_F(TagStepTest, ABrokenOggIsRefusedAndTheFilesAfterItAreAdded) {
  // The broken file comes first, so the test shows that refusing it does not stop the file after
  // it.
  boxes.fileChoices.push_back({Junk(dir / "broken.ogg"), Make(dir / "after.ogg", "libvorbis", {"title=After"})});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"After"}));
  EXPECT_EQ(state.FileInfos.size(), 1u);
  // Exactly one info box is shown, and it names the refused file by its file name only.
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"broken.ogg 此文件不被支持."}));

  // The same through a folder.
  TempDir folder;
  Junk(folder / "a.ogg");
  Make(folder / "b.mp3", "libmp3lame", {"title=Bee"});
  // The lambda supplies the folder's path to the add operation.
  list.AddFolder([&] { return folder.Path().string(); });
  list.WaitUntilAdded();
  // The folder's row is appended after the row kept from the first half.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"After", "Bee"}));
  ASSERT_EQ(state.FileInfos.size(), 2u);
  EXPECT_EQ(state.FileInfos[1].Title, "Bee");
  // Only the last info box is checked, since the first half's box is still recorded.
  EXPECT_EQ(boxes.Texts(Kind::Info).back(), "a.ogg 此文件不被支持.");
  // Both remaining rows show the same initial status text.
  for (int row = 0; row < 2; ++row) EXPECT_EQ(lv.topLevelItem(row)->text(Tfm_main::ColStatus), "未转换");
}

TEST(TagStep, ATitleOfOnlyForbiddenCharactersKeepsTheFileName) {
  TempDir dir;
  const std::string file = (dir / "x.mp3").string();
  // A title of spaces and characters that cleaning removes, which leaves nothing usable.
  tagtest::MakeSine(file, {"-t", "0.1", "-c:a", "libmp3lame", "-metadata", "title= :?* "});
  std::string caption = "x.mp3";
  AudioFileinfo record;
  // A non-zero duration set beforehand shows whether the tag step writes to it.
  record.Duration = 7;
  // The file is still accepted although its title is unusable.
  EXPECT_TRUE(ReadAddedFileTags(file, caption, record));
  EXPECT_EQ(caption, "x.mp3");
  EXPECT_EQ(record.Title, "");
  EXPECT_EQ(record.Duration, 7) << "the tag step leaves the duration to the property step";
}

}  // namespace
