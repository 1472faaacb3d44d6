#include "platform/Background.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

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

namespace {

struct TAdopted {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended;
};
std::mutex gAdoptedMutex;
// Never destroyed: a thread still at work when the process ends is no
// thread to join then.
std::vector<TAdopted>& gAdopted = *new std::vector<TAdopted>();

// Joins the adopted threads that have ended their work; the others stay.
void JoinEnded(std::unique_lock<std::mutex>& lock) {
  std::vector<TAdopted> ended;
  auto stays = std::partition(gAdopted.begin(), gAdopted.end(), [](const TAdopted& a) { return !*a.ended; });
  std::move(stays, gAdopted.end(), std::back_inserter(ended));
  gAdopted.erase(stays, gAdopted.end());
  lock.unlock();
  // Each is past its work: a join waits only for its exit.
  for (TAdopted& a : ended) a.thread.join();
  lock.lock();
}

}  // namespace

void AdoptThread(std::thread thread, std::shared_ptr<std::atomic<bool>> ended) {
  std::unique_lock lock(gAdoptedMutex);
  // Those that have ended are let go now, so that the list stays short.
  JoinEnded(lock);
  gAdopted.push_back({std::move(thread), std::move(ended)});
}

void JoinEndedThreads() {
  std::unique_lock lock(gAdoptedMutex);
  JoinEnded(lock);
}

}  // namespace lnv
