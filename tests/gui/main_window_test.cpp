/*
 * Drives the main window Tfm_main through Qt: settings read from and written to an INI file, the
 * skin's progress bar, the file list's columns, layout and selection colours, files given at
 * start-up, and stopping work. The fixture points XDG_CONFIG_HOME at a fresh TempDir before any
 * test builds a window, so every window starts without settings and writes only there.
 * RecordingDialogs collects the message boxes the window raises, and tests read them back by kind
 * and text. Helpers fill the list with widest-case rows, measure the width a cell asks for, and
 * measure text contrast from grabbed pixels.
 */
#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core/runs/list_text.h"
#include "gui/dialogs.h"
#include "gui/skin/skin_widget.h"
#include "core/settings/settings_store.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  // The overwrite flag 1 replaces any value inherited from the outer environment, so windows built
  // later in the test resolve their settings under configHome.
  MainWindowTest() { setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1); }

  // The settings path the tests expect the window to use, inside the tonvara folder of the config
  // home.
  fs::path SettingsFile() const { return configHome.Path() / "tonvara" / "tonvara.ini"; }
  void GivenSettings(const std::string& text) {
    // A fresh config home has no tonvara folder, so it is created before the file is written into
    // it.
    fs::create_directories(SettingsFile().parent_path());
    WriteFileBytes(SettingsFile(), text);
  }

  TempDir configHome;
  dialogs::RecordingDialogs boxes;
};

TEST_F(MainWindowTest, StartsWithTheDefaultsWithoutASettingsFile) {
  Tfm_main w;
  // State is checked after show(), because the start-up work runs there (see
  // StartUpSwitchesTheAudioFilesOn).
  w.show();
  const TMainState& s = w.State();
  EXPECT_EQ(w.SkinLabel1()->Caption(), DefaultOutputDir());
  EXPECT_EQ(s.OutputDir, DefaultOutputDir());
  EXPECT_EQ(s.OutputFormat, 0);
  EXPECT_EQ(w.scmb()->currentText().toStdString(), "MP3");
  EXPECT_FALSE(s.FadeIn);
  EXPECT_FALSE(s.FadeOut);
  EXPECT_EQ(s.FadeInTime, 5);
  EXPECT_EQ(s.FadeOutTime, 5);
  EXPECT_EQ(s.NorVolume, 98);
  EXPECT_FALSE(s.Busy);
  EXPECT_TRUE(boxes.boxes.empty());
  // Starting up reads settings but must not create the file; only closing writes it.
  EXPECT_FALSE(fs::exists(SettingsFile())) << "start-up only reads";
  EXPECT_EQ(w.windowTitle().toStdString(), "Tonvara");
  EXPECT_EQ(w.size(), QSize(609, 380));
}

TEST_F(MainWindowTest, AtRestTheBarIsEmptyAndThePercentageBlank) {
  Tfm_main w;
  w.show();
  ISkinObject* root = w.Skin1()->GetWindowRoot(&w);
  ASSERT_NE(root, nullptr);
  auto* pb = QueryInterface<ISkinElementPlacement>(root->FindChild("pb"));
  ASSERT_NE(pb, nullptr);
  // At rest the bar has zero width: its right edge equals its left edge.
  EXPECT_EQ(pb->GetPlacement().Right, pb->GetPlacement().Left);
  EXPECT_EQ(w.Progress().BarRect().Left, pb->GetPlacement().Left);

  // Busy must be set first, because the display draws an empty bar whenever the window is not
  // busy.
  w.State().Busy = true;
  // 2500 of 10000 scaled to the 442-pixel bar is 110.5, which MulDiv rounds to 111.
  w.ShowProgress(2500);
  EXPECT_EQ(pb->GetPlacement().Right, pb->GetPlacement().Left + 111);
  // Resetting clears Busy and empties the bar again.
  w.ResetProgressAfterRun();
  EXPECT_FALSE(w.State().Busy);
  EXPECT_EQ(pb->GetPlacement().Right, pb->GetPlacement().Left);
}

