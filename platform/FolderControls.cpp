#include "platform/FolderControls.h"

#include "platform/Background.h"
#include "platform/SysUtils.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace lnv {

namespace {
constexpr int kLevelRole = Qt::UserRole + 1;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Draws each row moved in by its depth, two blanks a level: the text is the
// folder's name alone, so that typed letters find it.
class TIndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem moved(option);
    moved.rect.setLeft(option.rect.left() + Indent(option, index));
    QStyledItemDelegate::paint(painter, moved, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
  }

 private:
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    return index.data(kLevelRole).toInt() * 2 * option.fontMetrics.horizontalAdvance(u' ');
  }
};

}  // namespace

// ---------------------------------------------------------------- directory list

// The rows of the directory list: the way down to the folder opened, one row
// a level, then the folders in it, one level further in.
class TFolderRows : public QAbstractListModel {
 public:
  struct TStep {
    QString shown;
    QString folder;
  };
  // The folders in a folder.
  struct TSubfolders {
    QStringList names;
    QStringList shown;  // as the list shows them
  };
  TFolderRows(QObject* parent, const QIcon& open, const QIcon& closed)
      : QAbstractListModel(parent), fOpen(open), fClosed(closed) {}

  void SetWay(std::vector<TStep> way) {
    beginResetModel();
    fWay = std::move(way);
    fSubfolders = {};
    fBase.clear();
    endResetModel();
  }
  // In one step however many: a row at a time would cost the view far more.
  void SetSubfolders(const QString& base, TSubfolders subfolders) {
    if (subfolders.names.isEmpty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(subfolders.names.size()) - 1);
    fBase = base;
    fSubfolders = std::move(subfolders);
    endInsertRows();
  }
  QString Folder(int row) const {
    if (row < 0 || row >= rowCount()) return QString();
    return row < Way() ? fWay[size_t(row)].folder : fBase + fSubfolders.names[row - Way()];
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : Way() + int(fSubfolders.names.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row();
    if (!index.isValid() || row >= rowCount()) return QVariant();
    const bool step = row < Way();
    switch (role) {
      case Qt::DisplayRole: return step ? fWay[size_t(row)].shown : fSubfolders.shown[row - Way()];
      case Qt::DecorationRole: return step ? fOpen : fClosed;
      case kLevelRole: return step ? row : Way();
      default: return QVariant();
    }
  }

 private:
  int Way() const { return int(fWay.size()); }
  QIcon fOpen, fClosed;
  std::vector<TStep> fWay;
  QString fBase;  // the folder opened, with its separator, in the system's notation
  TSubfolders fSubfolders;
};

namespace {

// The folders in a folder, by name, letter case ignored; hidden and system
// ones too.
TFolderRows::TSubfolders ReadSubfolders(const QString& folder) {
  TFolderRows::TSubfolders f;
  for (TFolderEntry& e : ListFolder(folder))
    if (e.IsDir) f.names.append(std::move(e.Name));
  std::sort(f.names.begin(), f.names.end(), [](const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  f.shown.reserve(f.names.size());
  for (const QString& name : f.names) f.shown.append(DisplayFileName(name));
  return f;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListView(parent),
      fRows(new TFolderRows(this, style()->standardIcon(QStyle::SP_DirOpenIcon),
                            style()->standardIcon(QStyle::SP_DirClosedIcon))) {
  setModel(fRows);
  setItemDelegate(new TIndentDelegate(this));
  // A folder of many thousands is laid out without asking each row its size.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { OpenItem(index.row()); });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (!fRebuilding) SetCurrent(current.isValid() ? ItemFolder(current.row()) : fDirectory);
  });
  // A click beside the items or a Ctrl+click would take the highlight away
  // while the current folder stays: the current item keeps it.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!fRebuilding && !selectionModel()->hasSelection() && currentIndex().isValid())
      selectionModel()->select(currentIndex(), QItemSelectionModel::Select);
  });
}

TDirectoryListBox::~TDirectoryListBox() = default;

bool TDirectoryListBox::SetDirectory(const QString& folder) {
  // Worked out on the text: a folder whose name is not UTF-8 keeps its bytes.
  if (folder.isEmpty() || !GetFileStatus(folder).IsDir) return false;
  const QString plain = QDir::fromNativeSeparators(folder);
  fDirectory = Native(QDir::cleanPath(QDir::isAbsolutePath(plain) ? plain : QDir::currentPath() + u'/' + plain));
  const QString here = QDir::fromNativeSeparators(fDirectory);

  // The way down from the root, each step one level further in.
  std::vector<TFolderRows::TStep> way;
  for (QString step = here;;) {
    const QString name = QDir(step).isRoot() ? Native(step) : step.mid(step.lastIndexOf(u'/') + 1);
    way.insert(way.begin(), {DisplayFileName(name), Native(step)});
    const qsizetype slash = step.lastIndexOf(u'/');
    if (QDir(step).isRoot() || slash < 0) break;
    QString up = step.left(slash);
    // The root keeps its separator: "/", "C:/".
    if (up.isEmpty() || up.endsWith(u':')) up += u'/';
    if (up == step) break;
    step = up;
  }
  fRebuilding = true;
  fRows->SetWay(std::move(way));
  setCurrentIndex(fRows->index(fRows->rowCount() - 1));
  fRebuilding = false;
  SetCurrent(fDirectory);

  // A folder may hold many thousands of folders: they are read on a worker
  // while the dialog goes on, and come into the list together.
  // Those of a folder opened before are dropped.
  const QString base = Native(here.endsWith(u'/') ? here : here + u'/');
  fSubfolderRead.Run<TFolderRows::TSubfolders>(
      this, [here] { return ReadSubfolders(here); },
      [this, base](TFolderRows::TSubfolders subfolders) { fRows->SetSubfolders(base, std::move(subfolders)); });
  return true;
}

void TDirectoryListBox::SetCurrent(const QString& folder) {
  if (folder == fCurrent) return;
  fCurrent = folder;
  emit Change(fCurrent);
}

int TDirectoryListBox::count() const { return fRows->rowCount(); }

QString TDirectoryListBox::ItemFolder(int row) const { return fRows->Folder(row); }

QString TDirectoryListBox::ItemText(int row) const { return fRows->index(row).data(Qt::DisplayRole).toString(); }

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
  QListView::keyPressEvent(event);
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
