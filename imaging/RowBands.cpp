#include "imaging/RowBands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lnv {

namespace {

// Bands a thread, so that a slow band (or a thread the machine lends elsewhere)
// leaves the others work to take.
constexpr int kBandsPerThread = 4;
// The claim word holds the band count in 16 bits.
constexpr int kMostBands = 0xFFFF;

int HardwareThreads() {
  static const int count = int(std::max(1u, std::thread::hardware_concurrency()));
  return count;
}

std::atomic<int> gThreads{0};  // 0: the processor's count
std::atomic<int64_t> gThreadWork{kThreadWork};

// Set while this thread draws a band: work it starts is drawn right here.
thread_local bool tInBand = false;

// One thread for every thread's work, at least one, at most BandThreads().
int ThreadsForWork(int64_t Work) {
  const int most = BandThreads();
  const int64_t each = gThreadWork.load(std::memory_order_relaxed);
  if (each <= 0) return most;
  return int(std::clamp<int64_t>(Work / each, 1, most));
}

// The work under way is one word that threads take bands from: the work's number
// (32 bits), its band count (16) and the next band to take (16). A thread takes
// bands only of the work it was woken for. The caller draws what no worker takes
// and then waits for the bands taken, not for the workers: one that wakes after
// the last band is gone, or that the machine lends elsewhere before it takes one,
// holds nothing up.
class TBandPool {
 public:
  static TBandPool& Instance() {
    static TBandPool pool;
    return pool;
  }

  ~TBandPool() {
    fQuit.store(true, std::memory_order_relaxed);
    for (auto& w : fWorkers) {
      w->Signal.fetch_add(1, std::memory_order_release);
      w->Signal.notify_one();
    }
    for (auto& w : fWorkers) w->Thread.join();
  }

  // False when another thread's work holds the pool; the caller then draws alone.
  bool TryRun(int Top, int Bottom, int Bands, int Helpers, detail::TBandCall Call, void* Context) {
    std::unique_lock run(fRunLock, std::try_to_lock);
    if (!run.owns_lock()) return false;
    Start(Helpers);
    const uint32_t job = ++fJob;
    fCall = Call;
    fContext = Context;
    fTop = Top;
    fRows = Bottom - Top;
    fError = nullptr;
    fLeft.store(Bands, std::memory_order_relaxed);
    fClaim.store(uint64_t(job) << 32 | uint64_t(Bands) << 16, std::memory_order_release);
    // Only the workers asked for wake, the same ones each time: the others sleep on.
    const int helpers = std::min(Helpers, int(fWorkers.size()));
    for (int i = 0; i < helpers; ++i) {
      fWorkers[size_t(i)]->Signal.store(job, std::memory_order_release);
      fWorkers[size_t(i)]->Signal.notify_one();
    }
    DrawBands(job);
    for (int left; (left = fLeft.load(std::memory_order_acquire)) != 0;)
      fLeft.wait(left, std::memory_order_acquire);
    if (fError) std::rethrow_exception(std::exchange(fError, nullptr));
    return true;
  }

 private:
  struct TWorker {
    std::atomic<uint32_t> Signal{0};  // the work it is woken for
    std::thread Thread;
  };

  TBandPool() = default;

  void Start(int Helpers) {
    // Made once and kept: a frame must not wait for threads to start. Without a
    // thread to be had, the work is drawn by those there are.
    try {
      fWorkers.reserve(size_t(Helpers));
      while (int(fWorkers.size()) < Helpers) {
        auto worker = std::make_unique<TWorker>();
        worker->Thread = std::thread([this, w = worker.get()] { Work(*w); });
        fWorkers.push_back(std::move(worker));  // room was made above
      }
    } catch (...) {
    }
  }

  void Work(TWorker& Self) {
    uint32_t seen = 0;
    for (;;) {
      Self.Signal.wait(seen, std::memory_order_acquire);
      if (fQuit.load(std::memory_order_relaxed)) return;
      seen = Self.Signal.load(std::memory_order_acquire);
      DrawBands(seen);
    }
  }

