#pragma once
// Work that may take longer than a frame, run on a thread of its own, its
// result handed back to the interface thread through the event loop.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <thread>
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
  std::thread([work = std::move(work), deliver = std::move(deliver)]() mutable {
    deliver(work());
    // What the task holds goes before it counts as ended: the program may then
    // take down what that uses.
    work = nullptr;
    deliver = nullptr;
    detail::BackgroundEnded();
  }).detach();
}

}  // namespace lnv
