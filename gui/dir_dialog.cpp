/*
 * Implements a fixed-size dialog for choosing one folder from a one-column tree. Each item stores
 * its folder path in PathRole, and PopulatedRole records whether its subfolders have been listed.
 * The constructor adds the home folder and "/" as top-level items. Expanding an item runs
 * Populate, which adds child items through AddFolderItem. SelectPath walks down from a top-level
 * item and populates each branch on the way. OK copies the selected path into SelectedDir before
 * accepting, and every reject clears it, so Execute returns an empty string unless OK was pressed.
 */
#include "gui/dir_dialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

#include "gui/chinese_font.h"
#include "core/runs/file_properties.h"

namespace {

constexpr int PathRole = Qt::UserRole;
// False until Populate has listed the item's subfolders. It is set before the listing, so a second
// expansion never adds the children twice.
constexpr int PopulatedRole = Qt::UserRole + 1;
// Hidden and system folders are listed as well; "." and ".." are left out so no item points back
// at itself or its parent.
constexpr QDir::Filters FolderFilter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool HasSubfolders(const QString& path) {
  QDirIterator it(path, FolderFilter);
  // Only the existence of a first entry is checked. An unreadable folder yields no entry and so
  // gets no expand arrow.
  return it.hasNext();
}

// Parent of an absolute path: "/a/b" gives "/a", "/a" gives "/" (its only slash is at index 0),
// and "/" gives an empty string.
QString ParentPathOf(const QString& path) {
  if (path == QStringLiteral("/")) return {};
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

Tfm_dir::Tfm_dir(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fm_dir"));
  setWindowTitle(QStringLiteral("输出目录"));
  setFont(ChineseFont(9));
  setFixedSize(287, 260);
  setMinimumWidth(150);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("ShellTreeView1"));
  tree_->setGeometry(8, 6, 270, 217);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::itemExpanded, this, &Tfm_dir::Populate);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &Tfm_dir::ShowContextMenu);

  btnOk_ = new QPushButton(QStringLiteral("确定"), this);
  btnOk_->setObjectName(QStringLiteral("btn_ok"));
  btnOk_->setGeometry(40, 229, 80, 25);
  btnOk_->setDefault(true);
  connect(btnOk_, &QPushButton::clicked, this, &Tfm_dir::btn_okClick);
  btnCancel_ = new QPushButton(QStringLiteral("取消"), this);
  btnCancel_->setObjectName(QStringLiteral("btn_cancel"));
  btnCancel_->setGeometry(167, 229, 80, 25);
  connect(btnCancel_, &QPushButton::clicked, this, &Tfm_dir::btn_cancelClick);

  const QString home = QDir::homePath();
  QTreeWidgetItem* homeItem = AddFolderItem(nullptr, home, QDir(home).dirName() + QStringLiteral(" (主文件夹)"));
  homeItem->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
  AddFolderItem(nullptr, QStringLiteral("/"), QStringLiteral("/ (文件系统)"))
      ->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
  // At the first opening the home folder is expanded and selected.
  homeItem->setExpanded(true);
  tree_->setCurrentItem(homeItem);
}

QTreeWidgetItem* Tfm_dir::AddFolderItem(QTreeWidgetItem* parent, const QString& path, const QString& label) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  item->setText(0, label);
  item->setData(0, PathRole, path);
  item->setData(0, PopulatedRole, false);
  item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  // The arrow appears only when at least one subfolder exists, so empty folders look like leaves
  // before they are ever expanded.
  item->setChildIndicatorPolicy(HasSubfolders(path) ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicator);
  return item;
}

void Tfm_dir::Populate(QTreeWidgetItem* item) {
  // Runs on every expansion but lists a folder only once, so folders created or deleted on disk
  // later are not picked up.
  if (!item || item->data(0, PopulatedRole).toBool()) return;
  item->setData(0, PopulatedRole, true);
  const QString path = item->data(0, PathRole).toString();
  QDir dir(path);
  QStringList names = dir.entryList(FolderFilter, QDir::Unsorted);
  SortLikeFileManager(names);
  for (const QString& name : names) AddFolderItem(item, dir.filePath(name), name);
  // A folder that had subfolders when it was added but lists none now loses its arrow.
  if (names.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

std::string Tfm_dir::Execute(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
  // Blocks until OK, Cancel, Escape or the close box; by then btn_okClick or reject has set
  // SelectedDir.
  exec();
  return SelectedDir;
}

std::string Tfm_dir::SelectedPath() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  // A current item that is not selected counts as no choice.
  if (!item || !item->isSelected()) return {};
  return item->data(0, PathRole).toString().toStdString();
}

void Tfm_dir::btn_okClick() {
  SelectedDir = SelectedPath();
  accept();
}

void Tfm_dir::btn_cancelClick() { reject(); }

// Cancel, Escape and the close box all end here, so each clears the choice made at an earlier
// opening.
void Tfm_dir::reject() {
  SelectedDir.clear();
  QDialog::reject();
}

bool Tfm_dir::SelectPath(const std::string& wanted) {
  // cleanPath removes a trailing slash and resolves "..", so "/home/u/music/" matches an item path
  // of "/home/u/music".
  const QString target = QDir::cleanPath(QString::fromStdString(wanted));
  // Find the top-level node the path lies below; the home folder wins over "/".
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree_->topLevelItem(i);
    const QString root = top->data(0, PathRole).toString();
    // For "/" the root itself is the prefix; other roots get a slash appended, so "/home/user2" is
    // not taken to lie below "/home/user".
    if (target == root || target.startsWith(root == QStringLiteral("/") ? root : root + QLatin1Char('/'))) {
      node = top;
      break;
    }
  }
  if (!node) return false;
  QStringList chain;
  // Collects the folders between the root and the target, nearest the root first: root "/home/u"
  // and target "/home/u/a/b" give ["/home/u/a", "/home/u/a/b"].
  for (QString p = target; p != node->data(0, PathRole).toString(); p = ParentPathOf(p)) chain.prepend(p);
  for (const QString& step : chain) {
    Populate(node);
    node->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
      if (node->child(i)->data(0, PathRole).toString() == step) next = node->child(i);
    // A step missing from the listed children ends the walk; branches expanded up to that point
    // stay expanded.
    if (!next) return false;
    node = next;
  }
  tree_->setCurrentItem(node);
  return true;
}

void Tfm_dir::ShowContextMenu(const QPoint& pos) {
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (!item) return;
  // A right click selects the folder under the mouse.
  tree_->setCurrentItem(item);
  QMenu menu(this);
  const QString path = item->data(0, PathRole).toString();
  menu.addAction(QStringLiteral("在文件管理器中打开"),
                 [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
  menu.exec(tree_->viewport()->mapToGlobal(pos));
}
