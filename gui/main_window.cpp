/*
 * Builds and drives the main window: a fixed-size widget whose look and clickable elements come
 * from a skin, with a file list, an output-format box, a folder label and popup menus on top. The
 * constructor creates the widgets and wires the file list, the preview player and the progress
 * display to the shared TMainState. The skin, the settings store and the saved settings are loaded
 * only at the first show. Skin clicks reach Skin1Click, which dispatches by element name. Closing
 * stops the work, saves the settings and drops the store. The about, folder, settings and tag
 * windows are attached from outside, and each command that needs one does nothing while it is
 * null.
 */
#include "gui/main_window.h"
#include "core/messages/messages.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>

#include "core/runs/parallel_reading.h"
#include "gui/about_box.h"
#include "core/runs/main_settings.h"
#include "gui/menu_icons.h"
#include "core/runs/tag_step.h"
#include "gui/chinese_font.h"
#include "gui/dialogs.h"
#include "gui/skin/skin_widget.h"
#include "gui/dir_dialog.h"
#include "gui/settings/settings_dialog.h"
#include "gui/tag_editor_dialog.h"
#include "core/settings/settings_store.h"

namespace {

constexpr int ClientWidth = 609;
constexpr int ClientHeight = 380;
// Looked up in the program folder; a missing or broken file is replaced by the built-in skin text.
constexpr const char* SkinFileName = "mp3enc.dll";
constexpr const char* SettingsFileName = "tonvara.ini";

// The elements the window needs from its skin: the form, the progress bar
// and its percentage, and every element a command is reached by.
constexpr const char* RequiredSkinElements[] = {
    "Form",   "pbpos",  "pb",      "b_Add", "b_remove", "b_clear", "b_convert", "b_nomalize", "b_stop",
    "p_play", "p_stop", "b_dir", "b_open", "b_id3",    "file",    "action",    "setting",    "help", "helpp"};

// CreateList appends one more, empty, caption after these for the path column.
constexpr const char* ListCaptions[] = {"文件标题", "频率", "声道", "时间", "大小", "状态"};

// The list's look: grid lines between cells and rows; selected rows in the
// skin's soft accent with dark text, so the user can read what a command
// will act on, and the current row outlined in the accent.
constexpr const char* ListStyle =
    "QTreeWidget { gridline-color: #d5dbe3; selection-background-color: #CFE0FC; selection-color: #111827; }"
    "QTreeWidget::item { border-right: 1px solid #e3e7ec; border-bottom: 1px solid #e3e7ec; color: #1F2937; }"
    "QTreeWidget::item:selected { background: #CFE0FC; color: #111827; }"
    "QTreeWidget::item:selected:!active { background: #DDE6F3; color: #111827; }"
    "QTreeWidget::item:focus { border-top: 1px solid #2F6FED; border-bottom: 1px solid #2F6FED; }";

}  // namespace

