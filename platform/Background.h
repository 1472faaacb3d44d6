#pragma once
// Work that may take longer than a frame, run on a thread of its own, its
// result handed back to the interface thread through the event loop.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <thread>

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

// Runs work on a new thread; done gets its result on the interface thread,
// unless context has gone by then. work must not touch widgets.
template <typename T>
void RunInBackground(QObject* context, std::function<T()> work, std::function<void(T)> done) {
  struct TTask {
    QPointer<QObject> guard;
    std::function<T()> work;
    std::function<void(T)> done;
  };
  QObject* receiver = detail::BackgroundReceiver();
  auto task = std::make_unique<TTask>(TTask{context, std::move(work), std::move(done)});
  detail::BackgroundStarted();
  std::thread([receiver, task = std::move(task)]() mutable {
    // The program's end waits for the count, not for the thread: the task
    // counts as running until all it holds, its result included, is gone.
    {
      auto result = std::make_shared<T>(task->work());
      QMetaObject::invokeMethod(
          receiver,
          [guard = task->guard, result, done = std::move(task->done)] {
            if (guard) done(std::move(*result));
          },
          Qt::QueuedConnection);
      task.reset();
    }
    detail::BackgroundEnded();
  }).detach();
}

}  // namespace lnv
