// The main window's life: construction, command line, screen-saver start,
// layout and texts, show, activation and close.
#include "app/Commands.h"
#include "app/FormMain.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "imaging/ImgIO.h"
#include "imaging/PictureLoader.h"
#include "tests/support/ShowSupport.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "tests/support/LangSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QElapsedTimer>
#include <functional>
#include <memory>

using namespace lnv;

namespace {

// Start of the key of each stored option in the map from Stored(). It ends in a slash, so the name
// of the value can be added directly.
const QString kOptions = QStringLiteral("HKEY_CURRENT_USER/Software/Velmorra/Lanternova/Options/");
const QString kTitle = QStringLiteral("Lanternova " LNV_VERSION_TEXT);

// Gives each test its own settings file and clean program globals. The window reads its settings
// in its constructor and writes them on closing, so tests that need certain values set them either
// in the store beforehand or in the globals after construction.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    store = dir.filePath(QStringLiteral("Lanternova.reg"));
    SetSettingsFileForTesting(store);
    // Message boxes are collected here instead of being shown, where they would wait for a click.
    // Many tests end by checking that this list is empty.
    lnvtest::RecordBoxes(boxes);
    // Closing the last window would otherwise make Qt quit the application that all tests of the
    // process share.
    QApplication::setQuitOnLastWindowClosed(false);
    ParamList.clear();
    ProgramFileOverride.clear();
  }
  void TearDown() override {
    SetSettingsFileForTesting(QString());
    // Takes the hook away before the fixture goes, since a test may have set one that captures the
    // fixture.
    SetDialogHookForTesting({});
    ParamList.clear();
    ProgramFileOverride.clear();
  }

  // Reads the store from disk each time, so it shows what was really written and not what the
  // globals hold. A file that cannot be opened gives an empty map.
  QSettings::SettingsMap Stored() {
    QSettings::SettingsMap map;
    QFile f(store);
    if (f.open(QIODevice::ReadOnly)) ReadRegistryText(f, map);
    return map;
  }

  QTemporaryDir dir;
  QString store;
  QStringList boxes;
};

