// The main window's commands: keys and their repeat guard, full screen, zoom,
// Options, help and links, and the About and donation dialogs.
#include "app/Commands.h"
#include "app/FormAbout.h"
#include "app/FormDonate.h"
#include "app/FormMain.h"
#include "app/Links.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "imaging/Color.h"
#include "platform/Dialogs.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/LangSupport.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QScreen>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

using namespace lnv;
using namespace lnvtest;

namespace {

// Runs each key from the same starting state and checks delay, Timed and zoom together, so a key
// that acts twice, or also does another key's work, shows up in the numbers.
TEST_F(Commands, EachKeyActsOnceHowEverManyWaysReportIt) {
  TFormMain form;
  ShowActive(form);
  ASSERT_EQ(QApplication::focusWidget(), form.ImgView1);
  // The zoom cases need a picture in the view.
  form.ImgView1->SetBitmap(QImage(40, 30, QImage::Format_RGB32));

  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    int showDelay;
    bool timed;
    double zoom;
  };
  // Each row starts from a delay of 3000 ms, Timed off and 100 percent. A delay step is 500 ms, so
  // a key handled twice would give 4000 or 2000. A zoom step is a factor of the square root of 2,
  // so a doubled step would give 200 or 50. The main + and A leave all three values alone.
  const Case cases[] = {
      {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, 3500, false, 100},
      {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, 2500, false, 100},
      {"Ctrl+Right marked as keypad", Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier, 3500, false, 100},
      {"Down", Qt::Key_Down, {}, 3000, true, 100},
      {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, 3000, true, 100},
      {"pad +", Qt::Key_Plus, Qt::KeypadModifier, 3000, false, 141.42135623730951},
      {"pad -", Qt::Key_Minus, Qt::KeypadModifier, 3000, false, 70.710678118654757},
      {"Ctrl+pad +", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, 3000, false, 141.42135623730951},
      {"main +", Qt::Key_Plus, {}, 3000, false, 100},
      {"A", Qt::Key_A, {}, 3000, false, 100},
  };
  for (const Case& c : cases) {
    ShowDelay = 3000;
    Timed = false;
    form.ImgView1->SetZoom(100);
    // Ends the guard left by the case before; otherwise this key would come within its 100 ms and
    // be dropped.
    form.TimerKeyTimer();
    Press(form.ImgView1, c.key, c.mods);
    EXPECT_EQ(ShowDelay, c.showDelay) << c.what;
    EXPECT_EQ(Timed, c.timed) << c.what;
    EXPECT_NEAR(form.ImgView1->ZoomX(), c.zoom, 1e-9) << c.what;
    // The guard is taken even by a key that has no command, such as A.
    EXPECT_TRUE(form.TimerKey->isActive()) << c.what << ": every key holds the guard";
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(Commands, HeldKeysActAtMostOncePer100Ms) {
  TFormMain form;
  ShowActive(form);
  ShowDelay = 3000;
  // Five Ctrl+Right presses, the guard running out between them.
  for (int i = 0; i < 5; ++i) {
    // Qt reports the Ctrl key as a press of its own first; it must not hold the guard.
    Press(form.ImgView1, Qt::Key_Control, Qt::ControlModifier);
    // Each press adds 500 ms, so five of them take the delay from 3000 to 5500. If the Ctrl press
    // before it held the guard, this one would be dropped and the delay would stay at 3000.
    Press(form.ImgView1, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(form.TimerKey->interval(), 100);
    form.TimerKeyTimer();
  }
  EXPECT_EQ(ShowDelay, 5500);

  // Auto-repeat within one guard period acts once.
  for (int i = 0; i < 6; ++i) Press(form.ImgView1, Qt::Key_Right, Qt::ControlModifier, i > 0);
  // Only the first of the six presses counts: 5500 + 500 = 6000.
  EXPECT_EQ(ShowDelay, 6000);
  // The guard ends by itself, and the next repeat acts again.
  QElapsedTimer t;
  // The wait is limited to 5 seconds, so a guard that never ends fails the next check instead of
  // hanging the test.
  t.start();
  while (form.TimerKey->isActive() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  EXPECT_FALSE(form.TimerKey->isActive());
  Press(form.ImgView1, Qt::Key_Right, Qt::ControlModifier, true);
  EXPECT_EQ(ShowDelay, 6500);
}

// Ctrl+Left takes off 500 ms but does not go below 100, and a delay already under that floor stays
// as it is. Ctrl+Right adds 500 ms from the floor too, 100 to 600.
TEST_F(Commands, ShowDelayStepsAndItsFloor) {
  TFormMain form;
  const struct {
    int from;
    int key;
    int to;
  } cases[] = {
      {3000, Qt::Key_Left, 2500}, {600, Qt::Key_Left, 100}, {100, Qt::Key_Left, 100},
      {50, Qt::Key_Left, 50},  // never raised by the key that lowers it
      {0, Qt::Key_Left, 0},     {100, Qt::Key_Right, 600},
  };
  for (const auto& c : cases) {
    ShowDelay = c.from;
    // Without this the guard from the case before would swallow the key, and the delay would stay
    // at its starting value.
    form.TimerKeyTimer();
    form.FormMainKeyDown(c.key, Qt::ControlModifier);
    EXPECT_EQ(ShowDelay, c.to) << c.from << " " << c.key;
  }
}

TEST_F(Commands, SpecialKeyEventPassesEveryOtherCall) {
  TFormMain form;
  ShowDelay = 1000;
  SkipSpecialKey = false;
  // The guard is ended after each call, so only SkipSpecialKey can hold a call back. Two of the
  // four act, 1000 + 2 * 500 = 2000, and after an even number of calls the flag is back at false.
  for (int i = 0; i < 4; ++i) {
    form.ImgView1SpecialKey(Qt::Key_Right, Qt::ControlModifier);
    form.TimerKeyTimer();
  }
  EXPECT_EQ(ShowDelay, 2000);
  EXPECT_FALSE(SkipSpecialKey);

  // The key event passes only while the guard is off.
  form.ImgView1KeyDown(Qt::Key_Right, Qt::ControlModifier);
  // The second call finds the guard set by the first and does nothing, so the delay grows once,
  // from 2000 to 2500.
  form.ImgView1KeyDown(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(ShowDelay, 2500);
}

// The guard goes by the time since the last key that acted, not by TimerKey's tick:
// a window busy with effect frames handles a key before a tick that was due first.
TEST_F(Commands, TheRepeatGuardGoesByTheClock) {
  TFormMain form;
  ShowActive(form);
  ShowDelay = 3000;
  // Sends the key to whichever widget has the focus, so it takes Qt's normal path through the
  // window and its view, not a direct call of a handler.
  auto ctrlRight = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier); };

  // The thread busy past the guard's 100 ms; the key that comes then acts, though
  // the tick that ends TimerKey has not been handled yet.
  ctrlRight();
  ASSERT_EQ(ShowDelay, 3500);
  QElapsedTimer sinceKey;
  sinceKey.start();
  bool busyDone = false, tickPending = false;
  // Queued, so the body runs inside the event loop. While it sleeps there the thread handles no
  // timer event, which leaves TimerKey's tick waiting when the second key is sent.
  QMetaObject::invokeMethod(
      &form,
      [&] {
        while (sinceKey.elapsed() < 150) QThread::msleep(5);
        // Read before the key is sent, because a key that acts starts the guard again and would
        // make the timer active in either case.
        tickPending = form.TimerKey->isActive();
        ctrlRight();
        busyDone = true;
      },
      Qt::QueuedConnection);
  // The long limit only matters if the queued call never runs; on a slow machine the wait simply
  // takes longer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return busyDone; }, 60000));
  EXPECT_TRUE(tickPending) << "the key came before TimerKey's tick";
  EXPECT_EQ(ShowDelay, 4000) << "a key 150 ms after the last acts";

  // On a clock of the test's own: within 100 ms a key is dropped, at 100 ms it acts.
  uint32_t now = 5000;
  // The source holds a reference to the local now, so it has to be taken out again before the test
  // returns, as is done at the end.
  SetTickSourceForTesting([&now] { return now; });
  // Ends the guard that was started under the other clock, so the next key acts at tick 5000
  // whatever the real time was.
  form.TimerKeyTimer();
  ctrlRight();
  EXPECT_EQ(ShowDelay, 4500);
  // The guard started at 5000. At 5099 both a fresh press and an auto-repeat are dropped; one tick
  // later, at 5100, the full 100 ms have passed and the key acts.
  now += 99;
  ctrlRight();
  Press(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier, true);
  EXPECT_EQ(ShowDelay, 4500) << "keys within 100 ms of the last are dropped";
  now += 1;
  ctrlRight();
  EXPECT_EQ(ShowDelay, 5000) << "the key 100 ms after the last acts, its tick still to come";

  // One press acts once, also when acting on it takes longer than the guard: the
  // view's own key events for the same press follow the window's preview late.
  struct TSlowPress : QObject {
    // Points at the test's clock, which outlives the filter.
    uint32_t* now;
    // Moves the clock on by 150 ms whenever a key press reaches the view, as if handling it had
    // taken that long. By the time the view passes on its own key events, the guard looks expired
    // by the clock. Returning false lets the event continue to the view.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) *now += 150;
      return false;
    }
  } slow;
  slow.now = &now;
  form.ImgView1->installEventFilter(&slow);
  // Lets the guard of the previous key run out, so this press is free to act. The delay then has
  // to go from 5000 to 5500 and not to 6000.
  now += 100;
  ctrlRight();
  form.ImgView1->removeEventFilter(&slow);
  EXPECT_EQ(ShowDelay, 5500) << "one press, one step";
  // An empty function removes the source, which would otherwise refer to a variable that is gone
  // and carry over into later tests.
  SetTickSourceForTesting({});
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// A window whose view runs a transition until it is aborted.
class TransitionForm : public TFormMain {
 public:
  // Set by the test and cleared by AbortTransition, so the form sees the transition end as soon as
  // it asks for it.
  bool running = false;
  int aborts = 0;
  bool GetTransitionRunning() override { return running; }
  void AbortTransition() override {
    ++aborts;
    running = false;
  }
};

// Goes through full screen by toolbar button, Esc and popup item. The position and size from
// before must be kept in the Normal variables and come back each time; only in the normal window
// does Esc close the form.
TEST_F(Commands, EscClosesTheWindowOrLeavesFullScreen) {
  TransitionForm form;
  ShowActive(form);
  form.move(40, 30);
  form.resize(640, 480);
  // Makes the form believe that a transition runs, so that the full screen command has something
  // to abort.
  form.running = true;
  form.EnableSlideButtons();
  form.ButtonFullscr->trigger();
  EXPECT_EQ(form.aborts, 1) << "a running transition is aborted first";
  EXPECT_TRUE(form.TBToolbar1->isHidden());
  EXPECT_TRUE(form.isFullScreen());
  // The bounds are stored on the way in; the way back takes them from these globals.
  EXPECT_EQ(QPoint(NormalLeft, NormalTop), QPoint(40, 30));
  EXPECT_EQ(QSize(NormalWidth, NormalHeight), QSize(640, 480));
  EXPECT_EQ(QApplication::focusWidget(), form.ImgView1);

  // Entering full screen was no key press, but a guard left by an earlier key would drop the Esc.
  form.TimerKeyTimer();
  Press(form.ImgView1, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.isFullScreen());
  EXPECT_FALSE(form.TBToolbar1->isHidden());
  EXPECT_EQ(form.pos(), QPoint(40, 30));
  EXPECT_EQ(form.size(), QSize(640, 480));

  // The popup item goes in and out the same way.
  form.FullNormalScreen->trigger();
  EXPECT_TRUE(form.TBToolbar1->isHidden());
  form.FullNormalScreen->trigger();
  EXPECT_FALSE(form.TBToolbar1->isHidden());
  EXPECT_EQ(form.size(), QSize(640, 480));

  form.TimerKeyTimer();
  Press(form.ImgView1, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible()) << "Esc in the normal window closes it";
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(Commands, OnlyFullScreenHidesTheToolbar) {
  TFormMain form;
  ShowActive(form);
  // Qt's own menu of the toolbar areas, which could hide the toolbar, does not open.
  const QPoint at(5, form.TBToolbar1->height() / 2);
  // The menu could be opened from the toolbar itself or from the window around it, so the same
  // spot is tried on both, converted to each widget's own coordinates.
  for (QWidget* w : {static_cast<QWidget*>(form.TBToolbar1), static_cast<QWidget*>(&form)}) {
    const QPoint local = w == &form ? form.TBToolbar1->mapTo(&form, at) : at;
    QContextMenuEvent e(QContextMenuEvent::Mouse, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &e);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << qPrintable(w->objectName());
    // Closes a menu that did open, so that a failure for one widget does not spoil the check of
    // the other.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  EXPECT_FALSE(form.TBToolbar1->isHidden());
  form.TimerKeyTimer();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible()) << "Esc closes the normal window";
}

TEST_F(Commands, TurnsAddUpAndOutliveFullScreen) {
  // Red on the left, blue on the right.
  QImage wide(40, 20, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) wide.setPixel(x, y, qRgb(255, 0, 0));
  // The two colours make the direction visible. A half turn keeps the size of 40 x 20 and only
  // swaps the sides.
  const QString picture = File("wide.png", wide);
  TFormMain form;
  ShowActive(form);
  PictureList = QStringList{picture, File("other.png")};
  CurrentIndex = 0;
  form.EnableSlideButtons();
  ShowSlide();
  // The slide appears asynchronously, so each command that shows it again is followed by a wait
  // before the pixels are read.
  ASSERT_TRUE(lnvtest::WaitForShow());
  // Column 37 lies in the right half, 20 to 39, which is blue in the file, so red there means a
  // half turn. The size is compared first because a quarter turn would give 20 x 40, where column
  // 37 does not exist.
  auto redOnTheRight = [&] {
    const QImage& shown = form.ImgView1->Bitmap();
    return shown.size() == QSize(40, 20) && shown.pixel(37, 10) == qRgb(255, 0, 0);
  };
  for (int i = 0; i < 2; ++i) {
    form.Rotate90cw_1->trigger();
    ASSERT_TRUE(lnvtest::WaitForShow());
  }
  // Field 1 of the list entry holds the turn and field 0 the path. The turns add up in the entry
  // itself, so the picture can be shown again from there with the same turn.
  EXPECT_EQ(GetListField(PictureList[0], 1), QStringLiteral("p180")) << "two quarter turns: a half turn";
  EXPECT_TRUE(redOnTheRight());
  form.FullNormalScreen->trigger();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_TRUE(form.isFullScreen());
  EXPECT_TRUE(redOnTheRight()) << "full screen shows the entry as it is turned";
  form.FullNormalScreen->trigger();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_FALSE(form.isFullScreen());
  EXPECT_TRUE(redOnTheRight()) << "and so does the way back";
  EXPECT_EQ(GetListField(PictureList[0], 1), QStringLiteral("p180"));
  EXPECT_EQ(GetListField(PictureList[0], 0), picture);
  // "Rotate 0": the picture as it was read, on screen and in the entry.
  form.Rotate0->trigger();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(form.ImgView1->Bitmap().pixel(2, 10), qRgb(255, 0, 0));
  EXPECT_TRUE(GetListField(PictureList[0], 1).isEmpty());
}

TEST_F(Commands, FullScreenAndBackEndWhereTheyStartedAndInsideTheScreen) {
  TFormMain form;
  ShowActive(form);
  PictureList = QStringList{File("f1.png")};
  CurrentIndex = 0;
  form.EnableSlideButtons();
  form.move(40, 30);
  form.resize(640, 480);
  // The frame is compared as well as the inner position and size, since a window put back by the
  // wrong one of the two would shift by the width of its border.
  const QRect start = form.frameGeometry();
  // Several trips, so that a small shift on each one adds up and is noticed.
  for (int trip = 0; trip < 4; ++trip) {
    form.FullNormalScreen->trigger();
    EXPECT_TRUE(form.isFullScreen()) << trip;
    form.TimerKeyTimer();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.isFullScreen()) << trip;
    EXPECT_EQ(form.frameGeometry(), start) << trip;
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(40, 30, 640, 480)) << trip;
  }
  // Bounds to come back to that no longer fit (a smaller screen meanwhile) come inside it.
  const QRect area = form.screen()->availableGeometry();
  form.FullNormalScreen->trigger();
  // Set only after entering full screen, because entering stores the current bounds over them. The
  // left edge is 100 pixels from the right side, the top 50 above the area, and the width 300 more
  // than fits, so both position and size have to give way; the height fits and stays at 200.
  NormalLeft = area.right() - 100;
  NormalTop = area.top() - 50;
  NormalWidth = area.width() + 300;
  NormalHeight = 200;
  form.FullNormalScreenClick();
  EXPECT_TRUE(area.contains(form.frameGeometry())) << qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form.x()).arg(form.y()).arg(form.width()).arg(form.height()));
  EXPECT_EQ(form.height(), 200) << "a size that fits is kept";
  EXPECT_EQ(form.frameGeometry().top(), area.top());
  form.close();
}


