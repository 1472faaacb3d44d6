#include "platform/FolderControls.h"

#include "platform/SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QStyle>
#include <algorithm>

namespace lnv {

namespace {
constexpr int kFolderRole = Qt::UserRole + 1;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
}  // namespace

// ---------------------------------------------------------------- directory list

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OpenItem(row(item)); });
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!fRebuilding) SetCurrent(row >= 0 ? ItemFolder(row) : fDirectory);
  });
  // A click beside the items or a Ctrl+click would take the highlight away
  // while the current folder stays: the current item keeps it.
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    if (!fRebuilding && selectedItems().isEmpty() && currentItem()) currentItem()->setSelected(true);
  });
}

bool TDirectoryListBox::SetDirectory(const QString& folder) {
  // Worked out on the text: a folder whose name is not UTF-8 keeps its bytes.
  if (folder.isEmpty() || !GetFileStatus(folder).IsDir) return false;
  const QString plain = QDir::fromNativeSeparators(folder);
  fDirectory = Native(QDir::cleanPath(QDir::isAbsolutePath(plain) ? plain : QDir::currentPath() + u'/' + plain));
  fRebuilding = true;
  Rebuild();
  fRebuilding = false;
  SetCurrent(fDirectory);
  return true;
}

void TDirectoryListBox::SetCurrent(const QString& folder) {
  if (folder == fCurrent) return;
  fCurrent = folder;
  emit Change(fCurrent);
}

QString TDirectoryListBox::ItemFolder(int row) const {
  const QListWidgetItem* it = item(row);
  return it ? it->data(kFolderRole).toString() : QString();
}

void TDirectoryListBox::OpenItem(int row) {
  const QString folder = ItemFolder(row);
  if (!folder.isEmpty()) SetDirectory(folder);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
    OpenItem(currentRow());
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::Rebuild() {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The way down from the root, each step one level further in.
  QStringList chain;
  const QString here = QDir::fromNativeSeparators(fDirectory);
  for (QString step = here;;) {
    chain.prepend(step);
    const qsizetype slash = step.lastIndexOf(u'/');
    if (QDir(step).isRoot() || slash < 0) break;
    QString up = step.left(slash);
    // The root keeps its separator: "/", "C:/".
    if (up.isEmpty() || up.endsWith(u':')) up += u'/';
    if (up == step) break;
    step = up;
  }
  int level = 0;
  for (const QString& step : chain) {
    const QString name = QDir(step).isRoot() ? Native(step) : step.mid(step.lastIndexOf(u'/') + 1);
    auto* it = new QListWidgetItem(open, QString(level * 2, u' ') + DisplayFileName(name), this);
    it->setData(kFolderRole, Native(step));
    ++level;
  }
  setCurrentRow(count() - 1);
  // The folders in it, hidden and system ones too.
  QStringList subs;
  for (TFolderEntry& e : ListFolder(here))
    if (e.IsDir) subs.append(std::move(e.Name));
  std::sort(subs.begin(), subs.end(), [](const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  const QString base = here.endsWith(u'/') ? here : here + u'/';
  for (const QString& sub : subs) {
    auto* it = new QListWidgetItem(closed, QString(level * 2, u' ') + DisplayFileName(sub), this);
    it->setData(kFolderRole, Native(base + sub));
  }
}

// ---------------------------------------------------------------- drives

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  for (const QString& d : Drives()) addItem(d);
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (fDirList && !fDirList->SetDirectory(itemText(index))) ShowDriveOf(fDirList->Directory());
  });
}

QStringList TDriveComboBox::Drives() {
  QStringList list;
  for (const QFileInfo& fi : QDir::drives()) list << Native(fi.absoluteFilePath());
  return list;
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  fDirList = list;
  if (!list) return;
  connect(list, &TDirectoryListBox::Change, this, &TDriveComboBox::ShowDriveOf, Qt::UniqueConnection);
  ShowDriveOf(list->Directory());
}

void TDriveComboBox::ShowDriveOf(const QString& folder) {
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < count(); ++i) {
    const QString root = itemText(i);
    if (folder.startsWith(root, Qt::CaseInsensitive) && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  if (best >= 0) setCurrentIndex(best);
}

// ---------------------------------------------------------------- file types

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent) {}

void TFilterComboBox::SetFilter(const QString& filter) {
  fFilter = filter;
  const QStringList parts = filter.split(u'|');
  clear();
  fMasks.clear();
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    addItem(parts[i]);
    fMasks << parts[i + 1];
  }
}

QString TFilterComboBox::Mask() {
  if (fMasks.isEmpty()) return QString();
  if (currentIndex() < 0 || currentIndex() >= fMasks.size()) setCurrentIndex(int(qMin(qsizetype(count()), fMasks.size())) - 1);
  return currentIndex() >= 0 ? fMasks[currentIndex()] : QString();
}

// ---------------------------------------------------------------- system folders

QString TComputerInfo::FolderPath(int csidl) const {
  if (csidl == CSIDL_DESKTOP) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return Native(desktop);
  }
  return Native(QDir::homePath());
}

}  // namespace lnv
