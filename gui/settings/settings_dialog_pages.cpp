// Construction of the settings dialog: the page tree, the pages with
// their controls, the buttons, and the signals that drive the enabling rules.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>

#include "core/runs/normalization_gain.h"
#include "gui/chinese_font.h"
#include "gui/settings/radio_group.h"
#include "gui/settings/settings_dialog.h"
#include "gui/settings/list_captions.h"

namespace {

// Geometry of the window (client area) and its three parts.
constexpr int WindowWidth = 388;
constexpr int WindowHeight = 303;
// The tree runs from x 5 to 134 and the page box from x 139 to 383, which leaves a 5-pixel gap
// between them and a 5-pixel margin to the right edge of the 388-wide window. The page ends at y
// 238, above the button row at y 266.
constexpr QRect TreeRect{5, 5, 129, 230};
constexpr QRect PageRect{139, 3, 244, 235};
// CreateButtons lays the three buttons right to left from these values. For example, the first
// left edge is 388 - 5 - 3*75 - 2*6 = 146, the buttons then start at 146, 227 and 308, and the
// last one ends at 383, flush with the page box's right edge.
constexpr int ButtonWidth = 75;
constexpr int PushButtonHeight = 25;
constexpr int ButtonTop = 266;
constexpr int ButtonGap = 6;

// Spacing inside the pages: tight, so that every page fits its 244 x 235 box.
constexpr QMargins PageMargin{3, 2, 3, 2};
// FrameMargin is the inner margin of every framed group on the pages. CheckedFrame also uses its
// left, right and bottom values for the radio groups under a check box.
constexpr QMargins FrameMargin{4, 1, 4, 3};
constexpr int RowSpacing = 2;

// One row of the page tree. The caption is the tree text and the title is stored in nodeTitles_
// under the node's number. CreateTree looks the parent up among the items already made, so a
// parent must come earlier in the table; otherwise nodeItems_.at throws std::out_of_range.
struct NodeEntry {
  const char* caption;
  // For example, the entry "VBR" with parent 1 becomes a child of the "MP3" item, because that
  // item was pushed second and so sits at index 1 of nodeItems_.
  int parent;  // node number of the parent; -1 at the top
  const char* title;
};

// The page tree in depth-first order: node number = position in this table.
constexpr std::array<NodeEntry, Tfm_set::NodeCount> Nodes = {{
    {"常规", -1, "常规设置"},
    {"MP3", -1, "MP3 常规设置"},
    {"常规", 1, "MP3 常规设置"},
    {"VBR", 1, "Set MP3 VBR"},
    {"过滤", 1, "MP3 过滤设置"},
    {"高级", 1, "MP3 高级设置"},
    {"预调", 1, "MP3 预调设置"},
    {"命令行", 1, "MP3 命令行设置"},
    {"WAV", -1, "WAV 格式设置"},
    {"WMA/VOX", -1, "WMA/RM 格式设置"},
    {"OGG", -1, "OGG 格式设置"},
    {"FLAC", -1, "FLAC 格式设置"},
    {"Opus", -1, "Opus 格式设置"},
    {"AAC", -1, "AAC (M4A) 格式设置"},
    {"规范化", -1, "规范化与响度设置"},
}};

// Text builds the string from the view's pointer and length, so a view need not end in a null
// byte.
QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

template <std::size_t N>
QStringList Items(const std::array<std::string_view, N>& list) {
  QStringList items;
  for (std::string_view entry : list) items << Text(entry);
  return items;
}

template <std::size_t N>
QComboBox* NewList(QWidget* parent, const std::array<std::string_view, N>& list) {
  // The list's current index is the position of the chosen caption in the array it was filled
  // from.
  auto* combo = new QComboBox(parent);
  combo->addItems(Items(list));
  return combo;
}

// "1s" .. "20s": one entry per second of the fade-time range.
QComboBox* NewFadeTimeList(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // The entry at index i reads min + i seconds. Both the fade-in and the fade-out list take their
  // range from the fade-in key.
  for (int s = keys::FadeInTime.min; s <= keys::FadeInTime.max; ++s) combo->addItem(QString::number(s) + "s");
  return combo;
}

// Column installs a vertical layout on owner, so the widget's children are arranged by it from
// then on.
QVBoxLayout* Column(QWidget* owner, QMargins margins) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margins);
  layout->setSpacing(RowSpacing);
  return layout;
}

// With no owner the form is left unparented, and the caller must add it to a page with addLayout,
// as the MP3 pages do. With DontWrapRows each label stays beside its field. AllNonFixedFieldsGrow
// stretches the lists across the row but leaves fixed-width fields at their width, which is why
// such fields are wrapped by LeftAligned.
QFormLayout* Form(QWidget* owner = nullptr, QMargins margins = {}) {
  auto* form = owner ? new QFormLayout(owner) : new QFormLayout;
  form->setContentsMargins(margins);
  form->setHorizontalSpacing(4);
  form->setVerticalSpacing(RowSpacing);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->setRowWrapPolicy(QFormLayout::DontWrapRows);
  return form;
}

// The grid lays out a framed group's children in rows and columns with the frame margins and the
// common row spacing.
QGridLayout* Grid(QWidget* frame) {
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(FrameMargin);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(RowSpacing);
  return grid;
}

// Distance from a check box's left edge to its caption.
int CheckBoxTextIndent(const QCheckBox* box) {
  // The style option is filled from the box itself (font, direction, state), so the contents
  // rectangle matches the style and font that will draw the box.
  QStyleOptionButton option;
  option.initFrom(box);
  // The left edge of the contents rectangle is the x offset of the caption. The filter page uses
  // it to indent the width label so it lines up with the box text.
  return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).left();
}

QGroupBox* NewFrame(const char* caption, QWidget* parent) { return new QGroupBox(QString::fromUtf8(caption), parent); }

QLabel* NewLabel(const char* caption, QWidget* parent) { return new QLabel(QString::fromUtf8(caption), parent); }

