// The folder dialog and the Open Folder command around it: settings in and
// out, the immediate writes, the folder browser, and what the main window does
// with a folder, a slide-list file, a list it cannot read and a cancel.
#include "app/FormBrowseFolder.h"
#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/Dialogs.h"
#include "platform/FolderControls.h"
#include "platform/RadioGroup.h"
#include "tests/support/LangSupport.h"
#include "tests/support/ModalSupport.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QDateTime>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace lnv;
using lnvtest::WhenModal;

namespace {

// The tests append "[1/3] " and the opened path straight to this, so the bracket follows the
// version with no space between them.
const QString kTitle = QStringLiteral("Lanternova " LNV_VERSION_TEXT);

// The settings, the picture list and the program's own path are globals, so a test would otherwise
// see what the one before it left. This fixture gives each test a temporary folder with a program
// folder in it and sets the first-use values. Test bodies then change the globals directly, drive
// the real dialog or main window, and read the globals back.
class BrowseFolder : public ::testing::Test {
 protected:
  // The order matters: ProgramFileOverride has to be set before ProgramFolder() is asked for
  // LastFolder below, which is how the first dialog comes to open on the "prog" folder. A failed
  // ASSERT here also keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath("prog");
    QDir().mkpath(program);
    ProgramFileOverride = program + "/lanternova";
    lnvtest::StartWindowTest(dir, boxes);
    // First use.
    FileFilter = 0;
    IncludeSubfolders = false;
    AutoOpenFolder = false;
    SortFiles = 0;
    LastFolder = ProgramFolder();
    file_mask = "*.*";
    Random = false;
    Timed = false;
  }
  // The picture list, the program path, the dialog hook and the settings file outlive the fixture,
  // while its temporary folder and `boxes` go right after this. They are put back here so that
  // nothing later refers to either.
  void TearDown() override {
    PictureList.clear();
    ProgramFileOverride.clear();
    SetDialogHookForTesting({});
    SetSettingsFileForTesting(QString());
  }
  // Writes a green picture of 16 x 12 and returns its path, so that calls can be nested in
  // expected lists. The sides differ on purpose of the checks: a quarter turn shows as 12 x 16.
  // The data is PNG whatever the suffix says, and the folder must exist already.
  QString Picture(const QString& path) {
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::green);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // `rel` counts from the temporary folder. Missing parents are made too, and a folder that is
  // there already is simply returned.
  QString Folder(const QString& rel) {
    const QString path = dir.filePath(rel);
    QDir().mkpath(path);
    return path;
  }

  QTemporaryDir dir;
  QString program;
  // The texts of the message boxes that came up, in place of boxes that would wait for a user.
  // Tests that expect a quiet run check that it is empty.
  QStringList boxes;
};

