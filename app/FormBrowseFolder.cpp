/*
 * Lets the user pick a folder or a slide-list file and carries the choices to and from the global
 * settings. Showing the dialog runs FormShow, which loads the settings into the controls, and OK
 * runs BitBtnOkClick, which stores them before the dialog is accepted. Choosing a slide list takes
 * the same path after noting the file, and ChosenPath then returns that file instead of the
 * folder. The file type is kept as an index into the table below, which also fills the filter box.
 */
#include "app/FormBrowseFolder.h"

#include "app/Language.h"
#include "app/Settings.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FolderControls.h"
#include "platform/RadioGroup.h"

#include "ui_FormBrowseFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace lnv {

// The position in this table is what the FileFilter setting stores, so reordering the entries
// changes what a stored value means. The first entry repeats the masks of all the others: a new
// extension belongs there as well as in its own entry.
const TFileType FileTypes[FileTypeCount] = {
    {"All graphics",
     "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf;*.tga;"
     "*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c;*.gif"},
    {"TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)", "*.tif;*.tiff;*.fax;*.g3n;*.g3f"},
    {"JPEG Bitmap (JPG;JPEG;JPE)", "*.jpg;*.jpeg;*.jpe"},
    {"PaintBrush (PCX)", "*.pcx"},
    {"Windows Bitmap (BMP;DIB;RLE)", "*.bmp;*.dib;*.rle"},
    {"Windows Icon (ICO)", "*.ico"},
    {"Windows Cursor (CUR)", "*.cur"},
    {"Portable Network Graphics (PNG)", "*.png"},
    {"Windows Metafile (WMF)", "*.wmf"},
    {"Enhanced Windows Metafile (EMF)", "*.emf"},
    {"Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
    {"CompuServe Bitmap (GIF)", "*.gif"},
    // No comma: a language file gives the descriptions as one list separated by commas.
    {"Portable Pixmap/GreyMap/BitMap (PXM;PPM;PGM;PBM)", "*.pxm;*.ppm;*.pgm;*.pbm"},
    {"JPEG2000 (JP2)", "*.jp2"},
    {"JPEG2000 Code Stream (J2K;JPC;J2C)", "*.j2k;*.jpc;*.j2c"},
};

const char* const kSlideListMasks = "*.lnvp;*.txt";

TFormBrowseFolder::TFormBrowseFolder(QWidget* owner) : QDialog(owner), ui(new Ui::FormBrowseFolder) {
  ui->setupUi(this);
  GroupBox1 = ui->GroupBox1;
  JvDriveCombo1 = ui->JvDriveCombo1;
  JvDirectoryListBox1 = ui->JvDirectoryListBox1;
  ButtonDesktop = ui->ButtonDesktop;
  FilterComboBox1 = ui->FilterComboBox1;
  CheckBoxInclude = ui->CheckBoxInclude;
  SortingGroup = ui->SortingGroup;
  chkbxAutoOpen = ui->chkbxAutoOpen;
  ButtonSlideList = ui->ButtonSlideList;
  BitBtnOk = ui->BitBtnOk;
  BitBtnCancel = ui->BitBtnCancel;
  JvComputerInfoEx1 = new TComputerInfo(this);
  JvComputerInfoEx1->setObjectName(QStringLiteral("JvComputerInfoEx1"));

  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  JvDriveCombo1->SetDirList(JvDirectoryListBox1);
  // Drive letters exist on Windows only; elsewhere every folder hangs under one root.
#ifndef Q_OS_WIN
  JvDriveCombo1->setVisible(false);
#endif
  QStringList filter;
  // Descriptions and masks alternate in one string joined by bars, so 15 types give 30 parts.
  // Neither text may contain a bar itself.
  for (const TFileType& t : FileTypes) filter << QString::fromLatin1(t.Description) << QString::fromLatin1(t.Masks);
  FilterComboBox1->SetFilter(filter.join(u'|'));
  SortingGroup->SetColumns(2);
  SortingGroup->SetItems({QStringLiteral("by Name"), QStringLiteral("by Date")});

  // The settings are stored before accept() ends the modal loop, so the caller finds them already
  // up to date.
  connect(BitBtnOk, &QPushButton::clicked, this, [this] {
    RunGuarded([this] { BitBtnOkClick(); });
    accept();
  });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonDesktop, &QPushButton::clicked, this, [this] { RunGuarded([this] { ButtonDesktopClick(); }); });
  connect(ButtonSlideList, &QPushButton::clicked, this, [this] { RunGuarded([this] { ButtonSlideListClick(); }); });
  connect(CheckBoxInclude, &QCheckBox::toggled, this, [this] { CheckBoxIncludeClick(); });
  connect(chkbxAutoOpen, &QCheckBox::toggled, this, [this] { chkbxAutoOpenClick(); });
}