// A quality field: a read-only edit showing one digit, stepped by its arrows.
TUpDownEdit* NewQualityField(QWidget* parent, const SettingKey& key) {
  // The field's range comes from the setting key. Because the line edit is read-only, only the
  // arrows and the step keys change the value.
  auto* field = new TUpDownEdit(parent);
  field->setRange(key.min, key.max);
  field->lineEdit()->setReadOnly(true);
  field->setFixedWidth(44);
  return field;
}

// A spin field of the filter page: 0 to 48000 Hz in steps of 1.
QSpinBox* NewSpinField(QWidget* parent, const SettingKey& key) {
  auto* field = new QSpinBox(parent);
  field->setRange(key.min, key.max);
  // The width fits the text "48000", the widest value in the range, plus 30 pixels for the arrows
  // and the frame.
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("48000")) + 30);
  return field;
}

// A field of the form that keeps its own width, at the left of its row.
QWidget* LeftAligned(QWidget* field) {
  // The holder takes the field's parent, so the field stays within the same page. The field
  // becomes a child of the holder once the row layout adds it.
  auto* holder = new QWidget(field->parentWidget());
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field);
  // The stretch takes up whatever width the form row gives beyond the field, which keeps the field
  // at its own width at the left.
  row->addStretch();
  return holder;
}

// Heights for one line of the CJK font: check boxes and radio buttons, and
// lists and fields with their frame. The style's own heights are a few pixels
// taller, more than the pages can hold.
int ButtonHeight(const QWidget* w) { return w->fontMetrics().height() + 2; }
// Both heights follow the widget's font metrics. This is why the dialog font must be set before
// the pages are built.
int FieldHeight(const QWidget* w) { return w->fontMetrics().height() + 4; }

// findChildren searches the whole tree below root, so one call from the constructor reaches every
// page. Controls created after this call keep the style's taller heights.
void CompactHeights(QWidget* root) {
  for (QComboBox* w : root->findChildren<QComboBox*>()) w->setFixedHeight(FieldHeight(w));
  // QAbstractSpinBox covers every spin field on the pages, whatever its concrete class.
  for (QAbstractSpinBox* w : root->findChildren<QAbstractSpinBox*>()) w->setFixedHeight(FieldHeight(w));
  for (QCheckBox* w : root->findChildren<QCheckBox*>()) w->setFixedHeight(ButtonHeight(w));
  for (QRadioButton* w : root->findChildren<QRadioButton*>()) w->setFixedHeight(ButtonHeight(w));
}

// A radio group with its check box sitting on the frame line in place of a
// caption. The box is a sibling of the group, so disabling the group leaves
// the box alone.
QWidget* CheckedFrame(QCheckBox* box, TRadioGroup* group, QWidget* parent) {
  // The box and the group become siblings under the holder. Enabling or disabling the group
  // therefore never touches the box that controls it.
  auto* holder = new QWidget(parent);
  box->setParent(holder);
  group->setParent(holder);
  box->setFixedHeight(ButtonHeight(box));
  // For example, with a box 16 pixels high, half is 8. The group's frame then starts 8 pixels
  // down, so its top line runs through the middle of the box.
  const int half = box->height() / 2;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, half, 0, 0);
  column->addWidget(group);
  // The group's first row starts half + 2 pixels below the frame's top. This keeps the radio
  // buttons clear of the box, which hangs into the frame.
  group->layout()->setContentsMargins(FrameMargin.left(), half + 2, FrameMargin.right(), FrameMargin.bottom());
  // The filled background hides the frame line behind the box's caption, so the line appears to
  // break around it as it would around a group title.
  box->setAutoFillBackground(true);
  // The box is placed by hand, outside the column layout, 8 pixels from the holder's left edge and
  // on the frame line.
  box->move(8, 0);
  box->resize(box->sizeHint().width(), box->height());
  // raise puts the box above the group, which is also a child of the holder and would otherwise be
  // drawn over it.
  box->raise();
  return holder;
}

}  // namespace

// ---- window ---------------------------------------------------------------

void Tfm_set::CreateTree() {
  // The tree and its items are built once. Their order is fixed by the Nodes table.
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setGeometry(TreeRect);
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setIndentation(14);
  for (const NodeEntry& entry : Nodes) {
    // A top-level entry hangs from the tree widget itself. Any other entry hangs from an item
    // pushed earlier, found by its node number.
    QTreeWidgetItem* item = entry.parent < 0
                                ? new QTreeWidgetItem(TreeView1)
                                : new QTreeWidgetItem(nodeItems_.at(static_cast<std::size_t>(entry.parent)));
    item->setText(0, QString::fromUtf8(entry.caption));
    // Items can be selected but never edited or checked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    nodeItems_.push_back(item);
    // Because the item was just pushed, size() - 1 is its node number, the same index it has in
    // Nodes and in nodePages_.
    nodeTitles_[nodeItems_.size() - 1] = QString::fromUtf8(entry.title);
  }
  // With every node expanded from the start, all fifteen captions are visible in the tree box.
  TreeView1->expandAll();
  // A mouse click anywhere in the tree shows the page of the selected node.
  TreeView1->viewport()->installEventFilter(this);
  connect(TreeView1, &QTreeWidget::itemCollapsed, this, &Tfm_set::TreeView1Collapsed);
}

QGroupBox* Tfm_set::NewPage() {
  // Each page is a frameless group placed on the same rectangle of the dialog. Pages start hidden,
  // so at most one is shown, by ShowPage.
  auto* page = new QGroupBox(this);
  page->setGeometry(PageRect);
  page->hide();
  return page;
}

