/*
 * Tests the list's text helpers, the folder listing order, the real open-file dialog, and
 * TFileList. TFileList works on a QTreeWidget, the shared TMainState, a FakeAudioFile reader and
 * an optional settings store. The reader knows only the paths entered in its files map and logs
 * its calls. RecordingDialogs supplies the chosen files and records the boxes shown. Adding may
 * finish after the call returns, so each add is followed by WaitUntilAdded before rows and
 * records, which must stay in step, are checked. BackgroundAddTest swaps the per-file read for a
 * hook that controls timing.
 */
#include "gui/file_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/runs/file_properties.h"
#include "core/runs/list_text.h"
#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "core/settings/settings_store.h"
#include "tests/support/fake_audio_file.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using Kind = dialogs::RecordingDialogs::Kind;

namespace {

// Milliseconds are cut to whole seconds: 59999 gives 00:00:59. Hours have no upper bound:
// 360000000 ms is 100 hours.
TEST(ListText, FormatDuration) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "00:00:00"}, {59999, "00:00:59"}, {3725000, "01:02:05"}, {360000000, "100:00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(FormatDuration(ms), text) << ms;
}

// Sizes are in units of 1048576 bytes with two decimals, rounded: 3690000 bytes is 3.519, shown as
// 3.52, and 5240000 bytes is 4.997, shown as 5.00.
TEST(ListText, SizeText) {
  const std::pair<uint64_t, const char*> cases[] = {
      {3690000, "3.52MB"}, {0, "0.00MB"}, {1294336000, "1234.40MB"}, {1048576, "1.00MB"}, {5240000, "5.00MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

// Forbidden characters are removed, not replaced, so dots stay: "../../etc" becomes "....etc".
// Other characters, CJK included, pass through.
TEST(ListText, CleanNameRemovesEveryForbiddenCharacter) {
  EXPECT_EQ(CleanName("AC/DC: Live?"), "ACDC Live");
  EXPECT_EQ(CleanName("a*b?c|d:e/f\\g<h>i\"j"), "abcdefghij");
  EXPECT_EQ(CleanName("周杰伦 - 晴天.mp3"), "周杰伦 - 晴天.mp3");
  EXPECT_EQ(CleanName("../../etc"), "....etc");
}

// The channel texts begin with a space. One channel is mono, and every other count tested,
// including 6, gives the stereo text.
TEST(ListText, ChannelAndRateTexts) {
  EXPECT_EQ(ChannelText(1), " 单声");
  EXPECT_EQ(ChannelText(2), " 立体声");
  EXPECT_EQ(ChannelText(6), " 立体声");
  EXPECT_EQ(RateText(44100), "44100 Hz");
}

// The files are created in reverse order, so the expected order cannot come from creation order.
// Digits compare by value (track 2 before track 10), and Latin letter case is ignored (apple
// before Banana).
TEST(FolderEntryNames, ComeInTheOrderAFileManagerShows) {
  TempDir folder;
  // Chinese names lead, in pinyin order, as the Chinese collation has it.
  const std::vector<std::string> expected = {"安静.mp3",    "北京.mp3",     "apple.mp3", "Banana.mp3",
                                             "Track 1.mp3", "track 2.mp3", "track 10.mp3", "Zebra.mp3"};
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) WriteFileBytes(folder / *it, "x");
  EXPECT_EQ(FolderEntryNames(folder.Path().string()), expected);
}

// The real open dialog, looked at while it shows and then cancelled: Qt's
// own texts are Chinese and every filter caption appears once.
TEST(OpenDialog, ShowsChineseButtonsAndEachFilterCaptionOnce) {
  // The translator is installed before the dialog is created, so Qt's own buttons come up in
  // Chinese.
  QTranslator qtTexts;
  ASSERT_TRUE(dialogs::LoadQtChineseTexts(qtTexts)) << "Qt's Chinese translations are not installed";
  QApplication::installTranslator(&qtTexts);
  QStringList shownFilters;
  QStringList buttons;
  QTimer poll;
  // The timer finds the modal dialog, reads the filter captions and button texts, then rejects it,
  // so GetOpenFileNames returns no files.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
    dialog->reject();
  });
  poll.start(20);
  dialogs::OpenFilesRequest request;
  request.caption = "添加文件";
  request.filters = {{"所有支持的文件", "*.mp3;*.wav"}, {"MP3 文件(*.mp3)", "*.mp3"}, {"所有文件(*.*)", "*"}};
  EXPECT_TRUE(dialogs::GetOpenFileNames(request).empty());
  QApplication::removeTranslator(&qtTexts);
  EXPECT_EQ(shownFilters, (QStringList{"所有支持的文件", "MP3 文件(*.mp3)", "所有文件(*.*)"}));
  EXPECT_TRUE(buttons.contains(QStringLiteral("打开(&O)")) || buttons.contains(QStringLiteral("打开")))
      << buttons.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(buttons.contains(QStringLiteral("&Open")) || buttons.contains(QStringLiteral("Cancel")));
}

