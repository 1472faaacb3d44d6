// The image view's transition operations on a real view (off-screen platform):
// capture, run, abort, the stop event, the paint lock, and the main window's
// close during a transition.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/FormMain.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "view/ImgView.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionList.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

namespace lnv {
// Reads the view's fields directly, since asking through the view can change what is asked about:
// GetTransitionTiming, for one, creates the engine. Engine returns null as long as the view has
// not made one, so a test must know there is an engine before it calls through the pointer.
struct TImgViewTransitionProbe {
  static TPVTransitionEffects* Engine(TImgView& v) { return v.fTransition.get(); }
  static int Duration(const TImgView& v) { return v.fTransitionDuration; }
  static TPVTransitionType Effect(const TImgView& v) { return v.fTransitionEffect; }
};
}  // namespace lnv

using namespace lnv;
using Probe = TImgViewTransitionProbe;

namespace {

// The number changes red by 90 for each step and picks blue 30 for picture 0 and 220 for the
// others, so two different pictures differ in every pixel. At (10, 4) picture 0 has 90, 20, 30,
// picture 1 has 180, 20, 220 and picture 2 has 14, 20, 220, as 270 wraps to 14.
QImage Picture(int w, int h, int which) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 9 + which * 90) & 255, (y * 5) & 255, which ? 220 : 30));
  return img;
}

// The sizes are compared first, which keeps the pixel reads of b in range. The mask drops the
// alpha byte, so images that differ in nothing but alpha count as the same.
bool Same(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) return false;
  return true;
}

// What a view shows now, rendered by its own renderer.
QImage RenderedOf(TImgView& v) {
  // The image has the view's own size, so that it can be compared pixel by pixel with ScreenOf.
  // The two may differ during a run, when the screen shows a frame of the effect; after a run they
  // must agree.
  QImage img(v.width(), v.height(), QImage::Format_RGB32);
  v.PaintToEx(img);
  return img;
}
// What is on the screen.
QImage ScreenOf(TImgView& v) { return v.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Time stands still here unless a test moves it: the tick source returns the member now, and Tick
// both advances it and asks the engine for a frame. Effects of any length therefore run without
// waiting and stop at an exact millisecond.
class ViewTransitions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tick source reads a member of this fixture, so it must be taken away again before the
    // fixture is destroyed.
    SetTickSourceForTesting([this] { return now; });
    lnvtest::RecordBoxes(boxes);
    view.resize(64, 48);
    view.SetBackgroundStyle(pvbsGradient);
    view.SetBackground(16764315);
    view.SetBitmap(Picture(40, 30, 0));
    view.show();
  }
  void TearDown() override {
    // The clock hook refers to now and the dialog hook records into boxes. Both members are
    // destroyed before view, which is declared first, so the hooks have to go here and not be left
    // to the destructors.
    SetTickSourceForTesting({});
    SetDialogHookForTesting({});
  }

  QImage Rendered() { return RenderedOf(view); }
  QImage Screen() { return ScreenOf(view); }
  // Besides counting, the handler checks the state at the moment of the event: the run must
  // already be over and the paint lock released when the stop is reported. It adds to stops
  // without clearing it, so a test that loops must reset the count itself.
  void CountStops() {
    view.SetOnTransitionStop([this](QObject* sender) {
      ++stops;
      EXPECT_EQ(sender, &view);
      EXPECT_FALSE(view.TransitionRunning());
      EXPECT_EQ(view.PaintLockCount(), 0);
    });
  }
  // One slide change as the show makes it: capture, new picture, run.
  void SlideChange(int which, TPVTransitionType effect, int duration) {
    // The order matters: the capture takes the source shot from what is on the screen, so it has
    // to come before the new picture is set. Without it the run does not start at all.
    view.PrepareTransition();
    view.SetBitmap(Picture(40, 30, which));
    view.RunTransition(effect, duration);
  }
  // The clock moves first, so the frame is drawn for the new time. Tick(0) draws the first frame
  // of a run just started. The engine must exist by then, as the pointer is not checked.
  void Tick(uint32_t ms) {
    now += ms;
    Probe::Engine(view)->TimerEvent();
  }

  TImgView view;
  uint32_t now = 70000;
  int stops = 0;
  QStringList boxes;
};

