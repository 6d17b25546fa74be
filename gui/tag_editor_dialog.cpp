/*
 * Runs a modal tag editor over a list view and its records, which Attach supplies and Execute
 * reads. Execute copies the list's captions into lv_id3 and the records into editRecords_, then
 * shows the first row. Every change or focus loss in a box is stored at once into the selected row
 * of the working copy, and each All button copies one box into every row. Only OK writes the copy
 * back into the attached records and non-empty titles into the attached list's captions. done
 * drops the copy and empties lv_id3 however the dialog closes, and filling_ mutes
 * OnSelectionChanged while code fills or selects rows.
 */
#include "gui/tag_editor_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <functional>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/chinese_font.h"
#include "gui/genre_names.h"

namespace {

// Fixed pixel sizes for the file list, its one column and each All button.
constexpr int kListWidth = 149;
constexpr int kListHeight = 265;
constexpr int kColumnWidth = 128;
constexpr int kAllButtonWidth = 44;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QPushButton* AllButton(const char* name, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("全部"), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedWidth(kAllButtonWidth);
  return button;
}

// A report list that reports every left click, also one on empty space,
// after the view has handled it (so the selection is already updated).
class TClickList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Set by the owner; while it is empty, clicks are not reported.
  std::function<void()> OnClick;

 protected:
  // The base handler runs first, so the selection has settled before OnClick reads it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
  }
};

}  // namespace

// BuildControls runs before ConnectHandlers, which connects to the widgets it creates.
Tfm_id3::Tfm_id3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fm_id3"));
  setWindowTitle(QStringLiteral("ID3 编辑"));
  setFont(ChineseFontPx(12));
  BuildControls();
  ConnectHandlers();
  setFixedSize(419, 269);
}