  // Takes bands of work Job until none is left. Band k covers its share of the
  // rows, the first ones a row taller where they do not divide evenly. Once a band
  // is taken its work stays until the band is done, so what it reads of the work
  // is that work's.
  void DrawBands(uint32_t Job) {
    tInBand = true;
    uint64_t claim = fClaim.load(std::memory_order_acquire);
    while (Open(claim, Job)) {
      if (!fClaim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire))
        continue;
      const int bands = BandsOf(claim), k = NextOf(claim);
      const int base = fRows / bands, extra = fRows % bands;
      const int top = fTop + k * base + std::min(k, extra);
      const int bottom = top + base + (k < extra ? 1 : 0);
      int finished = 1;
      try {
        fCall(fContext, {top, bottom});
      } catch (...) {
        {
          std::lock_guard lock(fErrorLock);
          if (!fError) fError = std::current_exception();
        }
        finished += TakeTheRest(Job);  // the rest need not be drawn
      }
      if (fLeft.fetch_sub(finished, std::memory_order_acq_rel) == finished) fLeft.notify_all();
      claim = fClaim.load(std::memory_order_acquire);
    }
    tInBand = false;
  }

  // Takes every band of Job not taken yet; returns how many.
  int TakeTheRest(uint32_t Job) {
    uint64_t claim = fClaim.load(std::memory_order_acquire);
    while (Open(claim, Job)) {
      const uint64_t none = (claim & ~uint64_t(0xFFFF)) | uint64_t(BandsOf(claim));
      if (fClaim.compare_exchange_weak(claim, none, std::memory_order_acq_rel, std::memory_order_acquire))
        return BandsOf(claim) - NextOf(claim);
    }
    return 0;
  }

  static uint32_t JobOf(uint64_t Claim) { return uint32_t(Claim >> 32); }
  static int BandsOf(uint64_t Claim) { return int(Claim >> 16 & 0xFFFF); }
  static int NextOf(uint64_t Claim) { return int(Claim & 0xFFFF); }
  // Whether Job is the work under way and has a band left.
  static bool Open(uint64_t Claim, uint32_t Job) { return JobOf(Claim) == Job && NextOf(Claim) < BandsOf(Claim); }

  std::mutex fRunLock;  // one piece of work at a time
  std::vector<std::unique_ptr<TWorker>> fWorkers;
  std::atomic<bool> fQuit{false};
  uint32_t fJob = 0;
  std::atomic<uint64_t> fClaim{0};
  std::atomic<int> fLeft{0};  // bands not yet done
  // The work under way; written before the claim word names it.
  detail::TBandCall fCall = nullptr;
  void* fContext = nullptr;
  int fTop = 0, fRows = 0;
  std::mutex fErrorLock;
  std::exception_ptr fError;
};

}  // namespace

int BandThreads() {
  const int set = gThreads.load(std::memory_order_relaxed);
  return set > 0 ? std::min(set, HardwareThreads()) : HardwareThreads();
}

void SetBandThreads(int Count) { gThreads.store(std::max(Count, 0), std::memory_order_relaxed); }

void SetThreadWork(int64_t Work) {
  gThreadWork.store(Work < 0 ? kThreadWork : Work, std::memory_order_relaxed);
}

namespace detail {

void RunRowBands(int Top, int Bottom, int64_t Work, TBandCall Call, void* Context) {
  const int rows = Bottom - Top;
  const int threads = rows > 1 && !tInBand ? std::min(ThreadsForWork(Work), rows) : 1;
  if (threads > 1) {
    const int bands = std::min({rows, threads * kBandsPerThread, kMostBands});
    if (TBandPool::Instance().TryRun(Top, Bottom, bands, threads - 1, Call, Context)) return;
  }
  Call(Context, {Top, Bottom});
}

}  // namespace detail

void TRowSteps::Add(int Top, int Bottom, int64_t WorkPerRow, std::function<void(TRowBand)> Draw) {
  if (Bottom <= Top) return;
  fSteps.push_back({{Top, Bottom}, std::move(Draw)});
  fWork += int64_t(Bottom - Top) * WorkPerRow;
}

void TRowSteps::Draw() {
  if (fSteps.empty()) return;
  std::vector<TStep> steps;
  steps.swap(fSteps);
  const int64_t work = std::exchange(fWork, 0);
  int top = steps[0].Rows.Top, bottom = steps[0].Rows.Bottom;
  for (const TStep& s : steps) {
    top = std::min(top, s.Rows.Top);
    bottom = std::max(bottom, s.Rows.Bottom);
  }
  detail::RunRowBands(
      top, bottom, work,
      [](void* Context, TRowBand Band) {
        for (const TStep& s : *static_cast<const std::vector<TStep>*>(Context)) {
          const TRowBand rows{std::max(Band.Top, s.Rows.Top), std::min(Band.Bottom, s.Rows.Bottom)};
          if (rows.Top < rows.Bottom) s.Draw(rows);
        }
      },
      &steps);
}

}  // namespace lnv
