#pragma once
// The folder-choosing controls of the class library's control pack: a
// directory list that shows the way down to a folder and the folders in it, a
// drive list linked to it, a file-type list that gives the mask of the
// chosen type, and the look-up of the system folders.
#include <QComboBox>
#include <QListWidget>
#include <QObject>
#include <QString>
#include <QStringList>

namespace lnv {

class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  // The current folder: the highlighted one, absolute, in the system's
  // notation, without a closing separator (except for a root). A single click
  // or the arrow keys highlight a folder; it is the current folder at once,
  // while the list still shows the folder it was opened at.
  QString Directory() const { return fCurrent; }
  // Opens the folder: lists the way down to it and the folders in it, and
  // highlights it. False (and no change) when it is no folder.
  bool SetDirectory(const QString& folder);
  // The folder an item stands for.
  QString ItemFolder(int row) const;
  // Opens the folder of an item, as a double click on it or Enter does.
  void OpenItem(int row);

 signals:
  // The current folder changed.
  void Change(const QString& directory);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Rebuild();
  void SetCurrent(const QString& folder);
  QString fDirectory;  // the folder the list was opened at
  QString fCurrent;
  bool fRebuilding = false;
};

class TDriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);

  // Choosing a drive moves the list to it; the list's moves choose its drive.
  void SetDirList(TDirectoryListBox* list);
  // The drive roots of the system; a system without drives has just one root.
  static QStringList Drives();

 private:
  void ShowDriveOf(const QString& folder);
  TDirectoryListBox* fDirList = nullptr;
};

class TFilterComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TFilterComboBox(QWidget* parent = nullptr);

  // "description|masks|description|masks...", the masks of one type separated
  // by ";". The descriptions are the items.
  void SetFilter(const QString& filter);
  QString Filter() const { return fFilter; }
  // The masks of the chosen type; with none chosen the last type is chosen first.
  QString Mask();

 private:
  QString fFilter;
  QStringList fMasks;
};

// The system folders by the class library's numbers.
constexpr int CSIDL_DESKTOP = 0x0000;

class TComputerInfo : public QObject {
  Q_OBJECT
 public:
  explicit TComputerInfo(QObject* parent = nullptr) : QObject(parent) {}
  // The folder's path; the home folder when the system has no such folder.
  QString FolderPath(int csidl) const;
};

}  // namespace lnv
