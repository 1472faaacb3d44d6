#pragma once
// The folder-choosing controls of the class library's control pack: a
// directory list that shows the way down to a folder and the folders in it, a
// drive list linked to it, a file-type list that gives the mask of the
// chosen type, and the look-up of the system folders.
#include <QComboBox>
#include <QListView>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/Background.h"

namespace lnv {

class TFolderRows;

// The folders are rows of text, each indented by its depth as it is drawn, so
// that typed letters find a folder by its name.
class TDirectoryListBox : public QListView {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);
  ~TDirectoryListBox() override;

  // The current folder: the highlighted one, absolute, in the system's
  // notation, without a closing separator (except for a root). A single click,
  // the arrow keys or typed letters highlight a folder; it is the current
  // folder at once, while the list still shows the folder it was opened at.
  QString Directory() const { return fCurrent; }
  // Opens the folder: lists the way down to it and highlights it at once; the
  // folders in it follow when a worker has read them. False (and no change)
  // when it is no folder.
  bool SetDirectory(const QString& folder);
  // The folders in the folder opened are still being read.
  bool Reading() const { return fSubfolderRead.Running(); }
  int count() const;
  // The folder a row stands for, and the name it shows.
  QString ItemFolder(int row) const;
  QString ItemText(int row) const;
  int currentRow() const { return currentIndex().row(); }
  // Opens the folder of a row, as a double click on it or Enter does.
  void OpenItem(int row);

 signals:
  // The current folder changed.
  void Change(const QString& directory);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetCurrent(const QString& folder);
  TFolderRows* fRows;
  QString fDirectory;  // the folder the list was opened at
  QString fCurrent;
  bool fRebuilding = false;
  TLatestTask fSubfolderRead;  // of the folder last opened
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