class FileListTest : public ::testing::Test {
 protected:
  // Every column up to ColPath exists. store starts empty, and the list then uses default
  // settings.
  FileListTest() : list(lv, state, reader, store) { lv.setColumnCount(Tfm_main::ColPath + 1); }

  // Only paths entered here are known to the reader; props give its rate, channels and duration.
  std::string File(const std::string& name, std::size_t bytes = 10, FakeAudioProps props = {}) {
    const fs::path p = dir / name;
    WriteFileBytes(p, std::string(bytes, 'x'));
    reader.files[p.string()] = props;
    return p.string();
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < lv.topLevelItemCount(); ++i) out.push_back(lv.topLevelItem(i)->text(0).toStdString());
    return out;
  }
  std::vector<int32_t> Durations() const {
    std::vector<int32_t> out;
    for (const auto& r : state.FileInfos) out.push_back(r.Duration);
    return out;
  }
  std::string Cell(int row, int column) const { return lv.topLevelItem(row)->text(column).toStdString(); }

  TempDir dir;
  QTreeWidget lv;
  TMainState state;
  FakeAudioFile reader;
  std::unique_ptr<TSettingsStore> store;
  dialogs::RecordingDialogs boxes;
  TFileList list;
};

// b exists on disk but the reader does not know it, so it is dropped with an info box. c has zero
// bytes and shows 0.00MB. Each filter is written as its caption followed by its patterns in
// parentheses, separated by spaces, and filters are joined with ";;".
TEST_F(FileListTest, AddedFilesShowTheirPropertiesAndUnsupportedOnesAreDropped) {
  const std::string a = File("a.mp3", 3690000, {44100, 2, 3725000});
  const std::string b = (dir / "b.mp3").string();  // unknown to the reader
  WriteFileBytes(b, "junk");
  const std::string c = File("c.ogg", 0, {22050, 1, 59999});
  boxes.fileChoices.push_back({a, b, c});
  list.AddFiles();
  list.WaitUntilAdded();

  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.mp3", "c.ogg"}));
  EXPECT_EQ(Durations(), (std::vector<int32_t>{3725000, 59999}));
  EXPECT_EQ(Cell(0, Tfm_main::ColRate), "44100 Hz");
  EXPECT_EQ(Cell(0, Tfm_main::ColChannels), " 立体声");
  EXPECT_EQ(Cell(0, Tfm_main::ColDuration), "01:02:05");
  EXPECT_EQ(Cell(0, Tfm_main::ColSize), "3.52MB");
  EXPECT_EQ(Cell(0, Tfm_main::ColStatus), "未转换");
  EXPECT_EQ(Cell(0, Tfm_main::ColPath), a);
  EXPECT_EQ(Cell(1, Tfm_main::ColChannels), " 单声");
  EXPECT_EQ(Cell(1, Tfm_main::ColSize), "0.00MB");
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"b.mp3 此文件不被支持."}));
  EXPECT_FALSE(reader.open) << "the reader is closed after every file";

  ASSERT_EQ(boxes.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs::QtFilterString(boxes.fileRequests[0].filters),
            "所有支持的文件 (*.mp3 *.wav *.wma *.ogg *.flac *.opus *.oga *.m4a *.aac *.ape *.wv);;"
            "MP3 文件(*.mp3) (*.mp3);;WAV 文件(*.wav) (*.wav);;WMA 文件(*.wma) (*.wma);;OGG 文件(*.ogg) (*.ogg);;"
            "FLAC 文件(*.flac) (*.flac);;Opus 文件(*.opus) (*.opus);;OGA 文件(*.oga) (*.oga);;"
            "M4A 文件(*.m4a) (*.m4a);;AAC 文件(*.aac) (*.aac);;APE 文件(*.ape) (*.ape);;"
            "WavPack 文件(*.wv) (*.wv);;所有文件(*.*) (*)");
}