TEST_F(BrowseFolder, ShowsTheSettingsAndOkStoresThem) {
  TFormBrowseFolder d;
  EXPECT_EQ(d.objectName(), "FormBrowseFolder");
  EXPECT_EQ(d.windowTitle(), "Browse for Folder");
  // Fatal on failure, because the next line reads item 7. That index is PNG, and the Open Folder
  // test below picks it by number.
  ASSERT_EQ(d.FilterComboBox1->count(), FileTypeCount);
  EXPECT_EQ(d.FilterComboBox1->itemText(7), "Portable Network Graphics (PNG)");
  EXPECT_EQ(d.SortingGroup->Items(), (QStringList{"by Name", "by Date"}));
  EXPECT_EQ(d.SortingGroup->Columns(), 2);
  // Looked up by object name, so renaming or dropping one of these controls fails here even when
  // no other line touches it.
  for (const char* name : {"GroupBox1", "JvDriveCombo1", "JvDirectoryListBox1", "ButtonDesktop", "FilterComboBox1",
                           "CheckBoxInclude", "SortingGroup", "chkbxAutoOpen", "BitBtnOk", "BitBtnCancel",
                           "JvComputerInfoEx1"})
    EXPECT_NE(d.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_TRUE(d.BitBtnOk->isDefault());

  d.show();
  EXPECT_EQ(d.FilterComboBox1->currentIndex(), 0);
  EXPECT_EQ(d.FilterComboBox1->currentText(), "All graphics");
  EXPECT_FALSE(d.CheckBoxInclude->isChecked());
  EXPECT_FALSE(d.chkbxAutoOpen->isChecked());
  EXPECT_EQ(d.SortingGroup->ItemIndex(), 0);
  EXPECT_EQ(d.JvDirectoryListBox1->Directory(), QDir::toNativeSeparators(program));

  const QString chosen = Folder("holiday");
  ASSERT_TRUE(d.JvDirectoryListBox1->SetDirectory(chosen));
  // Entry 2 is the JPEG type; its mask is checked at the end. Changing the controls stores nothing
  // yet, the click on OK does.
  d.FilterComboBox1->setCurrentIndex(2);
  d.SortingGroup->SetItemIndex(1);
  d.CheckBoxInclude->setChecked(true);
  d.BitBtnOk->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(FileFilter, 2);
  EXPECT_EQ(SortFiles, 1);
  EXPECT_TRUE(IncludeSubfolders);
  EXPECT_EQ(LastFolder, QDir::toNativeSeparators(chosen));
  EXPECT_EQ(d.ChosenPath(), QDir::toNativeSeparators(chosen));
  EXPECT_EQ(d.FilterComboBox1->Mask(), "*.jpg;*.jpeg;*.jpe");
}

// Two kinds of control are told apart here. The check boxes write their settings the moment they
// are clicked, so these survive Cancel. The sorting, the file type and the folder wait for OK, so
// they keep the values from before: 0, 0 and "kept".
TEST_F(BrowseFolder, CancelKeepsOnlyTheImmediateWrites) {
  LastFolder = Folder("kept");
  TFormBrowseFolder d;
  d.show();
  EXPECT_EQ(d.JvDirectoryListBox1->Directory(), QDir::toNativeSeparators(LastFolder));
  d.CheckBoxInclude->click();
  d.chkbxAutoOpen->click();
  d.SortingGroup->SetItemIndex(1);
  d.FilterComboBox1->setCurrentIndex(5);
  d.JvDirectoryListBox1->SetDirectory(program);
  d.BitBtnCancel->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(IncludeSubfolders);
  EXPECT_TRUE(AutoOpenFolder);
  EXPECT_EQ(SortFiles, 0);
  EXPECT_EQ(FileFilter, 0);
  EXPECT_EQ(LastFolder, dir.filePath("kept"));
}

// A file type past the end and one below zero are treated differently. 20 is put back to 0 when
// the dialog shows, while -1 stays and leaves the combo box without a choice. A last folder that
// is gone makes the list start in the program folder.
TEST_F(BrowseFolder, OutOfRangeFileTypesAndAMissingLastFolder) {
  FileFilter = 20;
  LastFolder = dir.filePath("gone");
  {
    TFormBrowseFolder d;
    d.show();
    EXPECT_EQ(FileFilter, 0) << "reset on show";
    EXPECT_EQ(d.FilterComboBox1->currentText(), "All graphics");
    EXPECT_EQ(d.JvDirectoryListBox1->Directory(), QDir::toNativeSeparators(program));
    d.reject();
  }
  FileFilter = -1;
  TFormBrowseFolder d;
  d.show();
  EXPECT_EQ(d.FilterComboBox1->currentIndex(), -1);
  d.BitBtnOk->click();
  EXPECT_EQ(FileFilter, -1);
  // Asking for the mask changes the combo box: with nothing chosen it picks the last type first.
  // The index is therefore checked after this call, and the stored FileFilter before it.
  EXPECT_EQ(d.FilterComboBox1->Mask(), "*.j2k;*.jpc;*.j2c") << "the last type, chosen on asking";
  EXPECT_EQ(d.FilterComboBox1->currentIndex(), FileTypeCount - 1);
}

// Runs the event loop until the list has read the folders in the folder it shows.
bool FoldersRead(const TDirectoryListBox& list) {
  // Reading ends through the event loop, so the loop has to be run here. It gives up after a
  // minute and returns false then; a list that is not reading returns true at once.
  QElapsedTimer clock;
  clock.start();
  while (list.Reading() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return !list.Reading();
}

TEST_F(BrowseFolder, DesktopAndTheFolderBrowser) {
  const QString home = Folder("home");
  const QString desktop = Folder("home/Desktop");
  // HOME belongs to the whole process, so the old value is kept and put back once the dialog is
  // gone. In between, the Desktop button must find the Desktop folder under the temporary home.
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home));
  {
    TFormBrowseFolder d;
    d.show();
    d.ButtonDesktop->click();
    EXPECT_EQ(d.JvDirectoryListBox1->Directory(), QDir::toNativeSeparators(desktop));
    d.BitBtnOk->click();
    EXPECT_EQ(LastFolder, QDir::toNativeSeparators(desktop));
  }
  qputenv("HOME", oldHome);

  // The way down to the folder, then its folders, hidden ones included;
  // opening an item goes there.
  const QString top = Folder("tree");
  Folder("tree/beta");
  Folder("tree/Alpha");
  Folder("tree/.hidden");
  TDirectoryListBox list;
  ASSERT_TRUE(list.SetDirectory(top));
  // A folder that does not exist is refused and the list stays where it was, which the check of
  // Directory() below confirms.
  EXPECT_FALSE(list.SetDirectory(top + "/none"));
  ASSERT_TRUE(FoldersRead(list));
  EXPECT_EQ(list.Directory(), QDir::toNativeSeparators(top));
  QStringList below;
  int here = -1;
  // The rows above `here` are the way down from the root, and those below it are the sub-folders.
  // The split works because `here` stays -1 until the row of `top` itself is met.
  for (int i = 0; i < list.count(); ++i) {
    if (list.ItemFolder(i) == QDir::toNativeSeparators(top)) here = i;
    else if (here >= 0) below << QFileInfo(list.ItemFolder(i)).fileName();
  }
  // At least one row has to stand above `top`, since the root is row 0 and `here - 1` is opened
  // further down.
  ASSERT_GE(here, 1);
  EXPECT_EQ(list.ItemFolder(0), QDir::toNativeSeparators(QDir::rootPath()));
  EXPECT_EQ(below, (QStringList{".hidden", "Alpha", "beta"}));
  // The sub-folders follow `top` as .hidden, Alpha, beta, so here + 1 is .hidden and here + 2 is
  // Alpha. After Alpha is opened the way down still runs through the same rows, and here - 1 is
  // the temporary folder that holds "tree".
  list.OpenItem(here + 2);
  EXPECT_EQ(list.Directory(), QDir::toNativeSeparators(top + "/Alpha"));
  list.OpenItem(here - 1);
  EXPECT_EQ(list.Directory(), QDir::toNativeSeparators(dir.path()));
}