TEST(ScreenSaverStart, PreviewAndConfigurationRequestsEndTheProgram) {
  // Two things are needed: a program name ending in ".scr", in any letter case, and a request for
  // preview or configuration. "-c:567" counts, with the dash and the number after the colon, while
  // "/opt/scr.d/Lanternova" does not, as only its folder has "scr" in the name.
  const struct {
    const char* program;
    QStringList args;
    bool ends;
  } cases[] = {
      {"/opt/lnv/Lanternova.scr", {"/p", "1234"}, true},
      {"/opt/lnv/Lanternova.SCR", {"/C"}, true},
      {"/opt/lnv/Lanternova.Scr", {"-c:567"}, true},
      {"/opt/lnv/Lanternova.scr", {"P"}, true},
      {"/opt/lnv/Lanternova.scr", {"C"}, true},
      {"/opt/lnv/Lanternova.scr", {"p"}, false},  // a single lower-case letter is a path
      {"/opt/lnv/Lanternova.scr", {"/s"}, false},
      {"/opt/lnv/Lanternova.scr", {}, false},
      {"/opt/lnv/Lanternova", {"/p"}, false},
      {"/opt/lnv/Lanternova.exe", {"/c"}, false},
      {"/opt/scr.d/Lanternova", {"/p"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsScreenSaverPreviewOrConfig(QString::fromLatin1(c.program), c.args), c.ends)
        << c.program << " " << qPrintable(c.args.join(u' '));
}

TEST_F(MainWindowTest, SwitchesAreMatchedLowerCasedAndShowDelayNeedsANumber) {
  // A switch has to match as a whole: "/exit=", "/fullscreen" and "start" without the slash do
  // nothing. A delay that is not a number is passed over and keeps what was there, so
  // "/showdelay=250" followed by "/showdelay=9x" leaves 250.
  const struct {
    QStringList args;
    bool exitAtEnd, fullScreen, timed;
    int showDelay;
  } cases[] = {
      {{}, false, false, false, 3000},
      {{"/no/such/folder", "/EXIT"}, true, false, false, 3000},
      {{"/fullscr"}, false, true, false, 3000},  // the first argument is tested too
      {{"x", "/Start", "/SHOWDELAY=5000"}, false, false, true, 5000},
      {{"x", "/showdelay=abc"}, false, false, false, 3000},
      {{"x", "/showdelay=", "/showdelay"}, false, false, false, 3000},
      {{"x", "/showdelay=250", "/showdelay=9x"}, false, false, false, 250},
      {{"x", "/exit=", "/fullscreen", "start"}, false, false, false, 3000},
  };
  for (const auto& c : cases) {
    // Without a store the window starts from the defaults, which is where the delay of 3000 in the
    // table comes from, whatever ran before.
    QFile::remove(store);
    ParamList = c.args;
    // The constructor reads the command line, so ParamList has to be filled before this and the
    // globals can be checked right after.
    TFormMain form;
    const std::string what = c.args.join(u' ').toStdString();
    EXPECT_EQ(ExitAtEnd, c.exitAtEnd) << what;
    EXPECT_EQ(StartFullScreen, c.fullScreen) << what;
    EXPECT_EQ(Timed, c.timed) << what;
    EXPECT_EQ(ShowDelay, c.showDelay) << what;
  }
}

TEST_F(MainWindowTest, ConstructionSetsTitleStateAndLayout) {
  // Set to another value first, so that the effect found later can only have come from the store.
  Effect = 0;
  {
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Hexadecimal 12c is 300. Its low byte is 2c, that is 44, the number CurrentEffect is expected
    // to hold.
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n"
            "\"Effect\"=dword:0000012c\r\n");
  }
  // Leftovers as an earlier window might have left them. The constructor has to clear the list and
  // set the flag again.
  PictureList = QStringList{QStringLiteral("left over")};
  FirstSlide = false;
  TFormMain form;
  EXPECT_EQ(FormMain, &form);
  EXPECT_EQ(VersionText, QStringLiteral(LNV_VERSION_TEXT));
  EXPECT_EQ(ApplicationTitle, kTitle);
  EXPECT_EQ(form.windowTitle(), kTitle);
  EXPECT_EQ(CurrentEffect, 44) << "the low byte of Effect 300";
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_TRUE(FirstSlide);
  EXPECT_TRUE(FirstActivation);
  // The index counts from 0 and the caption from 1, so index 1 of 3 reads "[2/3]". The bracket
  // follows the title without a blank.
  EXPECT_EQ(PositionCaption(1, 3, QStringLiteral("/a/b.jpg")), kTitle + QStringLiteral("[2/3] /a/b.jpg"));

  // Toolbar items: caption, hint, picture and whether they start enabled.
  const struct {
    const char* name;
    const char* caption;
    // Null where the hint is not checked; the loop below then skips the tooltip.
    const char* hint;
    int image;
    bool enabled;
  } items[] = {
      {"ButtonOpen", "Open Folder", "Open Folder\n==========\nAllows to view all images from the folder.", 0, true},
      {"ButtonOptions", "Options", "Options", 1, true},
      {"ButtonLeft", "Previous", "Previous", 2, false},
      {"ButtonStart", "Start", "Start", 10, false},
      {"ButtonRight", "Next", "Next", 3, false},
      {"Rotate90ccw", "90 CCW", "Rotate 90 CCW", 15, false},
      {"Rotate180", "180 CCW", "Rotate 180 CCW", 17, false},
      {"Rotate90cw", "90 CW", "Rotate 90 CW", 16, false},
      {"ButtonFullscr", "FullScreen", nullptr, 11, false},
      {"ButtonHelp", "Help", nullptr, 5, true},
      {"Donate1", "* DONATE *", "Make a Donation", 23, true},
      {"Compare1", "Compare", "Compare our programs", 24, true},
      {"ButtonExit", "Exit", nullptr, 4, true},
      {"ButtonGetLanguage", "Get Language", nullptr, 14, true},
  };
  QStringList order;
  // Separators are left out, so this compares only the order of the buttons on the toolbar. Hidden
  // ones are included, ButtonGetLanguage among them.
  for (QAction* a : form.TBToolbar1->actions())
    if (!a->isSeparator()) order << a->objectName();
  QStringList expected;
  for (const auto& it : items) {
    expected << QString::fromLatin1(it.name);
    auto* a = form.findChild<QAction*>(QString::fromLatin1(it.name));
    // An assertion that stops the test, since the lines after it use the pointer.
    ASSERT_NE(a, nullptr) << it.name;
    EXPECT_EQ(a->text(), QString::fromLatin1(it.caption)) << it.name;
    if (it.hint) {
      EXPECT_EQ(a->toolTip(), QString::fromLatin1(it.hint)) << it.name;
    }
    EXPECT_EQ(TFormMain::ImageIndex(a), it.image) << it.name;
    EXPECT_FALSE(a->icon().isNull()) << it.name;
    // A hidden item cannot be clicked, so only the visible ones tell.
    if (a->isVisible()) {
      EXPECT_EQ(a->isEnabled(), it.enabled) << it.name;
    }
  }
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(form.ButtonGetLanguage->isVisible());
  EXPECT_TRUE(form.Donate1->isChecked());
  EXPECT_EQ(form.TBToolbar1->windowTitle(), QStringLiteral("Toolbar"));
  EXPECT_EQ(form.ButtonHelp->menu(), form.ButtonHelpMenu);

  QStringList help;
  // A dash stands for a separator, so the comparison covers the grouping of the menu as well as
  // its items.
  for (QAction* a : form.ButtonHelpMenu->actions()) help << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(help, (QStringList{"Content", "About ...", "-", "Email Us", "Web Page"}));
  EXPECT_EQ(form.Content1->shortcut(), QKeySequence(Qt::Key_F1));

  QStringList popup;
  for (QAction* a : form.PopupMenu2->actions()) popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(popup, (QStringList{"FullNormalScreen", "-", "NextImage", "PreviousImage", "StartStopSlideShow", "-",
                                "Rotate0", "Rotate90ccw_1", "Rotate180_1", "Rotate90cw_1", "-", "ZoomIn1",
                                "ZoomOut1", "Zoom1001", "FitImage1"}));
  EXPECT_EQ(form.NextImage->text(), QStringLiteral("Next Image"));
  EXPECT_EQ(form.Zoom1001->text(), QStringLiteral("Zoom 100%"));

  // The components are reachable by name.
  for (const char* name : {"ImgView1", "TBToolbar1", "PromptBar1", "PopupMenu2", "Timer1", "TimerKey", "TimerDonate"})
    EXPECT_NE(form.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_EQ(form.centralWidget(), form.ImgView1);
  // After construction only the donation timer runs. The show's timer and the key timer must wait
  // until something starts them.
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_FALSE(form.TimerKey->isActive());
  EXPECT_EQ(form.TimerKey->interval(), 100);
  EXPECT_TRUE(form.TimerDonate->isActive());
  EXPECT_EQ(form.TimerDonate->interval(), 3000);
  // The panels still hold short placeholders here. The real prompt texts come when the window is
  // shown, which ShowRestoresBoundsDockAndTexts checks.
  EXPECT_EQ(form.PanelText(0), QStringLiteral("Help"));
  EXPECT_EQ(form.PanelText(1), QStringLiteral("Screen"));

  // Turns on the buttons that need pictures and that the table above expects disabled at the
  // start.
  form.EnableSlideButtons();
  for (QAction* a : {form.ButtonLeft, form.ButtonStart, form.ButtonRight, form.Rotate90ccw, form.Rotate180,
                     form.Rotate90cw, form.ButtonFullscr})
    EXPECT_TRUE(a->isEnabled()) << qPrintable(a->objectName());
}

TEST_F(MainWindowTest, ShowRestoresBoundsDockAndTexts) {
  {
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In decimal the store asks for left 40, top 30, width 640 and height 480. Dock position 2 is
    // the left side, and the prompt bar is switched off with the text "0".
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n"
            "\"WindowLeft\"=dword:00000028\r\n\"WindowTop\"=dword:0000001e\r\n"
            "\"WindowWidth\"=dword:00000280\r\n\"WindowHeight\"=dword:000001e0\r\n"
            "\"ToolbarPos\"=dword:00000002\r\n\"Show the Prompt Bar\"=\"0\"\r\n");
  }
  TFormMain form;
  form.show();
  EXPECT_EQ(form.pos(), QPoint(40, 30));
  EXPECT_EQ(form.size(), QSize(640, 480));
  EXPECT_EQ(form.toolBarArea(form.TBToolbar1), Qt::LeftToolBarArea);
  EXPECT_EQ(form.ToolbarDock(), 2);
  EXPECT_EQ(form.PanelText(0), QString::fromLatin1(kPromptHelpText));
  EXPECT_EQ(form.PanelText(1), QStringLiteral("Press ESC to exit from Full screen mode"));
  // Called directly, so the test does not depend on the platform sending an activation. The prompt
  // bar takes its stored state at this point.
  form.FormActivate();
  EXPECT_FALSE(form.PromptBar1->isVisible());
  EXPECT_FALSE(FirstActivation);

  // Gives the window other bounds and another dock than the stored ones, so the values checked
  // after closing cannot be those that were read.
  form.move(15, 25);
  form.resize(500, 400);
  form.DockToolbar(3);
  form.close();
  EXPECT_EQ(WindowLeft, 15);
  EXPECT_EQ(WindowTop, 25);
  EXPECT_EQ(WindowWidth, 500);
  EXPECT_EQ(WindowHeight, 400);
  EXPECT_EQ(WindowState, 0);
  EXPECT_EQ(ToolbarPos, 3);
  // The globals were checked above, this is the file. Numbers are stored as integers, while a
  // switch such as the prompt bar is stored as the text "0" or "1".
  const auto map = Stored();
  EXPECT_EQ(map.value(kOptions + QStringLiteral("ToolbarPos")), QVariant(3));
  EXPECT_EQ(map.value(kOptions + QStringLiteral("WindowWidth")), QVariant(500));
  EXPECT_EQ(map.value(kOptions + QStringLiteral("Show the Prompt Bar")), QVariant(QStringLiteral("0")));
}

TEST_F(MainWindowTest, LeftEdgeBeyondTheDesktopPutsTheWindowAtTheCorner) {
  {
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Left is 10000, beyond any usual desktop, and top is 50, which would fit by itself. Both are
    // expected to become 0, while the size of 600 by 450 is kept.
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n"
            "\"WindowLeft\"=dword:00002710\r\n\"WindowTop\"=dword:00000032\r\n"
            "\"WindowWidth\"=dword:00000258\r\n\"WindowHeight\"=dword:000001c2\r\n");
  }
  TFormMain form;
  form.show();
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  EXPECT_EQ(form.size(), QSize(600, 450));
  EXPECT_TRUE(form.isVisible());
}