void Tfm_set::CreatePages() {
  CreateGeneralPage();
  CreateMp3GeneralPage();
  CreateMp3VbrPage();
  CreateFilterPage();
  CreateExpertPage();
  CreatePresetsPage();
  CreateCommandPage();
  CreateWavPage();
  CreateWmaPage();
  CreateOggPage();
  CreateFlacPage();
  CreateOpusPage();
  CreateAacPage();
  CreateNormalizationPage();
  // The list is indexed by node number and must follow the order of Nodes. The "MP3" node and its
  // "常规" child both show the MP3 general page.
  nodePages_ = {gb_cdgeneral, gb_mp3general, gb_mp3general, gb_mp3vbr, gb_filter, gb_expert, gb_presets, gb_command,
                gb_wav,       gb_wma,        gb_ogg,        gb_flac,   gb_opus,   gb_aac,    gb_normalize};
}

void Tfm_set::CreateButtons() {
  // The buttons are placed by absolute geometry, not by a layout, like the tree and the pages.
  Ok = new QPushButton(QStringLiteral("确定"), this);
  Button2 = new QPushButton(QStringLiteral("默认"), this);
  Cancel = new QPushButton(QStringLiteral("取消"), this);
  int left = WindowWidth - 5 - 3 * ButtonWidth - 2 * ButtonGap;
  // Each pass places one button and moves the left edge by one width plus one gap, giving 146, 227
  // and 308.
  for (QPushButton* button : {Ok, Button2, Cancel}) {
    button->setGeometry(left, ButtonTop, ButtonWidth, PushButtonHeight);
    left += ButtonWidth + ButtonGap;
  }
  // Enter takes the settings as OK does; Escape cancels (the dialog's own key).
  Ok->setDefault(true);
  // Each button sends its click to its own slot of the dialog.
  connect(Ok, &QPushButton::clicked, this, &Tfm_set::OkClick);
  connect(Button2, &QPushButton::clicked, this, &Tfm_set::Button2Click);
  connect(Cancel, &QPushButton::clicked, this, &Tfm_set::CancelClick);
}

Tfm_set::Tfm_set(QWidget* parent) : QDialog(parent) {
  // Only title, system-menu, minimize and close hints are set on top of Dialog, so the title bar
  // shows no maximize box, and the fixed size stops resizing.
  setObjectName(QStringLiteral("fm_set"));
  // Single fixed border with system menu and minimize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The font is set before any child exists, so every control inherits the CJK font. The font
  // metrics used for field widths and row heights are taken from it.
  setFont(ChineseFont(9));
  setFixedSize(WindowWidth, WindowHeight);
  // Order matters here. The pages create the controls that CompactHeights resizes, that
  // ConnectRules wires up and that BindEncoderKeys pairs with keys. Any of these steps run before
  // CreatePages would find no controls.
  CreateTree();
  CreatePages();
  CreateButtons();
  CompactHeights(this);
  ConnectRules();
  // BindEncoderKeys throws std::logic_error from the constructor if an encoder key has no control.
  BindEncoderKeys();
  // The dialog opens on node 0, the general page.
  ShowPage(0);
}

// ---- pages ----------------------------------------------------------------

void Tfm_set::CreateGeneralPage() {
  gb_cdgeneral = NewPage();
  QVBoxLayout* page = Column(gb_cdgeneral, PageMargin);

  QGroupBox* fade = NewFrame("淡入淡出设置", gb_cdgeneral);
  // The grid lays out the fade boxes and lists.
  QGridLayout* grid = Grid(fade);
  cb_fadein = new QCheckBox(QStringLiteral("淡入"), fade);
  cb_fadeintime = NewFadeTimeList(fade);
  cb_fadeout = new QCheckBox(QStringLiteral("淡出"), fade);
  cb_fadeouttime = NewFadeTimeList(fade);
  // One row, so that the page keeps room for the output settings.
  grid->addWidget(cb_fadein, 0, 0);
  grid->addWidget(cb_fadeintime, 0, 1);
  // Column 2 stays empty and acts as an 8-pixel gap between the fade-in and fade-out pairs.
  grid->setColumnMinimumWidth(2, 8);
  grid->addWidget(cb_fadeout, 0, 3);
  grid->addWidget(cb_fadeouttime, 0, 4);
  // The stretch in column 5 takes the extra width, which keeps both pairs at the left of the
  // frame.
  grid->setColumnStretch(5, 1);
  page->addWidget(fade);

  QGroupBox* nor = NewFrame("规范设置", gb_cdgeneral);
  auto* row = new QHBoxLayout(nor);
  row->setContentsMargins(FrameMargin);
  row->setSpacing(2);
  cb_nor = new QComboBox(nor);  // filled when the dialog opens
  // The list is at least three characters wide even while it is still empty.
  cb_nor->setMinimumContentsLength(3);
  row->addWidget(NewLabel("标准化音量   ", nor));
  row->addWidget(cb_nor);
  row->addWidget(NewLabel("% ", nor));
  row->addStretch();
  page->addWidget(nor);

  // How many rows a conversion or normalization run works on at once, and
  // where its outputs go.
  QGroupBox* run = NewFrame("运行与输出设置", gb_cdgeneral);
  QFormLayout* form = Form(run, FrameMargin);
  ud_parallel = new QSpinBox(run);
  ud_parallel->setObjectName(QStringLiteral("ud_parallel"));
  // At its minimum value a QSpinBox shows the special text in place of the number, so the key's
  // minimum stands for the automatic choice.
  ud_parallel->setRange(keys::ParallelFiles.min, keys::ParallelFiles.max);
  // hardware_concurrency may report 0 when the count is unknown. The max keeps the shown count at
  // 1 or more; on a machine that reports 8 threads, the minimum reads "自动 (8)".
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  ud_parallel->setSpecialValueText(QStringLiteral("自动 (%1)").arg(cores));
  ud_parallel->setToolTip(QStringLiteral("自动: 每个处理器核心一个文件; 1: 逐个处理"));
  auto* parallelRow = new QHBoxLayout;
  parallelRow->setSpacing(4);
  parallelRow->addWidget(NewLabel("同时处理的文件数", run));
  parallelRow->addWidget(ud_parallel);
  parallelRow->addStretch();
  // A row given only a layout spans both columns of the form.
  form->addRow(parallelRow);
  // The name pattern, the existing-file choice and the folder box go into this same form, below
  // the parallel row.
  CreateNamesRows(run, form);
  page->addWidget(run);
  page->addStretch();
}