// The row of the item that stands for `folder`; -1 when the list does not show it.
int RowOf(const TDirectoryListBox& list, const QString& folder) {
  for (int i = 0; i < list.count(); ++i)
    if (list.ItemFolder(i) == QDir::toNativeSeparators(folder)) return i;
  return -1;
}

// The rectangle is in the coordinates of the viewport, which is why the clicks below are sent to
// the viewport and not to the list.
QRect RowRect(const TDirectoryListBox& list, int row) { return list.visualRect(list.model()->index(row, 0)); }

// Waits for the folders first, because a row that has not been read yet cannot be found. A failed
// ASSERT leaves this helper but not its caller, so a caller goes on to its own checks. With
// `twice` the click is followed by the second half of a double click.
void ClickItem(TDirectoryListBox& list, const QString& folder, bool twice = false) {
  ASSERT_TRUE(FoldersRead(list));
  const int row = RowOf(list, folder);
  ASSERT_GE(row, 0) << folder.toStdString() << " is not listed";
  const QPoint at = RowRect(list, row).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  if (!twice) return;
  // The second press of a double click comes as the double-click event itself.
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A click or a key moves the highlight, and the highlighted folder is what OK must return, even
// when the list still shows the folders of `top`. Sub-folders are ordered without regard to case:
// Alpha, beta, Bravo. So the down arrow from `top` reaches Alpha, and "br" must pass over beta,
// where a "b" alone would already match.
TEST_F(BrowseFolder, TheHighlightedFolderIsTheOneChosen) {
  const QString top = Folder("tree");
  const QString alpha = Folder("tree/Alpha"), beta = Folder("tree/beta"), bravo = Folder("tree/Bravo");
  const QString inner = Folder("tree/beta/inner");
  const struct {
    const char* what;
    std::function<void(TDirectoryListBox&)> act;
    QString chosen;
    QString listed;  // the folder whose sub-folders the list shows
  } cases[] = {
      {"nothing done", [](TDirectoryListBox&) {}, top, top},
      {"a single click on a sub-folder", [&](TDirectoryListBox& l) { ClickItem(l, beta); }, beta, top},
      {"a click on the folder above", [&](TDirectoryListBox& l) { ClickItem(l, dir.path()); }, dir.path(), top},
      {"a click, then another", [&](TDirectoryListBox& l) { ClickItem(l, beta); ClickItem(l, alpha); }, alpha, top},
      {"a double click opens the folder", [&](TDirectoryListBox& l) { ClickItem(l, beta, true); }, beta, beta},
      {"a click, then Enter opens it",
       [&](TDirectoryListBox& l) {
         ClickItem(l, beta);
         // Enter goes to the list and opens the highlighted folder, so beta is expected here both
         // as the chosen folder and as the one listed.
         QTest::keyClick(&l, Qt::Key_Return);
       },
       beta, beta},
      {"the arrow key moves the highlight", [](TDirectoryListBox& l) { QTest::keyClick(&l, Qt::Key_Down); }, alpha, top},
      {"typed letters find a folder by its name", [](TDirectoryListBox& l) { QTest::keyClicks(&l, "br"); }, bravo, top},
      {"typed letters ignore the letter case", [](TDirectoryListBox& l) { QTest::keyClicks(&l, "BE"); }, beta, top},
      {"a click beside the items keeps the highlight",
       [&](TDirectoryListBox& l) {
         ClickItem(l, beta);
         const QRect last = RowRect(l, l.count() - 1);
         // The click lands 8 pixels below the last row. Without this much free height it would
         // fall outside the viewport and the case would prove nothing.
         ASSERT_LT(last.bottom() + 10, l.viewport()->height()) << "no room below the items";
         QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(last.center().x(), last.bottom() + 8));
         const QModelIndexList selected = l.selectionModel()->selectedRows();
         ASSERT_EQ(selected.size(), 1);
         EXPECT_EQ(selected[0].row(), RowOf(l, beta));
       },
       beta, top},
  };
  // However slowly a loaded machine delivers typed letters, they make one search.
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(600000);
  for (const auto& c : cases) {
    // OK stores the chosen folder in LastFolder, so each case has to be sent back to `top` or it
    // would start where the previous one ended.
    LastFolder = QDir::toNativeSeparators(top);
    TFormBrowseFolder d;
    d.show();
    // Clicks are aimed at row rectangles and keys need the focus, so the dialog must really be on
    // screen before the case acts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    TDirectoryListBox& list = *d.JvDirectoryListBox1;
    list.setFocus();
    ASSERT_TRUE(FoldersRead(list));
    c.act(list);
    // Opening a folder starts another read, and the rows can be judged only when it has ended.
    ASSERT_TRUE(FoldersRead(list));
    EXPECT_EQ(list.Directory(), QDir::toNativeSeparators(c.chosen)) << c.what;
    EXPECT_EQ(list.ItemFolder(list.currentRow()), QDir::toNativeSeparators(c.chosen)) << c.what;
    EXPECT_TRUE(list.selectionModel()->isSelected(list.currentIndex())) << c.what;
    // Two marker folders tell which listing is up: Alpha lies beside beta under `top`, and "inner"
    // lies inside beta. With `top` listed, Alpha is there and "inner" is not; with beta listed it
    // is the other way round.
    if (c.listed == top) {
      EXPECT_GE(RowOf(list, alpha), 0) << c.what;
      EXPECT_LT(RowOf(list, inner), 0) << c.what;
    } else {
      EXPECT_GE(RowOf(list, inner), 0) << c.what;
      EXPECT_LT(RowOf(list, alpha), 0) << c.what;
    }
    d.BitBtnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << c.what;
    EXPECT_EQ(d.ChosenPath(), QDir::toNativeSeparators(c.chosen)) << c.what;
    EXPECT_EQ(LastFolder, QDir::toNativeSeparators(c.chosen)) << c.what;
  }
  QApplication::setKeyboardInputInterval(interval);
}

