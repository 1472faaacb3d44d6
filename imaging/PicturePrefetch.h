#pragma once
// Decoding ahead: one worker thread decodes the picture that the show is
// expected to load next, while the interface thread goes on. The decoders are
// plain C libraries (and Qt's reentrant image readers); nothing here touches a
// widget. A decoded picture is handed out only for the same file, the same
// options and the very bytes the loader reads at that moment, so what is shown
// is always what decoding the file then would show.
#include <QImage>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace lnv {

class TPicturePrefetch {
 public:
  TPicturePrefetch() = default;
  ~TPicturePrefetch();
  TPicturePrefetch(const TPicturePrefetch&) = delete;
  TPicturePrefetch& operator=(const TPicturePrefetch&) = delete;

  // Decodes the file on the worker, in place of whatever was asked for before
  // (a decode under way finishes, and its picture is dropped). A picture of
  // more than maxPixels pixels fails there and is left to the loader.
  void Request(const QString& file, bool detectByContent, bool adjustOrientation, std::int64_t maxPixels);
  // Drops what was asked for and what was decoded.
  void Cancel();
  // The picture decoded from a file with these options whose bytes had this
  // digest and size, waiting for a decode of it under way. Null when there is
  // none; whatever else was decoded is dropped then, too.
  QImage Take(const QString& file, bool detectByContent, bool adjustOrientation, std::size_t digest,
              qsizetype size);
  // Ends the worker, after a decode under way; a later request starts it again.
  void Stop();
  // Pictures handed out by Take.
  int Served() const;
  // Waits until nothing is asked for or being decoded (for tests).
  void WaitIdle();

 private:
  struct TJob {
    QString File;
    bool DetectByContent = false;
    bool AdjustOrientation = false;
    std::int64_t MaxPixels = 0;
    bool Same(const QString& file, bool detect, bool adjust) const {
      return File == file && DetectByContent == detect && AdjustOrientation == adjust;
    }
  };
  struct TResult {
    TJob Job;
    std::size_t Digest = 0;
    qsizetype Size = -1;
    QImage Picture;
  };
  void Run();

  mutable std::mutex fMutex;
  std::condition_variable fWake;  // a job or the stop for the worker
  std::condition_variable fDone;  // a decode has ended
  std::thread fThread;
  bool fStop = false;
  std::optional<TJob> fPending;
  std::optional<TJob> fRunning;
  bool fRunningWanted = false;  // its picture is kept when it is done
  std::optional<TResult> fResult;
  int fServed = 0;
};

// The process's one worker.
TPicturePrefetch& PicturePrefetch();

}  // namespace lnv