TEST_F(Commands, ZoomStepsHundredPercentAndFit) {
  TFormMain form;
  ShowActive(form);
  form.resize(640, 480);
  TImgView* view = form.ImgView1;
  view->SetBitmap(QImage(100, 50, QImage::Format_RGB32));
  view->SetZoom(100);

  // Each step multiplies by the square root of 2, so two steps from 100 give 200, and one step
  // back gives 141.42.
  form.ZoomIn1->trigger();
  form.ZoomIn1->trigger();
  EXPECT_NEAR(view->ZoomX(), 200, 1e-9);
  // The hand appears above 100 percent; at 100 and below the arrow stays, as the checks further
  // down show.
  EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
  form.ZoomOut1->trigger();
  EXPECT_NEAR(view->ZoomX(), 141.42135623730951, 1e-9);
  form.Zoom1001->trigger();
  EXPECT_EQ(view->ZoomX(), 100);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

  // A fitted picture zooms from the size it is shown at; the fit is off after.
  view->SetBitmap(QImage(4000, 2000, QImage::Format_RGB32));
  view->SetAutoShrink(true);
  const double fitted = view->ZoomX();
  // Makes sure that the picture really was shrunk; at 100 percent the next check could not tell a
  // step from the fitted size from a step from full size.
  ASSERT_LT(fitted, 50);
  form.ZoomIn1->trigger();
  EXPECT_FALSE(view->AutoShrink());
  EXPECT_FALSE(view->AutoStretch());
  EXPECT_NEAR(view->ZoomX(), fitted * 1.4142135623730951, 1e-9);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

  // Fit enlarges a small picture too.
  view->SetBitmap(QImage(40, 20, QImage::Format_RGB32));
  // Switched on beforehand to show that Fit turns it off and leaves a fixed zoom in its place.
  view->SetAutoStretch(true);
  form.FitImage1->trigger();
  EXPECT_FALSE(view->AutoStretch());
  // The smaller of the two ratios wins, so the whole picture stays visible. In a view of 600 x 400
  // the 40 x 20 picture would give 1500 and 2000, and the zoom would be 1500.
  EXPECT_NEAR(view->ZoomX(), std::min(view->width() * 100.0 / 40, view->height() * 100.0 / 20), 1e-9);
  EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
}


