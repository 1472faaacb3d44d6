/*
 * Decodes one picture ahead on a worker thread and hands it over if the file's bytes are still the
 * same. Request leaves a job in fPending, Run moves it to fRunning and then its picture to
 * fResult, and Take empties that slot. fMutex guards these slots, but is released while the worker
 * reads and decodes.
 */
#include "imaging/PicturePrefetch.h"

#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"

namespace lnv {

// Built on the first call; its destructor joins the worker, so the exit of the process waits for a
// decode under way.
TPicturePrefetch& PicturePrefetch() {
  static TPicturePrefetch prefetch;
  return prefetch;
}

TPicturePrefetch::~TPicturePrefetch() { Stop(); }

void TPicturePrefetch::Request(const QString& file, bool detectByContent, bool adjustOrientation,
                               std::int64_t maxPixels) {
  std::optional<TResult> dropped;
  {
    const std::lock_guard lock(fMutex);
    // Same does not compare maxPixels: a repeated request with another limit keeps the first job
    // and its limit.
    if (fResult && fResult->Job.Same(file, detectByContent, adjustOrientation)) return;
    if (fRunning && fRunningWanted && fRunning->Same(file, detectByContent, adjustOrientation)) return;
    if (fPending && fPending->Same(file, detectByContent, adjustOrientation)) return;
    dropped.swap(fResult);
    fRunningWanted = false;
    fPending = TJob{file, detectByContent, adjustOrientation, maxPixels};
    fStop = false;
    if (!fThread.joinable()) fThread = std::thread([this] { Run(); });
  }
  fWake.notify_one();
}

void TPicturePrefetch::Cancel() {
  // Declared before the lock, so it is destroyed after it and the picture is freed with the mutex
  // released.
  std::optional<TResult> dropped;
  const std::lock_guard lock(fMutex);
  fPending.reset();
  fRunningWanted = false;
  dropped.swap(fResult);
}

QImage TPicturePrefetch::Take(const QString& file, bool detectByContent, bool adjustOrientation, std::size_t digest,
                              qsizetype size) {
  std::optional<TResult> result;
  {
    std::unique_lock lock(fMutex);
    // Not begun yet: the worker is still busy with a picture no longer wanted,
    // and the caller decodes sooner than it would.
    if (fPending && fPending->Same(file, detectByContent, adjustOrientation)) fPending.reset();
    // Waits only for a wanted decode of this very job; with the worker idle or on another picture
    // it returns at once.
    fDone.wait(lock, [&] {
      return !(fRunning && fRunningWanted && fRunning->Same(file, detectByContent, adjustOrientation));
    });
    result.swap(fResult);
  }
  if (!result || !result->Job.Same(file, detectByContent, adjustOrientation) || result->Digest != digest ||
      result->Size != size)
    return QImage();
  {
    const std::lock_guard lock(fMutex);
    ++fServed;
  }
  return std::move(result->Picture);
}

void TPicturePrefetch::Stop() {
  {
    const std::lock_guard lock(fMutex);
    fStop = true;
    fPending.reset();
    fRunningWanted = false;
  }
  fWake.notify_all();
  // Joined without holding fMutex, which Run must take again before it can see fStop and end.
  if (fThread.joinable()) fThread.join();
  std::optional<TResult> dropped;
  const std::lock_guard lock(fMutex);
  dropped.swap(fResult);
}

int TPicturePrefetch::Served() const {
  const std::lock_guard lock(fMutex);
  return fServed;
}

void TPicturePrefetch::WaitIdle() {
  std::unique_lock lock(fMutex);
  fDone.wait(lock, [&] { return !fPending && !fRunning; });
}

void TPicturePrefetch::Run() {
  std::unique_lock lock(fMutex);
  for (;;) {
    fWake.wait(lock, [&] { return fStop || fPending; });
    if (fStop) break;
    const TJob job = *fPending;
    fPending.reset();
    fRunning = job;
    fRunningWanted = true;
    lock.unlock();
    TResult result{job, 0, -1, QImage()};
    try {
      QByteArray bytes;
      if (ReadPictureFile(job.File, bytes)) {
        // Taken from the same bytes that are decoded below, so a file rewritten before Take fails
        // the comparison there.
        result.Digest = PictureDigest(bytes);
        result.Size = bytes.size();
        const TThreadPixelBudget budget(job.MaxPixels);
        result.Picture = DecodePictureFile(job.File, bytes, job.DetectByContent, job.AdjustOrientation);
      }
    } catch (...) {
      // Out of memory, say: the loader decodes the file itself when it comes to it.
      result.Picture = QImage();
    }
    lock.lock();
    // Stored under the same lock that clears fRunning, so a woken Take finds the picture in place.
    // The move leaves result.Picture null, and only a dropped picture reaches the release below.
    if (fRunningWanted && !result.Picture.isNull()) fResult = std::move(result);
    fRunning.reset();
    fRunningWanted = false;
    fDone.notify_all();
    // A picture no longer wanted is freed outside the lock.
    if (!result.Picture.isNull()) {
      lock.unlock();
      result.Picture = QImage();
      lock.lock();
    }
  }
  // Stop clears fPending without signalling fDone, so a WaitIdle held up by that job is woken
  // here.
  fDone.notify_all();
}

}  // namespace lnv
