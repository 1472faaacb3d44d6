#include "platform/Background.h"

#include <QCoreApplication>
#include <atomic>

namespace lnv {

namespace {
std::atomic<int> gRunning{0};
}  // namespace

QObject* detail::BackgroundReceiver() {
  // Never destroyed: a task still running at the end may post to it.
  static QObject* receiver = [] {
    auto* r = new QObject();
    if (QCoreApplication* app = QCoreApplication::instance()) r->moveToThread(app->thread());
    return r;
  }();
  return receiver;
}

void detail::BackgroundStarted() { ++gRunning; }
void detail::BackgroundEnded() { --gRunning; }

int BackgroundTasksRunning() { return gRunning.load(); }

}  // namespace lnv