TEST_F(MainWindowTest, StoredBoundsComeInsideTheScreen) {
  // The first showing activates the window, and from then on the frame around
  // the client area counts in what fits.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* what;
    QRect stored;
    // A function and not a fixed rectangle, because the frame margins are known only once the
    // window has been shown.
    std::function<QRect(const QMargins& frame)> shown;
  } cases[] = {
      {"fits", QRect(40, 30, 640, 480), [](const QMargins&) { return QRect(40, 30, 640, 480); }},
      {"larger than the screen", QRect(100, 50, area.width() + 500, area.height() + 400),
       [&](const QMargins& f) { return QRect(area.topLeft(), area.size().shrunkBy(f)); }},
      {"off the bottom right", QRect(area.right() - 100, area.bottom() - 50, 300, 200),
       [&](const QMargins& f) {
         // QRect::right() is the last pixel inside, so a window 300 wide that ends there begins
         // 299 to the left of it. With a screen from 0 to 1919 and no frame that is 1620. The
         // frame has to fit as well, which moves the window further by both of its margins.
         return QRect(area.right() - 299 - f.left() - f.right(), area.bottom() - 199 - f.top() - f.bottom(), 300, 200);
       }},
      {"above and left", QRect(area.left() - 80, area.top() - 60, 300, 200),
       [&](const QMargins&) { return QRect(area.topLeft(), QSize(300, 200)); }},
  };
  for (const auto& c : cases) {
    // Constructed before the globals are set: the constructor reads the store, which holds the
    // bounds saved by the case before, and would overwrite them.
    TFormMain form;
    WindowLeft = c.stored.left();
    WindowTop = c.stored.top();
    WindowWidth = c.stored.width();
    WindowHeight = c.stored.height();
    WindowState = 0;
    form.show();
    EXPECT_EQ(QRect(form.pos(), form.size()), c.shown(form.FrameMargins())) << c.what;
    form.close();
  }
}