void Tfm_id3::BuildControls() {
  // A TClickList, so that every left click, including one on empty space, reaches lv_id3Click.
  auto* list = new TClickList(this);
  list->OnClick = [this] { lv_id3Click(); };
  lv_id3 = list;
  lv_id3->setObjectName(QStringLiteral("lv_id3"));
  lv_id3->setFixedSize(kListWidth, kListHeight);
  lv_id3->setColumnCount(1);
  lv_id3->setHeaderLabels({QStringLiteral("文件名")});
  // The one column is at least 128 wide and its header fills the list.
  lv_id3->header()->setStretchLastSection(true);
  // Clicks and drags on the header do nothing, so the one column stays in place.
  lv_id3->header()->setSectionsClickable(false);
  lv_id3->header()->setSectionsMovable(false);
  lv_id3->setColumnWidth(0, kColumnWidth);
  lv_id3->setRootIsDecorated(false);
  lv_id3->setItemsExpandable(false);
  lv_id3->setUniformRowHeights(true);
  // One row at a time: SelectedListRow reads only the first selected item, and every edit goes to
  // that row.
  lv_id3->setSelectionMode(QAbstractItemView::SingleSelection);
  lv_id3->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Captions cannot be typed into the list; a row's caption changes only when the title box loses
  // focus.
  lv_id3->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_id3->setAllColumnsShowFocus(true);
  // Grid lines between the rows, as a report list draws them.
  lv_id3->setStyleSheet(QStringLiteral(
      "QTreeWidget::item { border-bottom: 1px solid palette(midlight); }"
      "QTreeWidget::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  GroupBox1 = new QGroupBox(Panel1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), GroupBox1);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  auto line = [this](const char* name) {
    auto* e = new QLineEdit(GroupBox1);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(INT_MAX);  // no limit on the length of a tag text
    return e;
  };
  Label1 = label("Label1", "Title:");
  Label2 = label("Label2", "Artist: ");
  Label3 = label("Label3", "Album: ");
  Label4 = label("Label4", "Year: ");
  Label5 = label("Label5", "Genre:");
  Label6 = label("Label6", "Comment: ");
  edt_tatal = line("edt_tatal");
  edt_art = line("edt_art");
  edt_alb = line("edt_alb");
  edt_year = line("edt_year");
  edt_genre = new QComboBox(GroupBox1);
  edt_genre->setObjectName(QStringLiteral("edt_genre"));
  edt_genre->setEditable(true);
  edt_genre->setInsertPolicy(QComboBox::NoInsert);  // a typed genre is a text, not a new list entry
  edt_genre->setMaxVisibleItems(16);
  edt_genre->lineEdit()->setMaxLength(INT_MAX);
  edt_com = new QPlainTextEdit(GroupBox1);
  edt_com->setObjectName(QStringLiteral("edt_com"));
  // Tab moves on to the next control instead of typing a tab into the comment.
  edt_com->setTabChangesFocus(true);
  // Two text lines plus the frame and the document margin on both sides; for example, a line
  // spacing of 14, a frame of 1 and a margin of 4 give 28 + 2 + 8 = 38 pixels.
  edt_com->setFixedHeight(2 * edt_com->fontMetrics().lineSpacing() + 2 * edt_com->frameWidth() +
                          static_cast<int>(2 * edt_com->document()->documentMargin()));
  Button1 = AllButton("Button1", GroupBox1);
  Button2 = AllButton("Button2", GroupBox1);
  Button3 = AllButton("Button3", GroupBox1);
  Button4 = AllButton("Button4", GroupBox1);
  Button5 = AllButton("Button5", GroupBox1);
  Button6 = AllButton("Button6", GroupBox1);

  auto* grid = new QGridLayout(GroupBox1);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(5);
  // Grid row r holds label r, box r and All button r, so Button1 to Button6 line up with Title to
  // Comment, as Button1Click to Button6Click expect.
  const std::pair<QLabel*, QWidget*> rows[] = {{Label1, edt_tatal}, {Label2, edt_art},   {Label3, edt_alb},
                                               {Label4, edt_year},  {Label5, edt_genre}, {Label6, edt_com}};
  QPushButton* const buttons[] = {Button1, Button2, Button3, Button4, Button5, Button6};
  for (int r = 0; r < 6; ++r) {
    // Only the comment row, taller than one line, pins its label and button to the top; the other
    // rows are centred against their box.
    grid->addWidget(rows[r].first, r, 0, r == 5 ? Qt::AlignTop : Qt::AlignVCenter);
    grid->addWidget(rows[r].second, r, 1);
    grid->addWidget(buttons[r], r, 2, r == 5 ? Qt::AlignTop : Qt::AlignVCenter);
  }
  // Only the box column grows with the group.
  grid->setColumnStretch(1, 1);

  Button7 = new QPushButton(QStringLiteral("重置"), Panel1);
  Button7->setObjectName(QStringLiteral("Button7"));
  btn_ok = new QPushButton(QStringLiteral("确定"), Panel1);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel = new QPushButton(QStringLiteral("取消"), Panel1);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // Enter keeps the edits as OK does; Escape cancels (the dialog's own key).
  btn_ok->setDefault(true);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  bottom->addWidget(Button7);
  bottom->addStretch(1);
  bottom->addWidget(btn_ok);
  bottom->addWidget(btn_cancel);

  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(6);
  panel->addWidget(GroupBox1, 1);
  panel->addLayout(bottom);

  auto* main = new QHBoxLayout(this);
  main->setContentsMargins(2, 2, 6, 6);
  main->setSpacing(6);
  // The list keeps its fixed size at the top; the panel takes all the remaining width.
  main->addWidget(lv_id3, 0, Qt::AlignTop);
  main->addWidget(Panel1, 1);
}

void Tfm_id3::ConnectHandlers() {
  // textChanged also fires on the setText calls in ShowTexts, so each text a box shows is stored
  // into the selected row.
  connect(edt_tatal, &QLineEdit::textChanged, this, [this] { edt_tatalChange(); });
  connect(edt_art, &QLineEdit::textChanged, this, [this] { edt_artChange(); });
  connect(edt_alb, &QLineEdit::textChanged, this, [this] { edt_albChange(); });
  connect(edt_year, &QLineEdit::textChanged, this, [this] { edt_yearChange(); });
  // editTextChanged follows both a typed and a chosen genre; FillGenreList blocks it while it
  // rebuilds the items.
  connect(edt_genre, &QComboBox::editTextChanged, this, [this] { ComboBox1Change(); });
  connect(edt_com, &QPlainTextEdit::textChanged, this, [this] { edt_comChange(); });
  // The genre box is left out of the filter and has no Exit handler, so ComboBox1Change alone
  // stores its edits.
  for (QWidget* w : {static_cast<QWidget*>(edt_tatal), static_cast<QWidget*>(edt_art),
                     static_cast<QWidget*>(edt_alb), static_cast<QWidget*>(edt_year),
                     static_cast<QWidget*>(edt_com)}) {
    w->installEventFilter(this);
  }
  connect(lv_id3, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
}

// On focus loss the box's text is stored once more, and for the title box the selected row's
// caption also takes it; the event then goes on to QDialog::eventFilter.
bool Tfm_id3::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == edt_tatal) edt_tatalExit();
    if (watched == edt_art) edt_artExit();
    if (watched == edt_alb) edt_albExit();
    if (watched == edt_year) edt_yearExit();
    if (watched == edt_com) edt_comExit();
  }
  return QDialog::eventFilter(watched, event);
}

// Only the pointers are kept: Execute reads through them, and OK writes into both.
void Tfm_id3::Attach(QTreeWidget* lv, TFileInfos* fileInfos) {
  lv_ = lv;
  fileInfos_ = fileInfos;
}