// A zero duration counts as unsupported. After refusing the file, the reader is closed, disabled
// and enabled again.
TEST_F(FileListTest, AFileWithoutDurationIsUnsupportedAndTheReaderIsReset) {
  const std::string silent = File("empty.wav", 44, {44100, 2, 0});
  boxes.fileChoices.push_back({silent});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_EQ(lv.topLevelItemCount(), 0);
  EXPECT_TRUE(state.FileInfos.empty());
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"empty.wav 此文件不被支持."}));
  const std::vector<std::string> tail(reader.log.end() - 3, reader.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"close", "disable", "enable"}));
}

// The VOX read rate stored at index 0 opens the file at 6000 Hz, and VoxRate is ignored. With no
// store at all, the read rate is 8000 Hz.
TEST_F(FileListTest, TheVoxReadRateComesFromTheSettings) {
  TempDir config;
  store = std::make_unique<TSettingsStore>(config / "tonvara.ini");
  // The read rate, not the rate VOX is written at.
  store->WriteInt(keys::VoxRate, 8);
  store->WriteInt(keys::VoxReadRate, 0);
  boxes.fileChoices.push_back({File("call.vox")});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_EQ(reader.log.front(), "open " + (dir / "call.vox").string() + " vox 6000");
  store.reset();
  boxes.fileChoices.push_back({File("call2.vox")});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_NE(std::find(reader.log.begin(), reader.log.end(), "open " + (dir / "call2.vox").string() + " vox 8000"),
            reader.log.end());
}

// Only the folder's own entries are added, with names matched case-insensitively by extension:
// a.MP3 and e.Flac are in, b.txt is skipped without a box, and the hidden file sorts first. The
// folder named x.mp3 passes the name filter, so it is reported as unsupported.
TEST_F(FileListTest, AFolderAddsItsOwnAudioEntriesInNameOrder) {
  TempDir folder;
  WriteFileBytes(folder / "c.rm", "x");
  WriteFileBytes(folder / "a.MP3", "x");
  WriteFileBytes(folder / "b.txt", "x");
  WriteFileBytes(folder / ".hidden.wav", "x");
  WriteFileBytes(folder / "e.Flac", "x");
  WriteFileBytes(folder / "f.m4a", "x");
  fs::create_directory(folder / "sub");
  WriteFileBytes(folder / "sub" / "d.mp3", "x");
  fs::create_directory(folder / "x.mp3");
  for (const char* name : {"c.rm", "a.MP3", ".hidden.wav", "sub/d.mp3", "e.Flac", "f.m4a"}) reader.files[(folder / name).string()] = {};

  list.AddFolder([&] { return folder.Path().string(); });

  list.WaitUntilAdded();
  EXPECT_EQ(Captions(), (std::vector<std::string>{".hidden.wav", "a.MP3", "c.rm", "e.Flac", "f.m4a"}));
  EXPECT_EQ(Cell(1, Tfm_main::ColPath), (folder / "a.MP3").string());
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"x.mp3 此文件不被支持."}));
  EXPECT_EQ(state.FileInfos.size(), 5u);

  boxes.boxes.clear();
  // An empty string from the chooser means the dialog was cancelled.
  list.AddFolder([] { return std::string(); });
  list.WaitUntilAdded();
  EXPECT_EQ(lv.topLevelItemCount(), 5) << "a cancelled folder dialog adds nothing";
  EXPECT_TRUE(boxes.boxes.empty());

  // With its subfolders: the subfolder's files first, each row knowing its
  // folder below the one that was added.
  list.ClearList();
  list.AddFolder([&] { return folder.Path().string(); }, true);
  list.WaitUntilAdded();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"d.mp3", ".hidden.wav", "a.MP3", "c.rm", "e.Flac", "f.m4a"}));
  EXPECT_EQ(list.RowSubfolder(0), "sub");
  EXPECT_EQ(list.RowSubfolder(2), "");
  EXPECT_EQ(state.FileInfos.size(), 6u);
}