TEST_F(MainWindowTest, FullScreenComesBackToTheBoundsAndStateItWasEnteredFrom) {
  const QRect normal(50, 40, 500, 400);
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    {
      // The inner block ends this window before the next is made. Only the globals and the store
      // carry its bounds over, as between two runs of the program.
      TFormMain form;
      form.show();
      form.move(normal.topLeft());
      form.resize(normal.size());
      if (maximised) form.showMaximized();
      form.EnableSlideButtons();
      // Full screen and back: as before, a maximised window with its normal bounds kept.
      form.ButtonFullscrClick();
      ASSERT_TRUE(form.isFullScreen());
      form.FullNormalScreenClick();
      EXPECT_FALSE(form.isFullScreen());
      EXPECT_EQ(form.isMaximized(), maximised);
      // These are the bounds the window would have when neither maximised nor full screen. They
      // must survive the maximised case too, where the visible size is a different one.
      EXPECT_EQ(form.RestoreBounds(), normal);
      // Closed in full screen: stored as leaving it would give them back.
      form.ButtonFullscrClick();
      form.close();
    }
    EXPECT_EQ(QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight), normal);
    // 2 stands for maximised and 0 for normal. Full screen itself is not stored as a state.
    EXPECT_EQ(WindowState, maximised ? 2 : 0);
    EXPECT_EQ(Stored().value(kOptions + QStringLiteral("WindowState")), QVariant(maximised ? 2 : 0));

    TFormMain form;
    form.show();
    EXPECT_EQ(form.isMaximized(), maximised);
    EXPECT_FALSE(form.TBToolbar1->isHidden());
    // Undoing the maximised state shows whether the normal bounds came along. A window that had
    // stored its maximised size as its bounds would fail here.
    form.showNormal();
    EXPECT_EQ(QRect(form.pos(), form.size()), normal);
    form.close();
  }
}

TEST_F(MainWindowTest, StartingInFullScreenKeepsTheStoredBoundsAndState) {
  const QRect stored(200, 150, 640, 480);
  for (const int state : {0, 2}) {
    WindowLeft = stored.x();
    WindowTop = stored.y();
    WindowWidth = stored.width();
    WindowHeight = stored.height();
    WindowState = state;
    // Writes the globals to the store, from which each window below reads them in its constructor.
    SaveSettings();
    // Each start reads what the one before saved on closing. A shift of a few pixels, such as the
    // width of a frame, would add up or show at the first start that has it.
    for (int start = 0; start < 5; ++start) {
      // Puts both loop values in one number: 203 means state 2, fourth start.
      SCOPED_TRACE(state * 100 + start);
      ParamList = QStringList{QStringLiteral("/fullscr")};
      {
        TFormMain form;
        form.show();
        ASSERT_TRUE(form.isFullScreen());
        // Closed in full screen on even starts, after leaving it on odd ones.
        if (start % 2) {
          form.FullNormalScreenClick();
          EXPECT_EQ(form.isMaximized(), state == 2);
        }
        form.close();
      }
      EXPECT_EQ(QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight), stored);
      EXPECT_EQ(WindowState, state);
    }
    ParamList.clear();
  }
}

