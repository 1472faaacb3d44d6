#include "imaging/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lnv {

namespace {

// A 512 x 256 block: below it the workers' waking costs about what they save.
constexpr int64_t kDefaultMinimum = 512 * 256;
// Bands a thread, so that a slow band (or a thread the machine lends elsewhere)
// leaves the others work to take.
constexpr int kBandsPerThread = 4;

int HardwareThreads() {
  static const int count = int(std::max(1u, std::thread::hardware_concurrency()));
  return count;
}

std::atomic<int> gThreads{0};  // 0: the processor's count
std::atomic<int64_t> gMinimum{kDefaultMinimum};

// Set while this thread draws a band: work it starts is drawn right here.
thread_local bool tInBand = false;

class TBandPool {
 public:
  static TBandPool& Instance() {
    static TBandPool pool;
    return pool;
  }

  ~TBandPool() {
    {
      std::lock_guard lock(fMutex);
      fQuit = true;
    }
    fWake.notify_all();
    for (std::thread& t : fWorkers) t.join();
  }

  // False when another thread's work holds the pool; the caller then draws alone.
  bool TryRun(int Top, int Bottom, int Bands, int Helpers, detail::TBandCall Call, void* Context) {
    std::unique_lock run(fRunLock, std::try_to_lock);
    if (!run.owns_lock()) return false;
    Start(Helpers);
    {
      std::lock_guard lock(fMutex);
      fCall = Call;
      fContext = Context;
      fTop = Top;
      fRows = Bottom - Top;
      fBands = Bands;
      fNext.store(0, std::memory_order_relaxed);
      fHelpers = std::min(Helpers, int(fWorkers.size()));
      fOpen = true;
      fError = nullptr;
      ++fGeneration;
    }
    fWake.notify_all();
    DrawBands();
    // Every band is taken once the own loop ends; the work closes, so that a worker
    // waking only now stays out, and ends when the workers in it are done.
    std::unique_lock lock(fMutex);
    fOpen = false;
    fDone.wait(lock, [this] { return fBusy == 0; });
    if (fError) std::rethrow_exception(std::exchange(fError, nullptr));
    return true;
  }

 private:
  TBandPool() = default;

  void Start(int Helpers) {
    // Made once and kept: a frame must not wait for threads to start. Without a
    // thread to be had, the work is drawn by those there are.
    while (int(fWorkers.size()) < Helpers) {
      const int index = int(fWorkers.size());
      try {
        fWorkers.emplace_back([this, index] { Work(index); });
      } catch (...) {
        return;
      }
    }
  }

  void Work(int Index) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(fMutex);
        fWake.wait(lock, [&] { return fQuit || (fGeneration != seen && Index < fHelpers); });
        if (fQuit) return;
        seen = fGeneration;
        if (!fOpen) continue;
        ++fBusy;
      }
      DrawBands();
      std::lock_guard lock(fMutex);
      if (--fBusy == 0 && !fOpen) fDone.notify_one();
    }
  }

  // Takes bands until none is left. Band k covers its share of the rows, the first
  // ones a row taller where they do not divide evenly.
  void DrawBands() {
    tInBand = true;
    for (;;) {
      const int k = fNext.fetch_add(1, std::memory_order_relaxed);
      if (k >= fBands) break;
      const int base = fRows / fBands, extra = fRows % fBands;
      const int top = fTop + k * base + std::min(k, extra);
      const int bottom = top + base + (k < extra ? 1 : 0);
      try {
        fCall(fContext, {top, bottom});
      } catch (...) {
        std::lock_guard lock(fMutex);
        if (!fError) fError = std::current_exception();
        fNext.store(fBands, std::memory_order_relaxed);  // the rest need not be drawn
      }
    }
    tInBand = false;
  }

  std::mutex fRunLock;  // one piece of work at a time
  std::mutex fMutex;
  std::condition_variable fWake, fDone;
  std::vector<std::thread> fWorkers;
  bool fQuit = false;
  uint64_t fGeneration = 0;
  // The work under way; written under fMutex before the workers wake.
  detail::TBandCall fCall = nullptr;
  void* fContext = nullptr;
  int fTop = 0, fRows = 0, fBands = 0, fHelpers = 0, fBusy = 0;
  bool fOpen = false;
  std::atomic<int> fNext{0};
  std::exception_ptr fError;
};

}  // namespace

int BandThreads() {
  const int set = gThreads.load(std::memory_order_relaxed);
  return set > 0 ? std::min(set, HardwareThreads()) : HardwareThreads();
}

void SetBandThreads(int Count) { gThreads.store(std::max(Count, 0), std::memory_order_relaxed); }

void SetBandMinimum(int64_t Pixels) {
  gMinimum.store(Pixels < 0 ? kDefaultMinimum : Pixels, std::memory_order_relaxed);
}

namespace detail {

void RunRowBands(int Top, int Bottom, int64_t Pixels, TBandCall Call, void* Context) {
  const int threads = BandThreads();
  const int rows = Bottom - Top;
  if (threads > 1 && rows > 1 && !tInBand && Pixels >= gMinimum.load(std::memory_order_relaxed)) {
    const int bands = std::min(rows, threads * kBandsPerThread);
    if (TBandPool::Instance().TryRun(Top, Bottom, bands, threads - 1, Call, Context)) return;
  }
  Call(Context, {Top, Bottom});
}

}  // namespace detail

void TRowSteps::Add(int Top, int Bottom, int64_t PixelsPerRow, std::function<void(TRowBand)> Draw) {
  if (Bottom <= Top) return;
  fSteps.push_back({{Top, Bottom}, std::move(Draw)});
  fPixels += int64_t(Bottom - Top) * PixelsPerRow;
}

void TRowSteps::Draw() {
  if (fSteps.empty()) return;
  std::vector<TStep> steps;
  steps.swap(fSteps);
  const int64_t pixels = std::exchange(fPixels, 0);
  int top = steps[0].Rows.Top, bottom = steps[0].Rows.Bottom;
  for (const TStep& s : steps) {
    top = std::min(top, s.Rows.Top);
    bottom = std::max(bottom, s.Rows.Bottom);
  }
  detail::RunRowBands(
      top, bottom, pixels,
      [](void* Context, TRowBand Band) {
        for (const TStep& s : *static_cast<const std::vector<TStep>*>(Context)) {
          const TRowBand rows{std::max(Band.Top, s.Rows.Top), std::min(Band.Bottom, s.Rows.Bottom)};
          if (rows.Top < rows.Bottom) s.Draw(rows);
        }
      },
      &steps);
}

}  // namespace lnv