TEST_F(ViewTransitions, AFreshViewHasNoEngineUntilItNeedsOne) {
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_FALSE(view.GetOnTransitionStop());
  EXPECT_FALSE(view.GetOnTransitionStep());
  EXPECT_FALSE(view.GetOnTransitionPaint());
  // Neither the getters above nor an abort with nothing to stop may create the engine, which the
  // null check below confirms.
  view.AbortTransition();
  EXPECT_EQ(Probe::Engine(view), nullptr);
  EXPECT_EQ(Probe::Duration(view), 1000);
  EXPECT_EQ(Probe::Effect(view), pvttNone);
  // This getter is what creates the engine, so it has to stay below the null check and above the
  // one that expects an engine.
  EXPECT_EQ(view.GetTransitionTiming(), pvttLinear);
  EXPECT_NE(Probe::Engine(view), nullptr);

  TImgView other;
  // Setting a handler creates the engine as well, even though no transition was asked for.
  other.SetOnTransitionStop([](QObject*) {});
  EXPECT_NE(Probe::Engine(other), nullptr);
  EXPECT_TRUE(other.GetOnTransitionStop());
}

TEST_F(ViewTransitions, SlideChangeRunsUnderOneLockAndEndsOnTheNewPicture) {
  CountStops();
  const QImage before = Rendered();
  view.PrepareTransition();
  EXPECT_TRUE(Same(Probe::Engine(view)->SourceShot(), Screen())) << "the source shot is the screen";
  EXPECT_TRUE(Same(Probe::Engine(view)->SourceShot(), before));
  view.SetBitmap(Picture(40, 30, 1));
  view.RunTransition(pvttExpandFromLeft, 100);
  EXPECT_TRUE(view.TransitionRunning());
  EXPECT_EQ(view.PaintLockCount(), 1);
  // The effect passed to RunTransition belongs to that run alone; the view's own effect setting
  // stays as it was.
  EXPECT_EQ(Probe::Effect(view), pvttNone);
  EXPECT_EQ(Probe::Engine(view)->Background(), QColor::fromRgb(ColorToRGB(16764315)));
  // The addresses are compared, not the pixels: the engine works on the view's own bitmap rather
  // than on a copy of it.
  EXPECT_EQ(Probe::Engine(view)->FullImage(), &view.Bitmap());

  Tick(0);
  EXPECT_TRUE(Same(Screen(), before)) << "the first frame is the before picture";
  EXPECT_EQ(stops, 0);
  // The clock has now moved 100 ms since the start, the whole duration, so this one tick ends the
  // run, reports the stop and releases the lock.
  Tick(100);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(view.PaintLockCount(), 0);
  EXPECT_TRUE(Same(Screen(), Rendered())) << "the screen ends on the new picture";
  EXPECT_FALSE(Same(Screen(), before));
}

TEST_F(ViewTransitions, RunsThatDoNotStart) {
  struct Case {
    const char* what;
    std::function<void(TImgView&)> run;
  };
  // None of these may report a stop, since the event belongs to a run that began. The new picture
  // must still reach the screen, so a refused run may not leave the paint lock held.
  const std::vector<Case> cases = {
      {"no effect",
       [](TImgView& v) {
         v.PrepareTransition();
         v.SetBitmap(Picture(40, 30, 1));
         v.RunTransition(pvttNone, 100);
       }},
      {"no capture first",
       [](TImgView& v) {
         v.SetBitmap(Picture(40, 30, 1));
         v.RunTransition(pvttExpandFromLeft, 100);
       }},
      // The view was resized between the capture and the run.
      {"resized meanwhile",
       [](TImgView& v) {
         // The shot is taken at 64 x 48 but the view is 80 x 60 when the run is asked for, so the
         // shot no longer fits.
         v.PrepareTransition();
         v.resize(80, 60);
         v.SetBitmap(Picture(40, 30, 1));
         v.RunTransition(pvttExpandFromLeft, 100);
       }},
  };
  for (const Case& c : cases) {
    // A new view for each case keeps a capture made by one case from serving the next, which would
    // spoil "no capture first".
    TImgView v;
    v.resize(64, 48);
    v.SetBitmap(Picture(40, 30, 0));
    v.show();
    int stopped = 0;
    v.SetOnTransitionStop([&](QObject*) { ++stopped; });
    c.run(v);
    EXPECT_FALSE(v.TransitionRunning()) << c.what;
    EXPECT_EQ(v.PaintLockCount(), 0) << c.what;
    EXPECT_EQ(stopped, 0) << c.what;
    EXPECT_TRUE(Same(ScreenOf(v), RenderedOf(v))) << c.what << ": the view shows the new picture";
  }
}