// An empty programFolder means the folder of the running executable; the skin and help files are
// looked up there.
Tfm_main::Tfm_main(std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      programFolder_(programFolder.empty()
                         ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
                         : std::move(programFolder)) {
  setObjectName(QStringLiteral("fm_main"));
  setWindowTitle(QStringLiteral("Tonvara"));
  setFont(ChineseFontPx(12));
  setFixedSize(ClientWidth, ClientHeight);

  skin_ = new TSkin(this);
  connect(skin_, &TSkin::OnClick, this, &Tfm_main::Skin1Click);

  CreateList();
  // The list holds a reference to store_, which is still empty here, so it also sees the store
  // that FormShow creates later.
  fileList_ = std::make_unique<TFileList>(*lv_, state_, audioFileRead_, store_);
  fileList_->TagStep = ReadAddedFileTags;
  // Adding reads the files on all cores; the progress shows how far it is.
  fileList_->ReadFile = ReadAddedFile;
  fileList_->Threads = TParallelReading::DefaultThreads();
  fileList_->ShowAddProgress = [this](int32_t value) { progress_.ShowProgress(value, true); };
  fileList_->EndAddProgress = [this] {
    bool adding = true;
    // Ends the add's progress display with a local true in place of state_.Busy, which an add does
    // not set.
    progress_.ResetAfterRun(adding);
  };
  // Fitted once with the list's font and size as set up in CreateList.
  fileList_->FitColumns();
  CreateListMenu();
  skinLabel_ = new TSkinLabel(this);
  skinLabel_->setObjectName(QStringLiteral("SkinLabel1"));
  skinLabel_->setGeometry(90, 76, 242, 14);
  CreateFormatSelector();

  timer1_.setInterval(1000);
  CreateRuns();

  preview_ = std::make_unique<TPreview>(state_, *lv_, audioFileRead_, audioPlayer_);
  preview_->VoxReadRate = [this] { return fileList_->VoxReadRate(); };
  // A request from the player for more data and the end of a played block both make the preview
  // queue its next block.
  connect(&audioPlayer_, &TAudioPlayer2::OnRequestOnLoadArray, this, [this] { preview_->QueueNextBlock(); });
  connect(&audioPlayer_, &TAudioPlayer2::OnEndArrayPlay, this, [this] { preview_->QueueNextBlock(); });
  CreatePopupMenus();
  setWindowIcon(QIcon(MakeAppIcon(64)));
  // From here on, real message boxes are parented to this window; the destructor clears the parent
  // again.
  dialogs::SetDialogParent(this);
}

Tfm_main::~Tfm_main() { dialogs::SetDialogParent(nullptr); }

void Tfm_main::CreateList() {
  lv_ = new QTreeWidget(this);
  lv_->setObjectName(QStringLiteral("lv"));
  lv_->setGeometry(12, 100, 446, 201);
  // One column more than ColPath, so the path has a cell of its own.
  lv_->setColumnCount(ColPath + 1);
  QStringList captions;
  for (const char* caption : ListCaptions) captions << QString::fromUtf8(caption);
  captions << QString();
  lv_->setHeaderLabels(captions);
  // The path cell is kept in a column of no width that is never shown.
  lv_->header()->setMinimumSectionSize(0);
  lv_->setColumnWidth(ColPath, 0);
  lv_->setColumnHidden(ColPath, true);
  lv_->setRootIsDecorated(false);
  lv_->setUniformRowHeights(true);
  lv_->setItemsExpandable(false);
  // Several rows can be selected at once; lvClick and the removal read the selection row by row.
  lv_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_->setAllColumnsShowFocus(true);
  lv_->header()->setSectionsClickable(false);
  lv_->header()->setSectionsMovable(false);
  lv_->header()->setStretchLastSection(false);
  // The columns are sized to fit the list (TFileList::FitColumns).
  lv_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lv_->setStyleSheet(QString::fromUtf8(ListStyle));
}

void Tfm_main::CreateListMenu() {
  listMenu_ = new QMenu(this);
  listMenu_->addAction(QStringLiteral("添加文件"), this, &Tfm_main::AddFiles);
  listMenu_->addAction(QStringLiteral("删除文件"), this, &Tfm_main::RemoveSelected);
  listMenu_->addAction(QStringLiteral("清除"), this, &Tfm_main::ClearListAsked);
  listMenu_->addSeparator();
  QAction* convert = listMenu_->addAction(QStringLiteral("转换"), this, &Tfm_main::RunConversion);
  convert->setObjectName(QStringLiteral("listConvert"));
  listMenu_->addAction(QStringLiteral("停止"), this, [this] {
    // Clears Busy and ends the adding only. Unlike StopWork it leaves a running normalization and
    // its stage alone, and unlike MenuStop it leaves playback alone.
    state_.Busy = false;
    fileList_->StopAdding();
  });
  lv_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lv_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { listMenu_->popup(lv_->viewport()->mapToGlobal(pos)); });

  // Files and folders dropped on the list are added.
  lv_->setAcceptDrops(true);
  lv_->viewport()->setAcceptDrops(true);
  // Drags, drops and mouse releases on the viewport reach eventFilter before the view handles
  // them.
  lv_->viewport()->installEventFilter(this);
}

