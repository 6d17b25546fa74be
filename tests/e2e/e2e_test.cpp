// Drives the real program's windows with the mouse: files added through the
// "添加" menu, the output folder through "浏览…", conversions to every format
// through "转换" and normalization through the "操作" menu. With
// TONVARA_SCREENSHOT_DIR set it also saves the pictures used in the docs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "gui/about_box.h"
#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "gui/skin/skin_widget.h"
#include "gui/dir_dialog.h"
#include "gui/settings/settings_dialog.h"
#include "core/settings/settings_store.h"
#include "gui/tag_editor_dialog.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using Kind = dialogs::RecordingDialogs::Kind;

namespace {

std::string ScreenshotDir() {
  const char* d = std::getenv("TONVARA_SCREENSHOT_DIR");
  return d ? d : "";
}

void Save(QWidget* widget, const std::string& name) {
  if (ScreenshotDir().empty() || !widget) return;
  widget->grab().save(QString::fromStdString(ScreenshotDir() + "/" + name));
}

// Runs `action` once `ready` holds, polling from the event loop (modal
// dialogs and pop-up menus run their own loops).
void When(std::function<bool()> ready, std::function<void()> action) {
  // The timer has qApp as its parent, so it outlives the caller's frame. It stops and schedules
  // its own deletion before `action` runs, so `action` runs at most once, even when it opens a
  // modal loop of its own.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, ready, action] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    action();
  });
  // It polls every 10 ms, but only while some event loop is spinning. That is why callers arm When
  // before the click that blocks in a menu or dialog.
  timer->start(10);
}

class ProgramTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is set to this test's own temporary folder before the window is built.
  // Whatever settings the window reads or writes then stay out of the user's configuration.
  ProgramTest() {
    setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);
    w = std::make_unique<Tfm_main>();
    about = new Tfm_about(w.get());
    dir = new Tfm_dir(w.get());
    set = new Tfm_set(w.get());
    id3 = new Tfm_id3(w.get());
    w->AttachWindows(about, dir, set, id3);
    w->show();
    // Skin element rectangles and widget grabs are taken only once the window has really been
    // mapped on screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }

  void ClickElement(const std::string& name) {
    // An empty rectangle means the skin has no such element. The assertion then names it, rather
    // than clicking at (0,0).
    const QRect r = w->Skin1()->ElementRect(name);
    ASSERT_FALSE(r.isEmpty()) << name;
    QTest::mouseClick(w->Skin1(), Qt::LeftButton, {}, r.center());
  }
  // Clicks a skin element that opens a pop-up menu, then the menu's entry.
  void ClickMenuEntry(const std::string& element, const QString& entry) {
    // The callback writes through this reference while the function is still waiting in
    // QTRY_VERIFY_WITH_TIMEOUT below.
    bool clicked = false;
    // The pop-up runs its own loop inside the click. So the menu is searched from a poll set up
    // before ClickElement, not after it.
    When([this] { return w->LastPopup() && w->LastPopup()->isVisible(); },
         [this, entry, &clicked, element] {
           QMenu* menu = w->LastPopup();
           Save(menu, "menu-" + element + ".png");
           // Entries are matched by exact text, and there is no break, so every entry with that
           // text gets a click.
           for (QAction* a : menu->actions())
             if (a->text() == entry) {
               QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
               clicked = true;
             }
         });
    ClickElement(element);
    // This fails after 5 s when the menu never showed or no entry matched `entry`.
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 5000);
    // This gives work queued by the chosen menu action a chance to run before the test checks its
    // effects.
    QApplication::processEvents();
  }
  std::string Status(int row) const { return w->lv()->topLevelItem(row)->text(Tfm_main::ColStatus).toStdString(); }

  // These are declared before `w`, so they are built before the window and destroyed after it.
  TempDir configHome;
  TempDir sources;
  TempDir out;
  dialogs::RecordingDialogs boxes;
  std::unique_ptr<Tfm_main> w;
  // These raw pointers are not owned here; each dialog is created with `w` as its Qt parent.
  Tfm_about* about;
  Tfm_dir* dir;
  Tfm_set* set;
  Tfm_id3* id3;
};