TEST_F(MainWindowTest, MissingCommandLinePathGivesAnEmptyShow) {
  ParamList = QStringList{dir.filePath(QStringLiteral("nothing-here"))};
  TFormMain form;
  // Put in after construction, which empties the list itself. It is the activation that has to
  // remove this entry.
  PictureList = QStringList{QStringLiteral("stale entry")};
  form.FormActivate();
  // The list is loaded apart from the call that asks for it, so the checks wait until the show has
  // settled.
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_EQ(CurrentIndex, -1);
  EXPECT_EQ(OpenedPath, ParamList.first());
  // A path that names no existing file is taken for a folder, so a slash is added to it.
  // OpenedPath keeps it as it was given.
  EXPECT_EQ(CommandLineFolder, ParamList.first() + QStringLiteral("/"));
  EXPECT_EQ(form.windowTitle(), kTitle + QStringLiteral("[0/0] ") + ParamList.first());
  EXPECT_FALSE(form.ButtonRight->isEnabled());
  EXPECT_TRUE(boxes.isEmpty());
}

// A list left empty names what was scanned, in the caption and on the view: the
// folder of a picture or a slide list named on the command line, never the file.
TEST_F(MainWindowTest, AnEmptyListNamesTheFolderScanned) {
  const QString folder = dir.filePath(QStringLiteral("pics"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString list = folder + QStringLiteral("/show1.lnvp");
  // A slide list with one quoted path to a picture that is not there. The list can be read but
  // leaves nothing to show.
  lnvtest::WriteBytes(list, "\"" + QFile::encodeName(folder) + "/gone.png\"\n");
  // Takes the place of the fixture's recorder: it still notes each text but answers yes, so that
  // the deletions below go ahead.
  SetDialogHookForTesting([this](TDialogKind, const QString& text) {
    boxes << text;
    return int(mrYes);
  });
  ParamList = QStringList{list};
  {
    TFormMain form;
    form.FormActivate();
    ASSERT_TRUE(lnvtest::WaitForShow());
    EXPECT_TRUE(PictureList.isEmpty());
    // The view gives only the last part of the folder's path, the window title all of it.
    EXPECT_EQ(form.ImgView1->Message(), QStringLiteral("No pictures in pics"));
    EXPECT_EQ(form.windowTitle(), kTitle + QStringLiteral("[0/0] ") + folder);
  }

  // Every picture of the folder deleted, from the one the command line names.
  QStringList pictures;
  for (const char* name : {"d1.png", "d2.png", "d3.png"}) {
    pictures << folder + u'/' + QLatin1String(name);
    ASSERT_TRUE(lnvtest::Flat(8, 8, 0xff0000).save(pictures.back()));
  }
  // Starts at the last of the three pictures, so the show has to find another one before it after
  // the deletion.
  ParamList = QStringList{pictures[2]};
  TFormMain form;
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(lnvtest::WaitForShow());
  for (int i = 0; i < 3; ++i) {
    // Called by hand before each key press, so the test need not wait for the key timer.
    form.TimerKeyTimer();
    form.FormMainKeyDown(Qt::Key_Delete, {});
    ASSERT_TRUE(lnvtest::WaitForShow());
  }
  EXPECT_TRUE(PictureList.isEmpty());
  for (const QString& p : pictures) EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
  EXPECT_EQ(form.windowTitle(), kTitle + QStringLiteral("[0/0] ") + folder);
  EXPECT_EQ(form.ImgView1->Message(), QStringLiteral("No pictures in pics"));
  // One question for each picture deleted. The empty list at the end raises no box of its own.
  EXPECT_EQ(boxes.size(), 3) << boxes.join(u'|').toStdString();
}

// A window whose view runs a transition until it is aborted.
class TransitionForm : public TFormMain {
 public:
  // Read by the window through GetTransitionRunning() and cleared by AbortTransition(), so a test
  // needs no real animation to be in the middle of one.
  bool running = true;
  int aborts = 0;
  bool GetTransitionRunning() override { return running; }
  void AbortTransition() override {
    ++aborts;
    // Cleared before the stop is reported: whatever reacts to the report and asks again must find
    // the transition over, or a close would be refused once more.
    running = false;
    ImgView1Stop();
  }
};

TEST_F(MainWindowTest, CloseDuringATransitionAbortsItAndSavesOnce) {
  // A store that cannot be written makes every save report itself, so the
  // boxes count the saves.
  TransitionForm form;
  InfoIniError = true;
  // An ordinary file that the store path below uses as if it were a folder. The store can then
  // never be created, even for a user with all rights.
  QFile blocker(dir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  SetSettingsFileForTesting(dir.filePath(QStringLiteral("blocker/sub/Lanternova.reg")));
  form.show();
  // Runs far longer than the test, so when it is found stopped, closing has stopped it.
  form.Timer1->start(10000);
  EXPECT_FALSE(form.close()) << "the first close is refused while the transition runs";
  EXPECT_TRUE(ClosePending);
  EXPECT_EQ(form.aborts, 1);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_TRUE(form.isVisible());
  // The refused close must not have saved yet. The single save belongs to the close that goes
  // through.
  EXPECT_TRUE(boxes.isEmpty());
  QElapsedTimer t;
  t.start();
  while (form.isVisible() && t.elapsed() < 5000) QApplication::processEvents();
  EXPECT_FALSE(form.isVisible()) << "the reported stop closes the window";
  // Further rounds of events give a second close or save the chance to show up before the boxes
  // are counted.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Error saving INI data")});
}

TEST_F(MainWindowTest, LaterActivationsTranslateAndShowTheStatusBarOnly) {
  ParamList = QStringList{dir.filePath(QStringLiteral("nothing-here"))};
  TFormMain form;
  form.show();
  QApplication::setActiveWindow(&form);
  EXPECT_FALSE(FirstActivation) << "the first showing activates";
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_TRUE(PictureList.isEmpty());

  // An entry that no folder holds. If a later activation loaded the list again, it would be gone.
  PictureList = QStringList{QStringLiteral("marker")};
  // The bar follows this switch when the window is activated, so changing it shows whether the
  // activation handler ran.
  ShowThePromptBar = false;
  lnvtest::ReturnFromOwnWindow(form);
  EXPECT_FALSE(form.PromptBar1->isVisible()) << "back from a window of the program's own";
  EXPECT_EQ(PictureList, QStringList{QStringLiteral("marker")}) << "the list is loaded at the first activation only";

  ShowThePromptBar = true;
  // Stands for a change to another program. The switch is on by now, but the bar stays hidden
  // because this way back does not count as an activation.
  QApplication::setActiveWindow(nullptr);
  QApplication::setActiveWindow(&form);
  EXPECT_FALSE(form.PromptBar1->isVisible()) << "back from another program: no activation";
}

// A window that records the changes that run an effect.
class EffectSpyForm : public TFormMain {
 public:
  int effects = 0;
  // Counts the call and does not pass it on, so the picture changes without an animation to wait
  // for.
  void RunTransition(TPVTransitionType, int) override { ++effects; }
};

// Adds a folder with three small pictures to the main window's fixture and starts a show on it.
// The tests use it to see what the first activation loads and what later ones leave alone.
class Activation : public MainWindowTest {
 protected:
  void SetUp() override {
    // Has to come first: it checks the temporary folder used below and sets up the store and the
    // globals.
    MainWindowTest::SetUp();
    folder = dir.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* n : {"p1.png", "p2.png", "p3.png"}) {
      QImage img(20, 10, QImage::Format_RGB32);
      img.fill(Qt::darkCyan);
      ASSERT_TRUE(img.save(folder + u'/' + QString::fromLatin1(n)));
      pictures << folder + u'/' + QString::fromLatin1(n);
    }
  }
  // How the show may start: the last folder opened again, or a command-line path.
  struct Start {
    const char* what;
    bool autoOpen;
    int commandLine;  // index of the picture named on the command line, -1 for none
    int first;        // the picture shown first
  };
  // The window's construction reads the settings: they are set after it, before the show.
  template <typename Form>
  std::unique_ptr<Form> StartWith(const Start& s) {
    // Filled before the window is made, because the constructor reads the command line.
    if (s.commandLine >= 0) ParamList = QStringList{pictures[s.commandLine]};
    else ParamList.clear();
    auto form = std::make_unique<Form>();
    AutoOpenFolder = s.autoOpen;
    LastFolder = s.autoOpen ? folder : QString();
    Timed = true;
    // A minute is longer than a test takes, so the show does not move on by itself and each change
    // of picture comes from the test.
    ShowDelay = 60000;
    // Random order off and forward on, so p1, p2 and p3 follow each other and the expected index
    // can be given in numbers.
    Random = false;
    Forward = true;
    SortFiles = 0;
    AutoFolder.clear();
    form->show();
    QApplication::setActiveWindow(form.get());
    lnvtest::WaitForShow();
    return form;
  }
  // The first way starts at the first picture. The second names the picture with index 1, and the
  // show begins there although the list is the whole folder.
  static constexpr Start kStarts[] = {{"auto-open", true, -1, 0}, {"command line", false, 1, 1}};

  QString folder;
  QStringList pictures;
};

TEST_F(Activation, ACommandLinePathTakesThePlaceOfTheLastFolder) {
  // A folder beside the last one opened, so that the list tells which of the two was loaded.
  const QString other = dir.filePath(QStringLiteral("other"));
  ASSERT_TRUE(QDir().mkpath(other));
  QStringList others;
  for (const char* n : {"q1.png", "q2.png"}) {
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    others << other + u'/' + QString::fromLatin1(n);
    ASSERT_TRUE(img.save(others.last()));
  }
  // Naming a picture loads its whole folder and starts at that picture. Naming a folder starts at
  // its first one.
  const struct {
    const char* what;
    QStringList args;
    QStringList list;  // the show's list
    QString shown;     // the picture shown first
    bool fullScreen;
  } cases[] = {
      {"a picture of the last folder", {pictures[1]}, pictures, pictures[1], false},
      {"another folder", {other}, others, others[0], false},
      {"a picture, full screen", {pictures[2], "/fullscr"}, pictures, pictures[2], true},
      {"a picture, timed", {pictures[2], "/start"}, pictures, pictures[2], false},
      // A switch first is a switch: the last folder opens as without arguments.
      {"/fullscr first", {"/FullScr"}, pictures, pictures[0], true},
      {"/showdelay first", {"/showdelay=2500"}, pictures, pictures[0], false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParamList = c.args;
    TFormMain form;
    // Switched on for all cases, so a path on the command line has to win over it each time.
    AutoOpenFolder = true;
    LastFolder = folder;
    AutoFolder.clear();
    Random = false;
    SortFiles = 0;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(lnvtest::WaitForShow());
    EXPECT_EQ(PictureList, c.list);
    EXPECT_EQ(CurrentFileName, c.shown);
    EXPECT_EQ(form.ImgView1->HasPicture(), true);
    EXPECT_EQ(form.isFullScreen(), c.fullScreen);
    if (c.args.contains("/start")) EXPECT_TRUE(form.Timer1->isActive());
    if (c.args.first().startsWith("/showdelay")) EXPECT_EQ(ShowDelay, 2500);
    form.close();
  }
  ParamList.clear();
}

TEST_F(Activation, DialogReturnsKeepTheListTheIndexAndTheTimer) {
  for (const Start& s : kStarts) {
    auto started = StartWith<TFormMain>(s);
    TFormMain& form = *started;
    ASSERT_EQ(PictureList, pictures) << s.what;
    // Moves on by one, so the index differs from where a fresh start would put it. A list loaded
    // again would show.
    form.ButtonRightClick();
    lnvtest::WaitForShow();
    const int index = CurrentIndex;
    ASSERT_EQ(index, s.first + 1) << s.what;
    ASSERT_TRUE(form.Timer1->isActive()) << s.what;
    // Taken before the dialogs. A timer that was started again would have about the full 60000
    // left and exceed it.
    const int remaining = form.Timer1->remainingTime();

    // The About, donation and About dialogs, each shown and closed again.
    SetModalHookForTesting([](QDialog& d) {
      d.show();
      QApplication::setActiveWindow(&d);
      ShowThePromptBar = !ShowThePromptBar;  // tells that the return has activated the window
      return int(QDialog::Rejected);
    });
    for (QAction* item : {form.About1, form.Donate1, form.About1}) {
      item->trigger();
      QApplication::setActiveWindow(&form);
      // The hook has flipped the switch while the dialog was up, and the bar can only agree with
      // it if the window handled its activation.
      EXPECT_EQ(form.PromptBar1->isVisible(), ShowThePromptBar) << s.what;
    }
    SetModalHookForTesting({});
    EXPECT_EQ(PictureList, pictures) << s.what;
    EXPECT_EQ(CurrentIndex, index) << s.what;
    EXPECT_EQ(CurrentFileName, pictures[index]) << s.what;
    EXPECT_TRUE(form.Timer1->isActive()) << s.what;
    EXPECT_EQ(form.Timer1->interval(), 60000) << s.what;
    EXPECT_LE(form.Timer1->remainingTime(), remaining) << s.what << ": the countdown goes on";
    form.close();
    // Three dialogs flip the switch three times, which leaves it reversed. It is set again for the
    // next round and the tests after it.
    ShowThePromptBar = true;
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(Activation, FirstPictureDoesNotChangeIntoItself) {
  for (const Start& s : kStarts) {
    auto started = StartWith<EffectSpyForm>(s);
    EffectSpyForm& form = *started;
    EXPECT_EQ(CurrentIndex, s.first) << s.what;
    // The picture may be set more than once while the show starts. Repeating the same one must not
    // count as a change.
    EXPECT_EQ(form.effects, 0) << s.what << ": no effect from the picture to itself";
    EXPECT_EQ(form.windowTitle(), kTitle + QStringLiteral("[%1/3] ").arg(s.first + 1) + pictures[s.first]) << s.what;
    // The next change has its effect.
    form.ButtonRightClick();
    lnvtest::WaitForShow();
    EXPECT_EQ(form.effects, 1) << s.what;
    form.close();
  }
}

// Start the whole program in this process, run `whileRunning` once its
// start-up is over, and close its window unless the program ended by itself.
void RunWhile(const std::function<void()>& whileRunning) {
  // Start-up is over once the first activation has run and the list it
  // loads has come in.
  QTimer started;
  // With an interval of 0 it fires on each pass of the event loop that RunProgram() starts, and so
  // polls until start-up is over.
  started.setInterval(0);
  QObject::connect(&started, &QTimer::timeout, [&] {
    if (FormMain && (FirstActivation || ShowPending())) return;
    // Stopped before the callback runs. The callback may process events itself, and a further tick
    // would call it a second time.
    started.stop();
    // No window means that the program ended by itself, so there is nothing to run or to close.
    if (!FormMain) return;
    whileRunning();
    FormMain->close();
  });
  started.start();
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    // Turns a program that hangs into a failed test: after 20 seconds it reports and quits the
    // event loop.
    ADD_FAILURE() << "the program did not end";
    QCoreApplication::quit();
  });
  guard.start(20000);
  EXPECT_EQ(RunProgram(), 0);
  // The window must have taken itself out of the global pointer, which later tests check for null.
  EXPECT_EQ(FormMain, nullptr);
}

TEST_F(MainWindowTest, ClosingWritesTheSettingsAndTheNextStartReadsThem) {
  RunWhile([] {
    EXPECT_EQ(FormMain->windowTitle(), kTitle);
    EXPECT_TRUE(FormMain->isVisible());
    EXPECT_EQ(ShowDelay, 3000);
    // Changed while the program runs, so that only the save on closing can bring these values to
    // the next start.
    ShowDelay = 4200;
    Repeat = false;
  });
  auto map = Stored();
  // The full number of stored options. A setting added to or taken from the program changes it.
  EXPECT_EQ(map.size(), 33);
  EXPECT_EQ(map.value(kOptions + QStringLiteral("ShowDelay")), QVariant(4200));

  // A picture to show: an empty list would be at its end at once, and stop the show.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("pictures"))));
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("pictures/p.png"))));
  ParamList = QStringList{dir.filePath(QStringLiteral("pictures")), QStringLiteral("/start")};
  bool seen = false;
  RunWhile([&] {
    seen = true;
    EXPECT_EQ(ShowDelay, 4200);
    EXPECT_FALSE(Repeat);
    EXPECT_TRUE(Timed);
  });
  // RunWhile() does not call the function if the program ends early, and then its checks would be
  // skipped without a failure.
  EXPECT_TRUE(seen);
  map = Stored();
  // The switch "/start" sets the option itself, so it is saved on closing like one chosen by the
  // user.
  EXPECT_EQ(map.value(kOptions + QStringLiteral("Timed")), QVariant(QStringLiteral("1")));
  EXPECT_TRUE(boxes.isEmpty());
}

