#include "gui/file_list.h"
#include "core/messages/messages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <climits>

#include "core/runs/file_properties.h"
#include "core/runs/file_run.h"
#include "core/runs/list_text.h"
#include "core/runs/parallel_reading.h"
#include "gui/main_window.h"
#include "core/audio/audio.h"
#include "gui/dialogs.h"

namespace {

constexpr const char* StatusNotConverted = "未转换";

// How often the window takes the files read so far into the list.
constexpr int PollMilliseconds = 30;

std::vector<dialogs::FileFilter> OpenDialogFilters() {
  return {{"所有支持的文件", "*.mp3;*.wav;*.wma;*.ogg;*.flac;*.opus;*.oga;*.m4a;*.aac;*.ape;*.wv"},
          {"MP3 文件(*.mp3)", "*.mp3"},
          {"WAV 文件(*.wav)", "*.wav"},
          {"WMA 文件(*.wma)", "*.wma"},
          {"OGG 文件(*.ogg)", "*.ogg"},
          {"FLAC 文件(*.flac)", "*.flac"},
          {"Opus 文件(*.opus)", "*.opus"},
          {"OGA 文件(*.oga)", "*.oga"},
          {"M4A 文件(*.m4a)", "*.m4a"},
          {"AAC 文件(*.aac)", "*.aac"},
          {"APE 文件(*.ape)", "*.ape"},
          {"WavPack 文件(*.wv)", "*.wv"},
          {"所有文件(*.*)", "*"}};
}

// The widest texts a column can show: rates up to 384 kHz, every duration a
// 32-bit millisecond count holds, sizes up to 99999 MB, and every status.
QStringList WidestCellTexts(int column) {
  auto q = [](const std::string& s) { return QString::fromStdString(s); };
  switch (column) {
    case Tfm_main::ColRate: return {q(RateText(384000))};
    case Tfm_main::ColChannels: return {q(ChannelText(1)), q(ChannelText(2))};
    case Tfm_main::ColDuration: return {q(FormatDuration(INT32_MAX))};
    case Tfm_main::ColSize: return {q(SizeText(99999ULL * 1024 * 1024))};
    case Tfm_main::ColStatus:
      return {QString::fromUtf8(StatusNotConverted), QString::fromUtf8(status::Converting),
              QString::fromUtf8(status::Done), QString::fromUtf8(status::Failed), QStringLiteral("播放中"),
              QStringLiteral("停止"), QStringLiteral("Stop")};
    default: return {};
  }
}

// A text's width with every digit as wide as the font's widest digit, so
// that any number of the same length fits too.
int WidthWithWidestDigits(const QFontMetrics& fm, QString text) {
  QChar widest = QLatin1Char('0');
  for (char d = '0'; d <= '9'; ++d)
    if (fm.horizontalAdvance(QLatin1Char(d)) > fm.horizontalAdvance(widest)) widest = QLatin1Char(d);
  for (QChar& c : text)
    if (c.isDigit()) c = widest;
  return fm.horizontalAdvance(text);
}

// The narrowest the title column gets, even in a very narrow list.
constexpr int MinTitleWidth = 40;

// The role of the title cell that holds the row's folder below the folder
// it was added with.
constexpr int SubfolderRole = Qt::UserRole + 1;

}  // namespace

TFileList::TFileList(QTreeWidget& lv, TMainState& state, IAudioFile2& reader,
                     const std::unique_ptr<TSettingsStore>& store)
    : lv_(lv), state_(state), reader_(reader), store_(store), poll_(std::make_unique<QTimer>()) {
  poll_->setInterval(PollMilliseconds);
  QObject::connect(poll_.get(), &QTimer::timeout, [this] { TakeReadFiles(); });
}

// The workers finish the files they are reading before the list goes.
TFileList::~TFileList() {
  poll_->stop();
  reading_.reset();
}

bool TFileList::RefusedWhileBusy() const {
  if (!state_.Busy) return false;
  dialogs::ShowInfo(messages::Chinese(messages::Id::StopConversionFirst));
  return true;
}

void TFileList::AddFiles() {
  if (RefusedWhileBusy()) return;
  dialogs::OpenFilesRequest request;
  request.caption = "添加文件";
  request.filters = OpenDialogFilters();
  request.multiSelect = true;
  AddPaths(dialogs::GetOpenFileNames(request));
}

