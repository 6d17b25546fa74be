/*
 * Tests the main window's command handling. Each test builds a new main window with its about,
 * folder, settings and tag dialogs attached. It then runs commands, mostly by handing Skin1Click
 * an element that carries only a name. Results are read from the window's state, its record of the
 * last popup, the tree list, and the RecordingDialogs member, whose boxes and opened lists hold
 * what the window showed or passed to the desktop's opener. XDG_CONFIG_HOME points at a temporary
 * folder, so a test can check whether the settings file was written there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>

#include "gui/about_box.h"
#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "gui/skin/skin_widget.h"
#include "gui/dir_dialog.h"
#include "gui/settings/settings_dialog.h"
#include "core/settings/settings_store.h"
#include "gui/tag_editor_dialog.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using Kind = dialogs::RecordingDialogs::Kind;

namespace {

// The smallest ISkinObject Skin1Click can be given: it answers only ReadName, and FindChild finds
// nothing, so a command can depend on nothing but the element's name.
class NamedElement : public ISkinObject {
 public:
  explicit NamedElement(std::string name) : name_(std::move(name)) {}
  ISkinObject* FindChild(std::string_view) override { return nullptr; }
  std::string ReadName() const override { return name_; }

 private:
  std::string name_;
};

class CommandsTest : public ::testing::Test {
 protected:
  // The variable is set before the window is built, so the settings file lands under configHome,
  // at the place SettingsFile names.
  CommandsTest() {
    setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);
    StartWindow();
  }
  // Called by the constructor and again by a test that needs a second start; each call replaces
  // all five objects.
  void StartWindow() {
    // The dialogs are the window's children: they go first.
    id3.reset();
    set.reset();
    dir.reset();
    about.reset();
    // The old window is destroyed only here, after its dialogs have already been reset above.
    w = std::make_unique<Tfm_main>();
    about = std::make_unique<Tfm_about>(w.get());
    dir = std::make_unique<Tfm_dir>(w.get());
    set = std::make_unique<Tfm_set>(w.get());
    id3 = std::make_unique<Tfm_id3>(w.get());
    // The window is shown so a test that clicks through the window system can wait for it to be
    // exposed.
    w->AttachWindows(about.get(), dir.get(), set.get(), id3.get());
    w->show();
  }
  // Dispatches on the name alone, with no hit-testing; the element lives only for the call.
  void Click(const std::string& name) {
    NamedElement e(name);
    w->Skin1Click(&e);
  }
  // Each row gets one empty record in FileInfos, keeping the tree and the records the same length;
  // the paths do not exist, so nothing can read them.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      auto* item = new QTreeWidgetItem(w->lv());
      item->setText(0, QString::number(i));
      item->setText(Tfm_main::ColPath, QStringLiteral("/nowhere/%1.wav").arg(i));
      w->State().FileInfos.emplace_back();
    }
  }
  // Answers the folder dialog once it shows.
  void AnswerDir(std::function<void()> answer) {
    // The timer is started before Click, so the answer comes from the event loop while the dialog
    // is shown. It is parented to the dialog, polls every 5 ms, ignores ticks while the dialog is
    // hidden, and deletes itself after its first answer.
    auto* timer = new QTimer(dir.get());
    QObject::connect(timer, &QTimer::timeout, dir.get(), [this, timer, answer] {
      if (!dir->isVisible()) return;
      timer->deleteLater();
      answer();
    });
    timer->start(5);
  }
  fs::path SettingsFile() const { return configHome.Path() / "tonvara" / "tonvara.ini"; }

  ~CommandsTest() override { DestroyWindows(); }
  // Uses the same order as StartWindow: dialogs first, window last.
  void DestroyWindows() {
    id3.reset();
    set.reset();
    dir.reset();
    about.reset();
    w.reset();
  }

  TempDir configHome;
  dialogs::RecordingDialogs boxes;
  std::unique_ptr<Tfm_main> w;
  std::unique_ptr<Tfm_about> about;
  std::unique_ptr<Tfm_dir> dir;
  std::unique_ptr<Tfm_set> set;
  std::unique_ptr<Tfm_id3> id3;
};

// The popup must open at the button's bottom-left corner plus one pixel, because QRect::bottom is
// the last row inside the rectangle. b_Add and file both open the file menu.
TEST_F(CommandsTest, MenuElementsOpenTheirMenusRightUnderThemselves) {
  struct Case {
    const char* element;
    QMenu* menu;
  };
  const Case cases[] = {{"b_Add", w->p_file()}, {"file", w->p_file()}, {"action", w->p_action()}, {"help", w->p_help()}};
  for (const Case& c : cases) {
    const QRect button = w->Skin1()->ElementRect(c.element);
    ASSERT_FALSE(button.isEmpty()) << c.element;
    Click(c.element);
    EXPECT_EQ(w->LastPopup(), c.menu) << c.element;
    EXPECT_EQ(w->LastPopupPos(), w->mapToGlobal(QPoint(button.left(), button.bottom() + 1))) << c.element;
    // Hiding the menu closes it, so the next case starts with no menu open.
    c.menu->hide();
  }
}

// Separators are compared as "-", and every entry that is not a separator must carry an icon.
TEST_F(CommandsTest, MenusHoldTheirEntriesInOrderWithIcons) {
  auto entries = [](QMenu* m) {
    std::vector<std::string> out;
    for (QAction* a : m->actions()) {
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
      if (!a->isSeparator()) {
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
      }
    }
    return out;
  };
  EXPECT_EQ(entries(w->p_file()), (std::vector<std::string>{"添加文件", "添加文件夹", "添加文件夹（含子文件夹）"}));
  EXPECT_EQ(entries(w->p_action()), (std::vector<std::string>{"规范化", "转换", "-", "播放", "-", "停止"}));
  EXPECT_EQ(entries(w->p_help()), (std::vector<std::string>{"内容", "关于"}));
}

// Names match exactly: upper or lower case, a trailing space, an empty name and non-command
// elements such as Form all leave the popup, the selected rows and the boxes untouched.
TEST_F(CommandsTest, UnknownNamesAndOtherLetterCaseDoNothing) {
  AddRows(2);
  w->lv()->topLevelItem(0)->setSelected(true);
  for (const char* name : {"B_ADD", "b_add", "Form", "pb", "", "b_remove "}) Click(name);
  EXPECT_EQ(w->LastPopup(), nullptr);
  EXPECT_EQ(w->lv()->topLevelItemCount(), 2);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Row 1 is selected, so b_remove drops one row and its record. p_play on the emptied list answers
// with the "please add files" box.
TEST_F(CommandsTest, ListAndStopElementsRunTheirCommands) {
  AddRows(3);
  w->lv()->topLevelItem(1)->setSelected(true);
  Click("b_remove");
  EXPECT_EQ(w->lv()->topLevelItemCount(), 2);
  EXPECT_EQ(w->State().FileInfos.size(), 2u);
  Click("b_clear");
  EXPECT_EQ(w->lv()->topLevelItemCount(), 0);
  EXPECT_TRUE(w->State().FileInfos.empty());
  w->State().Busy = true;
  Click("b_stop");
  EXPECT_FALSE(w->State().Busy);
  Click("p_play");
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"请添加文件!"}));
}

// Each of the four commands answers with its own "stop the conversion first" box and opens
// nothing; no settings file is created.
TEST_F(CommandsTest, DialogCommandsAreRefusedWhileBusy) {
  w->State().Busy = true;
  for (const char* name : {"b_dir", "b_open", "b_id3", "setting"}) Click(name);
  EXPECT_EQ(boxes.Texts(Kind::Info), std::vector<std::string>(4, "请首先停止转换!"));
  EXPECT_TRUE(boxes.opened.empty());
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

// b_open hands the output folder to the opener as a file URL. helpp and the first help entry both
// open help/tonvara.html beside the executable, so the help URL appears twice.
TEST_F(CommandsTest, OpenFolderAndHelpGoToTheDesktopsOpener) {
  w->State().OutputDir = "/home/u/音乐";
  Click("b_open");
  Click("helpp");
  w->p_help()->actions()[0]->trigger();  // "内容"
  const std::string help =
      QUrl::fromLocalFile(QString::fromStdString((fs::path(QCoreApplication::applicationDirPath().toStdString()) /
                                                  "help" / "tonvara.html")
                                                     .string()))
          .toString()
          .toStdString();
  EXPECT_EQ(boxes.opened,
            (std::vector<std::string>{QUrl::fromLocalFile(QStringLiteral("/home/u/音乐")).toString().toStdString(),
                                      help, help}));
}

// Cancelling changes neither the label nor the disk. OK updates the label and the state, and
// writes Format/Dir to the settings file before the window closes.
TEST_F(CommandsTest, ChoosingTheOutputFolderShowsItAndStoresItAtOnce) {
  const std::string before = w->SkinLabel1()->Caption();
  AnswerDir([this] { dir->btn_cancelClick(); });
  Click("b_dir");
  EXPECT_EQ(w->SkinLabel1()->Caption(), before);
  EXPECT_FALSE(fs::exists(SettingsFile())) << "a cancelled choice writes nothing";
  EXPECT_EQ(dir->windowTitle().toStdString(), "输出目录");

  TempDir chosen;
  ASSERT_TRUE(dir->SelectPath(chosen.Path().string()));
  AnswerDir([this] { dir->btn_okClick(); });
  Click("b_dir");
  EXPECT_EQ(w->SkinLabel1()->Caption(), chosen.Path().string());
  EXPECT_EQ(w->State().OutputDir, chosen.Path().string());
  EXPECT_EQ(TSettingsStore(SettingsFile()).ReadString("Format", "Dir", ""), chosen.Path().string());

  // The next start begins with it, even when this one never shuts down properly.
  StartWindow();
  EXPECT_EQ(w->State().OutputDir, chosen.Path().string());
}

// lvClick copies the selected row into CurrentRow. With nothing selected it selects the current
// row again. While Playing it keeps CurrentRow at 2.
TEST_F(CommandsTest, TheListClickFollowsTheSelectionExceptWhilePlaying) {
  AddRows(5);
  w->lv()->topLevelItem(2)->setSelected(true);
  w->lvClick();
  EXPECT_EQ(w->State().CurrentRow, 2);
  w->lv()->clearSelection();  // a click on empty space
  w->lvClick();
  EXPECT_TRUE(w->lv()->topLevelItem(2)->isSelected());
  w->State().Playing = true;
  w->lv()->clearSelection();
  w->lv()->topLevelItem(4)->setSelected(true);
  w->lvClick();
  EXPECT_EQ(w->State().CurrentRow, 2);
}

// Through the window system, as a user clicks: the held Ctrl key is still
// down when the list's click handler runs.
TEST_F(CommandsTest, ACtrlClickOnTheOnlySelectedRowLeavesItSelected) {
  AddRows(3);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QTreeWidget* lv = w->lv();
  // The row's centre is mapped from the viewport into window coordinates, because QTest clicks are
  // aimed at the window handle.
  const QPoint row1 = lv->viewport()->mapTo(w.get(), lv->visualItemRect(lv->topLevelItem(1)).center());
  QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, row1);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->State().CurrentRow, 1);
  QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::ControlModifier, row1);
  QCoreApplication::processEvents();
  EXPECT_EQ(lv->selectedItems(), QList<QTreeWidgetItem*>{lv->topLevelItem(1)});
  EXPECT_EQ(w->State().CurrentRow, 1);
}

// MenuStop clears Busy. p_stop with nothing playing shows no box.
TEST_F(CommandsTest, TheMenuStopEndsARunWhenNothingPlays) {
  w->State().Busy = true;
  w->MenuStop();
  EXPECT_FALSE(w->State().Busy);
  Click("p_stop");  // nothing plays: nothing happens
  EXPECT_TRUE(boxes.boxes.empty());
}

// The about box is not modal, sits at the window frame's top-left corner and has a fixed size. Its
// two links go to the opener unchanged.
TEST_F(CommandsTest, TheAboutBoxOpensBesideTheWindowAndItsLinksGoToTheOpener) {
  w->p_help()->actions()[1]->trigger();  // "关于"
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(about->pos(), w->frameGeometry().topLeft());
  EXPECT_EQ(about->size(), QSize(294, 277));
  // The version comes from the build's one version, which must stay "3.00"
  // (two decimals), not CMake's shortened "3.0".
  EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Version"))->text(), QStringLiteral("版本: 3.00"));
  about->LinkClick(Tfm_about::HomePage);
  about->LinkClick(std::string("mailto:") + Tfm_about::SupportMail);
  EXPECT_EQ(boxes.opened, (std::vector<std::string>{"https://tonvara.example.org",
                                                    "mailto:support@tonvara.example.org"}));
  about->hide();
}

}  // namespace
