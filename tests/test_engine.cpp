/*
 * Drives the transition engine in both of its modes, timed runs and single frames on demand, with
 * a view that counts the calls it gets. For a timed run a test sizes the engine, fills both shots,
 * calls Run, then moves a hand-set clock and calls TimerEvent itself; one test uses the real clock
 * and frame timer instead. A tick draws the step worked out by the tick before it and only then
 * works out the next step or ends the run, so expected frames trail the clock by one tick. On
 * demand, PrepareBitmap takes the two pictures and CreateBitmap draws one percentage, with or
 * without an owner. The checks compare pixels, steps, events and the balance of paint locks.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "imaging/PVView.h"
#include "transitions/EffectDispatch.h"
#include "transitions/TransitionEffects.h"
#include "tests/support/TestSupport.h"

namespace lnv {
// Reads engine state that has no public getter. It stays in namespace lnv under this exact name,
// because access granted to a type holds for that one type; moved into the anonymous namespace it
// would be a different one.
struct TPVTransitionEffectsProbe {
  static int Step(const TPVTransitionEffects& e) { return e.fStep; }
  static bool TimerActive(const TPVTransitionEffects& e) { return e.fTimer->isActive(); }
  static int Frames(const TPVTransitionEffects& e) { return e.fFrames; }
};
}  // namespace lnv

using namespace lnv;
using Probe = TPVTransitionEffectsProbe;

namespace {

// A view that only counts what the engine asks of it.
class FakeView : public TPVView {
 public:
  // When the body starts, fCanvas already stands on the still empty canvas member; assigning the
  // image here gives that same member its size, so what the engine draws through GetCanvas shows
  // up in canvas.
  FakeView(int w, int h) {
    resize(w, h);
    canvas = QImage(w, h, QImage::Format_RGB32);
    canvas.fill(0xff808080u);
  }
  void LockPaint() override {
    // The balance and the total are kept apart: a restart that unlocks and locks again leaves
    // locks at 1 but raises lockCalls to 2.
    ++locks;
    ++lockCalls;
  }
  void NPUnlockPaint() override { --locks; }
  void Update() override { ++updates; }
  TCanvas& GetCanvas() override { return fCanvas; }
  void ShowCanvas() override { ++shows; }
  void DrawBackgroundToCanvas(TCanvas& c, int, int) override { c.Image().fill(0xff102030u); }

  int locks = 0;
  int lockCalls = 0;
  int updates = 0;
  int shows = 0;
  // Must be declared before fCanvas, since members are initialised in order of declaration and
  // fCanvas is built on this one.
  QImage canvas;

 private:
  TCanvas fCanvas{canvas};
};

// Every pixel different, and the two pictures different everywhere.
QImage Picture(int w, int h, int which) {
  // The factors 7 and 13 are odd, so red does not repeat within 256 columns nor green within 256
  // rows. Between the two pictures red shifts by 101 and blue goes from 40 to 200: pixel (1, 1) is
  // (7, 13, 40) in the first and (108, 13, 200) in the second.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + which * 101) & 255, (y * 13) & 255, which ? 200 : 40));
  return img;
}

// Compares the colour bits only, since the top byte of an RGB32 pixel carries no picture. Images
// of different size are unequal, two null images are equal.
bool SameRegion(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) return false;
  return true;
}

QImage Crop(const QImage& img, int w, int h) { return img.copy(0, 0, w, h); }

// Gives each test its own clock, error list and event records. Time stands still unless a test
// changes now, which makes the step of every hand-made tick predictable.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTickSourceForTesting([this] { return now; });
    // Exception dialogs end up in errors, and every dialog is answered with OK at once, so a
    // reported failure can be checked without a window waiting for a click.
    SetDialogHookForTesting([this](TDialogKind kind, const QString& m) {
      if (kind == TDialogKind::Exception) errors << m;
      return int(mrOk);
    });
  }
  void TearDown() override {
    // Both hooks capture this fixture, which is destroyed after the test; left in place they would
    // be called on a dead object by whatever runs next.
    SetTickSourceForTesting({});
    SetDialogHookForTesting({});
  }

  // What the view does before a run: size, then paint both shots.
  void Shots(TPVTransitionEffects& e, int w, int h) {
    // The sizing has to come first, because SetSizes gives the shots its own dimensions and would
    // undo pictures assigned before it. Stopping shrinks the source shot to 1 x 1, so a run after
    // a stop needs this whole sequence again.
    e.SetSizes(w, h);
    e.SourceShot() = Picture(w, h, 0);
    e.TargetShot() = Picture(w, h, 1);
  }
  // Records the stop and step events of an engine.
  void Watch(TPVTransitionEffects& e) {
    // Setting a handler replaces the one before, so a test that wants its own stop handler sets it
    // after Watch and counts stops itself.
    e.SetOnTransitionStop([this](QObject* sender) {
      ++stops;
      stopSender = sender;
    });
    e.SetOnTransitionStep([this](QObject*, int step) { steps.push_back(step); });
  }

  uint32_t now = 5000;
  QStringList errors;
  int stops = 0;
  QObject* stopSender = nullptr;
  std::vector<int> steps;
};

// The owner may be a view or null; any other widget makes the constructor throw. The engine
// without an owner also shows the defaults the other tests build on, such as the duration of 1000
// ms and linear timing.
TEST_F(Engine, OwnerMustBeAView) {
  QWidget plain;
  try {
    TPVTransitionEffects e(&plain);
    FAIL() << "a plain widget was accepted";
  } catch (const EPVException& ex) {
    EXPECT_STREQ(ex.what(), "Invalid Owner");
  }
  FakeView view(10, 10);
  EXPECT_NO_THROW(TPVTransitionEffects e(&view));
  TPVTransitionEffects none(nullptr);
  EXPECT_EQ(none.Duration(), 1000);
  EXPECT_EQ(none.Transition(), pvttNone);
  EXPECT_EQ(none.Timing(), pvttLinear);
  EXPECT_EQ(none.Background(), QColor(0, 0, 0));
  EXPECT_FALSE(none.Running());
  EXPECT_EQ(none.SourceShot().size(), QSize(1, 1));
}

TEST_F(Engine, FullImageMustBePresent) {
  TPVTransitionEffects e(nullptr);
  QImage full(4, 4, QImage::Format_RGB32);
  e.SetFullImage(&full);
  try {
    e.SetFullImage(nullptr);
    FAIL() << "an absent full image was accepted";
  } catch (const EPVException& ex) {
    EXPECT_STREQ(ex.what(), "Must be TPVBitmap");
  }
  // The refused null must leave the earlier picture in place, so the check has to come before the
  // pointer is stored.
  EXPECT_EQ(e.FullImage(), &full);
}

TEST_F(Engine, RunThatCannotStartTakesNoLockAndFiresNothing) {
  struct Case {
    const char* what;
    std::function<void(TPVTransitionEffects&)> setUp;
  };
  // Each setup leaves one condition for a run unmet, starting from an engine that has an effect
  // but no size. The 1 x 1 case matters because that is also the size of the source shot when
  // nothing has been prepared.
  const std::vector<Case> cases = {
      {"no effect", [this](TPVTransitionEffects& e) {
         Shots(e, 20, 10);
         e.SetTransition(pvttNone);
       }},
      {"never sized", [](TPVTransitionEffects&) {}},
      {"one pixel", [this](TPVTransitionEffects& e) { Shots(e, 1, 1); }},
      {"empty width", [](TPVTransitionEffects& e) { e.SetSizes(0, 10); }},
      {"negative size", [](TPVTransitionEffects& e) { e.SetSizes(-4, -4); }},
      {"stopped, not sized again",
       [this](TPVTransitionEffects& e) {
         Shots(e, 20, 10);
         e.Run(true);
         e.Stop();
       }},
      // Only the heights agree here (1 and 1); the widths do not.
      {"stopped one-row frame",
       [this](TPVTransitionEffects& e) {
         Shots(e, 20, 1);
         e.Run(true);
         e.Stop();
       }},
      {"target shot of another size",
       [this](TPVTransitionEffects& e) {
         Shots(e, 20, 10);
         e.TargetShot() = Picture(30, 10, 1);
       }},
  };
  for (const Case& c : cases) {
    FakeView view(20, 10);
    TPVTransitionEffects e(&view);
    e.SetTransition(pvttExpandFromLeft);
    c.setUp(e);
    // Attached only after the setup, so the stop event of a case that runs and stops there is not
    // counted against the refused run.
    Watch(e);
    stops = 0;
    const int locksBefore = view.locks;
    e.Run(true);
    EXPECT_FALSE(e.Running()) << c.what;
    EXPECT_EQ(view.locks, locksBefore) << c.what;
    EXPECT_FALSE(Probe::TimerActive(e)) << c.what;
    // A tick reaching an idle engine has to do nothing; in particular it may not fire a stop event
    // for a run that never began.
    e.TimerEvent();
    EXPECT_EQ(stops, 0) << c.what;
  }
}

TEST_F(Engine, RunWithoutOwnerDoesNotStart) {
  // A timed run needs a view to lock and draw on, so Run leaves a null owner's engine idle even
  // with valid shots and an effect. Frames on demand do work without one.
  TPVTransitionEffects e(nullptr);
  e.SetTransition(pvttCrossDissolve);
  Shots(e, 8, 8);
  e.Run(true);
  EXPECT_FALSE(e.Running());
}

TEST_F(Engine, DurationOneDrawsTheBeforePictureThenEndsOnTheTarget) {
  FakeView view(16, 12);
  TPVTransitionEffects e(&view);
  Watch(e);
  std::vector<std::pair<int, bool>> paints;  // step, bitmap equals the target
  e.SetOnTransitionPaint([&](QObject*, const TBitmap& bmp, TPVTransitionEffects&, int step) {
    paints.push_back({step, SameRegion(bmp, Picture(16, 12, 1))});
    if (step == 0) {
      EXPECT_TRUE(SameRegion(bmp, Picture(16, 12, 0)));
    }
  });
  e.SetTransition(pvttExpandFromLeft);
  e.SetDuration(1);
  Shots(e, 16, 12);
  e.Run(true);
  EXPECT_EQ(view.locks, 1);
  EXPECT_TRUE(Probe::TimerActive(e));
  // 20 ms is past the 1 ms duration, so this single tick does everything: it draws step 0, finds
  // the time used up, copies the target and stops. That closing copy brings a paint event with
  // step 1024 but no step event, hence two paints and one step.
  now += 20;
  e.TimerEvent();
  EXPECT_EQ(steps, std::vector<int>{0});
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0], std::make_pair(0, false));
  EXPECT_EQ(paints[1], std::make_pair(1024, true));
  EXPECT_TRUE(SameRegion(view.canvas, Picture(16, 12, 1)));
  EXPECT_FALSE(e.Running());
  EXPECT_FALSE(Probe::TimerActive(e));
  EXPECT_EQ(view.locks, 0);
  EXPECT_EQ(view.updates, 1);
  EXPECT_EQ(view.shows, 2);  // the frame, then the target
  EXPECT_EQ(stops, 1);
  // The event names the owning view as its sender, not the engine.
  EXPECT_EQ(stopSender, &view);
  EXPECT_EQ(e.SourceShot().size(), QSize(1, 1));
}

TEST_F(Engine, TimingCurvesTurnElapsedTimeIntoSteps) {
  struct Case {
    TPVTransitionTiming timing;
    int duration;
    uint32_t elapsed;
    int step;
  };
  // Linear steps are 1024 * elapsed / duration with the fraction dropped: 999 of 1000 ms gives
  // 1022.976, so 1022, and 1 of 3 ms gives 341. The exponential curve already starts at 6. The
  // logarithmic one stays at 0 for the first milliseconds and reaches 1024 at 999 ms while the run
  // still goes on, so elapsed time ends a run, not the step.
  const std::vector<Case> cases = {
      {pvttLinear, 1000, 0, 0},          {pvttLinear, 1000, 500, 512},      {pvttLinear, 1000, 999, 1022},
      {pvttLinear, 3, 1, 341},           {pvttExponential, 1000, 0, 6},     {pvttExponential, 1000, 500, 82},
      {pvttExponential, 10000, 9999, 1002}, {pvttLogarithmic, 1000, 0, 0}, {pvttLogarithmic, 1000, 6, 0},
      {pvttLogarithmic, 1000, 7, 12},    {pvttLogarithmic, 1000, 500, 886}, {pvttLogarithmic, 1000, 999, 1024},
  };
  for (const Case& c : cases) {
    // Start just before the tick counter wraps, so every elapsed time crosses it.
    now = 0xFFFFFFF0u;
    FakeView view(8, 8);
    TPVTransitionEffects e(&view);
    e.SetTransition(pvttCrossDissolve);
    e.SetTiming(c.timing);
    e.SetDuration(c.duration);
    Shots(e, 8, 8);
    e.Run(true);
    // The elapsed time must be an unsigned 32-bit difference. With 500 ms, now wraps to 484, and
    // 484 minus 0xFFFFFFF0 is 500 again; a signed or wider subtraction would give a huge or
    // negative time.
    now += c.elapsed;
    e.TimerEvent();
    EXPECT_TRUE(e.Running());
    // After a tick the field holds the step the next tick will draw, not the one just shown.
    EXPECT_EQ(Probe::Step(e), c.step) << int(c.timing) << " " << c.duration << " " << c.elapsed;
  }
}

TEST_F(Engine, LastTickEndsTheRunAndExponentialStopsShortOfTheEnd) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  Watch(e);
  e.SetTransition(pvttCrossDissolve);
  e.SetTiming(pvttExponential);
  Shots(e, 8, 8);
  e.Run(true);
  // Exactly the default duration: the run must end when elapsed time equals it, not only when it
  // is exceeded. The curve has only reached step 1003 by then.
  now += 1000;
  e.TimerEvent();
  EXPECT_FALSE(e.Running());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(Probe::Step(e), 1003);
  EXPECT_TRUE(SameRegion(view.canvas, Picture(8, 8, 1)));  // the final copy completes the picture
}

TEST_F(Engine, SecondRunRestartsWithTheSameSingleLock) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  Watch(e);
  e.SetTransition(pvttExpandFromLeft);
  Shots(e, 8, 8);
  e.Run(true);
  now += 300;
  e.TimerEvent();
  now += 300;
  e.TimerEvent();
  EXPECT_GT(Probe::Step(e), 0);
  // Run on a running engine starts over without a stop event. The old lock is given back and a new
  // one taken, so the balance stays at 1 after two calls, and the shots are kept, which is why no
  // new Shots is needed.
  e.Run(true);
  EXPECT_TRUE(e.Running());
  EXPECT_EQ(view.locks, 1);
  EXPECT_EQ(view.lockCalls, 2);
  EXPECT_EQ(stops, 0);
  steps.clear();
  // The clock has not moved since the restart, so the frame must be step 0; a step left over from
  // the first run would show here.
  e.TimerEvent();
  EXPECT_EQ(steps, std::vector<int>{0});
  EXPECT_TRUE(SameRegion(view.canvas, Picture(8, 8, 0)));
}

TEST_F(Engine, SetSizesDuringARunStopsItFirst) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  Watch(e);
  // Replaces the handler from Watch to look at the state inside the event: the run must be over
  // and the lock released before anyone is told, so that a handler can act on the view freely.
  e.SetOnTransitionStop([&](QObject*) {
    ++stops;
    EXPECT_FALSE(e.Running());
    EXPECT_EQ(view.locks, 0);
  });
  e.SetTransition(pvttCrossDissolve);
  Shots(e, 8, 8);
  e.Run(true);
  e.SetSizes(12, 6);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(e.Running());
  EXPECT_EQ(view.locks, 0);
  EXPECT_EQ(view.updates, 1);
  EXPECT_EQ(e.SourceShot().size(), QSize(12, 6));
  e.Stop();  // nothing runs: no second event
  EXPECT_EQ(stops, 1);
}

TEST_F(Engine, WithoutUpdateOnStopTheLastFrameStays) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  Watch(e);
  e.SetTransition(pvttExpandFromLeft);
  Shots(e, 8, 8);
  // With false, the end of the run leaves out both the closing copy of the target and the view's
  // Update. The lock is released and the stop event fired all the same.
  e.Run(false);
  e.TimerEvent();  // step 0, and the next step is 0 again
  now += 1000;
  e.TimerEvent();  // draws step 0 and ends
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(view.locks, 0);
  EXPECT_EQ(view.updates, 0);
  EXPECT_TRUE(SameRegion(view.canvas, Picture(8, 8, 0)));
}

TEST_F(Engine, PanZoomEndsWithoutCopyingTheTarget) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  Watch(e);
  QImage full = Picture(8, 8, 0);
  e.SetFullImage(&full);
  e.SetTransition(pvttPanZoom);
  e.SetDuration(1);
  Shots(e, 8, 8);
  // True would normally bring the closing copy of the target. For this effect the copy is left out
  // while Update still comes, so the canvas keeps the last frame that was drawn.
  e.Run(true);
  now += 20;
  e.TimerEvent();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(view.updates, 1);
  EXPECT_FALSE(SameRegion(view.canvas, Picture(8, 8, 1)));
}

TEST_F(Engine, StopHandlerMayStartTheNextRun) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  e.SetTransition(pvttExpandFromLeft);
  e.SetDuration(100);
  bool restarted = false;
  // This handler runs inside the TimerEvent that ends the first run. Once the event has fired,
  // that tick may no longer touch the run's state, or it would stop or advance the run started
  // here. The restarted flag keeps the second run's end from starting a third.
  e.SetOnTransitionStop([&](QObject*) {
    EXPECT_FALSE(e.Running());
    EXPECT_EQ(view.locks, 0);
    if (restarted) return;
    restarted = true;
    Shots(e, 8, 8);
    e.Run(true);
  });
  e.SetOnTransitionStep([&](QObject*, int step) { steps.push_back(step); });
  Shots(e, 8, 8);
  e.Run(true);
  now += 500;
  e.TimerEvent();  // ends the first run; its handler starts the second
  ASSERT_TRUE(e.Running());
  EXPECT_EQ(view.locks, 1);
  // Drops the step recorded by the first run, leaving only what the second one draws.
  steps.clear();
  e.TimerEvent();
  // The second run begins at its own start, with the before picture.
  EXPECT_EQ(steps, std::vector<int>{0});
  EXPECT_TRUE(SameRegion(view.canvas, Picture(8, 8, 0)));
}

TEST_F(Engine, RunOfAnEffectSetToNoneMeanwhileStillEnds) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  Watch(e);
  e.SetTransition(pvttCrossDissolve);
  Shots(e, 8, 8);
  e.Run(true);
  // Run refuses an engine without an effect, but a run already under way must still end by time;
  // otherwise the view would stay locked.
  e.SetTransition(pvttNone);
  now += 2000;
  e.TimerEvent();
  EXPECT_FALSE(e.Running());
  EXPECT_EQ(view.locks, 0);
  EXPECT_EQ(stops, 1);
}

// An exception from a handler must not leave TimerEvent, which the event loop calls in real use.
// It has to end in one error report, one stop event, a released lock and an inactive timer.
TEST_F(Engine, FailureInATickStopsTheRunAndIsReported) {
  struct Case {
    const char* what;
    bool throwInPaint;
    bool throwInStop;
  };
  for (const Case& c : {Case{"paint handler", true, false}, Case{"stop handler", false, true}}) {
    errors.clear();
    stops = 0;
    FakeView view(8, 8);
    TPVTransitionEffects e(&view);
    e.SetTransition(pvttCrossDissolve);
    // The stop handler only throws if the tick ends the run by itself, so that case lasts 1 ms.
    // The paint case lasts 1000 ms, where a tick at 20 ms would not end the run: the stop seen
    // there can only come from the failure.
    e.SetDuration(c.throwInStop ? 1 : 1000);
    e.SetOnTransitionPaint([&](QObject*, const TBitmap&, TPVTransitionEffects&, int) {
      if (c.throwInPaint) throw std::runtime_error("paint failed");
    });
    e.SetOnTransitionStop([&](QObject*) {
      ++stops;
      if (c.throwInStop) throw std::runtime_error("stop failed");
    });
    Shots(e, 8, 8);
    e.Run(true);
    now += 20;
    EXPECT_NO_THROW(e.TimerEvent()) << c.what;
    EXPECT_FALSE(e.Running()) << c.what;
    EXPECT_FALSE(Probe::TimerActive(e)) << c.what;
    EXPECT_EQ(view.locks, 0) << c.what;
    EXPECT_EQ(stops, 1) << c.what;
    ASSERT_EQ(errors.size(), 1) << c.what;
    EXPECT_EQ(errors[0], c.throwInPaint ? "paint failed" : "stop failed");
  }
}

// A run ended between the frames its bands draw (from its step event, by its view,
// or by the engine going away in its paint event) leaves nothing drawing: the view
// keeps the last frame, and nothing writes into the engine's pictures once they
// are gone (the sanitizers would tell).
TEST_F(Engine, AnEndedRunLeavesNoBandDrawing) {
  lnvtest::BandsEverywhere bands(4);
  enum TWay { StepEvent, ByTheView, PaintEvent };
  for (const TWay way : {StepEvent, ByTheView, PaintEvent})
    for (const int effect : {pvttCubeRotateFromLeft2, pvttPushAndSqueezeLeft, pvttRandomPoints, pvttPanZoom}) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << ", way " << way);
      FakeView view(96, 64);
      // The full picture (150 x 100) and the end rectangle (120 x 80) both have the 3:2 shape of
      // the 96 x 64 view.
      const QImage full = Picture(150, 100, 0);
      auto e = std::make_unique<TPVTransitionEffects>(&view);
      e->SetTransition(TPVTransitionType(effect));
      e->SetFullImage(&full);
      e->SetEndRect(Rect(20, 10, 140, 90));
      int ticks = 0;
      e->SetOnTransitionStep([&](QObject*, int) {
        // The way is tested first, so ticks counts only the events of the way under test; the run
        // is ended at the fourth.
        if (way == StepEvent && ++ticks == 4) e->Stop();
      });
      e->SetOnTransitionPaint([&](QObject*, const TBitmap&, TPVTransitionEffects&, int) {
        // Destroys the engine from inside its own event. The reset has to stay the handler's last
        // act, and the engine in turn may not touch its members once the event returns.
        if (way == PaintEvent && ++ticks == 4) e.reset();
      });
      Shots(*e, 96, 64);
      e->Run(true);
      // Ten ticks of 20 ms stay far below the default 1000 ms, so a run ends here only by the
      // chosen way. The pointer is tested first in each round because the paint event may have
      // emptied it.
      for (int i = 0; i < 10 && e && e->Running(); ++i) {
        now += 20;
        e->TimerEvent();
        if (way == ByTheView && i == 3) e->Stop();
      }
      ASSERT_TRUE(!e || !e->Running());
      EXPECT_EQ(view.locks, way == PaintEvent ? 1 : 0);  // a destroyed engine keeps its lock
      // A deep copy, so that a late write into the canvas cannot change the picture it is compared
      // with.
      const QImage shown = view.canvas.copy();
      // Gives any band still at work time to write, which the comparison below would then show.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (e) {
        now += 20;
        e->TimerEvent();
      }
      EXPECT_TRUE(SameRegion(view.canvas, shown));
    }
}

TEST_F(Engine, HandlerCopiesOfTheFrameKeepTheirPixels) {
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  std::vector<QImage> kept;
  // The copy shares its pixels with the engine's frame, as QImage copies do. The engine has to
  // detach before drawing the next frame, or every kept picture would turn into the latest one.
  e.SetOnTransitionPaint([&](QObject*, const TBitmap& bmp, TPVTransitionEffects&, int) { kept.push_back(bmp); });
  e.SetTransition(pvttCrossDissolve);
  Shots(e, 8, 8);
  e.Run(true);
  e.TimerEvent();
  // This tick still draws step 0, worked out at time 0, and sets step 614 (0.6 * 1024) for the
  // next one. Only the third tick overwrites the frame with something else, which is why two more
  // are needed.
  now += 600;
  e.TimerEvent();
  now += 200;
  e.TimerEvent();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(SameRegion(kept[0], Picture(8, 8, 0)));  // still the step-0 frame
}

TEST_F(Engine, TheFrameTimerDrivesARunToItsEnd) {
  // Hands time back to the real clock, since a hand-set one would stand still while the event loop
  // runs and the run would never end.
  SetTickSourceForTesting({});
  FakeView view(8, 8);
  TPVTransitionEffects e(&view);
  e.SetTransition(pvttExpandFromLeft);
  // Long enough for a second tick even when a loaded machine runs the first one late.
  e.SetDuration(400);
  Shots(e, 8, 8);
  QEventLoop loop;
  int frames = 0;
  e.SetOnTransitionStep([&](QObject*, int) { ++frames; });
  e.SetOnTransitionStop([&](QObject*) {
    ++stops;
    loop.quit();
  });
  // Ends the loop after five seconds if the stop event never comes, so the test fails on the count
  // of stops instead of hanging.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  e.Run(true);
  loop.exec();
  EXPECT_EQ(stops, 1);
  EXPECT_GE(frames, 2);
  EXPECT_TRUE(SameRegion(view.canvas, Picture(8, 8, 1)));
}

// ---- frame on demand -------------------------------------------------------

TEST_F(Engine, CreateBitmapTurnsPercentIntoStep) {
  const float inf = std::numeric_limits<float>::infinity();
  // The step is percent * 10.24, rounded half to even and kept within 0 to 1024. The two long
  // fractions are exact halves: 0.048828125 gives 0.5 and goes to 0, 0.146484375 gives 1.5 and
  // goes to 2. NaN counts as 0, and infinities land on the nearer end.
  const std::vector<std::pair<float, int>> cases = {
      {50.f, 512},         {150.f, 1024}, {-5.f, 0},   {0.048828125f, 0},
      {0.146484375f, 2},   {100.f, 1024}, {0.f, 0},    {std::nanf(""), 0},
      {inf, 1024},         {-inf, 0},     {25.f, 256}, {1e30f, 1024},
  };
  TPVTransitionEffects e(nullptr);
  e.SetTransition(pvttExpandFromLeft);
  e.PrepareBitmap(Picture(8, 6, 0), Picture(8, 6, 1));
  for (const auto& [percent, step] : cases) {
    QImage dest;
    e.CreateBitmap(percent, dest);
    EXPECT_EQ(Probe::Step(e), step) << percent;
    EXPECT_EQ(dest.size(), QSize(8, 6));
    EXPECT_EQ(dest.format(), QImage::Format_RGB32);
  }
}

TEST_F(Engine, StepsBecomeHalfEvenPercents) {
  // Halves go to the even neighbour: step 128 is 12.5 % and becomes 12, 384 is 37.5 % and becomes
  // 38. Steps 1018 and 1019, at 99.41 and 99.51 %, show where 100 begins, five steps before the
  // end.
  const std::vector<std::pair<int, int>> cases = {{1, 0},     {5, 0},     {6, 1},     {128, 12},  {384, 38},
                                                  {512, 50},  {640, 62},  {896, 88},  {1018, 99}, {1019, 100},
                                                  {1024, 100}};
  for (const auto& [step, percent] : cases) EXPECT_EQ(StepToPercent(step), percent) << step;
}

TEST_F(Engine, RoutineEffectsStartFromTheBeforePicture) {
  TPVTransitionEffects e(nullptr);
  e.SetTransition(pvttWipeFromTopLeft);
  e.PrepareBitmap(Picture(8, 6, 0), Picture(8, 6, 1));
  // Serves as a marker set by hand: a frame that starts over from the before picture clears the
  // flag, one that goes on from the frame before leaves it.
  e.Context().RunSetupDone = true;
  QImage dest;
  e.CreateBitmap(100, dest);  // the first frame resets, then draws
  EXPECT_FALSE(e.Context().RunSetupDone);
  EXPECT_TRUE(SameRegion(dest, Picture(8, 6, 1)));
  e.Context().RunSetupDone = true;
  e.CreateBitmap(70, dest);  // a later frame draws over the one before
  EXPECT_TRUE(e.Context().RunSetupDone);
  e.CreateBitmap(0, dest);  // step 0 is the before picture again
  EXPECT_FALSE(e.Context().RunSetupDone);
  EXPECT_TRUE(SameRegion(dest, Picture(8, 6, 0)));
}

// The engine copies only what a frame changed into a destination that still holds
// the frame before; one that was changed, swapped or shared meanwhile must still
// end up with the whole frame.
TEST_F(Engine, EveryWayOfHandingInTheDestinationGetsTheWholeFrame) {
  const QImage before = Picture(23, 17, 0), after = Picture(23, 17, 1);
  using TPoke = std::function<void(QImage& dest, std::vector<QImage>& kept)>;
  const std::vector<std::pair<const char*, TPoke>> pokes = {
      {"same", [](QImage&, std::vector<QImage>&) {}},
      {"new", [](QImage& d, std::vector<QImage>&) { d = QImage(d.size(), QImage::Format_RGB32); d.fill(Qt::red); }},
      {"pixel set", [](QImage& d, std::vector<QImage>&) { d.setPixel(d.width() - 2, d.height() - 2, 0xff00ff00u); }},
      {"painted",
       [](QImage& d, std::vector<QImage>&) { QPainter(&d).fillRect(d.width() - 9, d.height() - 9, 9, 9, Qt::magenta); }},
      {"written by rows",
       [](QImage& d, std::vector<QImage>&) { d.scanLine(d.height() - 2)[4 * (d.width() - 2)] ^= 0xff; }},
      {"copy kept", [](QImage& d, std::vector<QImage>& kept) { kept.push_back(d); }},
      {"older copy back", [](QImage& d, std::vector<QImage>& kept) {
         // The copy is kept before an older one is put back. Pokes come before frames 1, 3, 5 and
         // 7, so at frame 5 the destination becomes what frame 0 showed, and at frame 7 what frame
         // 2 showed: valid pictures of this engine, but not the latest.
         kept.push_back(d);
         if (kept.size() > 2) d = kept[kept.size() - 3];
       }},
  };
  // The repeated 30 asks for a frame in which nothing changes, and the closing 40 goes back after
  // 100.
  const std::vector<float> percents = {0, 10, 30, 30, 55, 80, 100, 40};
  for (int effect : {int(pvttWipeFromTopLeft), int(pvttAngledTwistIn), int(pvttExpandFromLeft)}) {
    TPVTransitionEffects reference(nullptr);
    reference.SetTransition(TPVTransitionType(effect));
    reference.PrepareBitmap(before, after);
    std::vector<QImage> expected;
    for (float p : percents) {
      // A new empty image each time leaves nothing to build on, so the reference always receives
      // the whole frame.
      QImage fresh;
      reference.CreateBitmap(p, fresh);
      expected.push_back(fresh);
    }
    for (const auto& [name, poke] : pokes) {
      TPVTransitionEffects e(nullptr);
      e.SetTransition(TPVTransitionType(effect));
      e.PrepareBitmap(before, after);
      QImage dest(before.size(), QImage::Format_RGB32);
      dest.fill(Qt::blue);
      std::vector<QImage> kept;
      for (size_t i = 0; i < percents.size(); ++i) {
        // Only every other frame is disturbed, so copying just the changes and falling back to the
        // whole frame follow each other within one series.
        if (i % 2 == 1) poke(dest, kept);
        e.CreateBitmap(percents[i], dest);
        EXPECT_EQ(dest, expected[i]) << effect << " " << name << " frame " << i;
      }
    }
  }
}

// Frames drawn straight into the caller's image leave the engine's own frame
// behind; whatever goes on from the frame afterwards must see the last one shown.
TEST_F(Engine, WhatComesAfterFramesDrawnInPlaceStartsFromTheLastOne) {
  const QImage before = Picture(23, 17, 0), after = Picture(23, 17, 1);
  const std::vector<std::pair<const char*, std::function<void(TPVTransitionEffects&, QImage&)>>> nexts = {
      {"no effect", [](TPVTransitionEffects& e, QImage& out) {
         // Without an effect the engine hands out its own frame as it stands, which shows whether
         // the last picture drawn in place was brought back into it.
         e.SetTransition(pvttNone);
         e.CreateBitmap(50, out);
       }},
      {"effect drawn by the engine", [](TPVTransitionEffects& e, QImage& out) {
         e.SetTransition(pvttLeftRight1);  // at 1 % its edge has not moved yet
         e.CreateBitmap(1, out);
       }},
      {"resize", [](TPVTransitionEffects& e, QImage& out) {
         e.SetSizes(30, 20);
         e.SetTransition(pvttNone);
         e.CreateBitmap(50, out);
         // The resize keeps the old frame in the top left corner and adds room around it; the crop
         // removes that room so the sizes match again.
         out = out.copy(QRect(0, 0, 23, 17));
       }},
  };
  for (const auto& [name, next] : nexts) {
    TPVTransitionEffects e(nullptr);
    e.SetTransition(pvttWipeFromTopLeft);
    e.PrepareBitmap(before, after);
    QImage dest;
    for (float p : {0.f, 20.f, 45.f}) e.CreateBitmap(p, dest);
    const QImage last = dest.copy();
    // Starts out empty and apart from dest, so the last picture can only come from the engine
    // itself.
    QImage out;
    next(e, out);
    EXPECT_EQ(out, last) << name;
  }
}

TEST_F(Engine, NoEffectCopiesTheFrameUnchanged) {
  TPVTransitionEffects e(nullptr);
  e.SetTransition(pvttWipeFromTopLeft);
  e.PrepareBitmap(Picture(8, 6, 0), Picture(8, 6, 1));
  QImage dest;
  e.CreateBitmap(100, dest);
  e.SetTransition(pvttNone);
  QImage again;
  e.CreateBitmap(10, again);
  EXPECT_TRUE(SameRegion(again, Picture(8, 6, 1)));
}

TEST_F(Engine, UnknownTransitionForNumbersWithoutRoutine) {
  // DrawTransitionEffect is called directly here, past the engine. Numbers outside the table and
  // the gaps within it must both throw rather than leave the frame silently unchanged.
  TEffectContext ctx;
  QImage frame = Picture(4, 4, 0), src = Picture(4, 4, 0), tgt = Picture(4, 4, 1);
  TCanvas canvas(frame);
  TRect rect = Rect(0, 0, 4, 4);
  for (int effect : {0, 1, 30, 186, 189, 215, 222, 237, 240, 250, 251, -1}) {
    try {
      DrawTransitionEffect(ctx, effect, canvas, src, tgt, rect, 512);
      FAIL() << effect << " has a routine";
    } catch (const EPVException& ex) {
      EXPECT_STREQ(ex.what(), "Unknown Transition!") << effect;
    }
  }
  // The table and the predicate are two separate statements of which effects have a routine;
  // adding or removing one means changing both.
  for (int effect = 0; effect <= 255; ++effect)
    EXPECT_EQ(EffectDispatch().Has(effect), IsRoutineEffect(effect)) << effect;
  EXPECT_NO_THROW(DrawTransitionEffect(ctx, pvttExpandFromLeft, canvas, src, tgt, rect, 512));
}

TEST_F(Engine, PicturesThatDoNotFitAreNeverDrawnOver) {
  // A target of another size, or empty pictures: every effect composes nothing
  // and shows the before picture as it is.
  for (int effect = 1; effect <= 250; ++effect) {
    TPVTransitionEffects e(nullptr);
    e.SetTransition(TPVTransitionType(effect));
    QImage full = Picture(40, 30, 0);
    e.SetFullImage(&full);
    e.PrepareBitmap(Picture(40, 30, 0), Picture(20, 10, 1));
    QImage dest;
    e.CreateBitmap(50, dest);
    EXPECT_TRUE(SameRegion(dest, Picture(40, 30, 0))) << effect;
    // The same engine is used again, so a frame or size left from the pictures before must not
    // show: empty pictures give a null image.
    e.PrepareBitmap(QImage(), QImage());
    e.CreateBitmap(50, dest);
    EXPECT_TRUE(dest.isNull()) << effect;
  }
}

TEST_F(Engine, FramesOnDemandGoOnAfterAResize) {
  TPVTransitionEffects e(nullptr);
  e.SetTransition(pvttExpandFromLeft);
  e.PrepareBitmap(Picture(40, 30, 0), Picture(40, 30, 1));
  e.SetSizes(20, 10);
  QImage dest;
  e.CreateBitmap(100, dest);
  EXPECT_TRUE(SameRegion(dest, Crop(Picture(40, 30, 1), 20, 10)));
  // Shrinking cut the pictures to 20 x 10 for good. Growing again brings back only that corner,
  // and the new area is black, as the pixel at (59, 49) shows.
  e.SetSizes(60, 50);
  e.CreateBitmap(100, dest);
  EXPECT_EQ(dest.size(), QSize(60, 50));
  EXPECT_TRUE(SameRegion(Crop(dest, 20, 10), Crop(Picture(40, 30, 1), 20, 10)));
  EXPECT_EQ(dest.pixel(59, 49) & 0xffffff, 0u);
}

// Every effect draws the same frames whether a timed run or a series of frames
// on demand asks for the same steps, and none of them fails at any size.
TEST_F(Engine, EveryEffectDrawsTheSameFramesInBothModes) {
  // Narrow and odd sizes down to two pixels; 1 x 1 is left out because a timed run refuses it.
  const std::vector<QSize> sizes = {{1, 2}, {2, 1}, {5, 3}, {37, 23}};
  // Ticks at these times of a 1024 ms run draw steps 0, 0, 256, 512 and 768.
  const std::vector<uint32_t> ticks = {0, 256, 512, 768, 1000};
  const std::vector<float> percents = {0.f, 0.f, 25.f, 50.f, 75.f};
  for (const QSize& size : sizes) {
    const int w = size.width(), h = size.height();
    const QImage full = Picture(w, h, 0);
    for (int effect = 1; effect <= 250; ++effect) {
      FakeView view(w, h);
      TPVTransitionEffects timed(&view);
      timed.SetTransition(TPVTransitionType(effect));
      timed.SetDuration(1024);
      timed.SetFullImage(&full);
      now = 100000;
      Shots(timed, w, h);
      timed.Run(true);
      ASSERT_TRUE(timed.Running()) << effect;
      std::vector<QImage> timedFrames;
      for (uint32_t t : ticks) {
        now = 100000 + t;
        timed.TimerEvent();
        timedFrames.push_back(view.canvas.copy());
      }
      EXPECT_TRUE(timed.Running());

      FakeView view2(w, h);
      TPVTransitionEffects onDemand(&view2);
      onDemand.SetTransition(TPVTransitionType(effect));
      onDemand.SetFullImage(&full);
      onDemand.PrepareBitmap(Picture(w, h, 0), Picture(w, h, 1));
      for (size_t i = 0; i < percents.size(); ++i) {
        // Sets the clock to the time of the matching tick, so both modes draw under the same tick
        // count.
        now = 100000 + ticks[i];
        QImage dest;
        // Comes before the check that skips the wide bars, so those are still drawn at every size
        // even though their pixels are not compared.
        onDemand.CreateBitmap(percents[i], dest);
        // The wide bars draw their order from the clock's fine counter, so two runs
        // show their bars in different orders.
        if (effect >= pvttRectanglesFromTheLeft && effect <= pvttRectanglesFromTheBottom) continue;
        EXPECT_TRUE(SameRegion(dest, timedFrames[i])) << "effect " << effect << " frame " << i << " at " << w
                                                      << "x" << h;
      }
      // Steps 1, 10, 1023 and 1024: the edges of the range, where only the absence of an exception
      // is checked.
      for (float p : {0.1f, 1.f, 99.9f, 100.f}) {
        QImage dest;
        EXPECT_NO_THROW(onDemand.CreateBitmap(p, dest)) << effect;
      }
      // Frames on demand leave the owner alone: the view is neither locked nor asked to update.
      EXPECT_EQ(view2.locks, 0);
      EXPECT_EQ(view2.updates, 0);
    }
  }
}

}  // namespace