TEST_F(MainWindowTest, StoredFormatSelectsItsEntryAndAChangeIsStoredAtClose) {
  // Format int=2 selects the third entry of the format combo box, whose text is WMA.
  GivenSettings("[Format]\nint=2\n");
  Tfm_main w;
  w.show();
  EXPECT_EQ(w.scmb()->currentText().toStdString(), "WMA");
  EXPECT_EQ(w.State().OutputFormat, 2);
  // Changing the combo box updates the state at once; the new value reaches the file only when the
  // window closes.
  w.scmb()->setCurrentIndex(3);
  EXPECT_EQ(w.State().OutputFormat, 3);
  w.close();
  EXPECT_EQ(TSettingsStore(SettingsFile()).ReadInteger("Format", "int", -1), 3);
}

TEST_F(MainWindowTest, StoredValuesOutsideTheirRangesReadAsDefaults) {
  // int=9, Intime=0 and vol=250 fall outside their ranges and revert to 5, 5 and 98 (format to 0),
  // while Outtime=12 is kept and the non-ASCII folder is read byte for byte.
  GivenSettings("[Format]\nint=9\nDir=/data/音乐\n[Fade]\nIn=1\nIntime=0\nOuttime=12\n[Nor]\nvol=250\n");
  Tfm_main w;
  w.show();
  EXPECT_EQ(w.State().OutputFormat, 0);
  EXPECT_EQ(w.scmb()->currentIndex(), 0);
  EXPECT_EQ(w.State().OutputDir, "/data/音乐");
  EXPECT_EQ(w.SkinLabel1()->Caption(), "/data/音乐");
  EXPECT_TRUE(w.State().FadeIn);
  EXPECT_EQ(w.State().FadeInTime, 5);
  EXPECT_EQ(w.State().FadeOutTime, 12);
  EXPECT_EQ(w.State().NorVolume, 98);
}

TEST_F(MainWindowTest, ClosingWritesTheWindowValuesInOrder) {
  {
    Tfm_main w;
    w.show();
    w.State().OutputDir = "/tmp/out/";
    w.State().NamePattern = "{albumartist}/{album}/{track:02} {title}";
    w.State().Busy = true;
    // close() writes the settings, clears Busy and releases the settings store.
    w.close();
    EXPECT_FALSE(w.State().Busy);
    EXPECT_EQ(w.Settings(), nullptr) << "the store is released";
  }
  // The exact bytes fix the section order, the key order inside each section and the blank line
  // between sections; every value left untouched is written with its default.
  EXPECT_EQ(ReadFileBytes(SettingsFile()),
            "[Format]\nDir=/tmp/out/\nint=0\n\n[Fade]\nIn=0\nOut=0\nIntime=5\nOuttime=5\n\n[Nor]\nvol=98\n"
            "mode=0\ntarget=-18\ntruepeak=-1\nalbum=0\n\n[ReplayGain]\nwrite=0\n\n[Run]\nfiles=0\n"
            "\n[Tags]\nfolder cover=1\n\n[Names]\nkeep tree=0\npattern={albumartist}/{album}/{track:02} {title}\n"
            "existing=0\n");
  // A second window reads the same file, checking that a pattern containing slashes and braces
  // round-trips unchanged.
  Tfm_main again;
  again.show();
  EXPECT_EQ(again.State().NamePattern, "{albumartist}/{album}/{track:02} {title}") << "read back as written";
}

TEST_F(MainWindowTest, ARefusedShutdownWriteIsReportedAndTheWindowStillCloses) {
  GivenSettings("[Format]\nint=1\n");
  // The file is made read-only so that the write at close fails.
  fs::permissions(SettingsFile(), fs::perms::owner_read | fs::perms::group_read);
  Tfm_main w;
  w.show();
  // A failed write still lets the window close; it is reported in exactly one error box and leaves
  // the file as it was.
  EXPECT_TRUE(w.close());
  ASSERT_EQ(boxes.Texts(dialogs::RecordingDialogs::Kind::Error).size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to write to " + SettingsFile().string());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Format]\nint=1\n");
}