// ---------------------------------------------------------------- Open Folder

TEST_F(BrowseFolder, OpenFolderScansSortsAndShows) {
  const QString pics = Folder("pics");
  // Written out of order and with mixed case, so that A, b, c in the result comes from the sort
  // and not from the order of creation.
  for (const char* n : {"c.png", "A.png", "b.png"}) Picture(pics + '/' + n);
  Picture(pics + "/skip.bmp");
  TFormMain form;
  // Armed before ButtonOpenClick, because that call shows the dialog modally and comes back only
  // when it is closed. The steps in here run while the dialog is up.
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    ASSERT_NE(d, nullptr);
    d->JvDirectoryListBox1->SetDirectory(pics);
    d->FilterComboBox1->setCurrentIndex(7);  // PNG
    d->BitBtnOk->click();
  });
  form.ButtonOpenClick();
  // The click returns before the folder has been scanned, so the list, the caption and the picture
  // can be checked only after this wait.
  lnvtest::WaitForShow();
  EXPECT_EQ(file_mask, "*.png");
  EXPECT_EQ(OpenedPath, QDir::toNativeSeparators(pics));
  EXPECT_EQ(PictureList, (QStringList{pics + "/A.png", pics + "/b.png", pics + "/c.png"}));
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(CurrentFileName, pics + "/A.png");
  EXPECT_EQ(form.windowTitle(), kTitle + "[1/3] " + OpenedPath);
  EXPECT_TRUE(form.ButtonRight->isEnabled());
  EXPECT_EQ(form.ImgView1->Bitmap().size(), QSize(16, 12));

  // A folder without pictures: an empty show, the slide items as they were.
  const QString empty = Folder("empty");
  // The same window is used again, so the three pictures of the first show must give way: an empty
  // list has index -1 and the caption counts [0/0].
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    d->JvDirectoryListBox1->SetDirectory(empty);
    d->BitBtnOk->click();
  });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_EQ(CurrentIndex, -1);
  EXPECT_EQ(form.windowTitle(), kTitle + "[0/0] " + QDir::toNativeSeparators(empty));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(BrowseFolder, OpenFolderReadsASlideListChosenBesideIt) {
  const QString pics = Folder("pics");
  const QString one = Picture(pics + "/one.png"), two = Picture(pics + "/two.png");
  const QString listFile = pics + "/show.lnvp";
  // Five lines, of which three stay: the .doc line and the blank one go. "two" stands before "one"
  // so that any sorting would show. Its entry also carries a quarter turn and a delay, which is
  // why the checks expect a 12 x 16 picture and a SlideDelay of 4000.
  lnvtest::WriteBytes(listFile, lnvtest::Utf8("\"" + two + "\",p90,,4000\r\n" + pics + "/readme.doc\r\n\r\n" + one +
                                              "\r\n" + pics + "/gone.png\r\n"));
  TFormMain form;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    ASSERT_NE(d, nullptr);
    d->JvDirectoryListBox1->SetDirectory(pics);
    // The file dialog is modal as well and holds the click on ButtonSlideList until it closes, so
    // its steps are armed before that click.
    WhenModal(
        [&](QWidget* f) {
          auto* fd = qobject_cast<QFileDialog*>(f);
          ASSERT_NE(fd, nullptr);
          EXPECT_EQ(fd->nameFilters(), QStringList{"Lanternova Project (LNVP;TXT) (*.lnvp *.txt)"});
          EXPECT_EQ(QDir(fd->directory()).absolutePath(), QDir(pics).absolutePath());
          lnvtest::ChooseFile(fd, listFile);
        },
        d);
    // No click on OK follows: choosing a list closes the folder dialog too. LastFolder still has
    // to become the folder that holds the list.
    d->ButtonSlideList->click();
  });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  EXPECT_EQ(OpenedPath, QDir::toNativeSeparators(listFile));
  // Unknown lines dropped, order kept, never sorted; the missing file goes
  // when its turn comes.
  EXPECT_EQ(PictureList, (QStringList{"\"" + two + "\",p90,,4000", one, pics + "/gone.png"}));
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(SlideDelay, 4000);
  EXPECT_EQ(form.ImgView1->Bitmap().size(), QSize(12, 16)) << "turned by its entry";
  EXPECT_EQ(form.windowTitle(), kTitle + "[1/3] " + OpenedPath);
  EXPECT_EQ(LastFolder, QDir::toNativeSeparators(pics));
}