// How the normalization run levels its copies, whether the outputs of both
// runs carry ReplayGain tags and take a folder's cover image. The peak target stays on the general page.
void Tfm_set::CreateNormalizationPage() {
  gb_normalize = NewPage();
  QVBoxLayout* page = Column(gb_normalize, PageMargin);
  // The mode group has two entries. Index 0 is the peak mode that uses the general page's volume,
  // and index 1 is loudness, which rb_normodeClick checks for.
  rb_normode = new TRadioGroup(QStringLiteral("规范化方式:"),
                               {QStringLiteral("峰值 (常规页的标准化音量)"), QStringLiteral("响度 (EBU R128)")}, 1,
                               gb_normalize);
  page->addWidget(rb_normode);

  QGroupBox* loudness = NewFrame("响度目标", gb_normalize);
  QFormLayout* form = Form(loudness, FrameMargin);
  cb_nortarget = new QComboBox(loudness);
  // Entry i of the list is LoudnessTargets[i], formatted as a whole number with its unit.
  for (int32_t lufs : LoudnessTargets) cb_nortarget->addItem(QString::number(lufs) + QStringLiteral(" LUFS"));
  ud_nortruepeak = new QSpinBox(loudness);
  // The true-peak field's range comes from its key, and the suffix only decorates the shown text.
  ud_nortruepeak->setRange(keys::NorTruePeak.min, keys::NorTruePeak.max);
  ud_nortruepeak->setSuffix(QStringLiteral(" dBTP"));
  form->addRow(NewLabel("目标响度:", loudness), cb_nortarget);
  form->addRow(NewLabel("真峰值上限:", loudness), ud_nortruepeak);
  page->addWidget(loudness);

  ck_noralbum = new QCheckBox(QStringLiteral("整个列表作为专辑, 用同一增益"), gb_normalize);
  ck_replaygain = new QCheckBox(QStringLiteral("输出文件写入 ReplayGain 2.0 标签"), gb_normalize);
  ck_foldercover = new QCheckBox(QStringLiteral("无封面时嵌入文件夹中的封面"), gb_normalize);
  ck_foldercover->setToolTip(QStringLiteral("源文件没有图片时, 把同一文件夹中的 cover、folder 或 front (.jpg/.png) 写入输出文件"));
  page->addWidget(ck_noralbum);
  page->addWidget(ck_replaygain);
  page->addWidget(ck_foldercover);
  page->addStretch();
  // Only a change of the mode index reaches rb_normodeClick, which enables or disables the two
  // loudness fields.
  connect(rb_normode, &TRadioGroup::ItemIndexChanged, this, &Tfm_set::rb_normodeClick);
}

// The output tree: the sources' folders kept, names made from tags, and what
// an output already there from an earlier run gets.
void Tfm_set::CreateNamesRows(QGroupBox* frame, QFormLayout* form) {
  // The rows are added to the form the caller passes in. That form must belong to frame, since the
  // new controls are made children of frame.
  ed_namepattern = new QLineEdit(frame);
  ed_namepattern->setObjectName(QStringLiteral("ed_namepattern"));
  ed_namepattern->setPlaceholderText(QStringLiteral("空: 列表中的名称"));
  ed_namepattern->setToolTip(
      QStringLiteral("按标签命名, \"/\" 分隔文件夹, 例如 {albumartist}/{album}/{track:02} {title}\n"
                     "字段: {title} {artist} {album} {albumartist} {year} {genre} {track} {track:02} {disc} "
                     "{filename}\n空字段为 \"未知艺术家\"、\"未知专辑\" 等; 空标题为源文件名"));
  form->addRow(NewLabel("文件名模板", frame), ed_namepattern);
  cb_existing = new QComboBox(frame);
  cb_existing->setObjectName(QStringLiteral("cb_existing"));
  // The list has three entries, so its index runs from 0 to 2 in the order shown.
  cb_existing->addItems({QStringLiteral("编号"), QStringLiteral("跳过"), QStringLiteral("源文件较新时重新转换")});
  cb_existing->setToolTip(QStringLiteral("输出文件名已存在时: 换用编号的名称, 跳过此文件, 或仅当源文件较新时重新转换 "
                                         "(新输出完整后才替换旧输出)"));
  form->addRow(NewLabel("已存在时", frame), cb_existing);
  ck_keeptree = new QCheckBox(QStringLiteral("保留文件夹结构"), frame);
  ck_keeptree->setObjectName(QStringLiteral("ck_keeptree"));
  ck_keeptree->setToolTip(QStringLiteral("输出放在与源文件相同的子文件夹中 (相对于添加的文件夹), 需要时新建文件夹"));
  // A lone widget row spans the whole form width.
  form->addRow(ck_keeptree);
}

void Tfm_set::rb_normodeClick() {
  // Index 1 is the loudness mode. Any other index, including none chosen, disables both loudness
  // fields.
  const bool loudness = rb_normode->ItemIndex() == 1;
  cb_nortarget->setEnabled(loudness);
  ud_nortruepeak->setEnabled(loudness);
}

