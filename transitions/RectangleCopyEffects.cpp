// Effect routines: rectangle copies: expands, wipes, build-ups, unrolls, slides, shrinks and quarters.
//
// Each frame is a few rectangles of the target copied onto the frame, unscaled or
// stretched in the canvas's HALFTONE mode. Destinations may reach far outside the
// frame (an expansion in starts a whole frame width to the left); the canvas clips
// them and works out only the visible part, so no routine needs a temporary. An
// empty source or destination rectangle draws nothing.
#include <algorithm>

#include "transitions/EffectDispatch.h"
#include "transitions/EffectFrame.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionToolkit.h"

namespace lnv {

namespace {

using TFrame = TEffectFrame;

// ---- Side and corner expansions ----------------------------------------------------

// The alternative drawing darkens what the squeezed target has not covered yet, in
// steps of ten percent: 0 below 10 %, then 19, 36, ..., 99, and 100 at 100 %.
uint8_t DarkeningAlpha(int Percent) {
  const int d = 10 - Percent / 10;
  return uint8_t(std::clamp(100 - d * d, 0, 100));
}

// The whole target squeezed into Box. The alternative drawing starts every frame
// from the plain source, so the darkening of the uncovered part Rest never adds up.
void SideExpansion(const TFrame& f, const TRect& Box, const TRect& Rest) {
  if (PVGlobalSettings().TransitionsDrawAlternative) f.Blit(0, 0, f.W, f.H, f.Source, 0, 0);
  f.Stretch(Box.Left, Box.Top, Box.Width(), Box.Height(), f.Target, 0, 0, f.W, f.H);
  if (PVGlobalSettings().TransitionsDrawAlternative)
    AlphaBlendSolidRect(f.Canvas, Rest, clBlack, DarkeningAlpha(f.Percent));
}

void DrawExpandFromLeft(const TFrame& f) { SideExpansion(f, Rect(0, 0, f.pw, f.H), Rect(f.pw, 0, f.W, f.H)); }
void DrawExpandFromRight(const TFrame& f) {
  SideExpansion(f, Rect(f.W - f.pw, 0, f.W, f.H), Rect(0, 0, f.W - f.pw, f.H));
}
void DrawExpandFromTop(const TFrame& f) { SideExpansion(f, Rect(0, 0, f.W, f.ph), Rect(0, f.ph, f.W, f.H)); }
void DrawExpandFromBottom(const TFrame& f) {
  SideExpansion(f, Rect(0, f.H - f.ph, f.W, f.H), Rect(0, 0, f.W, f.H - f.ph));
}

// Corner expansions: the whole target squeezed into a growing corner box.
void DrawExpandFromTopLeft(const TFrame& f) { f.Stretch(0, 0, f.pw, f.ph, f.Target, 0, 0, f.W, f.H); }
void DrawExpandFromTopRight(const TFrame& f) { f.Stretch(f.W - f.pw, 0, f.pw, f.ph, f.Target, 0, 0, f.W, f.H); }
void DrawExpandFromBottomLeft(const TFrame& f) { f.Stretch(0, f.H - f.ph, f.pw, f.ph, f.Target, 0, 0, f.W, f.H); }
void DrawExpandFromBottomRight(const TFrame& f) {
  f.Stretch(f.W - f.pw, f.H - f.ph, f.pw, f.ph, f.Target, 0, 0, f.W, f.H);
}

// ---- Expansions in and out -----------------------------------------------------------

// A strip of the target magnified over the whole frame and past it; at 100 % the
// copy is one to one.
void DrawExpandInFromLeft(const TFrame& f) {
  f.Stretch(f.pw - f.W, 0, 2 * f.W - f.pw, f.H, f.Target, f.W - f.pw, 0, f.pw, f.H);
}
void DrawExpandInFromRight(const TFrame& f) { f.Stretch(0, 0, 2 * f.W - f.pw, f.H, f.Target, 0, 0, f.pw, f.H); }
void DrawExpandInFromTop(const TFrame& f) {
  f.Stretch(0, f.ph - f.H, f.W, 2 * f.H - f.ph, f.Target, 0, f.H - f.ph, f.W, f.ph);
}
void DrawExpandInFromBottom(const TFrame& f) { f.Stretch(0, 0, f.W, 2 * f.H - f.ph, f.Target, 0, 0, f.W, f.ph); }
void DrawExpandInToVerticalCenter(const TFrame& f) {
  f.Stretch(f.pw - f.W, 0, 3 * f.W - 2 * f.pw, f.H, f.Target, (f.W - f.pw) / 2, 0, f.pw, f.H);
}
void DrawExpandInToHorizon(const TFrame& f) {
  f.Stretch(0, f.ph - f.H, f.W, 3 * f.H - 2 * f.ph, f.Target, 0, (f.H - f.ph) / 2, f.W, f.ph);
}

// Each half of the target squeezed into a band at its own edge. An odd side splits
// into W div 2 and the rest, so at 100 % both halves are copied one to one.
void DrawExpandInFromSides(const TFrame& f) {
  const int left = FirstHalf(f.pw), right = SecondHalf(f.pw), half = FirstHalf(f.W);
  f.Stretch(0, 0, left, f.H, f.Target, 0, 0, half, f.H);
  f.Stretch(f.W - right, 0, right, f.H, f.Target, half, 0, SecondHalf(f.W), f.H);
}
void DrawExpandInFromTopAndBottom(const TFrame& f) {
  const int top = FirstHalf(f.ph), bottom = SecondHalf(f.ph), half = FirstHalf(f.H);
  f.Stretch(0, 0, f.W, top, f.Target, 0, 0, f.W, half);
  f.Stretch(0, f.H - bottom, f.W, bottom, f.Target, 0, half, f.W, SecondHalf(f.H));
}

void DrawExpandOutFromHorizon(const TFrame& f) { f.Stretch(0, (f.H - f.ph) / 2, f.W, f.ph, f.Target, 0, 0, f.W, f.H); }
void DrawExpandOutFromVerticalCenter(const TFrame& f) {
  f.Stretch((f.W - f.pw) / 2, 0, f.pw, f.H, f.Target, 0, 0, f.W, f.H);
}

// ---- Wipes: the target revealed in place ---------------------------------------------

// A rectangle of the target copied to its own place.
void Reveal(const TFrame& f, int x, int y, int w, int h) { f.Blit(x, y, w, h, f.Target, x, y); }

void DrawWipeFromTopLeft(const TFrame& f) { Reveal(f, 0, 0, f.pw, f.ph); }
void DrawWipeFromTopRight(const TFrame& f) { Reveal(f, f.W - f.pw, 0, f.pw, f.ph); }
void DrawWipeFromBottomLeft(const TFrame& f) { Reveal(f, 0, f.H - f.ph, f.pw, f.ph); }
void DrawWipeFromBottomRight(const TFrame& f) { Reveal(f, f.W - f.pw, f.H - f.ph, f.pw, f.ph); }
void DrawWipeInFromTopAndBottom(const TFrame& f) {
  Reveal(f, 0, 0, f.W, FirstHalf(f.ph));
  Reveal(f, 0, f.H - SecondHalf(f.ph), f.W, SecondHalf(f.ph));
}
void DrawWipeFromHorizon(const TFrame& f) { Reveal(f, 0, (f.H - f.ph) / 2, f.W, f.ph); }
void DrawWipeInFromSides(const TFrame& f) {
  Reveal(f, 0, 0, FirstHalf(f.pw), f.H);
  Reveal(f, f.W - SecondHalf(f.pw), 0, SecondHalf(f.pw), f.H);
}
void DrawWipeOutFromVerticalCenter(const TFrame& f) { Reveal(f, (f.W - f.pw) / 2, 0, f.pw, f.H); }

// ---- Build-ups: the part in place, the rest a stretched strip next to it --------------

// The strip is at most a tenth of the side; below 10 pixels it is empty and only the
// part in place is drawn.
void DrawBuildUpFromLeft(const TFrame& f) {
  Reveal(f, f.W - f.pw, 0, f.pw, f.H);
  const int sx = std::max(f.W - f.pw - f.W / 10, 0);
  f.Stretch(0, 0, f.W - f.pw, f.H, f.Target, sx, 0, f.W - f.pw - sx, f.H);
}
void DrawBuildUpFromRight(const TFrame& f) {
  Reveal(f, 0, 0, f.pw, f.H);
  f.Stretch(f.pw, 0, f.W - f.pw, f.H, f.Target, f.pw, 0, std::min(f.W - f.pw, f.W / 10), f.H);
}
void DrawBuildUpFromTop(const TFrame& f) {
  Reveal(f, 0, f.H - f.ph, f.W, f.ph);
  const int sy = std::max(f.H - f.ph - f.H / 10, 0);
  f.Stretch(0, 0, f.W, f.H - f.ph, f.Target, 0, sy, f.W, f.H - f.ph - sy);
}
void DrawBuildUpFromBottom(const TFrame& f) {
  Reveal(f, 0, 0, f.W, f.ph);
  f.Stretch(0, f.ph, f.W, f.H - f.ph, f.Target, 0, f.ph, f.W, std::min(f.H - f.ph, f.H / 10));
}

// ---- Unrolls: the unrolled part in place, a mirrored roll in front of it --------------

// The roll grows at the start, keeps a tenth of the side, and shrinks away at the
// end; below 5 pixels it is empty.
int RollWidth(int side, int progress) {
  if (progress < side / 5) return progress / 2;
  if (progress + side / 5 > side) return (side - progress) / 2;
  return side / 10;
}

void DrawUnrollFromLeft(const TFrame& f) {
  const int e = f.pw + RollWidth(f.W, f.pw);
  StretchBlitFlipped(f.Canvas, Rect(f.pw, 0, e, f.H), f.Target, Rect(e, 0, 2 * e - f.pw, f.H), true, false);
  Reveal(f, 0, 0, f.pw, f.H);
}
void DrawUnrollFromRight(const TFrame& f) {
  const int a = f.W - f.pw, e = a - RollWidth(f.W, f.pw);
  StretchBlitFlipped(f.Canvas, Rect(e, 0, a, f.H), f.Target, Rect(2 * e - a, 0, e, f.H), true, false);
  Reveal(f, a, 0, f.pw, f.H);
}
void DrawUnrollFromTop(const TFrame& f) {
  const int e = f.ph + RollWidth(f.H, f.ph);
  StretchBlitFlipped(f.Canvas, Rect(0, f.ph, f.W, e), f.Target, Rect(0, e, f.W, 2 * e - f.ph), false, true);
  Reveal(f, 0, 0, f.W, f.ph);
}
void DrawUnrollFromBottom(const TFrame& f) {
  const int a = f.H - f.ph, e = a - RollWidth(f.H, f.ph);
  StretchBlitFlipped(f.Canvas, Rect(0, e, f.W, a), f.Target, Rect(0, 2 * e - a, f.W, e), false, true);
  Reveal(f, 0, a, f.W, f.ph);
}

// ---- Slide-ins, shrinks and quarters -------------------------------------------------

void DrawSlideInFromLeft(const TFrame& f) { f.Blit(f.pw - f.W, 0, f.W, f.H, f.Target, 0, 0); }
void DrawSlideInFromRight(const TFrame& f) { f.Blit(f.W - f.pw, 0, f.W, f.H, f.Target, 0, 0); }
void DrawSlideInFromTop(const TFrame& f) { f.Blit(0, f.ph - f.H, f.W, f.H, f.Target, 0, 0); }
void DrawSlideInFromBottom(const TFrame& f) { f.Blit(0, f.H - f.ph, f.W, f.H, f.Target, 0, 0); }

// The pw x ph part of the target at a corner (or the centre) magnified over the
// frame and past it, anchored there.
void DrawShrinkToTopLeft(const TFrame& f) {
  f.Stretch(0, 0, 2 * f.W - f.pw, 2 * f.H - f.ph, f.Target, 0, 0, f.pw, f.ph);
}
void DrawShrinkToTopRight(const TFrame& f) {
  f.Stretch(f.pw - f.W, 0, 2 * f.W - f.pw, 2 * f.H - f.ph, f.Target, f.W - f.pw, 0, f.pw, f.ph);
}
void DrawShrinkToBottomLeft(const TFrame& f) {
  f.Stretch(0, f.ph - f.H, 2 * f.W - f.pw, 2 * f.H - f.ph, f.Target, 0, f.H - f.ph, f.pw, f.ph);
}
void DrawShrinkToBottomRight(const TFrame& f) {
  f.Stretch(f.pw - f.W, f.ph - f.H, 2 * f.W - f.pw, 2 * f.H - f.ph, f.Target, f.W - f.pw, f.H - f.ph, f.pw, f.ph);
}
void DrawShrinkToCenter(const TFrame& f) {
  f.Stretch(f.pw - f.W, f.ph - f.H, 3 * f.W - 2 * f.pw, 3 * f.H - 2 * f.ph, f.Target, (f.W - f.pw) / 2,
            (f.H - f.ph) / 2, f.pw, f.ph);
}

// The quarters: left and top ones take the side div 2, right and bottom ones the
// rest, so odd sides close without a gap and every quarter ends in its place.
struct TQuarters {
  int a, ar, b, bb;      // box width left / right, box height top / bottom
  int hw, hwr, hh, hhb;  // quarter width left / right, height top / bottom
  explicit TQuarters(const TFrame& f)
      : a(FirstHalf(f.pw)),
        ar(SecondHalf(f.pw)),
        b(FirstHalf(f.ph)),
        bb(SecondHalf(f.ph)),
        hw(FirstHalf(f.W)),
        hwr(SecondHalf(f.W)),
        hh(FirstHalf(f.H)),
        hhb(SecondHalf(f.H)) {}
};

void DrawQuartersWipeInToCenter(const TFrame& f) {
  const TQuarters q(f);
  Reveal(f, 0, 0, q.a, q.b);
  Reveal(f, 0, f.H - q.bb, q.a, q.bb);
  Reveal(f, f.W - q.ar, f.H - q.bb, q.ar, q.bb);
  Reveal(f, f.W - q.ar, 0, q.ar, q.b);
}
void DrawQuartersExpandToCenter(const TFrame& f) {
  const TQuarters q(f);
  f.Stretch(0, 0, q.a, q.b, f.Target, 0, 0, q.hw, q.hh);
  f.Stretch(0, f.H - q.bb, q.a, q.bb, f.Target, 0, q.hh, q.hw, q.hhb);
  f.Stretch(f.W - q.ar, f.H - q.bb, q.ar, q.bb, f.Target, q.hw, q.hh, q.hwr, q.hhb);
  f.Stretch(f.W - q.ar, 0, q.ar, q.b, f.Target, q.hw, 0, q.hwr, q.hh);
}
// Each quarter slides in from its own side, clockwise from the top left.
void DrawQuartersSlideInToCenter(const TFrame& f) {
  const TQuarters q(f);
  f.Blit(q.a - q.hw, 0, q.hw, q.hh, f.Target, 0, 0);
  f.Blit(q.hw, q.b - q.hh, q.hwr, q.hh, f.Target, q.hw, 0);
  f.Blit(f.W - q.ar, q.hh, q.hwr, q.hhb, f.Target, q.hw, q.hh);
  f.Blit(0, f.H - q.bb, q.hw, q.hhb, f.Target, 0, q.hh);
}

}  // namespace

void RegisterRectangleCopyEffects(TEffectDispatch& Dispatch) {
  Dispatch.Register(pvttExpandFromLeft, FrameRoutine<DrawExpandFromLeft>);
  Dispatch.Register(pvttExpandFromRight, FrameRoutine<DrawExpandFromRight>);
  Dispatch.Register(pvttExpandFromTop, FrameRoutine<DrawExpandFromTop>);
  Dispatch.Register(pvttExpandFromBottom, FrameRoutine<DrawExpandFromBottom>);
  Dispatch.Register(pvttExpandFromTopLeft, FrameRoutine<DrawExpandFromTopLeft>);
  Dispatch.Register(pvttExpandFromTopRight, FrameRoutine<DrawExpandFromTopRight>);
  Dispatch.Register(pvttExpandFromBottomLeft, FrameRoutine<DrawExpandFromBottomLeft>);
  Dispatch.Register(pvttExpandFromBottomRight, FrameRoutine<DrawExpandFromBottomRight>);
  Dispatch.Register(pvttExpandInFromLeft, FrameRoutine<DrawExpandInFromLeft>);
  Dispatch.Register(pvttExpandInFromRight, FrameRoutine<DrawExpandInFromRight>);
  Dispatch.Register(pvttExpandInFromTop, FrameRoutine<DrawExpandInFromTop>);
  Dispatch.Register(pvttExpandInFromBottom, FrameRoutine<DrawExpandInFromBottom>);
  Dispatch.Register(pvttExpandInToVerticalCenter, FrameRoutine<DrawExpandInToVerticalCenter>);
  Dispatch.Register(pvttExpandInToHorizon, FrameRoutine<DrawExpandInToHorizon>);
  Dispatch.Register(pvttExpandInFromSides, FrameRoutine<DrawExpandInFromSides>);
  Dispatch.Register(pvttExpandInFromTopAndBottom, FrameRoutine<DrawExpandInFromTopAndBottom>);
  Dispatch.Register(pvttExpandOutFromHorizon, FrameRoutine<DrawExpandOutFromHorizon>);
  Dispatch.Register(pvttExpandOutFromVerticalCenter, FrameRoutine<DrawExpandOutFromVerticalCenter>);
  Dispatch.Register(pvttWipeFromTopLeft, FrameRoutine<DrawWipeFromTopLeft>);
  Dispatch.Register(pvttWipeFromTopRight, FrameRoutine<DrawWipeFromTopRight>);
  Dispatch.Register(pvttWipeFromBottomLeft, FrameRoutine<DrawWipeFromBottomLeft>);
  Dispatch.Register(pvttWipeFromBottomRight, FrameRoutine<DrawWipeFromBottomRight>);
  Dispatch.Register(pvttWipeInFromTopAndBottom, FrameRoutine<DrawWipeInFromTopAndBottom>);
  Dispatch.Register(pvttWipeFromHorizon, FrameRoutine<DrawWipeFromHorizon>);
  Dispatch.Register(pvttWipeInFromSides, FrameRoutine<DrawWipeInFromSides>);
  Dispatch.Register(pvttWipeOutFromVerticalCenter, FrameRoutine<DrawWipeOutFromVerticalCenter>);
  Dispatch.Register(pvttBuildUpFromLeft, FrameRoutine<DrawBuildUpFromLeft>);
  Dispatch.Register(pvttBuildUpFromRight, FrameRoutine<DrawBuildUpFromRight>);
  Dispatch.Register(pvttBuildUpFromTop, FrameRoutine<DrawBuildUpFromTop>);
  Dispatch.Register(pvttBuildUpFromBottom, FrameRoutine<DrawBuildUpFromBottom>);
  Dispatch.Register(pvttUnrollFromLeft, FrameRoutine<DrawUnrollFromLeft>);
  Dispatch.Register(pvttUnrollFromRight, FrameRoutine<DrawUnrollFromRight>);
  Dispatch.Register(pvttUnrollFromTop, FrameRoutine<DrawUnrollFromTop>);
  Dispatch.Register(pvttUnrollFromBottom, FrameRoutine<DrawUnrollFromBottom>);
  Dispatch.Register(pvttSlideInFromLeft, FrameRoutine<DrawSlideInFromLeft>);
  Dispatch.Register(pvttSlideInFromRight, FrameRoutine<DrawSlideInFromRight>);
  Dispatch.Register(pvttSlideInFromTop, FrameRoutine<DrawSlideInFromTop>);
  Dispatch.Register(pvttSlideInFromBottom, FrameRoutine<DrawSlideInFromBottom>);
  Dispatch.Register(pvttShrinkToTopLeft, FrameRoutine<DrawShrinkToTopLeft>);
  Dispatch.Register(pvttShrinkToTopRight, FrameRoutine<DrawShrinkToTopRight>);
  Dispatch.Register(pvttShrinkToBottomLeft, FrameRoutine<DrawShrinkToBottomLeft>);
  Dispatch.Register(pvttShrinkToBottomRight, FrameRoutine<DrawShrinkToBottomRight>);
  Dispatch.Register(pvttShrinkToCenter, FrameRoutine<DrawShrinkToCenter>);
  Dispatch.Register(pvttQuartersWipeInToCenter, FrameRoutine<DrawQuartersWipeInToCenter>);
  Dispatch.Register(pvttQuartersExpandToCenter, FrameRoutine<DrawQuartersExpandToCenter>);
  Dispatch.Register(pvttQuartersSlideInToCenter, FrameRoutine<DrawQuartersSlideInToCenter>);
}

}  // namespace lnv