bool Tfm_main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lv_->viewport()) {
    // The list's click runs once the view has handled the click's selection.
    if (event->type() == QEvent::MouseButtonRelease)
      QMetaObject::invokeMethod(this, &Tfm_main::lvClick, Qt::QueuedConnection);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      // Only drags that carry URLs are accepted; all others fall through to the default handling.
      if (drag->mimeData()->hasUrls()) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      QStringList paths;
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
      drop->acceptProposedAction();
      fileList_->AddDropped(paths);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The windows remain owned by the caller; any of them may be null.
void Tfm_main::AttachWindows(Tfm_about* about, Tfm_dir* dir, Tfm_set* set, Tfm_id3* id3) {
  fmAbout_ = about;
  fmDir_ = dir;
  fmSet_ = set;
  fmId3_ = id3;
}

void Tfm_main::AddFolder() { ChooseAndAddFolder(false); }
void Tfm_main::AddFolderTree() { ChooseAndAddFolder(true); }

void Tfm_main::ChooseAndAddFolder(bool recursive) {
  const char* title = recursive ? "添加文件目录（含子文件夹）" : "添加文件目录";
  fileList_->AddFolder([this, title]() -> std::string {
    if (!fmDir_) return {};
    // Centred over the main window, halves dropped.
    const QRect main = frameGeometry();
    const QRect dlg = fmDir_->frameGeometry();
    // Example: a 620-pixel-wide window frame and a 295-pixel dialog give a left offset of 162,
    // since 325 / 2 drops the half.
    fmDir_->move(main.left() + (main.width() - dlg.width()) / 2, main.top() + (main.height() - dlg.height()) / 2);
    // Execute blocks and returns the chosen folder, or an empty string on cancel, which
    // TFileList::AddFolder treats as nothing to add.
    return fmDir_->Execute(title);
  }, recursive);
}

void Tfm_main::AddStartFiles(const QStringList& paths) {
  QStringList absolute;
  // Relative command-line paths are made absolute against the current directory. They are then
  // added like a drop, so folders are listed without their subfolders.
  for (const QString& path : paths) absolute << QFileInfo(path).absoluteFilePath();
  if (!absolute.isEmpty()) fileList_->AddDropped(absolute);
}

void Tfm_main::ClearListAsked() {
  // Returns without any box while busy or when the list is empty, so the question is asked only
  // when there is something to clear.
  if (state_.Busy || lv_->topLevelItemCount() == 0) return;
  if (dialogs::AskYesNo("您确定要移除列表中的所有文件?(不会从您的电脑中删除)")) ClearList();
}

void Tfm_main::CreateFormatSelector() {
  scmb_ = new QComboBox(this);
  scmb_->setObjectName(QStringLiteral("scmb"));
  scmb_->setEditable(false);
  // The item order is the OutputFormat index, and scmbSChange and FormShow convert between the
  // two.
  scmb_->addItems({QStringLiteral("MP3"), QStringLiteral("WAV"), QStringLiteral("WMA"), QStringLiteral("OGG"),
                   QStringLiteral("VOX"), QStringLiteral("FLAC"), QStringLiteral("Opus"), QStringLiteral("AAC")});
  scmb_->setCurrentIndex(0);
  scmb_->setGeometry(393, 49, 61, 21);
  connect(scmb_, &QComboBox::currentIndexChanged, this, &Tfm_main::scmbSChange);
}

void Tfm_main::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // FormShow runs only on the first show; later shows skip it.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void Tfm_main::closeEvent(QCloseEvent* event) {
  // The close is never refused; FormCloseQuery only stops the work and saves.
  FormCloseQuery();
  event->accept();
}