void Tfm_set::CreateMp3GeneralPage() {
  gb_mp3general = NewPage();
  QVBoxLayout* page = Column(gb_mp3general, PageMargin);
  // This form has no owner yet and is placed under the page's column by addLayout below.
  QFormLayout* form = Form();
  cb_mp3_frequency = NewList(gb_mp3general, captions::SampleRates);
  cb_mp3_channel = NewList(gb_mp3general, captions::Mp3Channels);
  cb_mp3_bitrate = NewList(gb_mp3general, captions::FullBitrates);
  ud_mp3_quality = NewQualityField(gb_mp3general, keys::Mp3Quality);
  form->addRow(NewLabel("频率: ", gb_mp3general), cb_mp3_frequency);
  form->addRow(NewLabel("声道: ", gb_mp3general), cb_mp3_channel);
  form->addRow(NewLabel("比特率: ", gb_mp3general), cb_mp3_bitrate);
  // The quality field has a fixed width, so it is wrapped to keep it at the left of its row
  // instead of centred.
  form->addRow(NewLabel("质量: ", gb_mp3general), LeftAligned(ud_mp3_quality));
  page->addLayout(form);

  QGroupBox* notes = NewFrame("注释:  ", gb_mp3general);
  QVBoxLayout* lines = Column(notes, FrameMargin);
  lines->setSpacing(1);
  // The notes are static labels, one per line, with 1-pixel spacing.
  for (const char* note : {"8000Hz 或 8Kbps - 质量差, 文件小.", "48000Hz 或 320Kbps - 质量好, 文件大.",
                           "质量: 0 - 最好品质, 转换速度慢.", "质量: 9 - 低品质, 转换速度快. "}) {
    lines->addWidget(NewLabel(note, notes));
  }
  page->addWidget(notes);
  page->addStretch();
}

void Tfm_set::CreateMp3VbrPage() {
  gb_mp3vbr = NewPage();
  QVBoxLayout* page = Column(gb_mp3vbr, PageMargin);
  QFormLayout* mode = Form();
  // Changes to this list reach cb_mp3vbrcmChange through ConnectRules.
  cb_mp3vbrcm = NewList(gb_mp3vbr, captions::VbrMethods);
  mode->addRow(NewLabel("编码模式:", gb_mp3vbr), cb_mp3vbrcm);
  page->addLayout(mode);

  QGroupBox* vbr = NewFrame("VBR-可变比特率/质量: ", gb_mp3vbr);
  QFormLayout* form = Form(vbr, FrameMargin);
  cb_mp3_vbr = NewList(vbr, captions::ShortBitrates);
  // Like the MP3 quality field, the VBR quality field is read-only and stepped by its arrows
  // within its key's range.
  ud_mp3_vbr = NewQualityField(vbr, keys::VbrQuality);
  form->addRow(NewLabel("VBR 比特率: ", vbr), cb_mp3_vbr);
  form->addRow(NewLabel("VBR 质量: ", vbr), LeftAligned(ud_mp3_vbr));
  page->addWidget(vbr);

  QGroupBox* advanced = NewFrame("高级", gb_mp3vbr);
  QVBoxLayout* boxes = Column(advanced, FrameMargin);
  ck_mp3_VBR = new QCheckBox(QStringLiteral("写VBR头"), advanced);
  ck_mp3_semb = new QCheckBox(QStringLiteral("严格执行最低比特率"), advanced);
  boxes->addWidget(ck_mp3_VBR);
  boxes->addWidget(ck_mp3_semb);
  page->addWidget(advanced);
  page->addStretch();
}

// Each frame holds two rows: the check box with the frequency field, and the
// width label with the width field. Four rows per frame (each field under its
// caption) do not fit the page's height with the CJK font.
void Tfm_set::CreateFilterPage() {
  gb_filter = NewPage();
  QVBoxLayout* page = Column(gb_filter, PageMargin);
  // The last four members are references to member pointers, so assigning through them in the loop
  // sets chHFilt, udHFiltF, Label15 and udHFiltW, or their low-pass counterparts, directly.
  struct FilterFrame {
    const char* caption;
    const char* onCaption;
    const char* widthCaption;
    const SettingKey& freqKey;
    const SettingKey& widthKey;
    QCheckBox*& on;
    QSpinBox*& freq;
    QLabel*& widthLabel;
    QSpinBox*& width;
  };
  for (const FilterFrame& f :
       {FilterFrame{"高通滤波器", "高通滤波器频率 (Hz):", "高通滤波器宽度(Hz):", keys::HighpassFreq,
                    keys::HighpassWidth, chHFilt, udHFiltF, Label15, udHFiltW},
        FilterFrame{"低通滤波器", "低通滤波器频率 (Hz):", "低通滤波器宽度 (Hz):", keys::LowpassFreq,
                    keys::LowpassWidth, chLFilt, udLFiltF, Label20, udLFiltW}}) {
    QGroupBox* frame = NewFrame(f.caption, gb_filter);
    QGridLayout* grid = Grid(frame);
    f.on = new QCheckBox(QString::fromUtf8(f.onCaption), frame);
    f.freq = NewSpinField(frame, f.freqKey);
    f.widthLabel = NewLabel(f.widthCaption, frame);
    // The indent is taken from the box's style metrics, so the width label starts where the box's
    // caption text starts.
    f.widthLabel->setIndent(CheckBoxTextIndent(f.on));  // under the box's caption
    f.width = NewSpinField(frame, f.widthKey);
    grid->addWidget(f.on, 0, 0);
    grid->addWidget(f.freq, 0, 1);
    grid->addWidget(f.widthLabel, 1, 0);
    grid->addWidget(f.width, 1, 1);
    // Column 0 takes the extra width, which pushes both spin fields to the right edge of the
    // frame.
    grid->setColumnStretch(0, 1);
    // The fields and the width label start disabled, like the unchecked box.
    for (QWidget* w : std::initializer_list<QWidget*>{f.freq, f.widthLabel, f.width}) w->setEnabled(false);
    page->addWidget(frame);
  }
  page->addStretch();
}

