// Tags through the whole program: files with Chinese tags added to the file
// list, edited in the tag editor, converted and normalized by the runs; every
// output read back by our readers and by ffprobe.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QCoreApplication>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "core/runs/conversion_run.h"
#include "gui/file_list.h"
#include "gui/main_window.h"
#include "core/runs/normalization_run.h"
#include "core/runs/run_host.h"
#include "core/runs/tag_step.h"
#include "core/audio/audio_file.h"
#include "core/audio/audio_transform.h"
#include "core/audio/lame_encoder.h"
#include "core/settings/settings_store.h"
#include "gui/dialogs.h"
#include "tags/toolkit/file_extension.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/vorbis/ogg_comments.h"
#include "gui/tag_editor_dialog.h"
#include "tags/asf/wm_audio_info.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ffmpeg_tool.h"

namespace fs = std::filesystem;

namespace {

// The six texts compared for each output, in the order title, artist, album, year, genre, comment.
struct Expected {
  std::string title, artist, album, year, genre, comment;
};

// Our reader's view of an output; `track` receives its track number.
Expected OurTags(const std::string& path, std::string& track) {
  // The reader is chosen by the lower-cased extension; anything that is neither .mp3 nor .ogg is
  // read as WMA.
  const std::string ext = tags::LowerExtension(path);
  if (ext == ".mp3") {
    const ID3StructV2 read = ReadID3Tag(path);
    track = read.Track;
    return {read.Title, read.Artist, read.Album, read.Year, read.Genre, read.Comment};
  }
  if (ext == ".ogg") {
    OGGTag t;
    t = ReadOggComments(path);
    track = t.TrackNumber;
    return {t.Title, t.Artist, t.Album, t.Date, t.Genre, t.Comment};
  }
  WMATagData t{};
  t = ReadWMATags(path);
  // WMA holds the track as a number, so 0 becomes an empty text, matching the other readers' empty
  // track.
  track = t.Track ? std::to_string(t.Track) : "";
  return {t.Title, t.Author, t.Album, t.Year,
          t.Genre, t.Description};
}

void ExpectTagged(const fs::path& file, const Expected& e) {
  SCOPED_TRACE(file.filename().string());
  ASSERT_TRUE(fs::exists(file));
  std::string track;
  const Expected ours = OurTags(file.string(), track);
  EXPECT_EQ(ours.title, e.title);
  EXPECT_EQ(ours.artist, e.artist);
  EXPECT_EQ(ours.album, e.album);
  EXPECT_EQ(ours.year, e.year);
  EXPECT_EQ(ours.genre, e.genre);
  EXPECT_EQ(ours.comment, e.comment);
  EXPECT_EQ(track, "") << "no source has a track number, and none is made up";

  auto probed = tagtest::ProbeTags(file.string());
  EXPECT_EQ(probed["title"], e.title);
  EXPECT_EQ(probed["artist"], e.artist);
  EXPECT_EQ(probed["album"], e.album);
  // The year is taken from "date" when ffprobe reports that key, and from "wm/year" otherwise.
  EXPECT_EQ(probed.count("date") ? probed["date"] : probed["wm/year"], e.year);
  EXPECT_EQ(probed["genre"], e.genre);
  // Only one of comment and description is expected to be set, so their concatenation must equal
  // the expected comment.
  EXPECT_EQ(probed["comment"] + probed["description"], e.comment);
  EXPECT_EQ(probed["track"], "");
  // At least one frame must decode, so the output is playable audio and not only a header.
  EXPECT_GT(tonvara::test::FfmpegDecodedFrames(file.string()), 0);
}

// The runs' view of the list as the main window gives it: captions, paths
// and statuses from the list's cells, records from FileInfos.
class ListRunHost : public IRunHost {
 public:
  // Serves the runs from the test's tree widget and state the way the main window does, collecting
  // messages instead of showing them.
  ListRunHost(QTreeWidget& lv, TMainState& state) : lv_(lv), state_(state) {}

  // Every info and error text, in Chinese, in the order the run gave them; a successful run leaves
  // this empty.
  std::vector<std::string> boxes;
  std::function<void(int)> onPump;  // with the pass number, 1 first