TEST_F(BrowseFolder, OpenFolderShowsTheSubFolderClickedOnce) {
  const QString top = Folder("album");
  // Lies in the folder above the one clicked. It would turn up in the list if OK took the folder
  // being listed instead of the highlighted one.
  Picture(top + "/outside.png");
  const QString pics = Folder("album/summer");
  const QStringList inside{Picture(pics + "/a.png"), Picture(pics + "/b.png")};
  TFormMain form;
  LastFolder = QDir::toNativeSeparators(top);
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    ASSERT_NE(d, nullptr);
    ClickItem(*d->JvDirectoryListBox1, pics);
    d->BitBtnOk->click();
  });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  EXPECT_EQ(OpenedPath, QDir::toNativeSeparators(pics));
  EXPECT_EQ(LastFolder, QDir::toNativeSeparators(pics));
  EXPECT_EQ(PictureList, inside);
  EXPECT_EQ(form.windowTitle(), kTitle + "[1/2] " + QDir::toNativeSeparators(pics));
}

#ifdef Q_OS_UNIX
TEST_F(BrowseFolder, AListThatCannotBeReadLeavesTheShowAsItWas) {
  const QString pics = Folder("pics");
  const QString unreadable = pics + "/list.txt";
  // A socket has a name in the folder but cannot be opened as a file, not even by root, whom
  // permission bits would not stop. So the failure to read comes about under any account.
  const int fd = lnvtest::MakeSocketFile(unreadable);
  ASSERT_GE(fd, 0);
  TFormMain form;
  // A show is set up by hand, with a caption that no command would write. The timer runs for a
  // minute so that it does not fire during the test, and each of these must be found unchanged.
  PictureList = QStringList{Picture(pics + "/keep.png")};
  CurrentIndex = 0;
  form.Timer1->start(60000);
  form.setWindowTitle("as it was");
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    d->JvDirectoryListBox1->SetDirectory(pics);
    WhenModal(
        [&](QWidget* f) { lnvtest::ChooseFile(f, unreadable); },
        d);
    d->ButtonSlideList->click();
  });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  ::close(fd);
  // Fatal on failure, since the next line reads the first box. Just the start of the message is
  // compared.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Cannot open file \"" + QDir::toNativeSeparators(unreadable) + "\"")) << boxes[0].toStdString();
  EXPECT_EQ(PictureList, QStringList{pics + "/keep.png"});
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(form.windowTitle(), "as it was");
  EXPECT_TRUE(form.Timer1->isActive());
}
#endif