void Tfm_set::CreateExpertPage() {
  gb_expert = NewPage();
  QVBoxLayout* page = Column(gb_expert, PageMargin);
  // The spacing is repeated here, though Column already sets it.
  page->setSpacing(2);
  ck_crc = new QCheckBox(QStringLiteral("包括 CRC -校验"), gb_expert);
  ck_comply = new QCheckBox(QStringLiteral("尽可能遵循 ISO MPEG 标准"), gb_expert);
  ck_allow = new QCheckBox(QStringLiteral("允许区块模式与声道类型不同"), gb_expert);
  ck_short = new QCheckBox(QStringLiteral("短区块"), gb_expert);
  ck_bit = new QCheckBox(QStringLiteral("BR(比特储存)"), gb_expert);
  page->addWidget(ck_crc);
  page->addWidget(ck_comply);
  // This label heads the three boxes below it.
  page->addWidget(NewLabel("规格", gb_expert));
  page->addWidget(ck_allow);
  page->addWidget(ck_short);
  page->addWidget(ck_bit);
  QFormLayout* form = Form();
  cb_ath = NewList(gb_expert, captions::AthModes);
  cb_de = NewList(gb_expert, captions::Deemphases);
  form->addRow(NewLabel("ATH 控制:", gb_expert), cb_ath);
  form->addRow(NewLabel("去加重 :", gb_expert), cb_de);
  // The extra 2 pixels set the two lists apart from the check boxes above.
  page->addSpacing(2);
  page->addLayout(form);
  page->addStretch();
}

void Tfm_set::CreatePresetsPage() {
  gb_presets = NewPage();
  QVBoxLayout* page = Column(gb_presets, PageMargin);
  // The check boxes and groups are made without a parent. CheckedFrame gives them their holder.
  ck_preset = new QCheckBox(QStringLiteral("预调"));
  // Three columns: four do not fit the page's width with the CJK font.
  rg_prest = new TRadioGroup(QString(), Items(captions::Presets), 3);
  ck_alt = new QCheckBox(QStringLiteral("Alt-Preset"));
  rg_alt = new TRadioGroup(QString(), Items(captions::AltPresets), 2);
  // Both groups start disabled with their first entry chosen.
  for (TRadioGroup* group : {rg_prest, rg_alt}) {
    // The first entry is chosen even while a group is disabled, so a group always has a valid
    // index when its box is checked.
    group->SetItemIndex(0);
    group->setEnabled(false);
  }
  // Each box controls its group through the handlers linked in ConnectRules. Since the box sits
  // outside the group, disabling the group never disables the box.
  page->addWidget(CheckedFrame(ck_preset, rg_prest, gb_presets));
  page->addSpacing(4);
  page->addWidget(CheckedFrame(ck_alt, rg_alt, gb_presets));
  page->addStretch();
}

void Tfm_set::CreateCommandPage() {
  gb_command = NewPage();
  QVBoxLayout* page = Column(gb_command, PageMargin);
  // The text area fills the whole page below the margins.
  txtCommLine = new QPlainTextEdit(gb_command);
  page->addWidget(txtCommLine);
}

void Tfm_set::CreateWavPage() {
  gb_wav = NewPage();
  QVBoxLayout* page = Column(gb_wav, PageMargin);
  // Changes of the WAV mode index reach rb_cdmodeClick through ConnectRules.
  rb_cdmode = new TRadioGroup(QStringLiteral("模式:"), Items(captions::WavModes), 1, gb_wav);
  page->addWidget(rb_cdmode);

  QGroupBox* general = NewFrame("常规选项:", gb_wav);
  QFormLayout* form = Form(general, FrameMargin);
  cb_wav_frequency = NewList(general, captions::SampleRates);
  cb_wav_channel = NewList(general, captions::MonoStereo);
  cb_wav_bit = NewList(general, captions::WavBits);
  form->addRow(NewLabel("频率:", general), cb_wav_frequency);
  form->addRow(NewLabel("声道", general), cb_wav_channel);
  form->addRow(NewLabel("采样比特率", general), cb_wav_bit);
  page->addWidget(general);
  page->addStretch();
}

// The longest WMA formats need nearly the page's whole width: this page and
// its frames keep only thin margins.
void Tfm_set::CreateWmaPage() {
  // Thin is used for the page itself, the WMA frame and the VOX form alike.
  constexpr QMargins Thin{1, 1, 1, 3};
  gb_wma = NewPage();
  QVBoxLayout* page = Column(gb_wma, Thin);
  page->setSpacing(6);

  QGroupBox* wma = NewFrame("WMA 格式", gb_wma);
  QVBoxLayout* wmaColumn = Column(wma, Thin);
  cb_wma = NewList(wma, captions::WmaFormats);
  // The only list whose text can also be typed; typing never adds an entry.
  cb_wma->setEditable(true);
  // NoInsert stops Enter from adding the typed text as a new list entry.
  cb_wma->setInsertPolicy(QComboBox::NoInsert);
  // The closed list is sized for about 12 characters instead of its longest entry, which keeps it
  // within the narrow page.
  cb_wma->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cb_wma->setMinimumContentsLength(12);
  // The drop-down view is widened to its longest entry plus 8 pixels, so the open list shows full
  // entries even though the closed box is narrower.
  cb_wma->view()->setMinimumWidth(cb_wma->view()->sizeHintForColumn(0) + 8);
  wmaColumn->addWidget(cb_wma);
  // What the chosen entry is really encoded as (some entries cannot be made
  // as the list names them).
  lb_wma_real = new QLabel(wma);
  lb_wma_real->setObjectName(QStringLiteral("lb_wma_real"));
  lb_wma_real->setWordWrap(true);
  wmaColumn->addWidget(lb_wma_real);
  page->addWidget(wma);

  // VOX files carry no rate of their own: one rate for writing, another for
  // reading VOX sources (the list, the preview and the runs).
  QGroupBox* vox = NewFrame("VOX 设置", gb_wma);
  QFormLayout* voxForm = Form(vox, Thin);
  cb_vox = NewList(vox, captions::SampleRates);
  // The two VOX lists are filled from different caption arrays, so their indexes do not match each
  // other.
  cb_vox_read = NewList(vox, captions::VoxReadRates);
  voxForm->addRow(NewLabel("输出频率:", vox), cb_vox);
  voxForm->addRow(NewLabel("读取频率:", vox), cb_vox_read);
  page->addWidget(vox);
  page->addStretch();
}