// The command saves the window bounds and stops the timer before the dialog, and afterwards
// applies the settings as they then are. It does so whatever the dialog returns, which is why the
// test changes the settings and still answers Rejected.
TEST_F(Commands, OptionsRunsItsStepsAroundTheDialogEvenWhenCancelled) {
  TFormMain form;
  ShowActive(form);
  form.move(60, 70);
  form.resize(700, 500);
  ShowThePromptBar = true;
  form.PromptBar1->show();
  BackgroundImage = false;
  // Ten seconds, so the timer is surely running when the command starts and does not fire during
  // the test.
  form.Timer1->start(10000);
  const QString german = program + QStringLiteral("/German.lng");
  ASSERT_TRUE(QFile::copy(lnvtest::resourceFile("German.lng"), german));
  // QFile::copy also copies the permissions, so a read-only source would leave a read-only copy in
  // the program directory.
  QFile::setPermissions(german, QFile::ReadOwner | QFile::WriteOwner);

  bool seen = false;
  // Called with the dialog in place of a user; the value it returns is the result of the modal
  // show.
  modal = [&](QDialog& d) {
    seen = true;
    EXPECT_EQ(d.objectName(), QStringLiteral("FormOptions"));
    EXPECT_EQ(d.parentWidget(), &form);
    EXPECT_FALSE(form.Timer1->isActive());
    // The globals already hold the bounds of the window here, so the dialog works on where the
    // window is now and not on values from an earlier save.
    EXPECT_EQ(QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight), QRect(60, 70, 700, 500));
    EXPECT_EQ(WindowState, 0);
    // From here on the settings are changed as the dialog could change them. Each one has a
    // visible effect that is checked after the command returns.
    WindowLeft = 20;
    WindowTop = 25;
    WindowWidth = 500;
    WindowHeight = 400;
    ShowThePromptBar = false;
    BackgroundColor = RGBColor(9, 8, 7);
    Language = QStringLiteral("German.lng");
    return int(QDialog::Rejected);
  };
  form.ButtonOptions->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(form.pos(), QPoint(20, 25));
  EXPECT_EQ(form.size(), QSize(500, 400));
  EXPECT_FALSE(form.PromptBar1->isVisible());
  EXPECT_EQ(form.ImgView1->Background(), RGBColor(9, 8, 7));
  // The new language reaches the main window without a restart.
  EXPECT_EQ(form.ButtonOpen->text(), u"Ordner öffnen"_qs);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
  form.close();
}

