#pragma once
// The folder dialog of Open Folder: the folder whose pictures are shown, the
// file type, sub-folders, the sort order and the automatic opening at start.
// It reads the settings when shown and writes them back on OK; the two check
// boxes write theirs at once. Beside the folder it offers a slide-list file.
#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace Ui {
class FormBrowseFolder;
}

namespace lnv {

class TComputerInfo;
class TDirectoryListBox;
class TDriveComboBox;
class TFilterComboBox;
class TRadioGroup;

// The file types: description and ";"-separated masks, in the list's order.
struct TFileType {
  const char* Description;
  const char* Masks;
};
constexpr int FileTypeCount = 15;
extern const TFileType FileTypes[FileTypeCount];

// The patterns of the slide-list files.
extern const char* const kSlideListMasks;

class TFormBrowseFolder : public QDialog {
  Q_OBJECT

 public:
  explicit TFormBrowseFolder(QWidget* owner = nullptr);
  ~TFormBrowseFolder() override;

  QGroupBox* GroupBox1 = nullptr;
  TDriveComboBox* JvDriveCombo1 = nullptr;
  TDirectoryListBox* JvDirectoryListBox1 = nullptr;
  QPushButton* ButtonDesktop = nullptr;
  TFilterComboBox* FilterComboBox1 = nullptr;
  QCheckBox* CheckBoxInclude = nullptr;
  TRadioGroup* SortingGroup = nullptr;
  QCheckBox* chkbxAutoOpen = nullptr;
  QPushButton* ButtonSlideList = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;
  TComputerInfo* JvComputerInfoEx1 = nullptr;

  // What the user chose: the slide-list file when one was chosen, else the
  // directory list's current folder, the one highlighted in it.
  QString ChosenPath() const;
  // True when the user chose a slide-list file through "Slide List ...": only
  // then is the chosen path read as a list, whatever a folder's name looks like.
  bool SlideListChosen() const { return !fSlideListFile.isEmpty(); }

  void FormShow();
  void BitBtnOkClick();
  void ButtonDesktopClick();
  void CheckBoxIncludeClick();
  void chkbxAutoOpenClick();
  // Offers the slide-list files; choosing one closes the dialog as OK does.
  void ButtonSlideListClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Ui::FormBrowseFolder* ui;
  QString fSlideListFile;
};

}  // namespace lnv
