// Effect routines: pushes, squeezes and twists.
//
// The pushes compose every frame from the two shots side by side (the before
// picture slid out or squeezed with the HALFTONE stretch); the twists map the
// picture, or each of 24 cells of it, onto a parallelogram through the canvas's
// parallelogram sampler, which copies exactly at the identity, draws nothing for a
// parallelogram without area and reads only pixels that exist.
#include "platform/Arith.h"
#include "transitions/EffectDispatch.h"
#include "transitions/EffectFrame.h"

namespace lnv {

namespace {

using TFrame = TEffectFrame;

// ---- Pushes with slide-out: both pictures unscaled, the seam moving ----------------

void DrawPushLeftAndSlideOut(const TFrame& f) {
  f.Blit(0, 0, f.W - f.pw, f.H, f.Source, f.pw, 0);
  f.Blit(f.W - f.pw, 0, f.pw, f.H, f.Target, 0, 0);
}
void DrawPushRightAndSlideOut(const TFrame& f) {
  f.Blit(f.pw, 0, f.W - f.pw, f.H, f.Source, 0, 0);
  f.Blit(0, 0, f.pw, f.H, f.Target, f.W - f.pw, 0);
}
void DrawPushUpAndSlideOut(const TFrame& f) {
  f.Blit(0, 0, f.W, f.H - f.ph, f.Source, 0, f.ph);
  f.Blit(0, f.H - f.ph, f.W, f.ph, f.Target, 0, 0);
}
void DrawPushDownAndSlideOut(const TFrame& f) {
  f.Blit(0, f.ph, f.W, f.H - f.ph, f.Source, 0, 0);
  f.Blit(0, 0, f.W, f.ph, f.Target, 0, f.H - f.ph);
}

// ---- Pushes with squeeze: the whole before picture in what is left ------------------

void DrawPushAndSqueezeLeft(const TFrame& f) {
  f.Stretch(0, 0, f.W - f.pw, f.H, f.Source, 0, 0, f.W, f.H);
  f.Blit(f.W - f.pw, 0, f.pw, f.H, f.Target, 0, 0);
}
void DrawPushAndSqueezeRight(const TFrame& f) {
  f.Stretch(f.pw, 0, f.W - f.pw, f.H, f.Source, 0, 0, f.W, f.H);
  f.Blit(0, 0, f.pw, f.H, f.Target, f.W - f.pw, 0);
}
void DrawPushAndSqueezeUp(const TFrame& f) {
  f.Stretch(0, 0, f.W, f.H - f.ph, f.Source, 0, 0, f.W, f.H);
  f.Blit(0, f.H - f.ph, f.W, f.ph, f.Target, 0, 0);
}
void DrawPushAndSqueezeDown(const TFrame& f) {
  f.Stretch(0, f.ph, f.W, f.H - f.ph, f.Source, 0, 0, f.W, f.H);
  f.Blit(0, 0, f.W, f.ph, f.Target, 0, f.H - f.ph);
}

// ---- Twists: the upper-right and lower-left corners fixed, the upper-left moving ----

// Picture's W x H rectangle at (x, y) onto the parallelogram with the upper-left
// corner P0 and the fixed corners (x + w, y) and (x, y + h). With a backdrop, the
// rest of the rectangle shows the backdrop.
void Twist(const TFrame& f, const TBitmap& Picture, int x, int y, int w, int h, TPoint P0,
           const TBitmap* Backdrop = nullptr) {
  const TPoint corners[3] = {P0, {x + w, y}, {x, y + h}};
  if (Backdrop) f.Canvas.PlgBltOver(corners, Picture, x, y, w, h, *Backdrop, Bounds(x, y, w, h));
  else f.Canvas.PlgBlt(corners, Picture, x, y, w, h);
}

// The after picture grows from a sliver along the anti-diagonal; outside it the frame
// keeps what the frames before drew there.
void DrawAngledTwistIn(const TFrame& f) { Twist(f, f.Target, 0, 0, f.W, f.H, {(f.W - f.pw) / 2, (f.H - f.ph) / 2}); }

// The before picture collapses onto the anti-diagonal over the whole after picture.
void DrawAngledTwistOut(const TFrame& f) { Twist(f, f.Source, 0, 0, f.W, f.H, {f.pw / 2, f.ph / 2}, &f.Target); }

// The 24 cells of Picture, each twisted about its own anti-diagonal; Offset gives a
// cell's corner offset from the cell size and the step. The cells are Round(W / 6)
// by Round(H / 4), so they may fall short of the frame (the band keeps what is there)
// or reach past it; the sampler reads only the part of a cell that exists. With a
// backdrop, the rest of the frame shows the backdrop.
void CellTwists(const TFrame& f, const TBitmap& Picture, int Step, int (*Offset)(int Size, int Step),
                const TBitmap* Backdrop = nullptr) {
  const int cw = Round32(f.W / 6.0), ch = Round32(f.H / 4.0);
  const int ox = Offset(cw, Step), oy = Offset(ch, Step);
  if (Backdrop) {
    f.Blit(6 * cw, 0, f.W - 6 * cw, f.H, *Backdrop, 6 * cw, 0);
    f.Blit(0, 4 * ch, f.W, f.H - 4 * ch, *Backdrop, 0, 4 * ch);
  }
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i) {
      const int x0 = i * cw, y0 = j * ch;
      Twist(f, Picture, x0, y0, cw, ch, {x0 + ox, y0 + oy}, Backdrop);
    }
}

// Each cell of the after picture twists in from a sliver to its own place. The cell
// corners are exact, as in the twist out: with corners one pixel up and one pixel
// left, the last frame would be sheared by a pixel instead of being the target.
void DrawMultipleAngledTwistIn(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                               TRect& Rect, int Percent, int Step) {
  const TFrame f(Canvas, Source, Target, Rect, Percent);
  if (f.Empty()) return;
  CellTwists(f, f.Target, Step, [](int size, int step) { return (size - MulDiv(size, step, 1024)) / 2; });
}

// Each cell of the before picture collapses onto its anti-diagonal over the after
// picture.
void DrawMultipleAngledTwistOut(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                                TRect& Rect, int Percent, int Step) {
  const TFrame f(Canvas, Source, Target, Rect, Percent);
  if (f.Empty()) return;
  CellTwists(f, f.Source, Step, [](int size, int step) { return MulDiv(size, step, 1024) / 2; }, &f.Target);
}

}  // namespace