// Two outcomes are kept apart. A list over the size limit is refused with a message box, and the
// running show goes on. A list that can be read but names no picture is accepted: the show becomes
// empty and the view says so, without a box.
TEST_F(BrowseFolder, AListTooLargeOrWithoutPicturesSaysSo) {
  const QString pics = Folder("pics");
  const QString keep = Picture(pics + "/keep.png");
  const struct {
    const char* name;
    qint64 size;          // a file of this size, holes only; 0: the text below
    const char* text;
    bool refused;         // a message box, and the show as it was
  } cases[] = {
      {"huge.lnvp", kMaxSlideListBytes + 1, "", true},
      {"empty.lnvp", 0, "", false},
      {"junk.txt", 0, "readme.doc\r\n\r\n\"x.pdf\",p90\r\n", false},
      {"utf16-without-mark.lnvp", 0, "a\0.\0p\0n\0g\0\r\0\n\0", false},
  };
  for (const auto& c : cases) {
    const QString listFile = pics + '/' + QString::fromLatin1(c.name);
    QFile f(listFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
    if (c.size > 0) ASSERT_TRUE(f.resize(c.size)) << c.name;
    else f.write(QByteArray(c.text, qsizetype(std::strlen(c.text) + (c.text[0] == 'a' ? 13 : 0))));
    f.close();
    TFormMain form;
    form.show();
    PictureList = QStringList{keep};
    CurrentIndex = 0;
    // A picture is really put on the view first. Otherwise "still there" after a refusal and
    // "gone" after an empty list could not be told from a view that never had one.
    ShowSlide();
    ASSERT_TRUE(lnvtest::WaitForShow());
    form.Timer1->start(60000);
    // Emptied here so that the count below belongs to this case alone.
    boxes.clear();
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<TFormBrowseFolder*>(w);
      d->JvDirectoryListBox1->SetDirectory(pics);
      WhenModal(
          [&](QWidget* fw) { lnvtest::ChooseFile(fw, listFile); },
          d);
      d->ButtonSlideList->click();
    });
    form.ButtonOpenClick();
    ASSERT_TRUE(lnvtest::WaitForShow()) << c.name;
    if (c.refused) {
      ASSERT_EQ(boxes.size(), 1) << c.name;
      EXPECT_TRUE(boxes[0].contains("256 MB")) << boxes[0].toStdString();
      EXPECT_EQ(PictureList, QStringList{keep}) << c.name;
      EXPECT_TRUE(form.ImgView1->HasPicture()) << c.name;
      EXPECT_TRUE(form.Timer1->isActive()) << c.name;
    } else {
      EXPECT_TRUE(boxes.isEmpty()) << c.name << ": " << boxes.join('|').toStdString();
      EXPECT_TRUE(PictureList.isEmpty()) << c.name;
      EXPECT_FALSE(form.ImgView1->HasPicture()) << c.name << ": the old picture does not stay";
      EXPECT_EQ(form.ImgView1->Message(), "No pictures in " + QString::fromLatin1(c.name));
      EXPECT_EQ(form.windowTitle(), kTitle + "[0/0] " + QDir::toNativeSeparators(listFile)) << c.name;
    }
    form.Timer1->stop();
  }
}