TEST_F(ViewTransitions, EmptyClientAreaDoesNothing) {
  // One side of zero is enough to make the area empty. The capture and the run then return before
  // an engine is even created.
  view.resize(0, 30);
  view.PrepareTransition();
  view.RunTransition(pvttExpandFromLeft, 100);
  EXPECT_EQ(Probe::Engine(view), nullptr);
  EXPECT_FALSE(view.TransitionRunning());
}

TEST_F(ViewTransitions, DurationBelowOneRunsForOneMillisecond) {
  CountStops();
  SlideChange(1, pvttExpandFromLeft, -5);
  // The raise from -5 to 1 shows in the view's field as well as in the engine, and a tick of 20 ms
  // is well past the end.
  EXPECT_EQ(Probe::Duration(view), 1);
  EXPECT_EQ(Probe::Engine(view)->Duration(), 1);
  Tick(20);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(Same(Screen(), Rendered()));
}

TEST_F(ViewTransitions, AbortResizeAndBlankEachStopARunOnce) {
  struct Case {
    const char* what;
    std::function<void()> stop;
  };
  const std::vector<Case> cases = {
      {"abort", [this] { view.AbortTransition(); }},
      {"resize", [this] { view.resize(50, 40); }},
      {"blank", [this] { view.Blank(); }},
  };
  for (const Case& c : cases) {
    stops = 0;
    // The resize case leaves the view at 50 x 40, so each round first restores the size and
    // picture 0. The count is cleared before that and checked after an abort with no run, which
    // must report nothing.
    view.resize(64, 48);
    view.SetBitmap(Picture(40, 30, 0));
    CountStops();
    view.AbortTransition();
    EXPECT_EQ(stops, 0) << c.what << ": nothing ran yet";
    SlideChange(1, pvttExpandFromLeft, 1000);
    ASSERT_TRUE(view.TransitionRunning()) << c.what;
    // Puts a first frame on the screen, so that the stop has something to replace with the view's
    // real content.
    Tick(0);
    c.stop();
    EXPECT_EQ(stops, 1) << c.what;
    EXPECT_FALSE(view.TransitionRunning()) << c.what;
    EXPECT_EQ(view.PaintLockCount(), 0) << c.what;
    EXPECT_TRUE(Same(Screen(), Rendered())) << c.what;
    // A second abort finds no run and must not report the stop again.
    view.AbortTransition();
    EXPECT_EQ(stops, 1) << c.what;
  }
}

// The sizes a widget is painted at.
struct TPaints : QObject {
  QList<QSize> sizes;
  bool eventFilter(QObject* o, QEvent* e) override {
    // The size is read as the event arrives, before the widget handles it. Returning false lets
    // the widget paint as usual. The cast holds only while the filter is installed on widgets.
    if (e->type() == QEvent::Paint) sizes << static_cast<QWidget*>(o)->size();
    return false;
  }
};

// One effect of each family of the catalogue; the expanding zoom (29) is its family's first.
std::vector<TPVTransitionType> OneEffectOfEachFamily() {
  std::vector<TPVTransitionType> effects;
  // Indexed by category, with tcUnattractive taken as the highest; a category added above it would
  // need a larger vector. Effects are numbered from 1, and the lowest number of each family is the
  // one kept.
  std::vector<bool> seen(size_t(tcUnattractive) + 1, false);
  for (int k = 1; k <= PVTransitionCount; ++k) {
    const TTransitionCategory family = PVTransitionList(k)->Category;
    if (seen[family]) continue;
    seen[family] = true;
    effects.push_back(TPVTransitionType(k));
  }
  return effects;
}