TEST_F(ProgramTest, AddConvertToEveryFormatAndNormalizeByClicking) {
  // Two generated sources: 3 s stereo at 44.1 kHz and 2 s mono at 22.05 kHz.
  std::vector<std::string> files;
  for (auto [name, rate, channels, seconds] :
       {std::tuple{"晴天.wav", 44100, 2, 3}, std::tuple{"tone.wav", 22050, 1, 2}}) {
    TAudioFile2 writer;
    writer.SetWavFormat(rate, channels, 16);
    const std::string path = (sources / name).string();
    // The frame count is rate times seconds in 64 bits, for example 44100 × 3 = 132300 frames for
    // the stereo file.
    tonvara::test::WriteWithOurWriter(writer, path, tonvara::test::Sine(rate, channels, int64_t{rate} * seconds), rate);
    files.push_back(path);
  }

  // Files through "添加" -> "添加文件".
  boxes.fileChoices.push_back(files);
  // The file choice is queued before the click, because the add command asks for files while the
  // menu's action runs.
  ClickMenuEntry("b_Add", QStringLiteral("添加文件"));
  w->FileList().WaitUntilAdded();  // the files are read in the background
  ASSERT_EQ(w->lv()->topLevelItemCount(), 2);
  EXPECT_EQ(Status(0), "未转换");
  // Row 1 is tone.wav, so rows keep the order in which the files were given.
  EXPECT_EQ(w->lv()->topLevelItem(1)->text(Tfm_main::ColRate).toStdString(), "22050 Hz");

  // The output folder through "浏览…".
  ASSERT_TRUE(dir->SelectPath(out.Path().string()));
  // The folder dialog is modal and blocks inside the click, so its OK button is pressed from the
  // poll.
  When([this] { return dir->isVisible(); }, [this] { QTest::mouseClick(dir->findChild<QWidget*>("btn_ok"), Qt::LeftButton); });
  ClickElement("b_dir");
  EXPECT_EQ(w->SkinLabel1()->Caption(), out.Path().string());

  // Every format through "转换"; a screenshot while the run is under way.
  bool shotTaken = false;
  const char* exts[] = {".mp3", ".wav", ".wma", ".ogg", ".vox"};
  // Combo index `format` and `exts[format]` are meant to name the same output format.
  for (int format = 0; format < 5; ++format) {
    w->scmb()->setCurrentIndex(format);
    // This is armed only on the first pass. It fires while the run is busy, because the click
    // keeps the event loop turning until the run ends.
    if (format == 0)
      When([this] { return w->State().Busy; }, [this, &shotTaken] {
        Save(w.get(), "main-window-running.png");
        shotTaken = true;
      });
    ClickElement("b_convert");
    // The whole conversion finishes within the click's handling, so Busy is already false here.
    EXPECT_FALSE(w->State().Busy);
    for (int row = 0; row < 2; ++row) EXPECT_EQ(Status(row), "完成") << exts[format];
  }
  for (const char* stem : {"晴天", "tone"})
    for (const char* ext : exts) {
      const fs::path output = out.Path() / (std::string(stem) + ext);
      ASSERT_TRUE(fs::exists(output)) << output;
      if (std::string(ext) == ".vox") continue;  // headerless: nothing to probe
      const auto probed = tonvara::test::ProbeAudio(output.string());
      EXPECT_TRUE(probed.ok) << output;
      // The sources last 3 s and 2 s, so 1.5 s leaves slack for encoder padding or trimming in
      // both.
      EXPECT_GT(probed.duration, 1.5) << output;
    }

  // Normalized copies through "操作" -> "规范化", as OGG.
  w->scmb()->setCurrentIndex(3);
  ClickMenuEntry("action", QStringLiteral("规范化"));
  // Unlike conversion, the end of the normalization is polled for, up to 60 s.
  QTRY_VERIFY_WITH_TIMEOUT(!w->State().Busy, 60000);
  EXPECT_TRUE(fs::exists(out.Path() / "Nor_晴天.ogg"));
  EXPECT_TRUE(fs::exists(out.Path() / "Nor_tone.ogg"));
  EXPECT_EQ(boxes.Texts(Kind::Error), std::vector<std::string>{});

  // Preview of the first row, stopped from the skin.
  QTest::mouseClick(w->lv()->viewport(), Qt::LeftButton, {}, w->lv()->visualItemRect(w->lv()->topLevelItem(0)).center());
  QApplication::processEvents();
  ClickElement("p_play");
  EXPECT_TRUE(w->State().Playing);
  EXPECT_EQ(Status(0), "播放中");
  Save(w.get(), "main-window.png");
  ClickElement("p_stop");
  EXPECT_FALSE(w->State().Playing);
  EXPECT_EQ(Status(0), "Stop");
}

