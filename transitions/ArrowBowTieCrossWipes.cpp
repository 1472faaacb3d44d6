// Effect routines: arrow, bow-tie, cross, zigzag and diamond wipes.
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionWipes.h"

namespace lnv {

namespace {

// --- Arrows, bow ties and the diamond from the centre -------------------------------

void DrawArrowWipeFromLeft(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                           int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cy = f.H / 2;
  CopyThroughFrameRegion(Canvas, f, PolygonRegion({0, cy - f.ph, 2 * f.pw, cy, 0, cy + f.ph}), Target);
}

void DrawArrowWipeFromRight(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                            int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cy = f.H / 2;
  CopyThroughFrameRegion(Canvas, f, PolygonRegion({f.W, cy - f.ph, f.W - 2 * f.pw, cy, f.W, cy + f.ph}), Target);
}

void DrawArrowWipeFromTop(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                          int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2;
  CopyThroughFrameRegion(Canvas, f, PolygonRegion({cx - f.pw, 0, cx, 2 * f.ph, cx + f.pw, 0}), Target);
}

void DrawArrowWipeFromBottom(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2;
  CopyThroughFrameRegion(Canvas, f, PolygonRegion({cx - f.pw, f.H, cx, f.H - 2 * f.ph, cx + f.pw, f.H}), Target);
}

// One triangle from each side edge, points meeting in the centre at 50 %.
void DrawHorizontalBowTieWipe(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                              int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cy = f.H / 2;
  TRegion tie = PolygonRegion({0, cy - f.ph, f.pw, cy, 0, cy + f.ph});
  tie.CombineWith(PolygonRegion({f.W, cy - f.ph, f.W - f.pw, cy, f.W, cy + f.ph}), RGN_OR);
  CopyThroughFrameRegion(Canvas, f, tie, Target);
}

// One triangle from the top and one from the bottom edge; their points reach twice
// as far as the horizontal tie's and meet at 25 %.
void DrawVerticalBowTieWipe(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                            int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2;
  TRegion tie = PolygonRegion({cx - f.pw, 0, cx, 2 * f.ph, cx + f.pw, 0});
  tie.CombineWith(PolygonRegion({cx - f.pw, f.H, cx, f.H - 2 * f.ph, cx + f.pw, f.H}), RGN_OR);
  CopyThroughFrameRegion(Canvas, f, tie, Target);
}

void DrawDiamondWipeFromCenter(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                               int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2, cy = f.H / 2;
  CopyThroughFrameRegion(Canvas, f, PolygonRegion({cx - f.pw, cy, cx, cy - f.ph, cx + f.pw, cy, cx, cy + f.ph}),
                         Target);
}

// The frame less a diamond whose half-diagonals shrink from 2cx and 2cy to nothing.
// Removed by difference: the result is the same as toggling it out, and stays right
// whatever the diamond's size.
void DrawDiamondWipeToCenter(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2, cy = f.H / 2;
  TRegion outside = CreateRectRgn(0, 0, f.W, f.H);
  outside.CombineWith(PolygonRegion({f.pw - cx, cy, cx, f.ph - cy, 3 * cx - f.pw, cy, cx, 3 * cy - f.ph}), RGN_DIFF);
  CopyThroughFrameRegion(Canvas, f, outside, Target);
}

// --- Diagonal crosses -------------------------------------------------------------

// The four triangles standing on the edges' midpoints and pointing at the centre,
// in the order left, right, top, bottom; hw and hh are their extents along x and y.
std::array<TRegion, 4> EdgeTriangles(const TProgressFrame& f, int hw, int hh) {
  const int W = f.W, H = f.H, cx = W / 2, cy = H / 2;
  return {PolygonRegion({0, cy - hh, hw, cy, 0, cy + hh}), PolygonRegion({W, cy - hh, W - hw, cy, W, cy + hh}),
          PolygonRegion({cx - hw, 0, cx, hh, cx + hw, 0}), PolygonRegion({cx - hw, H, cx, H - hh, cx + hw, H})};
}

// The frame less the four triangles of the remaining size: the target shows through
// a cross widening from the centre. Removed by difference, so triangles that meet
// at odd sizes cannot toggle a pixel back in.
void DrawDiagonalCrossFromCenter(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                 TRect& Rect, int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  TRegion cross = CreateRectRgn(0, 0, f.W, f.H);
  for (const TRegion& t : EdgeTriangles(f, (f.W - f.pw) / 2, (f.H - f.ph) / 2)) cross.CombineWith(t, RGN_DIFF);
  CopyThroughFrameRegion(Canvas, f, cross, Target);
}

void DrawDiagonalCrossToCenter(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                               int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  std::array<TRegion, 4> triangles = EdgeTriangles(f, f.pw / 2, f.ph / 2);
  TRegion quarters = std::move(triangles[0]);
  for (size_t i = 1; i < triangles.size(); ++i) quarters.CombineWith(triangles[i], RGN_OR);
  CopyThroughFrameRegion(Canvas, f, quarters, Target);
}

// --- Expanding diamonds -----------------------------------------------------------

// Diamonds of half-diagonal up to 2c about the centres of a grid of cells c =
// min(W, H) div 10 + 1, 2c apart; at 100 % they cover the frame.
void DrawExpandingDiamonds(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                           int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int64_t c = std::min(f.W, f.H) / 10 + 1;
  const int a = MulDiv(int(c), Percent, 50);
  // Joining dozens of diamond regions one by one costs a pass over the frame's rows
  // each. Every diamond is the same polygon moved by whole pixels, though, so it is
  // rasterised once and the union is laid out row by row: the same pixels.
  const TRegion diamond = PolygonRegion({-a, 0, 0, -a, a, 0, 0, a});
  if (diamond.IsEmpty()) return;
  const TRect box = diamond.Bounds();
  std::vector<TRect> rows;
  for (int y = 0; y < f.H; ++y) {
    // The diamonds of one column that reach this row all stand on the column's
    // centre line, so together they cover their widest span.
    int64_t s0 = INT64_MAX, s1 = INT64_MIN;
    for (int64_t yc = c; yc - c < f.H; yc += 2 * c) {
      const int64_t r = y - yc;
      if (r < box.Top || r >= box.Bottom) continue;
      for (const TSpan& s : diamond.Row(int(r))) {
        s0 = std::min<int64_t>(s0, s.X0);
        s1 = std::max<int64_t>(s1, s.X1);
      }
    }
    if (s0 >= s1) continue;
    // That span at every column, neighbours that overlap joined into one.
    int64_t runL = 0, runR = INT64_MIN;
    for (int64_t xc = c; xc - c < f.W; xc += 2 * c) {
      if (xc + s0 <= runR) {
        runR = std::max(runR, xc + s1);
        continue;
      }
      if (runR > runL) rows.push_back({ClampToInt(runL), y, ClampToInt(runR), y + 1});
      runL = xc + s0;
      runR = xc + s1;
    }
    if (runR > runL) rows.push_back({ClampToInt(runL), y, ClampToInt(runR), y + 1});
  }
  CopyThroughFrameRegion(Canvas, f, TRegion::FromRects(rows), Target);
}

// --- Zigzag wipes -----------------------------------------------------------------

// A zigzag band about the horizon (or, Vertical, about the vertical centre line),
// its two edges toothed in step. Opening, the target comes in through the growing
// band; closing, the whole target is drawn and the source stays inside a band that
// narrows to nothing.
void DrawZigzagWipe(TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, const TRect& Rect, int Percent,
                    bool Vertical, bool Closing) {
  const int q = Closing ? 100 - Percent : Percent;
  TProgressFrame f;
  if (!ProgressFrame(Rect, q, f)) return;
  const bool alt = PVGlobalSettings().TransitionsDrawAlternative;
  const int64_t across = Vertical ? f.W : f.H;  // the band's thickness runs this way
  const int64_t along = Vertical ? f.H : f.W;   // the teeth follow each other this way
  const int64_t progress = Vertical ? f.pw : f.ph;
  // A step of at least 1, so a frame under ten pixels still gets its band.
  int64_t t = across / 10, s = std::max<int64_t>(along / 10, 1);
  if (alt) {
    t *= 2;
    s *= 2;
  }
  // Half the progress size rounded up, so that at the band's widest an odd frame's
  // last row (or column) is inside it too.
  const int64_t b = MulDiv(int(t), q, 100) + (progress + 1) / 2;
  const int64_t c = across / 2;
  // Eleven teeth as a rule; as many more as it takes for the band to reach the far
  // edge where the step rounded down a lot (19, 59 or 89 pixels, say).
  const int64_t last = std::max<int64_t>(11, (along + s - 1) / s);
  std::vector<TPoint> points;
  points.reserve(size_t(2 * (last + 1)));
  auto add = [&](int64_t k, int64_t offset) {
    const int64_t z = k % 2 == 0 ? t : -t;
    const int64_t a = k * s, d = c + offset + z;
    points.push_back(Vertical ? TPoint{ClampToInt(d), ClampToInt(a)} : TPoint{ClampToInt(a), ClampToInt(d)});
  };
  for (int64_t k = 0; k <= last; ++k) add(k, -b);
  for (int64_t k = last; k >= 0; --k) add(k, b);
  const TRegion band = CreatePolygonRgn(points, WINDING);
  if (!Closing) {
    CopyThroughFrameRegion(Canvas, f, band, Target);
    return;
  }
  // The target everywhere and then the source inside the band: each pixel is
  // copied once, from the one picture it shows.
  CopyThroughFrameRegion(Canvas, f, TRegion::Combine(CreateRectRgn(0, 0, f.W, f.H), band, RGN_DIFF), Target);
  CopyThroughFrameRegion(Canvas, f, band, Source);
}

void DrawZigzagWipeFromHorizon(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                               TRect& Rect, int Percent) {
  DrawZigzagWipe(Canvas, Source, Target, Rect, Percent, false, false);
}
void DrawZigzagWipeFromVerticalCenter(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                                      TRect& Rect, int Percent) {
  DrawZigzagWipe(Canvas, Source, Target, Rect, Percent, true, false);
}
void DrawZigzagWipeToHorizon(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                             TRect& Rect, int Percent) {
  DrawZigzagWipe(Canvas, Source, Target, Rect, Percent, false, true);
}
void DrawZigzagWipeToVerticalCenter(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                                    TRect& Rect, int Percent) {
  DrawZigzagWipe(Canvas, Source, Target, Rect, Percent, true, true);
}

}  // namespace

void RegisterArrowBowTieCrossWipes(TEffectDispatch& Dispatch) {
  Dispatch.Register(pvttExpandingDiamonds, DrawExpandingDiamonds);
  Dispatch.Register(pvttArrowWipeFromLeft, DrawArrowWipeFromLeft);
  Dispatch.Register(pvttArrowWipeFromRight, DrawArrowWipeFromRight);
  Dispatch.Register(pvttArrowWipeFromTop, DrawArrowWipeFromTop);
  Dispatch.Register(pvttArrowWipeFromBottom, DrawArrowWipeFromBottom);
  Dispatch.Register(pvttHorizontalBowTieWipe, DrawHorizontalBowTieWipe);
  Dispatch.Register(pvttVerticalBowTieWipe, DrawVerticalBowTieWipe);
  Dispatch.Register(pvttDiagonalCrossFromCenter, DrawDiagonalCrossFromCenter);
  Dispatch.Register(pvttDiagonalCrossToCenter, DrawDiagonalCrossToCenter);
  Dispatch.Register(pvttZigzagWipeFromHorizon, DrawZigzagWipeFromHorizon);
  Dispatch.Register(pvttZigzagWipeFromVerticalCenter, DrawZigzagWipeFromVerticalCenter);
  Dispatch.Register(pvttDiamondWipeFromCenter, DrawDiamondWipeFromCenter);
  Dispatch.Register(pvttDiamondWipeToCenter, DrawDiamondWipeToCenter);
  Dispatch.Register(pvttZigzagWipeToHorizon, DrawZigzagWipeToHorizon);
  Dispatch.Register(pvttZigzagWipeToVerticalCenter, DrawZigzagWipeToVerticalCenter);
}

}  // namespace lnv