// A window that leaves full screen resizes its view twice in one go: the
// toolbar comes back, then the window shrinks. Whatever the effect, the run
// ends, nothing reaches the screen at the old size or at the one in between,
// the shots of the old size are let go, and the next paint is the new picture
// at the new size, with no pixel of a frame drawn before.
TEST_F(ViewTransitions, ResizesDuringARunPaintOnlyTheNewPictureAtTheLastSize) {
  const std::vector<TPVTransitionType> effects = OneEffectOfEachFamily();
  // The zoom is picked only because it comes first in its family. Should the catalogue's order
  // change, this fails rather than quietly leaving that effect untested.
  ASSERT_NE(std::find(effects.begin(), effects.end(), pvttCenterZoom1), effects.end());
  for (const TPVTransitionType effect : effects) {
    const std::string what = std::to_string(int(effect)) + " " + PVTransitionList(effect)->Name;
    QWidget window;
    window.resize(80, 60);
    auto* v = new TImgView(&window);
    v->setGeometry(0, 0, 80, 60);
    v->SetBackgroundStyle(pvbsGradient);
    v->SetBackground(16764315);
    v->SetBitmap(Picture(40, 30, 0));
    stops = 0;
    v->SetOnTransitionStop([&](QObject*) { ++stops; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000)) << what;
    v->PrepareTransition();
    v->SetBitmap(Picture(40, 30, 1));
    v->RunTransition(effect, 1000);
    ASSERT_TRUE(v->TransitionRunning()) << what;
    auto tick = [&](uint32_t ms) {
      now += ms;
      Probe::Engine(*v)->TimerEvent();
    };
    // Three ticks bring the run to 320 of its 1000 ms, so frames have been drawn and the effect is
    // in the middle when the size changes.
    tick(0);
    tick(300);
    tick(20);
    TPaints paints;
    // Installed after the frames above, so that their paints at 80 x 60 are not counted.
    v->installEventFilter(&paints);
    // No events are processed between the two calls, so 80 x 50 exists only in passing and must
    // never be painted; 50 x 30 is the size that counts.
    v->setGeometry(0, 10, 80, 50);
    v->setGeometry(0, 10, 50, 30);
    tick(20);  // a frame already due when the size changed
    EXPECT_EQ(stops, 1) << what;
    EXPECT_FALSE(v->TransitionRunning()) << what;
    EXPECT_EQ(v->PaintLockCount(), 0) << what;
    TPVTransitionEffects& engine = *Probe::Engine(*v);
    // An area of at most 1 accepts an empty image as well as one of a single pixel, while a shot
    // kept from 80 x 60 would have 4800 pixels.
    for (const TBitmap* shot : {&engine.SourceShot(), &engine.TargetShot()})
      EXPECT_LE(shot->width() * shot->height(), 1) << what << ": a shot of the old size is kept";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.sizes.isEmpty(); }, 10000)) << what << ": painted again";
    v->removeEventFilter(&paints);
    for (const QSize& s : paints.sizes)
      EXPECT_EQ(s, QSize(50, 30)) << what << ": painted at " << s.width() << "x" << s.height();
    EXPECT_TRUE(Same(ScreenOf(*v), RenderedOf(*v))) << what << ": the new picture at the new size";
  }
}

TEST_F(ViewTransitions, SecondSlideChangeDuringTheFirstStartsFromWhatTheStopShowed) {
  CountStops();
  SlideChange(1, pvttExpandFromLeft, 1000);
  Tick(0);
  view.PrepareTransition();  // ends the first run, with its stop event
  EXPECT_EQ(stops, 1);
  // The stop comes before the new capture, so the source is the finished picture 1 and not the
  // half-drawn frame of the first run.
  EXPECT_TRUE(Same(Probe::Engine(view)->SourceShot(), Rendered())) << "the second run starts from picture 1";
  view.SetBitmap(Picture(40, 30, 2));
  view.RunTransition(pvttExpandFromLeft, 1000);
  EXPECT_TRUE(view.TransitionRunning());
  EXPECT_EQ(view.PaintLockCount(), 1);
  // There was no Tick(0) for this run, yet one tick of its full duration ends it: time counts from
  // RunTransition and not from the first frame.
  Tick(1000);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(view.PaintLockCount(), 0);
  EXPECT_TRUE(Same(Screen(), Rendered()));
}