// Removing rows 1 and 3 also removes their records, so the durations 1000, 3000 and 5000 stay next
// to their captions.
TEST_F(FileListTest, RemovingSelectedRowsKeepsTheOtherRecordsInStep) {
  std::vector<std::string> files;
  for (int i = 1; i <= 5; ++i) files.push_back(File(std::to_string(i) + ".wav", 1, {8000, 1, i * 1000}));
  boxes.fileChoices.push_back(files);
  list.AddFiles();
  list.WaitUntilAdded();
  lv.topLevelItem(1)->setSelected(true);
  lv.topLevelItem(3)->setSelected(true);
  list.RemoveSelected();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"1.wav", "3.wav", "5.wav"}));
  EXPECT_EQ(Durations(), (std::vector<int32_t>{1000, 3000, 5000}));
  list.ClearList();
  EXPECT_EQ(lv.topLevelItemCount(), 0);
  EXPECT_TRUE(state.FileInfos.empty());
}

// One row fits in the 201-pixel-high list, so column 0 keeps its width. Thirty rows need the
// scroll bar, and column 0 narrows by exactly its extent. Removing all but row 0 gives the width
// back.
TEST_F(FileListTest, TheTitleColumnGivesWayToTheScrollBarOnlyWhileOneIsNeeded) {
  lv.resize(446, 201);
  list.FitColumns();
  const int roomy = lv.columnWidth(0);
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) files.push_back(File("f" + std::to_string(i) + ".wav"));
  boxes.fileChoices.push_back({files[0]});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_EQ(lv.columnWidth(0), roomy);
  boxes.fileChoices.push_back(std::vector<std::string>(files.begin() + 1, files.end()));
  list.AddFiles();
  list.WaitUntilAdded();
  const int scrollBar = lv.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lv.verticalScrollBar());
  EXPECT_EQ(lv.columnWidth(0), roomy - scrollBar);
  for (int i = 0; i < lv.topLevelItemCount(); ++i) lv.topLevelItem(i)->setSelected(i > 0);
  list.RemoveSelected();
  EXPECT_EQ(lv.columnWidth(0), roomy);
}

// Each of the five commands shows one box. The busy AddFiles opens no dialog, so the b.wav choice
// is never taken and only the first request is recorded.
TEST_F(FileListTest, EveryListCommandIsRefusedWhileBusy) {
  boxes.fileChoices.push_back({File("a.wav")});
  list.AddFiles();
  list.WaitUntilAdded();
  lv.topLevelItem(0)->setSelected(true);
  state.Busy = true;
  boxes.fileChoices.push_back({File("b.wav")});
  list.AddFiles();
  list.WaitUntilAdded();
  list.AddFolder([&] { return dir.Path().string(); });
  list.WaitUntilAdded();
  list.AddDropped({QString::fromStdString(File("c.wav"))});
  list.WaitUntilAdded();
  list.RemoveSelected();
  list.ClearList();
  EXPECT_EQ(boxes.Texts(Kind::Info), std::vector<std::string>(5, "请首先停止转换!"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.wav"}));
  EXPECT_EQ(state.FileInfos.size(), 1u);
  EXPECT_EQ(boxes.fileRequests.size(), 1u) << "no dialog opens while busy";
}

// Dropped paths may mix files and folders; a folder's known audio files follow in drop order.
TEST_F(FileListTest, DroppedFilesAndFoldersAreAdded) {
  TempDir folder;
  WriteFileBytes(folder / "in.ogg", "x");
  reader.files[(folder / "in.ogg").string()] = {};
  list.AddDropped({QString::fromStdString(File("one.wav")), QString::fromStdString(folder.Path().string())});
  list.WaitUntilAdded();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"one.wav", "in.ogg"}));
}

