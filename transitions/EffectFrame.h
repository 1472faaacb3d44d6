#pragma once
// One frame of a rectangle-copy effect: the frame's sizes and progress sizes and the
// copies of either picture that those effects are made of, and the adapter that
// turns a drawing on it into a routine of the dispatch table.
#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "transitions/EffectDispatch.h"
#include "transitions/RegionWipes.h"

namespace lnv {

struct TEffectFrame : TProgressFrame {
  TCanvas& Canvas;
  const TBitmap& Source;
  const TBitmap& Target;
  int Percent;

  TEffectFrame(TCanvas& canvas, const TBitmap& source, const TBitmap& target, const TRect& rect, int percent)
      : Canvas(canvas),
        Source(source),
        Target(target),
        Percent(percent),
        fDrawable(ProgressFrame(rect, percent, *this)) {}
  // A frame without width or height has nothing to draw.
  bool Empty() const { return !fDrawable; }

  // Blit (x, y, w, h) from Picture (sx, sy).
  void Blit(int x, int y, int w, int h, const TBitmap& Picture, int sx, int sy) const {
    Canvas.BitBlt(x, y, w, h, Picture, sx, sy);
  }
  // Stretch (x, y, w, h) from Picture (sx, sy, sw, sh), in the canvas's stretch mode.
  void Stretch(int x, int y, int w, int h, const TBitmap& Picture, int sx, int sy, int sw, int sh) const {
    Canvas.StretchBlt(x, y, w, h, Picture, sx, sy, sw, sh);
  }

 private:
  bool fDrawable;
};

// Halves of an odd side: the first takes n div 2, the second the rest, so the two
// meet without a gap and each ends in its own place.
inline int FirstHalf(int n) { return n / 2; }
inline int SecondHalf(int n) { return n - n / 2; }

using TFrameDrawing = void (*)(const TEffectFrame& Frame);

// A routine of the table that draws Drawing on every frame with width and height.
template <TFrameDrawing Drawing>
void FrameRoutine(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                  int Percent) {
  const TEffectFrame frame(Canvas, Source, Target, Rect, Percent);
  if (!frame.Empty()) Drawing(frame);
}

}  // namespace lnv