TEST_F(ViewTransitions, TheFrameTimerRunsTheEffectOnScreen) {
  // Takes the fixture's frozen clock away: here the engine's own timer asks for the frames, and
  // with a clock that stands still the run would never end.
  SetTickSourceForTesting({});
  QEventLoop loop;
  view.SetOnTransitionStop([&](QObject*) {
    ++stops;
    loop.quit();
  });
  // Ends the loop should the stop event not come, so that the test fails on the count instead of
  // hanging.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  SlideChange(1, pvttCrossDissolve, 80);
  loop.exec();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(view.PaintLockCount(), 0);
  EXPECT_TRUE(Same(Screen(), Rendered()));
}

TEST_F(ViewTransitions, FramesOnDemandAtTheSizeAsked) {
  const QImage a = Picture(30, 20, 0), b = Picture(30, 20, 1);
  // The size asked for cuts the frame out at the top left and does not scale it, hence the
  // comparison with a 12 x 8 copy. The end is asked for before the start: frames may be drawn in
  // any order.
  view.PrepareTransitionBitmaps(a, b, pvttExpandFromLeft, 12, 8);
  QImage frame;
  view.CreateTransitionBitmap(100, frame);
  EXPECT_TRUE(Same(frame, b.copy(0, 0, 12, 8)));
  view.CreateTransitionBitmap(0, frame);
  EXPECT_TRUE(Same(frame, a.copy(0, 0, 12, 8)));
  EXPECT_EQ(view.PaintLockCount(), 0);

  // A width and height of 0 ask for the picture's own size, so the frame below comes out at 30 x
  // 20.
  view.PrepareTransitionBitmaps(a, b, pvttPanZoom, Rect(0, 0, 30, 20), Rect(5, 5, 20, 15), false, 0, 0);
  EXPECT_TRUE(Same(view.Bitmap(), a)) << "the pan-zoom moves over the original";
  EXPECT_EQ(Probe::Engine(view)->StartRect(), Rect(0, 0, 30, 20));
  EXPECT_EQ(Probe::Engine(view)->EndRect(), Rect(5, 5, 20, 15));
  view.CreateTransitionBitmap(50, frame);
  EXPECT_EQ(frame.size(), QSize(30, 20));
}

TEST_F(ViewTransitions, PanZoomRunShowsTheEndRectangle) {
  view.PrepareTransition();
  // No new picture is set after the capture: a pan-zoom moves over the picture already shown, from
  // the first rectangle to the second.
  view.RunTransition(pvttPanZoom, 100, Rect(0, 0, 40, 30), Rect(10, 10, 30, 25), false, 0);
  EXPECT_TRUE(view.TransitionRunning());
  EXPECT_EQ(Probe::Engine(view)->EndRect(), Rect(10, 10, 30, 25));
  view.AbortTransition();
  EXPECT_EQ(view.PaintLockCount(), 0);
}

// ---- the main window ------------------------------------------------------

TEST(MainWindowTransition, CloseDuringARunClosesOnceTheAbortIsReported) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList boxes;
  lnvtest::RecordBoxes(boxes);
  QApplication::setQuitOnLastWindowClosed(false);
  ParamList.clear();
  // The form is built with a store that can be written and only then moved to one that cannot, so
  // the box counted at the end comes from saving.
  SetSettingsFileForTesting(dir.filePath("Lanternova.reg"));
  {
    TFormMain form;
    // A store that cannot be written reports every save, so the boxes count them.
    SetSettingsFileForTesting(QStringLiteral("/proc/lanternova-test/none/Lanternova.reg"));
    form.show();
    EXPECT_NE(Probe::Engine(*form.ImgView1), nullptr) << "the layout's stop handler creates the engine";
    InfoIniError = true;
    form.ImgView1->SetBitmap(Picture(40, 30, 0));
    form.ImgView1->PrepareTransition();
    form.ImgView1->SetBitmap(Picture(40, 30, 1));
    // A minute is far longer than the wait below, so the run can end only by being aborted.
    form.ImgView1->RunTransition(pvttExpandFromLeft, 60000);
    ASSERT_TRUE(form.ImgView1->TransitionRunning());
    // The close is refused while the run is on: it aborts the run and sets ClosePending, and the
    // window goes later, from the event loop.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(ClosePending);
    EXPECT_FALSE(form.ImgView1->TransitionRunning());
    EXPECT_EQ(form.ImgView1->PaintLockCount(), 0);
    QElapsedTimer t;
    t.start();
    while (form.isVisible() && t.elapsed() < 5000) QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    // A few more turns of the event loop bring out a second close or save, which would add another
    // box.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
  // Checked after the form is destroyed, so a save made on the way out would count too. Exactly
  // one box means the settings were saved once.
  EXPECT_EQ(boxes, QStringList{"Error saving INI data"});
  SetSettingsFileForTesting(QString());
  SetDialogHookForTesting({});
}