TEST_F(MainWindowTest, AMissingSkinFileFallsBackToTheBuiltInSkinWithOneErrorBox) {
  TempDir emptyProgramFolder;
  // An empty program folder holds no skin file, so the window must fall back to its built-in skin.
  Tfm_main w(emptyProgramFolder.Path());
  w.show();
  const auto errors = boxes.Texts(dialogs::RecordingDialogs::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The single error names the skin file path the window looked for inside the program folder.
  EXPECT_NE(errors[0].find((emptyProgramFolder.Path() / "mp3enc.dll").string()), std::string::npos) << errors[0];
  ISkinObject* root = w.Skin1()->GetWindowRoot(&w);
  ASSERT_NE(root, nullptr);
  // The built-in skin still provides the progress bar and the add button.
  EXPECT_NE(root->FindChild("pb"), nullptr);
  EXPECT_NE(root->FindChild("b_Add"), nullptr);
}

TEST_F(MainWindowTest, TheListHasItsSixColumnsAndAHiddenPathColumn) {
  Tfm_main w;
  const QTreeWidget* lv = w.lv();
  EXPECT_EQ(lv->geometry(), QRect(12, 100, 446, 201));
  // The six visible captions in column order; the path column after them stays hidden.
  const char* captions[] = {"文件标题", "频率", "声道", "时间", "大小", "状态"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(lv->headerItem()->text(i).toStdString(), captions[i]);
    EXPECT_FALSE(lv->isColumnHidden(i));
  }
  EXPECT_TRUE(lv->isColumnHidden(Tfm_main::ColPath));
  EXPECT_EQ(lv->topLevelItemCount(), 0);
  EXPECT_EQ(lv->selectionMode(), QAbstractItemView::ExtendedSelection);
  // Header sections cannot be clicked, so the user cannot sort the list by clicking a caption.
  EXPECT_FALSE(lv->header()->sectionsClickable());
}

// Rows as wide as a cell gets: 384 kHz, 100 hours, 99999 MB, every status.
void AddWidestRows(Tfm_main& w, int count) {
  // Seven statuses cycled with i % 7, so seven or more rows show every status.
  const char* statuses[] = {"未转换", "正在转换", "完成", "失败", "播放中", "停止", "Stop"};
  for (int i = 0; i < count; ++i) {
    auto* item = new QTreeWidgetItem(w.lv());
    item->setText(Tfm_main::ColTitle, QStringLiteral("第%1首 Song.mp3").arg(i));
    // Odd and even rows alternate between the two rates and between one and two channels, so both
    // widths appear from the second row on.
    item->setText(Tfm_main::ColRate, QString::fromStdString(RateText(i % 2 ? 384000 : 192000)));
    item->setText(Tfm_main::ColChannels, QString::fromStdString(ChannelText(1 + i % 2)));
    // In milliseconds these lie on both sides of 100 hours: exactly 100 hours, and one millisecond
    // less.
    item->setText(Tfm_main::ColDuration, QString::fromStdString(FormatDuration(i % 2 ? 360000000 : 359999999)));
    // Subtracting i bytes keeps each size just under 99999 MB.
    item->setText(Tfm_main::ColSize, QString::fromStdString(SizeText(99999ULL * 1024 * 1024 - i)));
    item->setText(Tfm_main::ColStatus, QString::fromUtf8(statuses[i % 7]));
    // One FileInfos entry per row keeps the state parallel to the list.
    w.State().FileInfos.emplace_back();
    // The title column is refitted after every row, as happens when files are added.
    w.FileList().FitTitleColumn();
  }
}

// The widest any cell of the column asks for, as the list's delegate and
// style measure it (text, margins, grid line).
int CellWidthNeeded(const QTreeWidget& lv, int column) {
  // Asks the list's own delegate for each row's size hint, so the width includes text, margins and
  // grid line exactly as drawn; an empty list gives 0.
  int widest = 0;
  for (int row = 0; row < lv.topLevelItemCount(); ++row) {
    QStyleOptionViewItem option;
    option.initFrom(&lv);
    option.widget = &lv;
    option.font = lv.font();
    // HasDisplay makes the delegate count the cell's text when it measures.
    option.features |= QStyleOptionViewItem::HasDisplay;
    widest = std::max(widest, lv.itemDelegate()->sizeHint(option, lv.model()->index(row, column)).width());
  }
  return widest;
}

TEST_F(MainWindowTest, EveryCellFitsItsColumnWithinTheListAtAnyRowCount) {
  Tfm_main w;
  w.show();
  QTreeWidget* lv = w.lv();
  // Grows the list one row at a time from 1 to 24 rows, so every column is checked both before and
  // after the vertical scroll bar appears.
  for (int rows = 1; rows <= 24; ++rows) {
    AddWidestRows(w, 1);
    // Layout and pending events are flushed so that column widths and scroll bar visibility have
    // settled before they are measured.
    lv->doItemsLayout();
    QCoreApplication::processEvents();
    SCOPED_TRACE(rows);
    for (int c = Tfm_main::ColRate; c <= Tfm_main::ColStatus; ++c) {
      EXPECT_LE(CellWidthNeeded(*lv, c), lv->columnWidth(c)) << "column " << c;
      EXPECT_LE(lv->header()->sectionSizeHint(c), lv->columnWidth(c)) << "caption " << c;
    }
    // The columns together must fit inside the viewport, which narrows when the scroll bar shows.
    EXPECT_LE(lv->header()->length(), lv->viewport()->width()) << "no column is cut by the list's edge";
    EXPECT_GE(lv->columnWidth(Tfm_main::ColTitle), 100) << "the title keeps room";
  }
  // By 24 rows the list overflows and the scroll bar is shown.
  EXPECT_TRUE(lv->verticalScrollBar()->isVisible());
  w.ClearList();
  AddWidestRows(w, 2);
  lv->doItemsLayout();
  QCoreApplication::processEvents();
  // With two rows the scroll bar hides and the header fills the whole viewport, so the title
  // column takes the width the bar gave back.
  EXPECT_FALSE(lv->verticalScrollBar()->isVisible());
  EXPECT_EQ(lv->header()->length(), lv->viewport()->width()) << "without the scroll bar the title takes its room";
}

// WCAG contrast ratio of two colours.
double Contrast(QColor a, QColor b) {
  // Relative luminance: each sRGB channel is linearised, then weighted.
  auto luminance = [](QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Lighter over darker gives a ratio from 1 to 21 whatever the argument order; black on white
  // gives (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of an area (its background) and the colour that
// stands out from it most (its text).
std::pair<QColor, QColor> BackgroundAndInk(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  // Counts how often each colour occurs; the area's bounds are inclusive.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = counts.begin()->first;
  for (const auto& [rgb, n] : counts)
    if (n > counts[background]) background = rgb;
  // Ink starts as the background itself (contrast 1), so an area of a single colour returns that
  // colour twice.
  QColor ink = QColor(background);
  for (const auto& [rgb, n] : counts)
    if (Contrast(QColor(rgb), QColor(background)) > Contrast(ink, QColor(background))) ink = QColor(rgb);
  return {QColor(background), ink};
}

TEST_F(MainWindowTest, SelectedRowsKeepDarkReadableText) {
  Tfm_main w;
  w.show();
  AddWidestRows(w, 3);
  QTreeWidget* lv = w.lv();
  // Row 1 becomes the current item and row 2 is also selected, so both the current and the merely
  // selected look are checked.
  lv->setCurrentItem(lv->topLevelItem(1));
  lv->topLevelItem(2)->setSelected(true);
  // Selection colours can differ between an unfocused and an active window, so each case is
  // grabbed separately.
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "active window" : "inactive window");
    if (active) {
      w.activateWindow();
      lv->setFocus();
      QCoreApplication::processEvents();
    }
    // RGB32 makes every pixel an opaque QRgb, so equal colours count as equal.
    const QImage image = lv->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    for (int row : {1, 2}) {
      const QRect cell = lv->visualRect(lv->model()->index(row, Tfm_main::ColSize));
      // Logical coordinates are scaled by the device pixel ratio to address pixels in the grabbed
      // image.
      const QRect pixels(QPointF(cell.topLeft()).toPoint() * ratio, cell.size() * ratio);
      // Shrinking 1 pixel at the top-left and 2 at the bottom-right keeps the cell's edges and
      // grid line out of the count.
      const auto [background, ink] = BackgroundAndInk(image, pixels.adjusted(1, 1, -2, -2));
      EXPECT_NE(background, QColor(Qt::white)) << "row " << row << " shows it is selected";
      // A ratio of 7 is the WCAG level for enhanced contrast.
      EXPECT_GE(Contrast(background, ink), 7.0) << "row " << row;
      EXPECT_LT(ink.lightness(), 80) << "row " << row << " text is dark";
    }
  }
}

TEST_F(MainWindowTest, FilesAndFoldersGivenAtStartAreInTheList) {
  TempDir work;
  auto wav = [](const fs::path& path) {
    TAudioFile2 writer;
    writer.SetWavFormat(8000, 1, 16);
    tonvara::test::WriteWithOurWriter(writer, path.string(), tonvara::test::Sine(8000, 1, 800), 8000);
  };
  wav(work / "here.wav");
  fs::create_directory(work / "album");
  wav(work / "album" / "track 10.wav");
  wav(work / "album" / "track 2.wav");
  const fs::path before = fs::current_path();
  // The working folder is changed so that the relative name here.wav resolves to the file just
  // written.
  fs::current_path(work.Path());

  Tfm_main w;
  w.show();
  // A file, a folder and a name that does not exist; the folder is expanded into its audio files.
  w.AddStartFiles({QStringLiteral("here.wav"), QString::fromStdString((work / "album").string()),
                   QStringLiteral("missing.mp3")});
  // Adding is waited for before the working folder is restored and the list is read.
  w.FileList().WaitUntilAdded();
  fs::current_path(before);

  std::vector<std::string> paths;
  for (int i = 0; i < w.lv()->topLevelItemCount(); ++i)
    paths.push_back(w.lv()->topLevelItem(i)->text(Tfm_main::ColPath).toStdString());
  // track 2 comes before track 10, so names are ordered by number rather than character by
  // character.
  EXPECT_EQ(paths, (std::vector<std::string>{(work / "here.wav").string(), (work / "album" / "track 2.wav").string(),
                                             (work / "album" / "track 10.wav").string()}));
  EXPECT_EQ(w.State().FileInfos.size(), 3u);
  const auto infos = boxes.Texts(dialogs::RecordingDialogs::Kind::Info);
  ASSERT_EQ(infos.size(), 1u);
  // The missing file produces exactly one info box, which quotes its name.
  EXPECT_NE(infos[0].find("missing.mp3 此文件不被支持."), std::string::npos) << infos[0];
}

TEST_F(MainWindowTest, StartUpSwitchesTheAudioFilesOn) {
  Tfm_main w;
  // The reader stays off until show(); start-up switches both audio files on.
  EXPECT_FALSE(w.AudioFileRead().Enabled());
  w.show();
  EXPECT_TRUE(w.AudioFileRead().Enabled());
  EXPECT_TRUE(w.AudioFilewrite().Enabled());
}

TEST_F(MainWindowTest, StopWorkEndsARunAndAsksTheNormalizationWorkerToEnd) {
  Tfm_main w;
  int requests = 0;
  w.RequestNormalizeTermination = [&] { ++requests; };
  w.State().Busy = true;
  // With only Busy set, stopping clears it and asks no worker to end.
  w.StopWork();
  EXPECT_FALSE(w.State().Busy);
  EXPECT_EQ(requests, 0);
  w.State().Busy = true;
  w.State().NormalizeRunning = true;
  w.State().NormalizeStage = 2;
  w.State().Playing = true;
  // While a normalization runs, stopping asks the worker to end once, then clears the running flag
  // and the stage, but leaves a playing preview alone.
  w.StopWork();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(w.State().NormalizeRunning);
  EXPECT_EQ(w.State().NormalizeStage, 0);
  EXPECT_TRUE(w.State().Playing) << "the preview is not touched";
}

}  // namespace