void Tfm_set::CreateOggPage() {
  gb_ogg = NewPage();
  QVBoxLayout* page = Column(gb_ogg, PageMargin);

  QGroupBox* general = NewFrame("常规", gb_ogg);
  QFormLayout* form = Form(general, FrameMargin);
  cb_ogg_fre = NewList(general, captions::SampleRates);
  cb_ogg_channel = NewList(general, captions::MonoStereo);
  cb_ogg_bitrate = NewList(general, captions::ShortBitrates);
  ck_oggvbr = new QCheckBox(QStringLiteral("VBR"), general);
  ck_oggquality = new QCheckBox(QStringLiteral("质量"), general);
  form->addRow(NewLabel("频率: ", general), cb_ogg_fre);
  form->addRow(NewLabel("声道: ", general), cb_ogg_channel);
  form->addRow(NewLabel("比特率: ", general), cb_ogg_bitrate);
  // Both mode boxes sit on one row with 16 pixels between them.
  auto* modes = new QHBoxLayout;
  modes->setSpacing(16);
  modes->addWidget(ck_oggvbr);
  modes->addWidget(ck_oggquality);
  modes->addStretch();
  form->addRow(modes);
  page->addWidget(general);

  QGroupBox* vbr = NewFrame("VBR/质量:", gb_ogg);
  QFormLayout* limits = Form(vbr, FrameMargin);
  cb_ogg_minbit = NewList(vbr, captions::ShortBitrates);
  cb_ogg_maxbit = NewList(vbr, captions::ShortBitrates);
  // Unlike the MP3 quality fields, this one stays editable, takes at most 5 typed characters and
  // is 64 pixels wide.
  ud_ogg_quality = new TUpDownEdit(vbr);
  ud_ogg_quality->setRange(keys::OggQuality.min, keys::OggQuality.max);
  ud_ogg_quality->lineEdit()->setMaxLength(5);
  ud_ogg_quality->setFixedWidth(64);
  // Events for this field pass through the dialog's eventFilter before the field handles them.
  ud_ogg_quality->installEventFilter(this);
  limits->addRow(NewLabel("最小比特率: ", vbr), cb_ogg_minbit);
  limits->addRow(NewLabel("最大比特率: ", vbr), cb_ogg_maxbit);
  limits->addRow(NewLabel("质量: ", vbr), LeftAligned(ud_ogg_quality));
  page->addWidget(vbr);
  page->addStretch();
}

namespace {

// A field of whole kbit/s over its key's range.
QSpinBox* NewBitrateField(QWidget* parent, const SettingKey& key) {
  // The field holds whole numbers within its key's range. The suffix only changes the shown text.
  auto* field = new QSpinBox(parent);
  field->setRange(key.min, key.max);
  field->setSuffix(QStringLiteral(" kbit/s"));
  return field;
}

// A frame of short lines that say what the page's settings do.
QGroupBox* NotesFrame(QWidget* parent, std::initializer_list<const char*> notes) {
  // The frame is built the same way as the MP3 notes frame: one label per line with 1-pixel
  // spacing.
  QGroupBox* frame = NewFrame("注释:  ", parent);
  QVBoxLayout* lines = Column(frame, FrameMargin);
  lines->setSpacing(1);
  for (const char* note : notes) {
    lines->addWidget(NewLabel(note, frame));
  }
  return frame;
}

}  // namespace

void Tfm_set::CreateFlacPage() {
  gb_flac = NewPage();
  QVBoxLayout* page = Column(gb_flac, PageMargin);
  QGroupBox* general = NewFrame("常规", gb_flac);
  QFormLayout* form = Form(general, FrameMargin);
  // The FLAC lists use their own caption arrays, so their indexes follow those arrays and not the
  // MP3 or WAV lists.
  cb_flac_frequency = NewList(general, captions::FlacRates);
  cb_flac_bits = NewList(general, captions::FlacBits);
  ud_flac_level = new QSpinBox(general);
  // The level field's range comes from its key.
  ud_flac_level->setRange(keys::FlacLevel.min, keys::FlacLevel.max);
  form->addRow(NewLabel("频率: ", general), cb_flac_frequency);
  form->addRow(NewLabel("采样位数: ", general), cb_flac_bits);
  form->addRow(NewLabel("压缩级别: ", general), LeftAligned(ud_flac_level));
  page->addWidget(general);
  page->addWidget(NotesFrame(gb_flac, {"无损: 解码后与源文件完全相同.", "压缩级别: 0 - 最快, 8 - 文件最小.",
                                       "24 位保留高解析度源文件的精度.",
                                       "与源文件相同: 按源文件选 16 或 24 位."}));
  page->addStretch();
}

void Tfm_set::CreateOpusPage() {
  gb_opus = NewPage();
  QVBoxLayout* page = Column(gb_opus, PageMargin);
  QGroupBox* general = NewFrame("常规", gb_opus);
  QFormLayout* form = Form(general, FrameMargin);
  // The bitrate field uses the Opus key's range. The notes below list typical values but do not
  // limit the field.
  ud_opus_bitrate = NewBitrateField(general, keys::OpusBitrate);
  cb_opus_mode = NewList(general, captions::OpusModes);
  cb_opus_application = NewList(general, captions::OpusApplications);
  form->addRow(NewLabel("比特率: ", general), LeftAligned(ud_opus_bitrate));
  form->addRow(NewLabel("码率模式: ", general), cb_opus_mode);
  form->addRow(NewLabel("用途: ", general), cb_opus_application);
  page->addWidget(general);
  page->addWidget(NotesFrame(gb_opus, {"总以 48000 Hz 编码.", "单声道, 立体声, 5.1 / 7.1 环绕声.", "音乐: 96 - 160 kbit/s.",
                                       "语音: 16 - 32 kbit/s."}));
  page->addStretch();
}