// A start with a picture on the command line decodes it once, on the worker
// while the window is built; with "/fullscr" the view is never painted at
// another size than full screen's.
TEST_F(MainWindowTest, AStartDecodesItsPictureOnceAndFullScreenComesAtOnce) {
  const QString picture = dir.filePath(QStringLiteral("only.png"));
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(picture, "PNG"));
  QList<QSize> painted;
  // Installed on the application, it sees the events of all objects and notes the size of the view
  // at each paint. It returns false so that the events go on to their targets.
  struct TPaints : QObject {
    QList<QSize>* sizes;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("ImgView1"))
        *sizes << static_cast<QWidget*>(o)->size();
      return false;
    }
  } paints;
  paints.sizes = &painted;
  qApp->installEventFilter(&paints);
  for (const bool full : {false, true}) {
    const char* what = full ? "/fullscr" : "windowed";
    ParamList = QStringList{picture};
    if (full) ParamList << QStringLiteral("/fullscr");
    // Lets earlier work of the loader finish first, so that it does not fall into the counts taken
    // next.
    PictureLoader().WaitIdle();
    const int decodes = PictureDecodeCount(), served = PictureLoader().Served();
    painted.clear();
    // Asks for the picture before the program starts, so the worker can decode it while the window
    // is being built.
    DecodeAheadForStart(picture);
    RunWhile([&] {
      EXPECT_EQ(CurrentFileName, picture) << what;
      EXPECT_EQ(FormMain->ImgView1->Bitmap(), image.convertToFormat(QImage::Format_RGB32)) << what;
      // Served() goes up by one and PictureDecodeCount() stays the same. Together they show that
      // the window took the picture the worker had prepared and did not decode the file itself.
      EXPECT_EQ(PictureLoader().Served() - served, 1) << what << ": decoded while the window was built";
      EXPECT_EQ(PictureDecodeCount(), decodes) << what << ": and not again";
      EXPECT_EQ(FormMain->isFullScreen(), full) << what;
      if (!full) return;
      const QSize screen = FormMain->screen()->geometry().size();
      EXPECT_EQ(FormMain->size(), screen) << what;
      for (const QSize& s : painted) EXPECT_EQ(s, FormMain->ImgView1->size()) << what << ": painted at another size";
    });
  }
  // The filter is a local object, so it is taken off the application before the test goes on to
  // its end.
  qApp->removeEventFilter(&paints);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(MainWindowTest, ScreenSaverPreviewEndsAtOnceWithoutWritingSettings) {
  // The name makes the program a screen saver, with the ending in capitals, and "/p" then asks for
  // a preview. The test calls for the program to end before its window stays open.
  ProgramFileOverride = dir.filePath(QStringLiteral("Lanternova.SCR"));
  ParamList = QStringList{QStringLiteral("/p"), QStringLiteral("4711")};
  bool closedByTest = false;
  // Bound to the test: a later test's window is not this test's to close.
  QObject guard;
  // Fires only if the program is still running after two seconds. It closes the window so that the
  // test fails with a clear result and does not hang.
  QTimer::singleShot(2000, &guard, [&] {
    if (FormMain) {
      closedByTest = true;
      FormMain->close();
    }
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_FALSE(closedByTest);
  EXPECT_TRUE(QFile::exists(store)) << "the store is opened";
  EXPECT_TRUE(Stored().isEmpty()) << "but nothing is written";
}

}  // namespace