void Tfm_main::LoadSkin() {
  const std::string skinPath = (programFolder_ / SkinFileName).string();
  try {
    skin_->OpenSkinFile(skinPath);
    try {
      skin_->SkinWindow(this);
      skin_->SkinWindowAs(this, "Form");
    } catch (const SkinError& e) {
      // A file that reads but has no main window form is as broken.
      throw SkinError("皮肤文件 " + skinPath + ": " + e.what());
    }
    // A skin without one of the window's elements would leave a command
    // out of reach (no "setting": no way to the settings) or the progress
    // unseen; it is as broken as one that does not read.
    const std::string missing = MissingSkinElements();
    if (missing.empty()) return;
    // Example: a skin lacking "b_id3" and "help" produces a message naming "b_id3, help".
    throw SkinError("皮肤文件 " + skinPath + " 缺少以下元素: " + missing + "。将使用内置皮肤。");
  } catch (const SkinError& e) {
    // A missing or broken skin file is reported once; the built-in copy of
    // the default skin takes its place.
    dialogs::ShowError(e.what());
    // Called inside the handler, so an exception from the built-in text leaves LoadSkin.
    skin_->OpenSkinText(TSkin::BuiltInSkinText(), "built-in skin");
  }
  // Reached only after the fallback, because a complete skin file returns above.
  skin_->SkinWindow(this);
  skin_->SkinWindowAs(this, "Form");
}