// The result is exec's: accepted for OK, rejected for Cancel, Escape or the close box.
int Tfm_id3::Execute() {
  FormShow();
  return exec();
}

void Tfm_id3::FormShow() {
  FillGenreList();
  // With no list or an empty list, nothing is copied and no row exists, so no edit is stored and
  // OK writes nothing back.
  if (!lv_ || lv_->topLevelItemCount() == 0) return;
  FillFromList();
  SelectListRow(0);
  // The row lv_id3Click selects again when a click leaves nothing selected; no other shown code
  // changes it.
  selectedRow_ = 0;
  // Without records the copy is empty, and edits are dropped because Store passes over rows
  // without a record.
  editRecords_.Take(fileInfos_ ? *fileInfos_ : TFileInfos{});
  // The first row shows with its caption, not its record's title, in the title box.
  ShowRecordOfCaption(0);
}

void Tfm_id3::FillGenreList() {
  // Rebuilt at every opening; the box keeps its text meanwhile.
  const QSignalBlocker block(edt_genre);
  const QString text = edt_genre->currentText();
  edt_genre->clear();
  for (const char* name : GenreNames) edt_genre->addItem(QString::fromLatin1(name));
  // With no item chosen, the box shows the saved text rather than the first genre name.
  edt_genre->setCurrentIndex(-1);
  edt_genre->setEditText(text);
}

void Tfm_id3::FillFromList() {
  // Clearing and adding rows can change the selection; filling_ keeps OnSelectionChanged from
  // showing a record meanwhile.
  filling_ = true;
  lv_id3->clear();
  for (int row = 0; row < lv_->topLevelItemCount(); ++row) {
    const QString caption = lv_->topLevelItem(row)->text(0);
    auto* item = new QTreeWidgetItem(lv_id3, {caption});
    // The tip carries the whole caption, which the narrow column may cut short.
    item->setToolTip(0, caption);
  }
  filling_ = false;
}

int Tfm_id3::SelectedListRow() const {
  const QList<QTreeWidgetItem*> selected = lv_id3->selectedItems();
  // -1 when no row is selected, and every store then does nothing.
  return selected.isEmpty() ? -1 : lv_id3->indexOfTopLevelItem(selected.first());
}

void Tfm_id3::SelectListRow(int row) {
  // A row out of range yields no item, and nothing gets selected.
  QTreeWidgetItem* item = lv_id3->topLevelItem(row);
  if (!item) return;
  // Selecting in code shows no record; the caller does that itself.
  filling_ = true;
  lv_id3->setCurrentItem(item);
  item->setSelected(true);
  filling_ = false;
}

// The row's record, with the title box from the row's caption.
void Tfm_id3::ShowRecordOfCaption(int row) {
  const AudioFileinfo* record = editRecords_.Record(row);
  // The row must have an item in lv_id3; both callers pass 0 right after filling at least one row.
  const std::string caption = lv_id3->topLevelItem(row)->text(0).toStdString();
  // A row without a record shows empty boxes, apart from the title.
  ShowTexts(record ? *record : AudioFileinfo{}, caption);
}

void Tfm_id3::ShowRecord(int row) {
  const AudioFileinfo* record = editRecords_.Record(row);
  // Here the title box takes the record's own title, so the title last stored for the row shows
  // again.
  ShowTexts(record ? *record : AudioFileinfo{}, record ? record->Title : std::string());
}

void Tfm_id3::ShowTexts(const AudioFileinfo& record, const std::string& title) {
  // Each box stores what it shows, also when its text was the same already.
  edt_art->setText(Q(record.Artist));
  StoreBox(TagField::Artist);
  edt_alb->setText(Q(record.Album));
  StoreBox(TagField::Album);
  edt_tatal->setText(Q(title));
  StoreBox(TagField::Title);
  edt_com->setPlainText(Q(record.Comment));
  StoreBox(TagField::Comment);
  edt_genre->setEditText(Q(record.Genre));
  StoreBox(TagField::Genre);
  edt_year->setText(Q(record.Year));
  StoreBox(TagField::Year);
}

std::string Tfm_id3::BoxText(TagField field) const {
  switch (field) {
    case TagField::Title: return edt_tatal->text().toStdString();
    case TagField::Artist: return edt_art->text().toStdString();
    case TagField::Album: return edt_alb->text().toStdString();
    case TagField::Year: return edt_year->text().toStdString();
    // For the editable combo, currentText is the text in its edit field.
    case TagField::Genre: return edt_genre->currentText().toStdString();
    case TagField::Comment: break;
  }
  // Comment, and any value outside the enum, reads the comment box.
  return edt_com->toPlainText().toStdString();
}

