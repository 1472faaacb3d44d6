#pragma once
// The workers that decode pictures, so that the interface thread never waits
// on a decoder. Two threads, one for each kind of work:
//  - the show worker reads the picture the screen waits for; a newer request
//    takes the place of an older one, and a decode no longer wanted is told
//    to stop (TThreadDecodeCancel). Some decoders cannot stop: a request does
//    not wait for them, but gets a worker of its own, and the one left behind
//    ends when its decode does, its picture dropped (a few at most at once);
//  - the ahead worker decodes the picture the show is expected to need next,
//    within a memory budget, and keeps it until it is asked for.
// A picture is handed out only for the same request and a file whose stamp
// has not changed since its bytes were read, so what is shown is always what
// reading the file now would show. Nothing here touches a widget: results
// reach the interface thread through its event loop.
#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "imaging/ImgIO.h"

namespace lnv {

class TPictureLoader {
 public:
  // Runs on the thread that made the first Show request (the interface thread).
  using TDeliver = std::function<void(TLoaded)>;

  TPictureLoader() = default;
  ~TPictureLoader();
  TPictureLoader(const TPictureLoader&) = delete;
  TPictureLoader& operator=(const TPictureLoader&) = delete;

  // A picture decoded ahead, or kept from a show passed by, for this request
  // from the file as it is now; nothing when there is none.
  std::optional<TLoaded> TakeReady(const TLoadRequest& request);
  // Reads the request on the show worker, makes it ready to be shown as
  // display says, and delivers the result through the event loop, in place of
  // any show request before it (whose delivery never comes). A read of the
  // same request under way, on either worker, serves it (its display then
  // may be another).
  // With a source (the picture read already), only the display is made.
  void Show(const TLoadRequest& request, const TDisplay& display, std::optional<TLoaded> source, TDeliver deliver);
  void CancelShow();
  // Decodes the request ahead, in place of whatever was asked for ahead before.
  // A picture of more than maxPixels pixels fails there and is left for its turn.
  void Ahead(const TLoadRequest& request, const TDisplay& display, std::int64_t maxPixels);
  void CancelAhead();
  // A picture read for the screen and passed by before it arrived: kept for a
  // while, within the budget of the pictures decoded ahead.
  void Keep(TLoaded loaded);

  // Ends both workers, telling their decodes to stop, and waits at most waitMs
  // for them and for those left behind. False when one could not be stopped in
  // time; it is then left to end with the process.
  bool Stop(int waitMs);
  // Waits until neither worker has anything to do (for tests).
  void WaitIdle();
  // Pictures handed out by TakeReady, or by a decode ahead that a show waited for.
  int Served() const;

 private:
  struct TJob {
    TLoadRequest Request;
    TDisplay Display;
    std::int64_t MaxPixels = -1;    // -1: the process-wide limits only
    TDeliver Deliver;               // show jobs only; empty once no longer wanted
    std::optional<TLoaded> Source;  // read already: only the display is made
    bool Serves(const TLoadRequest& r) const { return !Source && Request == r; }
  };
  using TFlag = std::shared_ptr<std::atomic<bool>>;
  struct TLane {
    std::thread Thread;
    std::uint64_t Generation = 0;  // a thread ends when its lane moves on
    bool Alive = false;
    std::optional<TJob> Pending;
    std::optional<TJob> Running;
    // The stop flag of the lane's worker; each worker has its own, so that one
    // started later never clears the flag of one left behind.
    TFlag Cancel = std::make_shared<std::atomic<bool>>(false);
    // Set by the worker as the last step of its work once it is left behind.
    TFlag Ended = std::make_shared<std::atomic<bool>>(false);
    // The decode under way is this request's, and still wanted.
    bool RunningServes(const TLoadRequest& r) const { return Running && !*Cancel && Running->Serves(r); }
  };
  // Has the lane's pending work taken up: by its worker, or by a new one when
  // the worker is stuck in a decode no longer wanted.
  void Start(TLane& lane);
  void Run(TLane& lane, std::uint64_t generation, bool ahead, TFlag cancel, TFlag ended);
  void Finish(TLane& lane, bool ahead, bool cancelled, TJob& job, TLoaded& loaded,
              std::unique_lock<std::mutex>& lock);
  void Post(TDeliver deliver, TLoaded loaded);
  void CancelRunning(TLane& lane);
  // The lane's worker is busy with a decode no longer wanted while work waits:
  // it is left behind, and a new worker takes the work, unless too many are
  // left behind already.
  void LeaveBehindIfStuck(TLane& lane);
  void LeaveBehind(TLane& lane);
  bool Idle() const;

  mutable std::mutex fMutex;
  std::condition_variable fWake;     // work or the stop for a worker
  std::condition_variable fChanged;  // a job has ended or a worker has left
  TLane fShow, fAhead;
  bool fStop = false;
  // The decode ahead under way is also the picture the screen waits for.
  TDeliver fAheadServesShow;
  std::optional<TLoaded> fAheadDone;
  std::optional<TLoaded> fKept;
  std::int64_t fKeepPixels = 0;
  QObject* fReceiver = nullptr;  // lives on the interface thread
  int fServed = 0;
  int fLeftBehind = 0;  // workers no longer of a lane, still inside a decode
};

// The process's one loader.
TPictureLoader& PictureLoader();

// Runs on a worker before each read; tests hold a read back with it.
void SetLoadHookForTesting(std::function<void(const TLoadRequest&)> hook);

}  // namespace lnv
