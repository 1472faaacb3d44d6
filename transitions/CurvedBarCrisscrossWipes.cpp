// Effect routines: curved, bar and crisscross wipes. Each reveals the target
// through one region built anew every frame: a rounded rectangle whose corner
// ellipse is as large as the frame, or bars in every second band of rows and
// columns.
#include <cstdint>
#include <utility>

#include "transitions/EffectDispatch.h"
#include "transitions/RegionWipes.h"

namespace lnv {

namespace {

// Where a curved wipe comes from on one axis: across the whole side, or in from
// its low (left, top) or its high (right, bottom) edge.
enum TFrom : uint8_t { fromNone, fromLow, fromHigh };

struct TCurvedWipe {
  int Number;
  TFrom X, Y;
};

constexpr TCurvedWipe kCurvedWipes[] = {
    {pvttCurvedWipeFromLeft, fromLow, fromNone},       {pvttCurvedWipeFromRight, fromHigh, fromNone},
    {pvttCurvedWipeFromTop, fromNone, fromLow},        {pvttCurvedWipeFromBottom, fromNone, fromHigh},
    {pvttCurvedWipeFromTopLeft, fromLow, fromLow},     {pvttCurvedWipeFromTopRight, fromHigh, fromLow},
    {pvttCurvedWipeFromBottomLeft, fromLow, fromHigh}, {pvttCurvedWipeFromBottomRight, fromHigh, fromHigh},
};

void DrawCurvedWipe(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                    int Percent, const TCurvedWipe& Row) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  // A wipe from an edge starts two frame sides outside it and reaches twice its
  // progress in; one from a corner starts one side outside and reaches one and a
  // half times its progress. Across the frame the rectangle is one pixel longer.
  const bool corner = Row.X != fromNone && Row.Y != fromNone;
  auto side = [corner](TFrom from, int64_t size, int64_t progress) -> std::pair<int64_t, int64_t> {
    const int64_t reach = corner ? (3 * progress) / 2 : 2 * progress;
    const int64_t beyond = corner ? size : 2 * size;
    switch (from) {
      case fromLow: return {-beyond, reach};
      case fromHigh: return {size - reach, size + beyond};
      default: return {0, size + 1};
    }
  };
  const auto [x1, x2] = side(Row.X, f.W, f.pw);
  const auto [y1, y2] = side(Row.Y, f.H, f.ph);
  // The corner ellipse is twice the side the wipe travels along, in both
  // directions; a corner wipe travels along both.
  const int64_t cw = 2 * int64_t(Row.X != fromNone ? f.W : f.H);
  const int64_t ch = 2 * int64_t(Row.Y != fromNone ? f.H : f.W);
  CopyThroughFrameRegion(Canvas, f,
                         CreateRoundRectRgn(ClampToInt(x1), ClampToInt(y1), ClampToInt(x2), ClampToInt(y2),
                                            ClampToInt(cw), ClampToInt(ch)),
                         Target);
}

// Bars: rows grow to X = XTimes x pw, columns to Y = YTimes x ph, each in its mode
// (0 none, 1 from the right or bottom, 2 from the left or top, 3 both at once,
// 4 left or top then right or bottom, 5 the reverse).
struct TBarsWipe {
  int Number;
  int8_t XTimes, YTimes;
  int8_t RowMode, ColumnMode;
};

constexpr TBarsWipe kBarsWipes[] = {
    {pvttBarsInFromLeft, 2, 0, 2, 0},
    {pvttBarsInFromRight, 2, 0, 1, 0},
    {pvttBarsFromTop, 0, 2, 0, 2},
    {pvttBarsFromBottom, 0, 2, 0, 1},
    {pvttBarsLeftThenRight, 2, 0, 4, 0},
    {pvttBarsRightThenLeft, 2, 0, 5, 0},
    {pvttBarsTopThenBottom, 0, 2, 0, 4},
    {pvttBarsBottomThenTop, 0, 2, 0, 5},
    {pvttBarsFromBothSides, 1, 0, 3, 0},
    {pvttBarsFromTopAndBottom, 0, 1, 0, 3},
    {pvttCrisscrossWipeFromTopLeft, 2, 2, 2, 2},
    {pvttCrisscrossWipeFromTopRight, 2, 2, 1, 2},
    {pvttCrisscrossWipeFromBottomLeft, 2, 2, 2, 1},
    {pvttCrisscrossWipeFromBottomRight, 2, 2, 1, 1},
    {pvttCrisscrossWipeBounceFromTopLeft, 2, 2, 4, 4},
    {pvttCrisscrossWipeBounceFromTopRight, 2, 2, 5, 4},
    {pvttCrisscrossWipeBounceFromBottomLeft, 2, 2, 4, 5},
    {pvttCrisscrossWipeBounceFromBottomRight, 2, 2, 5, 5},
    {pvttCrisscrossWipeFromLeftRightAndTop, 1, 1, 3, 2},
    {pvttCrisscrossWipeFromLeftRightAndBottom, 1, 1, 3, 1},
    {pvttCrisscrossWipeFromLeftTopAndBottom, 1, 1, 2, 3},
    {pvttCrisscrossWipeFromTopLeftRightAndBottom, 1, 1, 3, 3},
    {pvttCrisscrossWipeFromRightTopAndBottom, 1, 1, 1, 3},
};

void DrawBarsWipe(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect, int Percent,
                  const TBarsWipe& Row) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  CopyThroughFrameRegion(Canvas, f,
                         CreateBarsRegion(ClampToInt(int64_t(Row.XTimes) * f.pw), ClampToInt(int64_t(Row.YTimes) * f.ph),
                                          f.W, f.H, Row.RowMode, Row.ColumnMode),
                         Target);
}

// Where the bars from the right and bottom cross those from the left and top: the
// crossings spread from the top-right and bottom-left corners.
void DrawCrisscrossWipeFromBottomLeftTopRight(TEffectContext&, TCanvas& Canvas, const TBitmap&,
                                              const TBitmap& Target, TRect& Rect, int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int x = ClampToInt(2 * int64_t(f.pw)), y = ClampToInt(2 * int64_t(f.ph));
  const std::optional<TRegion> r1 = CreateBarsRegion(x, y, f.W, f.H, 1, 1);
  const std::optional<TRegion> r2 = CreateBarsRegion(x, y, f.W, f.H, 2, 2);
  if (r1 && r2) CopyThroughFrameRegion(Canvas, f, TRegion::Combine(*r1, *r2, RGN_AND), Target);
}

}  // namespace

void RegisterCurvedBarCrisscrossWipes(TEffectDispatch& Dispatch) {
  RegisterTableRows<kCurvedWipes, DrawCurvedWipe>(Dispatch);
  RegisterTableRows<kBarsWipes, DrawBarsWipe>(Dispatch);
  Dispatch.Register(pvttCrisscrossWipeFromBottomLeftTopRight, DrawCrisscrossWipeFromBottomLeftTopRight);
}

}  // namespace lnv