void Tfm_id3::StoreBox(TagField field) {
  // The row is read from the selection at each call, so an edit goes to whichever row is selected
  // at that moment.
  const int row = SelectedListRow();
  if (row < 0) return;
  editRecords_.Store(row, field, BoxText(field));
}

// Each list row takes the box's text; rows beyond the record copy are passed over.
void Tfm_id3::StoreAllRows(TagField field) { editRecords_.StoreAll(lv_id3->topLevelItemCount(), field, BoxText(field)); }

void Tfm_id3::OnSelectionChanged() {
  // A row chosen with the keyboard shows its texts as a clicked one does,
  // so the boxes always belong to the row that edits go to.
  if (filling_) return;
  const int row = SelectedListRow();
  if (row >= 0) ShowRecord(row);
}

void Tfm_id3::lv_id3Click() {
  if (lv_id3->topLevelItemCount() == 0) return;
  // When a click left nothing selected, selectedRow_ is selected again; SelectListRow sets
  // filling_, so the record is shown here and not by OnSelectionChanged.
  if (SelectedListRow() < 0) SelectListRow(selectedRow_);
  const int row = SelectedListRow();
  // A click on the row already selected brings no selection change, so the record is shown again
  // here.
  if (row >= 0) ShowRecord(row);
}

void Tfm_id3::edt_tatalChange() { StoreBox(TagField::Title); }
void Tfm_id3::edt_artChange() { StoreBox(TagField::Artist); }
void Tfm_id3::edt_albChange() { StoreBox(TagField::Album); }
void Tfm_id3::edt_yearChange() { StoreBox(TagField::Year); }
void Tfm_id3::ComboBox1Change() { StoreBox(TagField::Genre); }
void Tfm_id3::edt_comChange() { StoreBox(TagField::Comment); }

// Besides storing, the title becomes the row's caption and tip in lv_id3; the attached list's
// caption changes only on OK.
void Tfm_id3::edt_tatalExit() {
  StoreBox(TagField::Title);
  const QList<QTreeWidgetItem*> selected = lv_id3->selectedItems();
  if (selected.isEmpty()) return;
  selected.first()->setText(0, edt_tatal->text());
  selected.first()->setToolTip(0, edt_tatal->text());
}
void Tfm_id3::edt_artExit() { StoreBox(TagField::Artist); }
void Tfm_id3::edt_albExit() { StoreBox(TagField::Album); }
void Tfm_id3::edt_yearExit() { StoreBox(TagField::Year); }
void Tfm_id3::edt_comExit() { StoreBox(TagField::Comment); }

void Tfm_id3::Button1Click() { StoreAllRows(TagField::Title); }
void Tfm_id3::Button2Click() { StoreAllRows(TagField::Artist); }
void Tfm_id3::Button3Click() { StoreAllRows(TagField::Album); }
void Tfm_id3::Button4Click() { StoreAllRows(TagField::Year); }
void Tfm_id3::Button5Click() { StoreAllRows(TagField::Genre); }
void Tfm_id3::Button6Click() { StoreAllRows(TagField::Comment); }

// Drops all edits: rows and records are copied again from the attached list and row 0 shows, as at
// opening, but the genre items are not rebuilt.
void Tfm_id3::Button7Click() {
  // The list is emptied under filling_; with an empty attached list, the dialog is left with no
  // rows.
  filling_ = true;
  lv_id3->clear();
  filling_ = false;
  if (!lv_ || lv_->topLevelItemCount() == 0) return;
  FillFromList();
  SelectListRow(0);
  editRecords_.Take(fileInfos_ ? *fileInfos_ : TFileInfos{});
  ShowRecordOfCaption(0);
}

void Tfm_id3::btn_okClick() {
  const int rows = lv_id3->topLevelItemCount();
  if (rows > 0 && fileInfos_) {
    *fileInfos_ = editRecords_.Records();
    for (int row = 0; row < rows; ++row) {
      const AudioFileinfo* record = editRecords_.Record(row);
      QTreeWidgetItem* item = lv_ ? lv_->topLevelItem(row) : nullptr;
      // A caption changes only where the record's title is not empty; rows lacking a record or an
      // item in the attached list are passed over.
      if (record && item && !record->Title.empty()) item->setText(0, Q(record->Title));
    }
  }
  accept();
}

void Tfm_id3::btn_cancelClick() { reject(); }

void Tfm_id3::FormCloseQuery() {
  // Empties the private list without OnSelectionChanged showing anything.
  filling_ = true;
  lv_id3->clear();
  filling_ = false;
}

void Tfm_id3::done(int result) {
  // Every way of closing passes here: OK, Cancel, Escape and the close box.
  FormCloseQuery();
  // The copy is dropped so that no edit carries into the next opening; FormShow takes a fresh one.
  editRecords_.Clear();
  QDialog::done(result);
}