void TFileList::AddFolder(const std::function<std::string()>& chooseFolder, bool recursive) {
  if (RefusedWhileBusy()) return;
  const std::string folder = chooseFolder();
  if (folder.empty()) return;
  Add add;
  AppendFolder(folder, recursive, add);
  AddPaths(std::move(add));
}

void TFileList::AddDropped(const QStringList& paths) {
  if (RefusedWhileBusy()) return;
  Add add;
  for (const QString& p : paths) {
    if (QFileInfo(p).isDir())
      AppendFolder(p.toStdString(), false, add);
    else
      add.files.push_back({p.toStdString(), {}});
  }
  AddPaths(std::move(add));
}

void TFileList::AppendFolder(const std::string& folder, bool recursive, Add& add) {
  FolderListing listing = ListFolder(folder, recursive);
  for (ListedPath& file : listing.files) add.files.push_back(std::move(file));
  for (const std::string& unreadable : listing.unreadable)
    add.report.push_back(messages::Message(messages::Id::UnreadableFolder, {unreadable}).Chinese());
}

void TFileList::AddPaths(std::vector<std::string> paths) {
  Add add;
  for (std::string& path : paths) add.files.push_back({std::move(path), {}});
  AddPaths(std::move(add));
}

// An add made while another one is being read waits for it, so rows keep
// the order in which the files were added.
void TFileList::AddPaths(Add add) {
  if (add.files.empty() && add.report.empty()) return;
  waiting_.push_back(std::move(add));
  if (!reading_) StartNextAdd();
}

void TFileList::StartNextAdd() {
  Add add = std::move(waiting_.front());
  waiting_.pop_front();
  std::vector<std::string> paths;
  subfolders_.clear();
  for (ListedPath& file : add.files) {
    subfolders_.push_back(std::move(file.subfolder));
    paths.push_back(std::move(file.path));
  }
  listed_ = 0;
  const int32_t voxRate = VoxReadRate();
  TParallelReading::ReadFunction read;
  int threads = Threads;
  if (ReadFile) {
    read = [voxRate, readFile = ReadFile](const std::string& path) { return readFile(path, voxRate); };
  } else {
    read = [this, voxRate](const std::string& path) { return ReadWithOwnReader(path, voxRate); };
    threads = 1;  // one reader object: one file at a time
  }
  state_.Adding = true;
  unsupported_ = std::move(add.report);
  if (ShowAddProgress) ShowAddProgress(0);
  reading_ = std::make_unique<TParallelReading>(std::move(paths), std::move(read), threads);
  poll_->start();
}

TAddedFile TFileList::ReadWithOwnReader(const std::string& path, int32_t voxRate) {
  TAddedFile file;
  file.path = path;
  file.caption = FileNameOf(path);
  if (TagStep && !TagStep(path, file.caption, file.record)) return file;
  const std::optional<TFileProperties> p = ReadFileProperties(reader_, voxRate, path);
  if (!p) return file;
  file.properties = *p;
  file.record.Duration = p->DurationMs;
  file.supported = true;
  return file;
}

void TFileList::TakeReadFiles() {
  if (!reading_) return;
  for (const TAddedFile& file : reading_->TakeReady()) ListFile(file);
  if (ShowAddProgress && reading_->Total() > 0)
    ShowAddProgress(static_cast<int32_t>(reading_->Taken() * 10000 / reading_->Total()));
  if (reading_->Done()) FinishAdd();
}

void TFileList::ListFile(const TAddedFile& file) {
  const std::size_t index = listed_++;
  if (!file.supported) {
    unsupported_.push_back(UnsupportedFileText(file.path).Chinese());
    return;
  }
  const TFileProperties& p = file.properties;
  auto* item = new QTreeWidgetItem(&lv_);
  item->setText(Tfm_main::ColTitle, QString::fromStdString(file.caption));
  if (index < subfolders_.size())
    item->setData(Tfm_main::ColTitle, SubfolderRole, QString::fromStdString(subfolders_[index]));
  item->setText(Tfm_main::ColRate, QString::fromStdString(RateText(p.SampleRate)));
  item->setText(Tfm_main::ColChannels, QString::fromStdString(ChannelText(p.Channels)));
  item->setText(Tfm_main::ColDuration, QString::fromStdString(FormatDuration(p.DurationMs)));
  item->setText(Tfm_main::ColSize, QString::fromStdString(SizeText(p.SizeBytes)));
  item->setText(Tfm_main::ColStatus, QString::fromUtf8(StatusNotConverted));
  item->setText(Tfm_main::ColPath, QString::fromStdString(file.path));
  state_.FileInfos.push_back(file.record);
  FitTitleColumn();
}