// "同时处理的文件数" 3: three rows show "正在转换" at once, each with its
// own percentage in the status cell's tooltip; a picture of that moment.
TEST_F(ProgramTest, SeveralRowsConvertAtOnce) {
  std::vector<std::string> files;
  // Each of the five sources is 20 s of 44.1 kHz stereo, long enough for three conversions to
  // overlap.
  for (const char* name : {"第一首.wav", "第二首.wav", "第三首.wav", "第四首.wav", "第五首.wav"}) {
    const std::string path = (sources / name).string();
    TAudioFile2 writer;
    tonvara::test::WriteWithOurWriter(writer, path, tonvara::test::Sine(44100, 2, 20 * 44100), 44100);
    files.push_back(path);
  }
  boxes.fileChoices.push_back(files);
  ClickMenuEntry("b_Add", QStringLiteral("添加文件"));
  w->FileList().WaitUntilAdded();
  ASSERT_EQ(w->lv()->topLevelItemCount(), 5);
  ASSERT_TRUE(dir->SelectPath(out.Path().string()));
  When([this] { return dir->isVisible(); }, [this] { QTest::mouseClick(dir->findChild<QWidget*>("btn_ok"), Qt::LeftButton); });
  ClickElement("b_dir");
  // This is set on the window's state directly, not through the settings dialog.
  w->State().ParallelFiles = 3;
  w->scmb()->setCurrentIndex(0);
  int mostAtOnce = 0;
  // Each poll also records the most rows seen converting at once. It stops at the first moment
  // with three running and row 0's tooltip past 0%. Recording ends there, so the later check for
  // exactly 3 needs that moment to have come.
  When(
      [this, &mostAtOnce] {
        int running = 0;
        for (int row = 0; row < 5; ++row) running += Status(row) == "正在转换" ? 1 : 0;
        mostAtOnce = std::max(mostAtOnce, running);
        // A moment with some progress drawn, for the picture.
        const QString tip = w->lv()->topLevelItem(0)->toolTip(Tfm_main::ColStatus);
        return running == 3 && tip != QStringLiteral("正在转换 0%");
      },
      [this] { Save(w.get(), "main-window-parallel.png"); });
  ClickElement("b_convert");
  EXPECT_FALSE(w->State().Busy);
  EXPECT_EQ(mostAtOnce, 3);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(Status(row), "完成");
  EXPECT_EQ(boxes.Texts(Kind::Error), std::vector<std::string>{});
}

TEST_F(ProgramTest, TheOtherMenusTheAboutBoxAndTheTagEditorOpen) {
  ClickMenuEntry("help", QStringLiteral("关于"));
  EXPECT_TRUE(about->isVisible());
  Save(about, "about.png");
  about->hide();

  // No file choice is queued in `boxes` here.
  ClickMenuEntry("file", QStringLiteral("添加文件"));  // cancelled file dialog: nothing added
  EXPECT_EQ(w->lv()->topLevelItemCount(), 0);

  bool editorSeen = false;
  When([this] { return id3->isVisible(); }, [this, &editorSeen] {
    editorSeen = true;
    Save(id3, "tag-editor.png");
    // Cancelling closes the modal editor, so the click on b_id3 returns.
    id3->btn_cancelClick();
  });
  ClickElement("b_id3");
  EXPECT_TRUE(editorSeen);

  bool settingsSeen = false;
  When([this] { return set->isVisible(); }, [this, &settingsSeen] {
    settingsSeen = true;
    // Cancelling closes the modal settings dialog, so the click on "setting" returns.
    set->CancelClick();
  });
  ClickElement("setting");
  EXPECT_TRUE(settingsSeen);
  EXPECT_TRUE(boxes.Texts(Kind::Error).empty());
}

