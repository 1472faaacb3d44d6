#pragma once
// Work that may take longer than a frame, run on a thread of its own, its
// result handed back to the interface thread through the event loop.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace lnv {

namespace detail {
// Lives on the interface thread for the whole run; what comes back is
// delivered through it.
QObject* BackgroundReceiver();
void BackgroundStarted();
void BackgroundEnded();
}  // namespace detail

// Tasks started and not yet ended.
int BackgroundTasksRunning();

// A thread whose work may outlast its caller's interest in it. It sets *ended
// as the last step of its work; Qt tears down what the thread used of it only
// after that, as the thread exits, so the program's end joins it.
void AdoptThread(std::thread thread, std::shared_ptr<std::atomic<bool>> ended);
// Joins every adopted thread that has ended its work: none is left exiting
// while the application object goes.
void JoinEndedThreads();

// A function that any thread may call with a value: use gets each value on the
// interface thread, in the order they were given, unless context has gone by
// then. Made on the interface thread.
template <typename T>
std::function<void(T)> PostBack(QObject* context, std::function<void(T)> use) {
  QObject* receiver = detail::BackgroundReceiver();
  auto target = std::make_shared<std::pair<QPointer<QObject>, std::function<void(T)>>>(context, std::move(use));
  return [receiver, target](T value) {
    QMetaObject::invokeMethod(
        receiver,
        [target, value = std::move(value)]() mutable {
          if (target->first) target->second(std::move(value));
        },
        Qt::QueuedConnection);
  };
}

// Runs work on a new thread; done gets its result on the interface thread,
// unless context has gone by then. work must not touch widgets.
template <typename T>
void RunInBackground(QObject* context, std::function<T()> work, std::function<void(T)> done) {
  std::function<void(T)> deliver = PostBack<T>(context, std::move(done));
  detail::BackgroundStarted();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  AdoptThread(std::thread([work = std::move(work), deliver = std::move(deliver), ended]() mutable {
                deliver(work());
                // What the task holds goes before it counts as ended: the program may then
                // take down what that uses.
                work = nullptr;
                deliver = nullptr;
                *ended = true;
                detail::BackgroundEnded();
              }),
              ended);
}

// A task's stop flag, as its work reads it: set once the task is no longer wanted.
using TStopFlag = std::shared_ptr<const std::atomic<bool>>;

// The newest of a line of background tasks, each of which takes the place of the
// one before (the list being read for the show, the picture being read for a
// setting): the one before is told to stop, and its result is dropped.
class TLatestTask {
 public:
  // work runs on a new thread, given the task's stop flag when it takes one; done gets
  // its result on the interface thread, unless a newer task or Drop came first or
  // context has gone by then. work must not touch widgets.
  template <typename T, typename W>
  void Run(QObject* context, W work, std::function<void(T)> done) {
    Drop();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    fStop = stop;
    RunInBackground<T>(
        context,
        [work = std::move(work), flag = TStopFlag(stop)]() mutable {
          if constexpr (std::is_invocable_v<W&, const TStopFlag&>)
            return work(flag);
          else
            return work();
        },
        // The flag held here keeps its address from a newer task's.
        [this, stop, done = std::move(done)](T result) {
          if (fStop != stop) return;
          fStop.reset();
          done(std::move(result));
        });
  }
  // The task under way, if any, is told to stop, and its result is dropped.
  void Drop() {
    if (fStop) *fStop = true;
    fStop.reset();
  }
  // A task is under way, its result still wanted.
  bool Running() const { return fStop != nullptr; }

 private:
  std::shared_ptr<std::atomic<bool>> fStop;  // the task under way's
};

}  // namespace lnv