// The end of one add: one box names every file it could not list.
void TFileList::FinishAdd() {
  poll_->stop();
  reading_.reset();
  if (!unsupported_.empty()) {
    std::string text;
    for (const std::string& line : unsupported_) text += (text.empty() ? "" : "\n") + line;
    unsupported_.clear();
    dialogs::ShowInfo(text);
  }
  if (!waiting_.empty()) {
    StartNextAdd();
    return;
  }
  state_.Adding = false;
  if (EndAddProgress) EndAddProgress();
}

void TFileList::StopAdding() {
  waiting_.clear();
  if (reading_) reading_->Stop();
}

void TFileList::WaitUntilAdded() {
  while (reading_) {
    reading_->Wait();
    TakeReadFiles();
    QCoreApplication::processEvents();
  }
}

std::string TFileList::RowSubfolder(int row) const { return SubfolderOf(lv_.topLevelItem(row)); }

std::string TFileList::SubfolderOf(const QTreeWidgetItem* item) {
  return item ? item->data(Tfm_main::ColTitle, SubfolderRole).toString().toStdString() : std::string();
}

int32_t TFileList::VoxReadRate() const { return ::VoxReadRate(store_.get()); }

void TFileList::DropRow(int row) {
  delete lv_.takeTopLevelItem(row);
  state_.FileInfos.erase(state_.FileInfos.begin() + row);
  FitTitleColumn();
}

void TFileList::RemoveSelected() {
  if (RefusedWhileBusy()) return;
  const int count = lv_.topLevelItemCount();
  int index = 0;
  for (int step = 0; step < count; ++step) {
    QTreeWidgetItem* item = lv_.topLevelItem(index);
    if (!item) break;
    if (item->isSelected())
      DropRow(index);
    else
      ++index;
  }
}

void TFileList::ClearList() {
  if (RefusedWhileBusy()) return;
  lv_.clear();
  state_.FileInfos.clear();
  FitTitleColumn();
}

void TFileList::FitColumns() {
  lv_.ensurePolished();
  const QFontMetrics fm(lv_.font());
  // The item's text margins on both sides and its 1-pixel grid line.
  const int margin = lv_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &lv_) + 1;
  const int padding = 2 * margin + 3;
  for (int column = Tfm_main::ColRate; column <= Tfm_main::ColStatus; ++column) {
    int width = lv_.header()->sectionSizeHint(column);
    for (const QString& text : WidestCellTexts(column))
      width = std::max(width, WidthWithWidestDigits(fm, text) + padding);
    lv_.setColumnWidth(column, width);
  }
  FitTitleColumn();
}

bool TFileList::NeedsVerticalScrollBar() const {
  const int rows = lv_.topLevelItemCount();
  if (rows == 0) return false;
  const int header = lv_.header()->isHidden() ? 0 : lv_.header()->sizeHint().height();
  const int visible = lv_.height() - 2 * lv_.frameWidth() - header;
  return rows * lv_.sizeHintForRow(0) > visible;
}

// The title takes what the other columns leave of the list's width, less
// the vertical scroll bar while the rows need one, so no cell is ever cut
// by the list's edge and no horizontal scroll bar appears.
void TFileList::FitTitleColumn() {
  int others = 0;
  for (int column = Tfm_main::ColRate; column <= Tfm_main::ColStatus; ++column) others += lv_.columnWidth(column);
  int room = lv_.width() - 2 * lv_.frameWidth();
  if (NeedsVerticalScrollBar())
    room -= lv_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lv_.verticalScrollBar());
  lv_.setColumnWidth(Tfm_main::ColTitle, std::max(MinTitleWidth, room - others));
}