  int RowCount() const override { return lv_.topLevelItemCount(); }
  std::string RowCaption(int row) const override { return Cell(row, Tfm_main::ColTitle); }
  std::string RowPath(int row) const override { return Cell(row, Tfm_main::ColPath); }
  void SetRowStatus(int row, const messages::Message& status) override {
    lv_.topLevelItem(row)->setText(Tfm_main::ColStatus, QString::fromStdString(status.Chinese()));
  }
  AudioFileinfo RowRecord(int row) const override {
    // A row without a record gets a default AudioFileinfo instead of reading past the end of
    // FileInfos.
    return static_cast<std::size_t>(row) < state_.FileInfos.size() ? state_.FileInfos[row] : AudioFileinfo{};
  }
  void ShowInfo(const messages::Message& text) override { boxes.push_back(text.Chinese()); }
  void ShowError(const messages::Message& text) override { boxes.push_back(text.Chinese()); }
  void ShowProgress(int32_t) override {}
  void ResetProgressAfterRun() override { state_.Busy = false; }
  void ProcessMessages(bool) override {
    QCoreApplication::processEvents();
    // The counter grows on every call, so pass 40 is the fortieth time the run handles messages.
    if (onPump) onPump(++pumps_);
  }
  void SetTimer1(bool) override {}
  void StopPreview() override {}
  std::string CommandLineText() const override { return {}; }

 private:
  std::string Cell(int row, int column) const { return lv_.topLevelItem(row)->text(column).toStdString(); }

  QTreeWidget& lv_;
  TMainState& state_;
  int pumps_ = 0;
};

class EndToEndTest : public ::testing::Test {
 protected:
  // Creates src for the sources, gives the list columns up to ColPath, enables both audio file
  // objects, sends output to out, and makes the list read the tags of added files with
  // ReadAddedFileTags.
  EndToEndTest() {
    fs::create_directories(dir / "src");
    lv.setColumnCount(Tfm_main::ColPath + 1);
    reader.SetEnabled(true);
    writer.SetEnabled(true);
    store.Write(keys::FormatDir, Out().string());
    list.TagStep = ReadAddedFileTags;
  }

  // Converted outputs land here, named after their titles; normalized copies carry a "Nor_"
  // prefix.
  fs::path Out() const { return dir / "out"; }
  // A sine encoded by FFmpeg, tagged by FFmpeg: an independent source.
  std::string Source(const std::string& name, const std::string& codec, const std::string& title,
                     const std::string& artist, const std::string& album, const char* seconds = "0.5") {
    // Every source carries the comment "原评论", which an edited comment must replace.
    const std::string path = (dir / "src" / name).string();
    tagtest::MakeSine(path, {"-t", seconds, "-c:a", codec, "-metadata", "title=" + title, "-metadata",
                             "artist=" + artist, "-metadata", "album=" + album, "-metadata", "comment=原评论"});
    return path;
  }
  void Add(const std::vector<std::string>& paths) {
    QStringList names;
    for (const std::string& p : paths) names << QString::fromStdString(p);
    // Drops the paths on the list as the main window would; WaitUntilAdded is called so the checks
    // that follow see the added rows.
    list.AddDropped(names);
    list.WaitUntilAdded();
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> s;
    for (int i = 0; i < lv.topLevelItemCount(); ++i) s.push_back(lv.topLevelItem(i)->text(column).toStdString());
    return s;
  }
  // Opens the tag editor on the list and lets `edit` work in it before OK.
  void EditTags(const std::function<void(Tfm_id3&)>& edit) {
    // The dialog edits its own copy; only btn_okClick writes back to lv and state.FileInfos.
    Tfm_id3 dlg;
    dlg.Attach(&lv, &state.FileInfos);
    dlg.FormShow();
    edit(dlg);
    dlg.btn_okClick();
  }
  void Convert(int32_t format) {
    // The run takes the format from the shared state, so it is set before the run is made.
    state.OutputFormat = format;
    TConversionRun run(context);
    run.Run();
  }
  void Normalize(int32_t format) {
    state.OutputFormat = format;
    TNormalizationRun run(context);
    run.Run();
  }