// A folder whose name ends like a slide list must be scanned and not read as a list. Both suffixes
// are tried, one of them in capitals, and an attempt to read the folder as a file would show as a
// message box.
TEST_F(BrowseFolder, AFolderNamedLikeAListOpensAsAFolder) {
  for (const char* name : {"x.txt", "show.LNVP"}) {
    const QString folder = Folder(name);
    const QString inside = Picture(folder + "/inside.png");
    TFormMain form;
    WhenModal([&](QWidget* w) {
      qobject_cast<TFormBrowseFolder*>(w)->JvDirectoryListBox1->SetDirectory(folder);
      qobject_cast<TFormBrowseFolder*>(w)->BitBtnOk->click();
    });
    form.ButtonOpenClick();
    lnvtest::WaitForShow();
    EXPECT_EQ(PictureList, QStringList{inside}) << name;
    EXPECT_EQ(CurrentFileName, inside) << name;
    EXPECT_EQ(form.windowTitle(), kTitle + "[1/1] " + QDir::toNativeSeparators(folder)) << name;
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

// Runs `act` once, when a scan first shows its progress in the window's caption:
// the scan then lets the message loop run.
class DuringScan : public QObject {
 public:
  // Watches the window without owning it. The tests declare it after the form, so it goes first,
  // and Qt drops the filter with it.
  DuringScan(QWidget& window, std::function<void()> act) : fAct(std::move(act)) { window.installEventFilter(this); }
  // Keeps the action to a single run, and lets a test check that the moment came at all.
  bool ran = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!ran && event->type() == QEvent::WindowTitleChange &&
        static_cast<QWidget*>(watched)->windowTitle().contains("[Files: ")) {
      // Set before the action is called: the action may change the caption or run events itself,
      // and would otherwise be entered again.
      ran = true;
      fAct();
    }
    // The event is passed on in either case, so the window handles its caption as usual.
    return false;
  }

 private:
  std::function<void()> fAct;
};

TEST_F(BrowseFolder, ACommandLineStartThenOpenFolderShowsTheChosenFolder) {
  const QString first = Folder("first"), chosen = Folder("chosen");
  const QString start = Picture(first + "/one.png");
  Picture(first + "/two.png");
  const QStringList mine{Picture(chosen + "/a.png"), Picture(chosen + "/b.png")};
  // Stands for a program started with one picture, and has to be in place before the form is made.
  // The show from that start must not return once another folder has been chosen.
  ParamList = QStringList{start};
  TFormMain form;
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(lnvtest::WaitForShow());
  ASSERT_EQ(CurrentFileName, start);

  // The activation that the dialog hands back comes while the chosen folder is scanned.
  DuringScan late(form, [&] { QTimer::singleShot(0, &form, [&] { lnvtest::ReturnFromOwnWindow(form); }); });
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    d->JvDirectoryListBox1->SetDirectory(chosen);
    d->BitBtnOk->click();
  });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  // Without this the test could pass although the late activation was never sent.
  EXPECT_TRUE(late.ran);
  EXPECT_EQ(PictureList, mine);
  EXPECT_EQ(CurrentFileName, mine[0]);
  EXPECT_EQ(form.windowTitle(), kTitle + "[1/2] " + QDir::toNativeSeparators(chosen));
  // TearDown does not reset the start parameters, so the next form would open this picture again.
  ParamList.clear();
  form.close();
}

