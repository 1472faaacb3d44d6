// Work on a thread of its own, its result handed back through the event loop.
#include "platform/Background.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

using namespace lnv;

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 30000) return false;
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  return true;
}

TEST(Background, ATaskCountsAsRunningUntilWhatItHoldsIsGone) {
  // What the work holds is let go only when the test says so.
  struct THeld {
    std::atomic<bool> going{false}, release{false};
  };
  struct TProbe {
    std::shared_ptr<THeld> held;
    ~TProbe() {
      held->going = true;
      while (!held->release) QThread::msleep(1);
    }
  };
  auto held = std::make_shared<THeld>();
  std::shared_ptr<TProbe> probe(new TProbe{held});  // no temporary, whose end would wait
  QObject context;
  int delivered = 0;
  RunInBackground<int>(
      &context, [probe = std::move(probe)] { return 7; }, [&delivered](int result) { delivered = result; });
  ASSERT_TRUE(WaitFor([&] { return held->going.load(); }));
  EXPECT_EQ(BackgroundTasksRunning(), 1);
  held->release = true;
  ASSERT_TRUE(WaitFor([&] { return BackgroundTasksRunning() == 0 && delivered != 0; }));
  EXPECT_EQ(delivered, 7);
}

}  // namespace