std::string Tfm_main::MissingSkinElements() {
  ISkinObject* root = skin_->GetWindowRoot(this);
  std::string missing;
  for (const char* name : RequiredSkinElements) {
    // With a null root (no window form), every name counts as missing.
    if (root && root->FindChild(name)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return missing;
}

void Tfm_main::FindProgressElements() {
  ISkinObject* root = skin_->GetWindowRoot(this);
  ISkinObject* pbpos = root ? root->FindChild("pbpos") : nullptr;
  root = skin_->GetWindowRoot(this);
  ISkinObject* pb = root ? root->FindChild("pb") : nullptr;
  // Null stands for an element the skin lacks.
  progress_.Attach(pbpos, pb);
}

void Tfm_main::FormShow() {
  // Centred on the screen when first shown.
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Example: for a 609 by 380 window, the top-left corner goes 304 pixels left of and 190 pixels
    // above the centre of the available area.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  LoadSkin();
  FindProgressElements();
  ShowProgress(0);
  progress_.BlankPercentage();

  audioFileRead_.SetEnabled(true);
  audioFileWrite_.SetEnabled(true);

  // The store exists only from here until the close; before the first show store_ is empty, and
  // commands that check it skip writing.
  store_ = std::make_unique<TSettingsStore>(SettingsFileName);
  skinLabel_->SetCaption(store_->Read(keys::FormatDir));
  LoadMainSettings(*store_, state_);
  // Setting the index emits the change signal, and scmbSChange stores the same value back.
  scmb_->setCurrentIndex(state_.OutputFormat);
}

void Tfm_main::FormCloseQuery() {
  state_.Busy = false;
  // Conversion and adding are stopped before the settings are saved.
  fileList_->StopAdding();
  if (store_) {
    try {
      SaveMainSettings(*store_, state_);
    } catch (const SettingsWriteError& e) {
      // The close goes on; the user learns that the settings were not kept.
      dialogs::ShowError(e.what());
    }
  }
  // Once the store is dropped, later commands that check store_ skip writing.
  store_.reset();
}

void Tfm_main::ShowProgress(int32_t value) { progress_.ShowProgress(value, state_.Busy); }

void Tfm_main::ResetProgressAfterRun() { progress_.ResetAfterRun(state_.Busy); }

void Tfm_main::StopWork() {
  fileList_->StopAdding();
  state_.Busy = false;
  if (state_.NormalizeRunning) {
    // The callback is optional; the normalization flags are reset whether or not it is set.
    if (RequestNormalizeTermination) RequestNormalizeTermination();
    state_.NormalizeRunning = false;
    state_.NormalizeStage = 0;
  }
}

void Tfm_main::scmbSChange(int index) {
  // Indexes outside FormatMp3..FormatLast, such as -1 when the box has no current item, are
  // ignored, so OutputFormat keeps its last valid value.
  if (index >= FormatMp3 && index <= FormatLast) state_.OutputFormat = index;
}

void Tfm_main::CreatePopupMenus() {
  pFile_ = new QMenu(this);
  pFile_->setObjectName(QStringLiteral("p_file"));
  pFile_->addAction(MakeMenuIcon(MenuIcon::AddFile), QStringLiteral("添加文件"), this, &Tfm_main::AddFiles)
      ->setObjectName(QStringLiteral("AddFile2"));
  pFile_->addAction(MakeMenuIcon(MenuIcon::AddFolder), QStringLiteral("添加文件夹"), this, &Tfm_main::AddFolder)
      ->setObjectName(QStringLiteral("AddFolder2"));
  pFile_
      ->addAction(MakeMenuIcon(MenuIcon::AddFolder), QStringLiteral("添加文件夹（含子文件夹）"), this,
                  &Tfm_main::AddFolderTree)
      ->setObjectName(QStringLiteral("AddFolderTree"));

  pAction_ = new QMenu(this);
  pAction_->setObjectName(QStringLiteral("p_action"));
  pAction_->addAction(MakeMenuIcon(MenuIcon::Normalize), QStringLiteral("规范化"), this, &Tfm_main::RunNormalization)
      ->setObjectName(QStringLiteral("Nomalize2"));
  pAction_->addAction(MakeMenuIcon(MenuIcon::Convert), QStringLiteral("转换"), this, &Tfm_main::RunConversion)
      ->setObjectName(QStringLiteral("Converter2"));
  pAction_->addSeparator();
  pAction_->addAction(MakeMenuIcon(MenuIcon::Play), QStringLiteral("播放"), this, &Tfm_main::PlayPreview)
      ->setObjectName(QStringLiteral("Play1"));
  pAction_->addSeparator();
  pAction_->addAction(MakeMenuIcon(MenuIcon::Stop), QStringLiteral("停止"), this, &Tfm_main::MenuStop)
      ->setObjectName(QStringLiteral("Stop3"));

  pHelp_ = new QMenu(this);
  pHelp_->setObjectName(QStringLiteral("p_help"));
  pHelp_->addAction(MakeMenuIcon(MenuIcon::Help), QStringLiteral("内容"), this, &Tfm_main::OpenHelp)
      ->setObjectName(QStringLiteral("Help3"));
  pHelp_->addAction(MakeMenuIcon(MenuIcon::About), QStringLiteral("关于"), this, &Tfm_main::ShowAbout)
      ->setObjectName(QStringLiteral("About2"));
}

void Tfm_main::ShowPopup(QMenu* menu, const std::string& element, int dx, int dy) {
  // Under the element that opens it, left edges aligned; Qt moves it up
  // when the screen ends below. A skin without that element places it
  // relative to the window's outer left and top edges.
  const QRect button = skin_->ElementRect(element);
  const QRect outer = frameGeometry();
  lastPopup_ = menu;
  // An empty rectangle means the skin has no such element; the menu then opens at the given
  // offsets from the frame's top-left corner.
  lastPopupPos_ = button.isEmpty() ? QPoint(outer.left() + dx, outer.top() + dy)
                                   : mapToGlobal(QPoint(button.left(), button.bottom() + 1));
  menu->popup(lastPopupPos_);
}

bool Tfm_main::RefusedWhileBusy() {
  if (!state_.Busy) return false;
  // Returns true after showing the stop-conversion-first box while busy, so the caller skips its
  // command.
  dialogs::ShowInfo(messages::Chinese(messages::Id::StopConversionFirst));
  return true;
}

void Tfm_main::Skin1Click(ISkinObject* source) {
  if (!source) return;
  struct Command {
    const char* name;
    // When true, the command shows the busy box instead of running while a conversion is busy;
    // some commands marked false make their own check.
    bool refusedWhileBusy;
    std::function<void()> run;
  };
  // Compared exactly, letter case included, in this order; the first match runs.
  const Command commands[] = {
      {"b_Add", false, [this] { ShowPopup(pFile_, "b_Add", 12, 285); }},
      {"b_remove", false, [this] { RemoveSelected(); }},
      {"b_clear", false, [this] { ClearList(); }},
      {"b_convert", false, [this] { RunConversion(); }},
      {"b_nomalize", false, [this] { RunNormalization(); }},
      {"b_stop", false, [this] { StopWork(); }},
      {"p_play", false, [this] { PlayPreview(); }},
      {"p_stop", false, [this] { SkinStop(); }},
      {"b_dir", true, [this] { ChooseOutputFolder(); }},
      {"b_open", true, [this] { OpenOutputFolder(); }},
      {"b_id3", true, [this] { ShowTagEditor(); }},
      {"file", false, [this] { ShowPopup(pFile_, "file", 12, 66); }},
      {"action", false, [this] { ShowPopup(pAction_, "action", 52, 66); }},
      {"setting", true, [this] { ShowSettings(); }},
      {"help", false, [this] { ShowPopup(pHelp_, "help", 232, 66); }},
      {"helpp", false, [this] { OpenHelp(); }},
  };
  // The skin's clear button clears at once, without the question that the list menu's entry asks.
  const std::string name = source->ReadName();
  for (const Command& c : commands) {
    if (name != c.name) continue;
    // A name that matches no entry does nothing.
    if (c.refusedWhileBusy && RefusedWhileBusy()) return;
    c.run();
    return;
  }
}

void Tfm_main::SkinStop() { preview_->StopPlaying("Stop"); }

void Tfm_main::MenuStop() {
  preview_->StopPlaying("停止");
  // Conversion or adding is stopped only when one is running, so stopping plain playback leaves
  // the state alone.
  if (state_.Busy || state_.Adding) StopWork();
}

void Tfm_main::ChooseOutputFolder() {
  if (!fmDir_) return;
  const std::string folder = fmDir_->Execute("输出目录");
  // Cancel leaves the label, the state and the settings file unchanged.
  if (folder.empty()) return;
  skinLabel_->SetCaption(folder);
  state_.OutputDir = folder;
  // The label and the state have already changed, even when there is no store or the write below
  // fails.
  if (!store_) return;
  try {
    store_->Write(keys::FormatDir, state_.OutputDir);
  } catch (const SettingsWriteError& e) {
    dialogs::ShowError(e.what());
  }
}

void Tfm_main::OpenOutputFolder() { dialogs::OpenWithDesktop(state_.OutputDir); }

void Tfm_main::OpenHelp() { dialogs::OpenWithDesktop((programFolder_ / "help" / "tonvara.html").string()); }

void Tfm_main::ShowAbout() {
  if (!fmAbout_) return;
  // Opened without blocking, with its top-left corner on the main window's frame corner.
  fmAbout_->move(frameGeometry().topLeft());
  fmAbout_->show();
  fmAbout_->raise();
  fmAbout_->activateWindow();
}

void Tfm_main::ShowSettings() {
  if (!fmSet_) return;
  // Attached again at every opening, because store_ may have been created or reset since the last
  // one.
  fmSet_->Attach(&state_, store_.get());
  fmSet_->Execute();
}

void Tfm_main::ShowTagEditor() {
  if (!fmId3_) return;
  // Attached at every opening, so the editor sees the current rows and records.
  fmId3_->Attach(lv_, &state_.FileInfos);
  fmId3_->Execute();
}

void Tfm_main::lvClick() {
  const int count = lv_->topLevelItemCount();
  if (count == 0) return;
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (lv_->topLevelItem(i)->isSelected()) first = i;
  // When a click leaves no row selected, the row at CurrentRow is selected again; an out-of-range
  // CurrentRow yields a null item and nothing happens.
  if (first < 0) {
    if (QTreeWidgetItem* item = lv_->topLevelItem(state_.CurrentRow)) {
      // Made current without a selection command: right after a Ctrl+click
      // the held key would turn the view's own command into a toggle and
      // deselect the row again.
      lv_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
      item->setSelected(true);
    }
  } else if (!state_.Playing) {
    // Example: with rows 2 and 5 selected, CurrentRow becomes 2; during playback it keeps the
    // playing row instead.
    state_.CurrentRow = first;
  }
}
