// Effect routines: shredded, diagonal and speckled wipes. Each reveals the target
// through one region built anew every frame: thin strips of jittering length,
// loose speckles ahead of a solid front, or triangles.
#include <cstdint>
#include <vector>

#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionWipes.h"

namespace lnv {

namespace {

// Rows (horizontal strips) and columns (vertical strips) in their modes: 0 none,
// 1 from the right or bottom edge, 2 from the left or top edge, 3 out from the
// centre line, 4 in from both edges.
struct TStripWipe {
  int Number;
  int8_t RowMode, ColumnMode;
};

constexpr TStripWipe kShreddedWipes[] = {
    {pvttShreddedFromLeft, 2, 0},
    {pvttShreddedFromRight, 1, 0},
    {pvttShreddedFromTop, 0, 2},
    {pvttShreddedFromBottom, 0, 1},
    {pvttShreddedFromTopAndLeft, 2, 2},
    {pvttShreddedFromTopAndRight, 1, 2},
    {pvttShreddedFromBottomAndLeft, 2, 1},
    {pvttShreddedFromBottomAndRight, 1, 1},
    {pvttShreddedFromHorizonAndLeft, 2, 3},
    {pvttShreddedFromHorizonAndRight, 1, 3},
    {pvttShreddedFromTopAndVerticalCenter, 3, 2},
    {pvttShreddedFromBottomAndVerticalCenter, 3, 1},
    {pvttShreddedFromCenter, 3, 3},
    {pvttShreddedToCenter, 4, 4},
    {pvttShreddedInToHorizon, 0, 4},
    {pvttShreddedInToVerticalCenter, 4, 0},
    {pvttShreddedOutFromHorizon, 0, 3},
    {pvttShreddedOutFromVerticalCenter, 3, 0},
};

constexpr TStripWipe kSpeckledWipes[] = {
    {pvttSpeckledWipeFromLeft, 2, 0},
    {pvttSpeckledWipeFromRight, 1, 0},
    {pvttSpeckledWipeFromTop, 0, 2},
    {pvttSpeckledWipeFromBottom, 0, 1},
};

void DrawShreddedWipe(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                      int Percent, const TStripWipe& Row) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  CopyThroughFrameRegion(Canvas, f,
                         CreateShreddedRegion(Ctx.Rng, Row.RowMode ? f.pw : 0, Row.ColumnMode ? f.ph : 0, f.W, f.H,
                                              Row.RowMode, Row.ColumnMode),
                         Target);
}

void DrawSpeckledWipe(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                      int Percent, const TStripWipe& Row) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  CopyThroughFrameRegion(Canvas, f, CreateSpeckledRegion(Ctx.Rng, f.pw, f.ph, f.W, f.H, Row.RowMode, Row.ColumnMode),
                         Target);
}

// A right triangle in one corner of the frame, its legs twice the progress sizes,
// so its long side passes through (pw, ph) from that corner.
struct TDiagonalWipe {
  int Number;
  bool FromRight, FromBottom;
};

constexpr TDiagonalWipe kDiagonalWipes[] = {
    {pvttWipeDiagonalFromTopLeft, false, false},
    {pvttWipeDiagonalFromTopRight, true, false},
    {pvttWipeDiagonalFromBottomLeft, false, true},
    {pvttWipeDiagonalFromBottomRight, true, true},
};

void DrawDiagonalWipe(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                      int Percent, const TDiagonalWipe& Row) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = Row.FromRight ? f.W : 0, cy = Row.FromBottom ? f.H : 0;
  const int x = ClampToInt(cx + (Row.FromRight ? -2 : 2) * int64_t(f.pw));
  const int y = ClampToInt(cy + (Row.FromBottom ? -2 : 2) * int64_t(f.ph));
  CopyThroughFrameRegion(Canvas, f, PolygonRegion({cx, cy, x, cy, cx, y}), Target);
}

// Two triangles whose long sides turn clockwise about the top-left and the
// bottom-right corner; at 100 % they are the two halves of the frame.
void DrawDiagonalSweepClockwise(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                TRect& Rect, int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  CopyThroughFrameRegion(Canvas, f,
                         TRegion::Combine(PolygonRegion({f.W, 0, 0, 0, f.W, f.ph}),
                                          PolygonRegion({f.W, f.H, 0, f.H, 0, f.H - f.ph}), RGN_OR),
                         Target);
}

// The same, turning counter-clockwise: corners moving along the bottom and top edges.
void DrawDiagonalSweepCounterClockwise(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                       TRect& Rect, int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  CopyThroughFrameRegion(Canvas, f,
                         TRegion::Combine(PolygonRegion({0, f.H, 0, 0, f.pw, f.H}),
                                          PolygonRegion({f.W, f.H, f.W, 0, f.W - f.pw, 0}), RGN_OR),
                         Target);
}

// A grid of triangles growing about fixed centres, a tenth of the frame apart
// (every second cell), point down or, in the alternative drawing, point up. The
// last row of centres lies below the frame.
//
// Every triangle is the first one moved by whole cells, and a shape moved by
// whole pixels covers the pixels moved alike; so the first triangle is rasterised
// once and its rows are repeated at every centre, all in one rectangle list,
// instead of joining thirty polygons one by one.
void DrawExpandingTriangles(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                            int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cw = f.W / 10 + 1, ch = f.H / 10 + 1;
  const int hx = MulDiv(cw, Percent, 50), hy = MulDiv(ch, Percent, 50);
  const int pointing = PVGlobalSettings().TransitionsDrawAlternative ? -1 : 1;
  const TRegion first =
      PolygonRegion({cw - hx, ch - pointing * hy, cw, ch + pointing * hy, cw + hx, ch - pointing * hy});
  std::vector<TRect> rows;
  const TRect b = first.Bounds();
  // The centres lie at (cw + dx, ch + dy); only rows inside the frame are kept.
  for (int64_t dy = 0; dy < int64_t(f.H) + ch; dy += 2 * int64_t(ch))
    for (int y = b.Top; y < b.Bottom; ++y) {
      if (y + dy < 0 || y + dy >= f.H) continue;
      for (const TSpan& span : first.Row(y))
        for (int64_t dx = 0; dx < f.W; dx += 2 * int64_t(cw))
          rows.push_back({ClampToInt(span.X0 + dx), int(y + dy), ClampToInt(span.X1 + dx), int(y + dy + 1)});
    }
  CopyThroughFrameRegion(Canvas, f, TRegion::FromRects(rows), Target);
}

}  // namespace

void RegisterShreddedAndDiagonalWipes(TEffectDispatch& Dispatch) {
  RegisterTableRows<kShreddedWipes, DrawShreddedWipe>(Dispatch);
  RegisterTableRows<kSpeckledWipes, DrawSpeckledWipe>(Dispatch);
  RegisterTableRows<kDiagonalWipes, DrawDiagonalWipe>(Dispatch);
  Dispatch.Register(pvttDiagonalSweepClockwise, DrawDiagonalSweepClockwise);
  Dispatch.Register(pvttDiagonalSweepCounterClockwise, DrawDiagonalSweepCounterClockwise);
  Dispatch.Register(pvttExpandingTriangles, DrawExpandingTriangles);
}

}  // namespace lnv