// The window as a user sees it: files given at start, readable selected
// rows beside a scroll bar, Qt's own boxes and menus in Chinese, and the
// settings tree after its MP3 branch is collapsed.
TEST_F(ProgramTest, SelectedRowsQtsOwnDialogsAndTheSettingsTreeAsAUserSeesThem) {
  QTranslator qtTexts;
  ASSERT_TRUE(dialogs::LoadQtChineseTexts(qtTexts));
  QApplication::installTranslator(&qtTexts);
  // UseSkinAccent changes the application palette. The old one is kept so it can be restored with
  // the translator at the end.
  const QPalette before = QApplication::palette();
  dialogs::UseSkinAccent();

  QStringList started;
  for (int i : {1, 2, 3, 10, 11, 12, 20, 21, 22, 30, 31, 32}) {
    const fs::path file = sources / ("第 " + std::to_string(i) + " 首.wav");
    TAudioFile2 writer;
    writer.SetWavFormat(44100, 2, 16);
    // The lengths vary as 4410 × (i % 7 + 1) frames. For example, i = 10 gives 4 × 4410 = 17640
    // frames, 0.4 s.
    tonvara::test::WriteWithOurWriter(writer, file.string(), tonvara::test::Sine(44100, 2, 4410 * (i % 7 + 1)),
                                      44100);
    started << QString::fromStdString(file.string());
  }
  w->AddStartFiles(started);
  w->FileList().WaitUntilAdded();
  ASSERT_EQ(w->lv()->topLevelItemCount(), 12);
  // Row 2 becomes current and row 4 is added to the selection.
  w->lv()->setCurrentItem(w->lv()->topLevelItem(2));
  w->lv()->topLevelItem(4)->setSelected(true);
  w->lv()->setFocus();
  QApplication::processEvents();
  Save(w.get(), "main-window-selection.png");

  QStringList boxButtons;
  // QMessageBox::question blocks in its own loop, so the box is found as the active modal widget
  // and rejected to let the call return.
  When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&boxButtons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    for (QAbstractButton* b : box->buttons()) boxButtons << b->text();
    Save(box, "message-box.png");
    box->reject();
  });
  QMessageBox::question(w.get(), QStringLiteral("Tonvara"),
                        QStringLiteral("您确定要移除列表中的所有文件?(不会从您的电脑中删除)"),
                        QMessageBox::Yes | QMessageBox::No);
  // Either form of the translated Yes text passes, with or without the accelerator. A failure
  // prints every button text, joined by '|'.
  EXPECT_TRUE(boxButtons.contains(QStringLiteral("是(&Y)")) || boxButtons.contains(QStringLiteral("是")))
      << boxButtons.join(QLatin1Char('|')).toStdString();

  // The real open dialog, through the add command.
  bool openSeen = false;
  When([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, [&openSeen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    openSeen = true;
    dialog->setDirectory(QDir::homePath());
    QApplication::processEvents();
    Save(dialog, "open-dialog.png");
    dialog->reject();
  });
  // Removing the seam makes AddFiles show a real file dialog. Putting `boxes` back afterwards
  // restores recorded answers for the rest of the test.
  dialogs::InstallSeam(nullptr);
  w->AddFiles();
  dialogs::InstallSeam(&boxes);
  EXPECT_TRUE(openSeen);

  QLineEdit edit;
  edit.setText(QStringLiteral("晴天"));
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList entries;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) entries << a->text();
  // With the Chinese translator installed, the line edit's standard menu must not show the
  // untranslated Copy entry.
  EXPECT_FALSE(entries.contains(QStringLiteral("&Copy"))) << entries.join(QLatin1Char('|')).toStdString();
  // popup does not block, so events are processed once before the menu is grabbed.
  menu->popup(w->mapToGlobal(QPoint(100, 120)));
  QApplication::processEvents();
  Save(menu.get(), "edit-menu.png");
  menu->hide();

  bool settingsSeen = false;
  When([this] { return set->isVisible(); }, [this, &settingsSeen] {
    settingsSeen = true;
    set->TreeView1->setCurrentItem(set->NodeItem(4));
    set->TreeView1Click();
    // Collapsing node 1 while node 4 is current is expected to move the selection to node 1, the
    // branch that held it.
    set->NodeItem(1)->setExpanded(false);
    QApplication::processEvents();
    EXPECT_EQ(set->SelectedNode(), 1);
    Save(set, "settings-mp3-collapsed.png");
    // The branch is expanded again before Cancel closes the dialog and lets the click return.
    set->NodeItem(1)->setExpanded(true);
    set->CancelClick();
  });
  ClickElement("setting");
  EXPECT_TRUE(settingsSeen);
  QApplication::removeTranslator(&qtTexts);
  QApplication::setPalette(before);
}

}  // namespace