// seen records the reader log's length when TagStep runs. The log grows by two for a.mp3 and does
// not grow for the refused bad.ogg, so TagStep runs before the reader opens the file.
TEST_F(FileListTest, TheTagStepRunsBeforeThePropertiesAndMayRenameOrRefuseTheRow) {
  std::vector<std::string> seen;
  list.TagStep = [&](const std::string& path, std::string& caption, AudioFileinfo& record) {
    seen.push_back(caption + " " + std::to_string(reader.log.size()));
    if (FileNameOf(path) == "bad.ogg") return false;
    record.Title = "Title of " + caption;
    caption = "Song " + caption;
    return true;
  };
  boxes.fileChoices.push_back({File("a.mp3"), File("bad.ogg"), File("b.mp3")});
  list.AddFiles();
  list.WaitUntilAdded();
  EXPECT_EQ(seen, (std::vector<std::string>{"a.mp3 0", "bad.ogg 2", "b.mp3 2"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Song a.mp3", "Song b.mp3"}));
  EXPECT_EQ(state.FileInfos[1].Title, "Title of b.mp3");
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"bad.ogg 此文件不被支持."}));
}

// The background adding: files read on several threads come out in the
// order they were added, the unsupported ones of one add share one box, a
// stop keeps the rows listed so far, and runs wait for the adding.
class BackgroundAddTest : public FileListTest {
 protected:
  // Four threads read at once. Names starting with 'a' take 40 ms and the others 2 ms, and every
  // read waits while hold is set.
  BackgroundAddTest() {
    list.Threads = 4;
    list.ReadFile = [this](const std::string& path, int32_t) {
      ++started;
      // Later files finish first, so the order must come from the list.
      std::this_thread::sleep_for(std::chrono::milliseconds(FileNameOf(path)[0] == 'a' ? 40 : 2));
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      TAddedFile file;
      file.path = path;
      file.caption = FileNameOf(path);
      file.supported = FileNameOf(path).find("bad") == std::string::npos;
      file.properties.DurationMs = 1000;
      return file;
    };
    // Progress goes from 0 to 10000, as the first test checks.
    list.ShowAddProgress = [this](int32_t value) { progress.push_back(value); };
    list.EndAddProgress = [this] { ended = true; };
  }
  std::atomic<int> started{0};
  std::atomic<bool> hold{false};
  std::vector<int32_t> progress;
  bool ended = false;
};

// Adding is still true right after AddFiles. Both unsupported names are listed in one box, one per
// line.
TEST_F(BackgroundAddTest, RowsKeepTheAddedOrderAndOneBoxListsTheUnsupportedFiles) {
  boxes.fileChoices.push_back({File("a1.mp3"), File("bad1.mp3"), File("b.mp3"), File("bad2.wav"), File("c.ogg")});
  list.AddFiles();
  EXPECT_TRUE(list.Adding());
  EXPECT_TRUE(state.Adding);
  list.WaitUntilAdded();
  EXPECT_FALSE(state.Adding);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a1.mp3", "b.mp3", "c.ogg"}));
  EXPECT_EQ(state.FileInfos.size(), 3u);
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"bad1.mp3 此文件不被支持.\nbad2.wav 此文件不被支持."}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 10000);
  EXPECT_TRUE(ended);
}

// hold keeps the first reads waiting until StopAdding. Afterwards the row count equals the number
// of reads started, and no box is shown.
TEST_F(BackgroundAddTest, AStopKeepsTheListedRowsAndReadsNoFurtherFile) {
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) files.push_back(File("f" + std::to_string(100 + i) + ".wav"));
  hold = true;
  boxes.fileChoices.push_back(files);
  list.AddFiles();
  while (started < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  list.StopAdding();
  hold = false;
  list.WaitUntilAdded();
  EXPECT_FALSE(list.Adding());
  EXPECT_EQ(lv.topLevelItemCount(), started.load()) << "the files being read are listed, no others";
  EXPECT_LT(started.load(), 40);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(boxes.boxes.empty());
}

// A drop made during an add is queued behind it, so its row comes last.
TEST_F(BackgroundAddTest, AnAddDuringAnAddFollowsIt) {
  boxes.fileChoices.push_back({File("a1.mp3"), File("a2.mp3")});
  list.AddFiles();
  list.AddDropped({QString::fromStdString(File("b1.mp3"))});
  list.WaitUntilAdded();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a1.mp3", "a2.mp3", "b1.mp3"}));
}

}  // namespace