void RegisterPushSqueezeTwistEffects(TEffectDispatch& Dispatch) {
  Dispatch.Register(pvttPushLeftAndSlideOut, FrameRoutine<DrawPushLeftAndSlideOut>);
  Dispatch.Register(pvttPushRightAndSlideOut, FrameRoutine<DrawPushRightAndSlideOut>);
  Dispatch.Register(pvttPushUpAndSlideOut, FrameRoutine<DrawPushUpAndSlideOut>);
  Dispatch.Register(pvttPushDownAndSlideOut, FrameRoutine<DrawPushDownAndSlideOut>);
  Dispatch.Register(pvttPushAndSqueezeLeft, FrameRoutine<DrawPushAndSqueezeLeft>);
  Dispatch.Register(pvttPushAndSqueezeRight, FrameRoutine<DrawPushAndSqueezeRight>);
  Dispatch.Register(pvttPushAndSqueezeUp, FrameRoutine<DrawPushAndSqueezeUp>);
  Dispatch.Register(pvttPushAndSqueezeDown, FrameRoutine<DrawPushAndSqueezeDown>);
  Dispatch.Register(pvttAngledTwistIn, FrameRoutine<DrawAngledTwistIn>);
  Dispatch.Register(pvttAngledTwistOut, FrameRoutine<DrawAngledTwistOut>);
  Dispatch.Register(pvttMultipleAngledTwistIn, DrawMultipleAngledTwistIn);
  Dispatch.Register(pvttMultipleAngledTwistOut, DrawMultipleAngledTwistOut);
}

}  // namespace lnv
