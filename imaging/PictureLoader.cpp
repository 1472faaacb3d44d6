#include "imaging/PictureLoader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>

#include "imaging/Decoders.h"
#include "platform/Background.h"

namespace lnv {

TPictureLoader& PictureLoader() {
  // Never destroyed: a worker that could not be stopped at the end may still
  // be inside a decode while the process goes down.
  static auto* loader = new TPictureLoader();
  return *loader;
}

TPictureLoader::~TPictureLoader() { Stop(1000); }

namespace {

// Workers left inside a decode that cannot stop, at most: each may hold a
// picture of the largest size allowed until its decode ends.
constexpr int kMaxLeftBehind = 2;

bool Fresh(const std::optional<TLoaded>& kept, const TLoadRequest& request, const TFileStamp& now) {
  return kept && kept->Request == request && now.Valid() && kept->Stamp == now;
}

std::int64_t Pixels(const QImage& image) { return std::int64_t(image.width()) * image.height(); }

std::mutex gHookMutex;
std::function<void(const TLoadRequest&)> gLoadHook;

void RunLoadHook(const TLoadRequest& request) {
  std::function<void(const TLoadRequest&)> hook;
  {
    const std::lock_guard lock(gHookMutex);
    hook = gLoadHook;
  }
  if (hook) hook(request);
}

}  // namespace
void SetLoadHookForTesting(std::function<void(const TLoadRequest&)> hook) {
  const std::lock_guard lock(gHookMutex);
  gLoadHook = std::move(hook);
}

std::optional<TLoaded> TPictureLoader::TakeReady(const TLoadRequest& request) {
  const TFileStamp now = FileStamp(request.File);
  std::optional<TLoaded> taken;
  const std::lock_guard lock(fMutex);
  if (Fresh(fAheadDone, request, now)) taken.swap(fAheadDone);
  else if (Fresh(fKept, request, now)) taken.swap(fKept);
  if (taken) ++fServed;
  return taken;
}

void TPictureLoader::Start(TLane& lane) {
  LeaveBehindIfStuck(lane);
  if (lane.Alive) return;
  lane.Alive = true;
  const std::uint64_t generation = ++lane.Generation;
  const bool ahead = &lane == &fAhead;
  // A worker that has ended has let go of the lock for good.
  if (lane.Thread.joinable()) lane.Thread.join();
  lane.Cancel = std::make_shared<std::atomic<bool>>(false);
  lane.Ended = std::make_shared<std::atomic<bool>>(false);
  lane.Thread = std::thread([this, &lane, generation, ahead, cancel = lane.Cancel, ended = lane.Ended] {
    Run(lane, generation, ahead, cancel, ended);
  });
}

void TPictureLoader::CancelRunning(TLane& lane) {
  if (lane.Running) {
    lane.Running->Deliver = nullptr;
    *lane.Cancel = true;
  }
}

void TPictureLoader::LeaveBehind(TLane& lane) {
  ++lane.Generation;
  lane.Alive = false;
  lane.Running.reset();
  AdoptThread(std::move(lane.Thread), lane.Ended);
  ++fLeftBehind;
}

void TPictureLoader::LeaveBehindIfStuck(TLane& lane) {
  // Most decoders stop at once when told; the few that cannot would hold the
  // next picture up for as long as their decode runs.
  if (lane.Alive && lane.Running && *lane.Cancel && lane.Pending && fLeftBehind < kMaxLeftBehind) LeaveBehind(lane);
}

void TPictureLoader::Show(const TLoadRequest& request, const TDisplay& display, std::optional<TLoaded> source,
                          TDeliver deliver) {
  {
    const std::lock_guard lock(fMutex);
    if (!fReceiver) {
      fReceiver = new QObject();
      // Deliveries go to the thread that asks for pictures to show.
      if (QCoreApplication* app = QCoreApplication::instance()) fReceiver->moveToThread(app->thread());
    }
    fStop = false;
    fShow.Pending.reset();
    fAheadServesShow = nullptr;
    if (!source && fShow.RunningServes(request)) {
      fShow.Running->Deliver = std::move(deliver);
      return;
    }
    CancelRunning(fShow);
    if (!source && fAhead.RunningServes(request)) {
      fAheadServesShow = std::move(deliver);
      return;
    }
    // Not begun ahead yet: the show worker reads it now instead.
    if (!source && fAhead.Pending && fAhead.Pending->Serves(request)) fAhead.Pending.reset();
    fShow.Pending = TJob{request, display, -1, std::move(deliver), std::move(source)};
    Start(fShow);
  }
  fWake.notify_all();
}

void TPictureLoader::CancelShow() {
  const std::lock_guard lock(fMutex);
  fShow.Pending.reset();
  CancelRunning(fShow);
  fAheadServesShow = nullptr;
}

void TPictureLoader::Ahead(const TLoadRequest& request, const TDisplay& display, std::int64_t maxPixels) {
  std::optional<TLoaded> dropped;
  {
    const std::lock_guard lock(fMutex);
    fKeepPixels = maxPixels;
    if (fAheadDone && fAheadDone->Request == request) return;
    if (fAhead.RunningServes(request)) return;
    if (fAhead.Pending && fAhead.Pending->Serves(request)) return;
    dropped.swap(fAheadDone);
    // A decode ahead that the screen waits for goes on; it then serves the screen only.
    if (!fAheadServesShow) CancelRunning(fAhead);
    fStop = false;
    fAhead.Pending = TJob{request, display, maxPixels, nullptr, std::nullopt};
    Start(fAhead);
  }
  fWake.notify_all();
}

void TPictureLoader::CancelAhead() {
  std::optional<TLoaded> dropped;
  const std::lock_guard lock(fMutex);
  fAhead.Pending.reset();
  if (!fAheadServesShow) CancelRunning(fAhead);
  dropped.swap(fAheadDone);
}

void TPictureLoader::Keep(TLoaded loaded) {
  std::optional<TLoaded> dropped;
  const std::lock_guard lock(fMutex);
  if (!loaded.ok() || Pixels(loaded.Picture) > fKeepPixels) return;
  dropped.swap(fKept);
  fKept = std::move(loaded);
}

void TPictureLoader::Post(TDeliver deliver, TLoaded loaded) {
  if (!deliver || !fReceiver) return;
  QMetaObject::invokeMethod(
      fReceiver, [deliver = std::move(deliver), loaded = std::move(loaded)]() mutable { deliver(std::move(loaded)); },
      Qt::QueuedConnection);
}

void TPictureLoader::Run(TLane& lane, std::uint64_t generation, bool ahead, TFlag cancel, TFlag ended) {
  const TThreadDecodeCancel stop(cancel.get());
  std::unique_lock lock(fMutex);
  for (;;) {
    fWake.wait(lock, [&] { return fStop || lane.Generation != generation || lane.Pending; });
    if (fStop || lane.Generation != generation) break;
    TJob job = std::move(*lane.Pending);
    lane.Pending.reset();
    lane.Running = job;
    *cancel = false;
    lock.unlock();
    TLoaded loaded;
    try {
      if (job.Source) {
        loaded = std::move(*job.Source);
        job.Source.reset();
      } else {
        RunLoadHook(job.Request);
        const TThreadPixelBudget budget(job.MaxPixels >= 0 ? job.MaxPixels : PictureLimits().MaxPixels);
        loaded = LoadNow(job.Request);
      }
      if (!DecodeCancelled()) PrepareDisplay(loaded, job.Display);
    } catch (...) {
      // Out of memory, say: the picture cannot be shown, and the program goes on.
      loaded = TLoaded();
      loaded.Request = job.Request;
      loaded.Error = QStringLiteral("out of memory");
      // Ahead, beside the picture on screen: the screen's own read may still fit.
      loaded.OverBudget = ahead;
    }
    lock.lock();
    // Left behind, by a request that would not wait for it or by a stop that
    // could not: the lane is no longer its own, and its picture is dropped.
    if (lane.Generation != generation) {
      lock.unlock();
      loaded = TLoaded();
      job = TJob();
      lock.lock();
      break;
    }
    Finish(lane, ahead, cancel->load(), job, loaded, lock);
  }
  if (lane.Generation == generation) {
    lane.Alive = false;
  } else {
    *ended = true;
    --fLeftBehind;
  }
  fChanged.notify_all();
}

void TPictureLoader::Finish(TLane& lane, bool ahead, bool cancelled, TJob& job, TLoaded& loaded,
                            std::unique_lock<std::mutex>& lock) {
  TDeliver deliver = lane.Running ? std::move(lane.Running->Deliver) : TDeliver();
  lane.Running.reset();
  std::optional<TLoaded> dropped;
  if (ahead && fAheadServesShow) {
    TDeliver show = std::move(fAheadServesShow);
    fAheadServesShow = nullptr;
    if (!loaded.OverBudget) {
      // A picture that cannot be shown is not read again to find that out twice.
      ++fServed;
      Post(std::move(show), std::move(loaded));
    } else {
      // Only over the budget of a decode ahead: the show worker reads it for
      // the screen, within the process's limits.
      CancelRunning(fShow);
      fShow.Pending = TJob{job.Request, job.Display, -1, std::move(show), std::nullopt};
      Start(fShow);
      fWake.notify_all();
    }
  } else if (ahead) {
    // A failure is kept as a picture is, but for the budget's: that one is read
    // again when its turn comes.
    if (!cancelled && !loaded.OverBudget && loaded.Error != QLatin1String("cancelled")) {
      dropped.swap(fAheadDone);
      fAheadDone = std::move(loaded);
    }
  } else if (!cancelled && deliver) {
    Post(std::move(deliver), std::move(loaded));
  }
  fChanged.notify_all();
  // Pictures no longer wanted are freed outside the lock.
  lock.unlock();
  dropped.reset();
  loaded = TLoaded();
  job = TJob();
  lock.lock();
}

bool TPictureLoader::Idle() const {
  return !fShow.Pending && !fShow.Running && !fAhead.Pending && !fAhead.Running;
}

void TPictureLoader::WaitIdle() {
  std::unique_lock lock(fMutex);
  fChanged.wait(lock, [&] { return Idle(); });
}

int TPictureLoader::Served() const {
  const std::lock_guard lock(fMutex);
  return fServed;
}

bool TPictureLoader::Stop(int waitMs) {
  std::optional<TLoaded> a, k;
  std::unique_lock lock(fMutex);
  fStop = true;
  fShow.Pending.reset();
  fAhead.Pending.reset();
  CancelRunning(fShow);
  CancelRunning(fAhead);
  fAheadServesShow = nullptr;
  a.swap(fAheadDone);
  k.swap(fKept);
  fWake.notify_all();
  const bool ended = fChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                                       [&] { return !fShow.Alive && !fAhead.Alive && fLeftBehind == 0; });
  for (TLane* lane : {&fShow, &fAhead}) {
    if (!lane->Thread.joinable()) continue;
    if (!lane->Alive) {
      lock.unlock();
      lane->Thread.join();
      lock.lock();
    } else {
      // Left to end with the process; a later request starts a new worker.
      LeaveBehind(*lane);
    }
  }
  if (ended && fReceiver) {
    // Deliveries still queued for it go with it.
    if (fReceiver->thread() == QThread::currentThread())
      delete fReceiver;
    else
      fReceiver->deleteLater();
    fReceiver = nullptr;
  }
  return ended;
}

}  // namespace lnv