void Tfm_set::CreateAacPage() {
  gb_aac = NewPage();
  QVBoxLayout* page = Column(gb_aac, PageMargin);
  QGroupBox* general = NewFrame("常规", gb_aac);
  QFormLayout* form = Form(general, FrameMargin);
  // The AAC page has just the one bitrate control, bound to its key in BindEncoderKeys.
  ud_aac_bitrate = NewBitrateField(general, keys::AacBitrate);
  form->addRow(NewLabel("比特率: ", general), LeftAligned(ud_aac_bitrate));
  page->addWidget(general);
  page->addWidget(NotesFrame(gb_aac, {"写入 .m4a 文件.", "频率与源文件相同, 最高 48000 Hz.",
                                      "单声道, 立体声, 5.1 / 7.1 环绕声.", "128 kbit/s - 文件小.", "256 kbit/s - 质量好."}));
  page->addStretch();
}

// ---- rules and bindings -----------------------------------------------------

void Tfm_set::ConnectRules() {
  // Each handler runs only when its control changes after this point. The WMA label is the only
  // state set here directly.
  connect(rb_cdmode, &TRadioGroup::ItemIndexChanged, this, &Tfm_set::rb_cdmodeClick);
  connect(cb_mp3vbrcm, &QComboBox::currentIndexChanged, this, &Tfm_set::cb_mp3vbrcmChange);
  connect(chHFilt, &QCheckBox::toggled, this, &Tfm_set::chHFiltClick);
  connect(chLFilt, &QCheckBox::toggled, this, &Tfm_set::chLFiltClick);
  connect(ck_preset, &QCheckBox::toggled, this, &Tfm_set::ck_presetClick);
  connect(ck_alt, &QCheckBox::toggled, this, &Tfm_set::ck_altClick);
  connect(ck_oggvbr, &QCheckBox::toggled, this, &Tfm_set::ck_oggvbrClick);
  connect(ck_oggquality, &QCheckBox::toggled, this, &Tfm_set::ck_oggqualityClick);
  // currentIndexChanged fires only when the index moves, so the direct call below fills the label
  // for the entry chosen at start-up.
  connect(cb_wma, &QComboBox::currentIndexChanged, this, &Tfm_set::ShowWmaEncoding);
  ShowWmaEncoding();
}

// Pairs every encoder key with its control, in the order of the key table,
// which is the order OK writes them.
void Tfm_set::BindEncoderKeys() {
  // Because the map is keyed by the address of each key, its own order does not matter; the order
  // of the bindings comes from keys::EncoderKeys in the loop below. If a key is listed twice, the
  // map keeps one entry and ends up smaller.
  const std::map<const SettingKey*, Control> controls = {
      {&keys::VoxRate, cb_vox},
      {&keys::VoxReadRate, cb_vox_read},
      {&keys::Mp3Bitrate, cb_mp3_bitrate},
      {&keys::Mp3Channel, cb_mp3_channel},
      {&keys::Mp3Frequency, cb_mp3_frequency},
      {&keys::Mp3Quality, ud_mp3_quality},
      {&keys::VbrMethod, cb_mp3vbrcm},
      {&keys::VbrBitrate, cb_mp3_vbr},
      {&keys::VbrQuality, ud_mp3_vbr},
      {&keys::VbrHeader, ck_mp3_VBR},
      {&keys::VbrEnforceMin, ck_mp3_semb},
      {&keys::HighpassOn, chHFilt},
      {&keys::LowpassOn, chLFilt},
      {&keys::HighpassFreq, udHFiltF},
      {&keys::HighpassWidth, udHFiltW},
      {&keys::LowpassFreq, udLFiltF},
      {&keys::LowpassWidth, udLFiltW},
      {&keys::BitReservoir, ck_bit},
      {&keys::ShortBlocks, ck_short},
      {&keys::AllowDiffShort, ck_allow},
      {&keys::StrictIso, ck_comply},
      {&keys::Crc, ck_crc},
      {&keys::AthMode, cb_ath},
      {&keys::Deemphasis, cb_de},
      {&keys::PresetOn, ck_preset},
      {&keys::AltPresetOn, ck_alt},
      {&keys::Preset, rg_prest},
      {&keys::AltPreset, rg_alt},
      {&keys::WavMode, rb_cdmode},
      {&keys::WavBits, cb_wav_bit},
      {&keys::WavChannel, cb_wav_channel},
      {&keys::WavFrequency, cb_wav_frequency},
      {&keys::WmaFormat, cb_wma},
      {&keys::OggChannel, cb_ogg_channel},
      {&keys::OggFrequency, cb_ogg_fre},
      {&keys::OggBitrate, cb_ogg_bitrate},
      {&keys::OggMaxBitrate, cb_ogg_maxbit},
      {&keys::OggMinBitrate, cb_ogg_minbit},
      {&keys::OggQuality, ud_ogg_quality},
      {&keys::OggVbr, ck_oggvbr},
      {&keys::OggQualityMode, ck_oggquality},
      {&keys::FlacLevel, ud_flac_level},
      {&keys::FlacBits, cb_flac_bits},
      {&keys::FlacFrequency, cb_flac_frequency},
      {&keys::OpusBitrate, ud_opus_bitrate},
      {&keys::OpusMode, cb_opus_mode},
      {&keys::OpusApplication, cb_opus_application},
      {&keys::AacBitrate, ud_aac_bitrate},
  };
  // The map currently holds 48 entries. A size mismatch, from a missing or repeated key, throws
  // here. If a wrong key makes up the count instead, controls.at throws std::out_of_range in the
  // loop for the key that has no entry.
  if (controls.size() != keys::EncoderKeys.size()) throw std::logic_error("settings dialog: unbound encoder key");
  // Each binding pairs a key with its control, in the order OK writes them.
  for (const SettingKey* key : keys::EncoderKeys) encoderBindings_.push_back({key, controls.at(key)});
}