// Leaving full screen during an effect ends it with the change of size. The
// slide is then shown again with its effect, as every showing is: that run
// starts from the picture at the new size and ends on it, and nothing painted
// after the change is of the full-screen size.
TEST(MainWindowTransition, LeavingFullScreenDuringAnEffectShowsThePictureAtTheNewSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList boxes;
  lnvtest::StartWindowTest(dir, boxes);
  QStringList files;
  for (int which : {0, 1}) {
    files << dir.filePath(QStringLiteral("p%1.png").arg(which));
    ASSERT_TRUE(Picture(40, 30, which).save(files.last()));
  }
  {
    TFormMain form;
    Effect = pvttCenterZoom1;
    Duration = 60000;
    EnableTransition = true;
    Timed = false;
    Forward = true;
    Revers = Random = Repeat = false;
    form.show();
    QApplication::setActiveWindow(&form);
    PictureList = files;
    CurrentIndex = 0;
    ShowSlide();
    ASSERT_TRUE(lnvtest::WaitForShow());
    form.EnableSlideButtons();
    // The keys below are sent to whichever widget has the focus, so the view must have it first.
    form.ImgView1->setFocus();
    form.FullNormalScreen->trigger();
    ASSERT_TRUE(lnvtest::WaitForShow());
    ASSERT_TRUE(form.isFullScreen());
    TImgView& view = *form.ImgView1;
    auto key = [&](Qt::Key k) {
      form.TimerKeyTimer();  // past the repeat guard of the key before
      QTest::keyClick(QApplication::focusWidget(), k);
    };
    key(Qt::Key_Right);
    ASSERT_TRUE(lnvtest::WaitForShow());
    ASSERT_TRUE(view.TransitionRunning());
    // Kept to tell that Escape really changed the size and that going back to full screen restores
    // it.
    const QSize full = view.size();
    TPaints paints;
    view.installEventFilter(&paints);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.sizes.size() >= 2; }, 30000)) << "frames at the full size";
    // Drops the full-size paints, which were right until now; what is recorded from here on must
    // have the new size.
    paints.sizes.clear();

    key(Qt::Key_Escape);
    ASSERT_FALSE(form.isFullScreen());
    ASSERT_NE(view.size(), full);
    ASSERT_TRUE(lnvtest::WaitForShow());
    // The picture on screen is shown again at the new size; it does not change
    // into itself with an effect.
    EXPECT_FALSE(view.TransitionRunning());
    const QImage now = RenderedOf(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.sizes.empty(); }, 30000)) << "a paint at the new size";
    // One more turn lets a late paint at the old size arrive while the filter is still listening.
    QApplication::processEvents();
    view.removeEventFilter(&paints);
    for (const QSize& s : paints.sizes) EXPECT_EQ(s, view.size()) << "painted at " << s.width() << "x" << s.height();
    EXPECT_TRUE(Same(ScreenOf(view), now));

    // Back in full screen, a move to another picture is drawn with its effect.
    form.FullNormalScreen->trigger();
    key(Qt::Key_Left);
    ASSERT_TRUE(lnvtest::WaitForShow());
    EXPECT_TRUE(view.TransitionRunning());
    EXPECT_EQ(view.size(), full);
    // The run would go on for a minute, so it is ended before the form is destroyed.
    view.AbortTransition();
    PictureList.clear();
  }
  // These settings are globals that outlive the form, so they are put back for the tests that
  // follow.
  Effect = 0;
  Duration = 1000;
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
  SetSettingsFileForTesting(QString());
  SetDialogHookForTesting({});
}

}  // namespace