TEST_F(Commands, AboutShowsTheVersionAndThisYearAndOpensItsLinks) {
  TFormMain form;
  VersionText = QStringLiteral("7.3.1 (test build)");
  {
    // The inner block destroys this dialog before the form opens another one through the menu.
    TFormAbout about(&form);
    EXPECT_EQ(about.objectName(), QStringLiteral("FormAbout"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Lanternova"));
    EXPECT_EQ(about.Label4->text(), VersionText);
    // Only the end of the text is compared, a hyphen and the current year, so the test stays valid
    // from year to year.
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(about.Label5->text().endsWith(u'-' + year)) << about.Label5->text().toStdString();
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    EXPECT_TRUE(about.BitBtnOk->isDefault());
    Click(about.Label7);
    Click(about.Label9);
    // The whole list is compared, so each click must open exactly one address, in this order.
    EXPECT_EQ(opened, (QList<QUrl>{ProductPageUrl(VersionText), SupportMailUrl(VersionText)}));
  }

  // Through the Help menu: translated, shown modally, freed after.
  UseLanguage(form, "German.lng");
  VersionText = QStringLiteral(LNV_VERSION_TEXT);
  // A QPointer becomes null when its object is deleted, which lets the test see after the command
  // that the dialog was freed.
  QPointer<QDialog> shown;
  modal = [&](QDialog& d) {
    shown = &d;
    auto* about = qobject_cast<TFormAbout*>(&d);
    EXPECT_NE(about, nullptr);
    EXPECT_EQ(d.parentWidget(), &form);
    EXPECT_EQ(d.windowTitle(), u"Über"_qs);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Produktname :"));
    // EXPECT does not stop the function, so a dialog of another type has to be kept away from the
    // lines that read its members.
    if (about) {
      EXPECT_EQ(about->Label4->text(), QStringLiteral(LNV_VERSION_TEXT));
      EXPECT_NE(about->Label4->text(), QStringLiteral("2.0"));
      about->BitBtnOk->click();
      EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    return d.result();
  };
  form.About1->trigger();
  EXPECT_TRUE(modal != nullptr);
  EXPECT_TRUE(shown.isNull()) << "freed after its modal show";
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// Works through the whole dialog inside one modal show: the three amounts each open their page and
// leave the dialog open, and only Close ends it. The addresses are compared afterwards with those
// from DonationUrl.
TEST_F(Commands, DonationButtonsOpenTheirCheckoutUntilClose) {
  TFormMain form;
  QPointer<QDialog> shown;
  modal = [&](QDialog& d) {
    shown = &d;
    auto* donate = qobject_cast<TFormDonate*>(&d);
    EXPECT_NE(donate, nullptr);
    // ASSERT cannot be used here, because it returns without a value and this function has to
    // return a result.
    if (!donate) return 0;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Make a Donation"));
    EXPECT_TRUE(donate->Memo1->isReadOnly());
    EXPECT_TRUE(donate->Memo1->toPlainText().contains(QStringLiteral("Lanternova")));
    EXPECT_EQ(donate->Button3->text(), QStringLiteral("Make a Donation - USD 3"));
    EXPECT_EQ(donate->Button5->text(), QStringLiteral("Make a Donation - USD 5"));
    EXPECT_EQ(donate->Button10->text(), QStringLiteral("Make a Donation - USD 10"));
    EXPECT_EQ(donate->BitBtn1->text(), QStringLiteral("Close"));
    EXPECT_TRUE(donate->BitBtn1->isDefault());
    bool finished = false;
    // Set by the finished signal, so it shows the moment the dialog ends and not just whether it
    // is visible.
    QObject::connect(&d, &QDialog::finished, [&] { finished = true; });
    donate->Button3->click();
    // The second click on the same button must open the page again, so a button is not used up by
    // its first click.
    donate->Button3->click();
    donate->Button5->click();
    donate->Button10->click();
    EXPECT_FALSE(finished) << "the buttons leave the dialog open";
    donate->BitBtn1->click();
    EXPECT_TRUE(finished);
    return d.result();
  };
  form.Donate1->trigger();
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(opened, (QList<QUrl>{DonationUrl(3), DonationUrl(3), DonationUrl(5), DonationUrl(10)}));
  for (const QUrl& u : opened) {
    // The three addresses share their path, quantity and cart values; the amount is told apart
    // only by what differs between them, which the two comparisons after the loop require.
    EXPECT_EQ(u.path(), QStringLiteral("/order/checkout.php"));
    const QUrlQuery q(u);
    EXPECT_FALSE(q.queryItemValue(QStringLiteral("PRODS")).isEmpty());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("QTY")), QStringLiteral("1"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("CART")), QStringLiteral("2"));
  }
  EXPECT_NE(DonationUrl(3), DonationUrl(5));
  EXPECT_NE(DonationUrl(5), DonationUrl(10));
  // An amount without a button gives an empty address instead of one for a neighbouring amount.
  EXPECT_TRUE(DonationUrl(4).isEmpty());

  // The donation item blinks between its two pictures.
  EXPECT_EQ(TFormMain::ImageIndex(form.Donate1), 23);
  form.TimerDonateTimer();
  EXPECT_EQ(TFormMain::ImageIndex(form.Donate1), 25);
  form.TimerDonateTimer();
  EXPECT_EQ(TFormMain::ImageIndex(form.Donate1), 23);
}

TEST(Links, VersionTextCannotChangeWhatIsOpened) {
  const QString host = QUrl(QString::fromLatin1(Links.WebSite)).host();
  // The third text holds characters that have a meaning in an address. Left as they are, & would
  // begin a second query item, # would cut off the rest as a fragment, and %41 would be read as A.
  // The last one is empty, and the addresses must still be complete.
  for (const char* v : {"1.0.0.1", "2 beta (x)", "1&cc=other@elsewhere.example#top?%41+", ""}) {
    const QString version = QString::fromUtf8(v);
    const QUrl mail = SupportMailUrl(version);
    EXPECT_TRUE(mail.isValid()) << v;
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QString::fromLatin1(Links.SupportMail)) << v;
    EXPECT_FALSE(mail.hasFragment()) << v;
    const QUrlQuery mq(mail);
    // Just one item means that the & in the version was encoded and did not split the query.
    EXPECT_EQ(mq.queryItems().size(), 1) << v;
    // Decoded, the subject must give back the version character for character, so it is encoded
    // exactly once.
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Feedback (Lanternova ") + version + u')')
        << v;
    // The subject itself contains a space before the bracket, so this fails for each version if
    // spaces are not encoded.
    EXPECT_FALSE(mail.toEncoded().contains(' ')) << v;

    const QUrl page = ProductPageUrl(version);
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_EQ(page.host(), host);
    EXPECT_EQ(page.path(), QStringLiteral("/lanternova.htm"));
    EXPECT_FALSE(page.hasFragment()) << v;
    const QUrlQuery pq(page);
    EXPECT_EQ(pq.queryItems().size(), 1) << v;
    EXPECT_EQ(pq.queryItemValue(QStringLiteral("clickfrom"), QUrl::FullyDecoded),
              QStringLiteral("lanternova_") + version)
        << v;
  }
  // An ordinary version passes through unchanged, here written out as the complete address.
  EXPECT_EQ(ProductPageUrl(QStringLiteral("1.2")).toString(),
            QString::fromLatin1(Links.WebSite) + QStringLiteral("lanternova.htm?clickfrom=lanternova_1.2"));
  EXPECT_EQ(CompareUrl().host(), host);
  EXPECT_EQ(CompareUrl().path(), QStringLiteral("/lanternova.htm"));
  EXPECT_EQ(CompareUrl().fragment(), QStringLiteral("compare"));
}

TEST_F(Commands, MenuLinksAndTheHelpFile) {
  TFormMain form;
  form.TBEmailus->trigger();
  form.TBWebpage->trigger();
  form.Compare1->trigger();
  EXPECT_EQ(opened, (QList<QUrl>{SupportMailUrl(VersionText), ProductPageUrl(VersionText), CompareUrl()}));

  // Help: the program's name with ".html"; without that page nothing happens.
  opened.clear();
  form.Content1->trigger();
  EXPECT_TRUE(opened.isEmpty());
  // The extension is replaced, not appended, so Lanternova.exe gives Lanternova.html.
  ProgramFileOverride = program + QStringLiteral("/Lanternova.exe");
  EXPECT_EQ(HelpFileName(), program + QStringLiteral("/Lanternova.html"));

  // The build puts the page beside the program, and F1 and Content hand it to the desktop.
  ProgramFileOverride = lnvtest::programDir() + QStringLiteral("/lanternova");
  const QString help = lnvtest::programDir() + QStringLiteral("/lanternova.html");
  // Stops here if the page is not beside the program; the help commands would then open nothing
  // and the list below could not match.
  ASSERT_TRUE(QFileInfo(help).isFile());
  ShowActive(form);
  // F1 goes through the same guard as the other keys, so it has to be free first.
  form.TimerKeyTimer();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  form.Content1->trigger();
  // One entry comes from F1 and one from the menu item.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(help), QUrl::fromLocalFile(help)}));
  EXPECT_TRUE(boxes.isEmpty());
}

// The help page's table of the window names every item of the toolbar that the user sees.
TEST_F(Commands, TheHelpPageNamesEveryToolbarItem) {
  QFile page(lnvtest::programDir() + QStringLiteral("/lanternova.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  const qsizetype from = html.indexOf(QStringLiteral("<h2 id=\"window\">"));
  const qsizetype to = html.indexOf(QStringLiteral("</table>"), from);
  // Both marks have to be found, in this order, before the text between them is cut out. The
  // search for the table's end starts at the heading, so other tables on the page are left out.
  ASSERT_TRUE(from >= 0 && to > from);
  QStringList named;
  // Takes the text of the first cell in a row. The cell must hold plain text, since a tag inside
  // it would end the match before the closing mark.
  static const QRegularExpression item(QStringLiteral("<tr><td>([^<]*)</td>"));
  for (auto m = item.globalMatch(html.mid(from, to - from)); m.hasNext();) named << m.next().captured(1);
  TFormMain form;
  for (QAction* a : form.TBToolbar1->actions()) {
    // Separators have no text, and hidden items need no entry in the help.
    if (a->isSeparator() || !a->isVisible()) continue;
    const bool found = std::any_of(named.begin(), named.end(), [&](const QString& n) {
      // One cell may name several items, split at a comma or slash with any spaces around it: a
      // cell "A, B / C" gives A, B and C. The text of the item must equal a whole part, so a
      // longer name that merely contains it does not count.
      return n.split(QRegularExpression(QStringLiteral("\\s*[,/]\\s*"))).contains(a->text());
    });
    EXPECT_TRUE(found) << a->text().toStdString() << " is not in " << named.join(u'|').toStdString();
  }
}

}  // namespace

namespace {

// The keys that move the show, on a list of three pictures that wraps around.
TEST_F(Commands, MoveKeysAndTheirModifiers) {
  TFormMain form;
  ShowActive(form);
  QStringList list;
  for (const char* n : {"m1.png", "m2.png", "m3.png"}) list << File(n);
  PictureList = list;
  // With Repeat on, a step past the last picture goes to the first, and a step back from the first
  // goes to the last.
  Repeat = true;
  CurrentIndex = 0;
  // The rows build on each other, because the index is not reset between them: Right gives 1,
  // Space 2, and Ctrl+Shift+Right wraps to 0. Ctrl with an arrow alone changes the delay and not
  // the picture, so those rows repeat the index of the row before. Changing the order of the rows
  // changes the expected numbers.
  const struct {
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    int index;
  } cases[] = {
      {"Right", Qt::Key_Right, {}, 1},
      {"Space", Qt::Key_Space, {}, 2},
      {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {"Alt+Right", Qt::Key_Right, Qt::AltModifier, 1},
      {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, 1},
      {"Left", Qt::Key_Left, {}, 0},
      {"Backspace", Qt::Key_Backspace, {}, 2},
      {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, 1},
  };
  for (const auto& c : cases) {
    form.TimerKeyTimer();
    Press(form.ImgView1, c.key, c.mods);
    // The index has moved as soon as the key is handled, while the picture follows later; the name
    // of the file is therefore compared only after the wait.
    EXPECT_EQ(CurrentIndex, c.index) << c.what;
    ASSERT_TRUE(lnvtest::WaitForShow()) << c.what;
    EXPECT_EQ(CurrentFileName, list[c.index]) << c.what;
  }
  // A held arrow moves once per guard period.
  form.TimerKeyTimer();
  // The first press moves from 1 to 2 and the four repeats are dropped. If they acted too, five
  // steps on three pictures would end at index 0.
  for (int i = 0; i < 5; ++i) Press(form.ImgView1, Qt::Key_Right, {}, i > 0);
  EXPECT_EQ(CurrentIndex, 2);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(Commands, LeavingFullScreenBringsStartStopInLineWithTimed) {
  TFormMain form;
  ShowActive(form);
  PictureList = QStringList{File("s1.png"), File("s2.png")};
  CurrentIndex = 0;
  form.EnableSlideButtons();
  form.ButtonFullscrClick();
  // Puts Timed and the button's caption at odds on purpose. On leaving full screen Timed decides:
  // the caption becomes Stop and the slide timer runs.
  Timed = true;
  form.ButtonStart->setText(QStringLiteral("Start"));
  form.FullNormalScreenClick();
  EXPECT_EQ(form.ButtonStart->text(), QStringLiteral("Stop"));
  EXPECT_TRUE(Timed);
  EXPECT_TRUE(form.Timer1->isActive());

  // The Options command stops the slide timer around its dialog and arms it again.
  modal = [&](QDialog&) {
    EXPECT_FALSE(form.Timer1->isActive());
    return int(QDialog::Accepted);
  };
  form.ButtonOptionsClick();
  EXPECT_TRUE(form.Timer1->isActive());
  form.Timer1->stop();
}

}  // namespace