  // Members are built in declaration order: host needs lv and state, and context needs the store,
  // the audio objects and host, so they must stay below them.
  TempDir dir;
  dialogs::RecordingDialogs listBoxes;
  QTreeWidget lv;
  TMainState state;
  TSettingsStore store{dir / "tonvara.ini"};
  std::unique_ptr<TSettingsStore> listStore;
  TAudioFile2 reader;
  TAudioFile2 writer;
  TAudioFile2LameEnc encoder;
  TAudioTransform2 transform;
  ListRunHost host{lv, state};
  TRunContext context{state, store, reader, writer, encoder, transform, host};
  // The list shares lv and state with the host, so the rows it adds are the rows the runs see.
  TFileList list{lv, state, reader, listStore};
};

TEST_F(EndToEndTest, EditedTagsReachEveryOutputOfBothRuns) {
  Add({Source("a.mp3", "libmp3lame", "晴天", "周杰伦", "叶惠美"), Source("b.ogg", "libvorbis", "红豆", "王菲", "唱游"),
       Source("c.wma", "wmav2", "传奇", "李健", "似水流年")});
  // These titles come from the sources' own tags, read when the files were added.
  ASSERT_EQ(Column(Tfm_main::ColTitle), (std::vector<std::string>{"晴天", "红豆", "传奇"}));

  // Each Button click after its box is set copies that box to every row, as the expected outputs
  // show.
  EditTags([](Tfm_id3& dlg) {
    dlg.edt_year->setText(QStringLiteral("2003"));
    dlg.Button4Click();
    dlg.edt_genre->setEditText(QStringLiteral("华语流行"));
    dlg.Button5Click();
    dlg.edt_com->setPlainText(QStringLiteral("新评论"));
    dlg.Button6Click();
  });

  // The editor's fields win over the sources' own (each has "原评论").
  const Expected sources[] = {{"晴天", "周杰伦", "叶惠美", "2003", "华语流行", "新评论"},
                              {"红豆", "王菲", "唱游", "2003", "华语流行", "新评论"},
                              {"传奇", "李健", "似水流年", "2003", "华语流行", "新评论"}};
  // Each pass converts all three sources to one format and checks every output.
  for (const auto& [format, ext] : {std::pair{FormatMp3, ".mp3"}, {FormatOgg, ".ogg"}, {FormatWma, ".wma"}}) {
    SCOPED_TRACE(ext);
    Convert(format);
    // boxes.front() is streamed only when the check fails, and then there is a message to print.
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_EQ(Column(Tfm_main::ColStatus), (std::vector<std::string>{"完成", "完成", "完成"}));
    for (const Expected& e : sources) ExpectTagged(Out() / (e.title + ext), e);
  }

  // An artist given to every row with "全部" reaches every normalized copy.
  EditTags([](Tfm_id3& dlg) {
    dlg.edt_art->setText(QStringLiteral("群星"));
    dlg.Button2Click();
  });
  // The normalized copies must carry the artist spread with Button2 along with the earlier edits.
  Normalize(FormatOgg);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
  EXPECT_EQ(Column(Tfm_main::ColStatus), (std::vector<std::string>{"完成", "完成", "完成"}));
  for (Expected e : sources) {
    e.artist = "群星";
    ExpectTagged(Out() / ("Nor_" + e.title + ".ogg"), e);
  }
  // The sources keep their own tags.
  const ID3StructV2 read = ReadID3Tag((dir / "src" / "a.mp3").string());
  EXPECT_EQ(read.Artist, "周杰伦");
  EXPECT_EQ(read.Year, "");
}

TEST_F(EndToEndTest, AStoppedFilesShortenedOutputIsStillTagged) {
  // A 20-second source, long enough for the stop to fall inside the conversion.
  Add({Source("long.mp3", "libmp3lame", "停下", "某人", "某专辑", "20")});
  ASSERT_EQ(Column(Tfm_main::ColTitle), std::vector<std::string>{"停下"});
  // Only the year box is set, with no button, so on OK it applies to the one selected row.
  EditTags([](Tfm_id3& dlg) { dlg.edt_year->setText(QStringLiteral("1999")); });

  // The stop command clears Busy while the block loop handles messages.
  host.onPump = [&](int pass) {
    // Clearing Busy at the fortieth pass acts as the stop command.
    if (pass == 40) state.Busy = false;
  };
  Convert(FormatWma);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();

  const fs::path out = Out() / "停下.wma";
  const int64_t frames = tonvara::test::FfmpegDecodedFrames(out.string());
  EXPECT_GT(frames, 0);
  // 20 * 44100 / 2 is half of the 20 seconds counted at 44100 per second; fewer frames than that
  // show the stop cut the output short.
  EXPECT_LT(frames, 20 * 44100 / 2) << "the stop cut the file short";
  // The genre stays empty and the source comment survives, because this edit set only the year.
  ExpectTagged(out, {"停下", "某人", "某专辑", "1999", "", "原评论"});
}

}  // namespace