TFormBrowseFolder::~TFormBrowseFolder() { delete ui; }

// Nothing clears the slide-list file once it is set, so that choice holds for the life of the
// dialog object.
QString TFormBrowseFolder::ChosenPath() const {
  return fSlideListFile.isEmpty() ? JvDirectoryListBox1->Directory() : fSlideListFile;
}

void TFormBrowseFolder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored.
  // Loading the settings again then would throw away what the user has changed, and centring would
  // move the window.
  if (event->spontaneous()) return;
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
  RunGuarded([this] { FormShow(); });
}

void TFormBrowseFolder::FormShow() {
  // An index past the table falls back to the first entry, and the setting itself is corrected: 20
  // becomes 0. A negative one stays as it is and selects nothing.
  if (FileFilter >= FileTypeCount) FileFilter = 0;
  FilterComboBox1->setCurrentIndex(FileFilter >= 0 ? FileFilter : -1);
  // When this changes the box, its toggled signal writes the same value back to the setting, which
  // does no harm.
  CheckBoxInclude->setChecked(IncludeSubfolders);
  chkbxAutoOpen->setChecked(AutoOpenFolder);
  // An empty folder is not tried at all; one that the list refuses leads to the program's folder
  // as well.
  if (LastFolder.isEmpty() || !JvDirectoryListBox1->SetDirectory(LastFolder))
    JvDirectoryListBox1->SetDirectory(ProgramFolder());
  SortingGroup->SetItemIndex(SortFiles);
}

// Also called by ButtonSlideListClick, so the folder stored is the one in the directory list even
// when a slide list from elsewhere was chosen.
void TFormBrowseFolder::BitBtnOkClick() {
  IncludeSubfolders = CheckBoxInclude->isChecked();
  FileFilter = FilterComboBox1->currentIndex();
  LastFolder = JvDirectoryListBox1->Directory();
  SortFiles = SortingGroup->ItemIndex();
  AutoOpenFolder = chkbxAutoOpen->isChecked();
}

void TFormBrowseFolder::ButtonDesktopClick() {
  JvDirectoryListBox1->SetDirectory(JvComputerInfoEx1->FolderPath(CSIDL_DESKTOP));
}

// Stored at the click, so the change stays even if the dialog is then cancelled.
void TFormBrowseFolder::CheckBoxIncludeClick() { IncludeSubfolders = CheckBoxInclude->isChecked(); }

void TFormBrowseFolder::chkbxAutoOpenClick() { AutoOpenFolder = chkbxAutoOpen->isChecked(); }

void TFormBrowseFolder::ButtonSlideListClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenSlideListDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters({FileTypeFilter(TranslateMessage(QStringLiteral("Lanternova Project (LNVP;TXT)")),
                                        QString::fromLatin1(kSlideListMasks).split(u';'))});
  // Qt's file dialog works with forward slashes, while the list and fSlideListFile use the
  // platform's own separators; the path is converted on the way in and back on the way out.
  dialog.setDirectory(QDir::fromNativeSeparators(JvDirectoryListBox1->Directory()));
  // Cancelling leaves this dialog open and an earlier choice untouched. The test for an empty
  // selection protects first() below.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  fSlideListFile = QDir::toNativeSeparators(dialog.selectedFiles().first());
  BitBtnOkClick();
  accept();
}

}  // namespace lnv