TEST_F(BrowseFolder, AFolderStillBeingScannedWhenTheWindowClosesIsNotTaken) {
  const QString pics = Folder("pics");
  Picture(pics + "/a.png");
  TFormMain form;
  form.show();
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TFormBrowseFolder*>(w);
    d->JvDirectoryListBox1->SetDirectory(pics);
    d->BitBtnOk->click();
  });
  form.ButtonOpenClick();
  // The result of the scan is handed over through the event loop, which has not run since the
  // click, so the window still counts as reading here.
  ASSERT_TRUE(form.ListReading()) << "the scan runs on while the window goes on";
  const QString caption = form.windowTitle();
  form.close();
  EXPECT_FALSE(form.ListReading());
  QElapsedTimer clock;
  clock.start();
  while (BackgroundTasksRunning() > 0 && clock.elapsed() < 60000) QCoreApplication::processEvents();
  // The last task can have ended while its result is still queued, so the loop runs once more.
  // Checking earlier would find the list empty merely because nothing had been delivered yet.
  QCoreApplication::processEvents();
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_FALSE(form.ImgView1->HasPicture());
  EXPECT_EQ(form.windowTitle(), caption);
}

#ifdef Q_OS_UNIX
TEST_F(BrowseFolder, BrokenLinksAndVanishedFilesDoNotStopTheShow) {
  const struct {
    const char* what;
    int sortFiles;
    bool goneDuringScan;  // a.png vanishes between the scan and the sort
    const char* shown;
  } cases[] = {
      {"a link that leads nowhere, by name", 0, false, "a.png"},
      {"a link that leads nowhere, by date", 1, false, "a.png"},
      {"a picture gone before the date sort", 1, true, "b.png"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, because one case deletes a picture and the dates are set anew.
    QTemporaryDir sub(dir.filePath("XXXXXX"));
    const QString pics = sub.path();
    // The pictures are dated a minute apart from yesterday on, so a, b, c is the order by date as
    // well as by name. With a.png gone, b.png is then the first to show.
    QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (const char* n : {"a.png", "b.png", "c.png"}) {  // oldest first
      QFile f(Picture(pics + '/' + n));
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(base, QFileDevice::FileModificationTime));
      base = base.addSecs(60);
    }
    // The link has a picture suffix, so its name alone would let it into the list; its target was
    // never made.
    ASSERT_TRUE(QFile::link(pics + "/nowhere.jpg", pics + "/dangling.jpg"));
    TFormMain form;
    Timed = true;
    // The removal happens when the scan first reports its progress, which puts it before the sort
    // that asks for the file's date. For the other two cases the action does nothing.
    DuringScan gone(form, [&] {
      if (c.goneDuringScan) QFile::remove(pics + "/a.png");
    });
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<TFormBrowseFolder*>(w);
      d->JvDirectoryListBox1->SetDirectory(pics);
      d->SortingGroup->SetItemIndex(c.sortFiles);
      d->BitBtnOk->click();
    });
    form.ButtonOpenClick();
    lnvtest::WaitForShow();
    EXPECT_FALSE(PictureList.contains(pics + "/dangling.jpg")) << c.what;
    EXPECT_EQ(CurrentFileName, pics + '/' + c.shown) << c.what;
    EXPECT_EQ(form.ImgView1->Bitmap().size(), QSize(16, 12)) << c.what;
    EXPECT_TRUE(form.ButtonRight->isEnabled()) << c.what;
    EXPECT_TRUE(form.Timer1->isActive()) << c.what;
    EXPECT_TRUE(boxes.isEmpty()) << c.what << ": " << boxes.join('|').toStdString();
    form.Timer1->stop();
  }
}
#endif

TEST_F(BrowseFolder, CancelLetsTheTimedShowGoOn) {
  TFormMain form;
  // The entry names no existing file, which does not matter: after a cancel the list must be as it
  // was, and nothing is scanned or loaded.
  PictureList = QStringList{"\"x.png\""};
  form.Timer1->start(60000);
  WhenModal([](QWidget* w) { qobject_cast<TFormBrowseFolder*>(w)->BitBtnCancel->click(); });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(PictureList, QStringList{"\"x.png\""});

  form.Timer1->stop();
  // The second round leaves by reject() and with the timer stopped beforehand. Together the two
  // show that a cancel restores the timer's earlier state, running or not, and does not simply
  // start it.
  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  form.ButtonOpenClick();
  lnvtest::WaitForShow();
  EXPECT_FALSE(form.Timer1->isActive());
}

}  // namespace
