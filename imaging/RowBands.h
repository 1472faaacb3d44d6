#pragma once
// The pixel work of one frame shared out in bands of rows to a small pool of worker
// threads. The pool is made once, when work is first split, with one worker fewer
// than the processor has threads (the calling thread draws bands too); a processor
// with one thread gets none, and everything is drawn on the calling thread as before.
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

// Threads that draw the bands of one piece of work, the calling thread included (at
// most as many as the processor has). Count < 1 goes back to that default.
int BandThreads();
void SetBandThreads(int Count);
// Work of fewer pixels stays on the calling thread: waking the workers would cost
// more than it saves. Count < 0 goes back to the default.
void SetBandMinimum(int64_t Pixels);

namespace detail {
using TBandCall = void (*)(void* Context, TRowBand Band);
void RunRowBands(int Top, int Bottom, int64_t Pixels, TBandCall Call, void* Context);
}  // namespace detail

// Draw(TRowBand) over bands that together cover rows [Top, Bottom) once, on the pool
// and the calling thread; PixelsPerRow weighs the work. Small work, one thread, or a
// call from within a band draws the whole range here as one band. The first
// exception of a band is thrown again once all bands are done.
template <class F>
void ForRowBands(int Top, int Bottom, int64_t PixelsPerRow, F&& Draw) {
  if (Bottom <= Top) return;
  using TDraw = std::remove_reference_t<F>;
  detail::RunRowBands(
      Top, Bottom, int64_t(Bottom - Top) * PixelsPerRow,
      [](void* Context, TRowBand Band) { (*static_cast<TDraw*>(Context))(Band); },
      const_cast<void*>(static_cast<const void*>(std::addressof(Draw))));
}

// Draw(Y) for every row Y of [Top, Bottom), the rows split into bands as above.
template <class F>
void ForEachRow(int Top, int Bottom, int64_t PixelsPerRow, F&& Draw) {
  ForRowBands(Top, Bottom, PixelsPerRow, [&Draw](TRowBand Band) {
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

  // Draw(band) for rows [Top, Bottom), PixelsPerRow weighing the work.
  void Add(int Top, int Bottom, int64_t PixelsPerRow, std::function<void(TRowBand)> Draw);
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
  int64_t fPixels = 0;
};

}  // namespace lnv
