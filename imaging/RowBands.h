#pragma once
// The pixel work of one frame shared out in bands of rows to a small pool of worker
// threads, as many as the work pays for. The workers are made when work first asks
// for them and kept, at most one fewer than the processor has threads (the calling
// thread draws bands too); a processor with one thread gets none, and everything is
// drawn on the calling thread.
//
// A drawing split this way must give every row the same pixels whichever band draws
// it: each band writes only its own rows and reads only what no band writes. The
// call returns once every band is drawn, so nothing runs on after it.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace lnv {

// Rows [Top, Bottom).
struct TRowBand {
  int Top = 0;
  int Bottom = 0;
};

// The kinds of pixel work, for the estimate of a piece of work that decides how
// many threads draw it.
enum TPixelWork : int {
  pwCopy,
  pwFill,
  pwBlend,
  pwGather,       // each pixel from a source pixel picked by a table
  pwScatter,      // a pixel written alone at a place picked at random
  pwResample,     // each source pixel weighed into a pixel
  pwWarp,         // each pixel from a source pixel found by its own arithmetic
  pwPerspective,  // the same through a division
};

// Pictures of more pixels than this no longer stay in the cache from one pass over
// them to the next.
inline constexpr int64_t kCachedPixels = int64_t(1) << 20;

// The work of a pixel of kind Kind drawn over pictures of PicturePixels pixels, in
// pixels copied while the pictures are in the cache. A copy or a fill only moves
// memory, a blend or a pixel picked by a table does a little more, and a pixel
// written alone at a random place many times that. A pixel worked out from a place
// of its own costs several copies wherever the pictures are. Work that moves
// memory gains little from more threads while the pictures are in the cache, as
// the caches of other cores must fetch them; once they are too large for it, each
// pixel waits on memory about three times as long, and more threads fetch more at
// once: such work then counts six times.
constexpr int64_t PixelWork(TPixelWork Kind, int64_t PicturePixels) {
  constexpr int64_t kWork[] = {1, 1, 2, 2, 32, 2, 6, 8};
  const int64_t memory = Kind < pwResample && PicturePixels > kCachedPixels ? 6 : 1;
  return kWork[Kind] * memory;
}

// The work that pays for a thread: a piece of work gets one thread for every so
// much of it (a twentieth of a millisecond or more), as many as there are at
// most; less stays on the calling thread, since waking a worker would cost more
// than it saves.
inline constexpr int64_t kThreadWork = 1 << 19;

// Threads that draw the bands of one piece of work, the calling thread included (at
// most as many as the processor has). Count < 1 goes back to that default.
int BandThreads();
void SetBandThreads(int Count);
// The work that pays for a thread, kThreadWork by default (Work < 0 goes back to
// it); 0 splits all work among all threads.
void SetThreadWork(int64_t Work);

namespace detail {
using TBandCall = void (*)(void* Context, TRowBand Band);
void RunRowBands(int Top, int Bottom, int64_t Work, TBandCall Call, void* Context);
}  // namespace detail

// Draw(TRowBand) over bands that together cover rows [Top, Bottom) once, on the pool
// and the calling thread; WorkPerRow (pixels times their TPixelWork) weighs the
// work. Small work, one thread, or a call from within a band draws the whole range
// here as one band. The first exception of a band is thrown again once all bands
// are done.
template <class F>
void ForRowBands(int Top, int Bottom, int64_t WorkPerRow, F&& Draw) {
  if (Bottom <= Top) return;
  using TDraw = std::remove_reference_t<F>;
  detail::RunRowBands(
      Top, Bottom, int64_t(Bottom - Top) * WorkPerRow,
      [](void* Context, TRowBand Band) { (*static_cast<TDraw*>(Context))(Band); },
      const_cast<void*>(static_cast<const void*>(std::addressof(Draw))));
}

// Draw(Y) for every row Y of [Top, Bottom), the rows split into bands as above.
template <class F>
void ForEachRow(int Top, int Bottom, int64_t WorkPerRow, F&& Draw) {
  ForRowBands(Top, Bottom, WorkPerRow, [&Draw](TRowBand Band) {
    for (int y = Band.Top; y < Band.Bottom; ++y) Draw(y);
  });
}

// The pixel work of a frame as steps in the order they were added, each of which
// can draw any band of its rows by itself. They are drawn band by band: a band runs
// every step in order over its rows, so a step finds in its rows what the steps
// before it left there, while the band is still in the cache, and the frame costs
// one wait for the pool, not one a step. A step keeps what it reads (by value or
// shared), as it runs after the code that added it has returned.
class TRowSteps {
 public:
  TRowSteps() = default;
  TRowSteps(const TRowSteps&) = delete;
  TRowSteps& operator=(const TRowSteps&) = delete;

  // Draw(band) for rows [Top, Bottom), WorkPerRow weighing the work. The steps of
  // a frame are drawn by the threads their work together pays for.
  void Add(int Top, int Bottom, int64_t WorkPerRow, std::function<void(TRowBand)> Draw);
  // Draws the steps added so far and forgets them; a step that throws ends the
  // drawing once every band has stopped, and the steps are forgotten all the same.
  void Draw();
  bool Empty() const { return fSteps.empty(); }

 private:
  struct TStep {
    TRowBand Rows;
    std::function<void(TRowBand)> Draw;
  };
  std::vector<TStep> fSteps;
  int64_t fWork = 0;
};

}  // namespace lnv
