// Effect routines: blinds, sweeps, rotations and wide bars.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionWipes.h"

namespace lnv {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

bool Alternative() { return PVGlobalSettings().TransitionsDrawAlternative; }

// --- Blinds and expanding rectangles ---------------------------------------------

// Bands of half width MulDiv(s, p, 100) about the odd multiples of the pitch s =
// size div 40 + 1; at 100 % they are 2s wide and tile the frame.
void DrawBlinds(TCanvas& Canvas, const TBitmap& Target, const TRect& Rect, int Percent, bool Vertical) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int64_t along = Vertical ? f.W : f.H;
  const int64_t s = along / 40 + 1;
  const int64_t a = MulDiv(int(s), Percent, 100);
  TComplexRegion bands;
  for (int64_t c = s; c - s < along; c += 2 * s) {
    if (Vertical) bands.AddRect(ClampToInt(c - a), 0, ClampToInt(c + a), f.H);
    else bands.AddRect(0, ClampToInt(c - a), f.W, ClampToInt(c + a));
  }
  CopyThroughFrameRegion(Canvas, f, bands.CreateRegion(), Target);
}

void DrawHorizontalBlinds(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                          int Percent) {
  DrawBlinds(Canvas, Target, Rect, Percent, false);
}

void DrawVerticalBlinds(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                        int Percent) {
  DrawBlinds(Canvas, Target, Rect, Percent, true);
}

enum TEdge { edLeft, edRight, edTop, edBottom };

// Strips at the pitch of the progress size itself, from one edge: fewer and wider
// as the percent grows.
void DrawUnevenBlinds(TCanvas& Canvas, const TBitmap& Target, const TRect& Rect, int Percent, TEdge Edge) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const bool across = Edge == edLeft || Edge == edRight;
  const int64_t pitch = across ? f.pw : f.ph;
  if (pitch <= 0) return;
  const int64_t a = MulDiv(int(pitch), Percent, 100);
  const int64_t W = f.W, H = f.H;
  TComplexRegion strips;
  auto add = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
    strips.AddRect(ClampToInt(l), ClampToInt(t), ClampToInt(r), ClampToInt(b));
  };
  switch (Edge) {
    case edLeft:
      for (int64_t x = 0; x < W; x += pitch) add(x, 0, x + a, H);
      break;
    case edRight:
      for (int64_t x = W; x > 0; x -= pitch) add(x - a, 0, x, H);
      break;
    case edTop:
      for (int64_t y = 0; y < H; y += pitch) add(0, y, W, y + a);
      break;
    case edBottom:
      for (int64_t y = H; y > 0; y -= pitch) add(0, y - a, W, y);
      break;
  }
  CopyThroughFrameRegion(Canvas, f, strips.CreateRegion(), Target);
}

void DrawUnevenBlindsFromLeft(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                              int Percent) {
  DrawUnevenBlinds(Canvas, Target, Rect, Percent, edLeft);
}
void DrawUnevenBlindsFromRight(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                               int Percent) {
  DrawUnevenBlinds(Canvas, Target, Rect, Percent, edRight);
}
void DrawUnevenBlindsFromTop(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent) {
  DrawUnevenBlinds(Canvas, Target, Rect, Percent, edTop);
}
void DrawUnevenBlindsFromBottom(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                TRect& Rect, int Percent) {
  DrawUnevenBlinds(Canvas, Target, Rect, Percent, edBottom);
}

// Squares growing about the centres of a grid of cells c = min(W, H) div 10 + 1,
// 2c apart; at 100 % they tile the frame.
void DrawExpandingRectangles(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int64_t c = std::min(f.W, f.H) / 10 + 1;
  const int64_t a = MulDiv(int(c), Percent, 100);
  TComplexRegion squares;
  for (int64_t x = c; x - c < f.W; x += 2 * c)
    for (int64_t y = c; y - c < f.H; y += 2 * c)
      squares.AddRect(ClampToInt(x - a), ClampToInt(y - a), ClampToInt(x + a), ClampToInt(y + a));
  CopyThroughFrameRegion(Canvas, f, squares.CreateRegion(), Target);
}

// --- Wide bars in a random order ---------------------------------------------------

// Twelve bars (six in the alternative drawing), each growing over its own slice of
// the percent in an order drawn once per run.
void DrawRandomOrderBars(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Target, const TRect& Rect,
                         int Percent, bool HorizontalBars, bool FromFarEdge) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int n = Alternative() ? 6 : 12;
  const int64_t t = (HorizontalBars ? f.H : f.W) / n + 1;
  const int64_t L = HorizontalBars ? f.W : f.H;
  const int s = 100 / n;
  if (!Ctx.RunSetupDone) {
    BuildRandomOrder(Ctx, n - 1);
    Ctx.RunSetupDone = true;
  }
  TComplexRegion bars;
  for (int i = 0; i < n; ++i) {
    const int64_t k = RandomOrderAt(Ctx, i);
    int64_t len = 0;
    if (s * (i + 1) < Percent) len = L;
    else if (s * i < Percent) len = MulDiv(int(L), Percent - s * i, s);
    if (len <= 0) continue;
    const int64_t lo = k * t, hi = (k + 1) * t;
    const int64_t from = FromFarEdge ? L - len : 0, to = FromFarEdge ? L : len;
    if (HorizontalBars) bars.AddRect(ClampToInt(from), ClampToInt(lo), ClampToInt(to), ClampToInt(hi));
    else bars.AddRect(ClampToInt(lo), ClampToInt(from), ClampToInt(hi), ClampToInt(to));
  }
  CopyThroughFrameRegion(Canvas, f, bars.CreateRegion(), Target);
}

void DrawRectanglesFromTheLeft(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                               TRect& Rect, int Percent) {
  DrawRandomOrderBars(Ctx, Canvas, Target, Rect, Percent, true, false);
}
void DrawRectanglesFromTheRight(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                TRect& Rect, int Percent) {
  DrawRandomOrderBars(Ctx, Canvas, Target, Rect, Percent, true, true);
}
void DrawRectanglesFromTheTop(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                              TRect& Rect, int Percent) {
  DrawRandomOrderBars(Ctx, Canvas, Target, Rect, Percent, false, false);
}
void DrawRectanglesFromTheBottom(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                 TRect& Rect, int Percent) {
  DrawRandomOrderBars(Ctx, Canvas, Target, Rect, Percent, false, true);
}

// --- Rotating polygons and starbursts ----------------------------------------------

// The polygon turned about (cx, cy) by a full turn over the run, the other way
// round unless Clockwise.
void DrawRotatedPolygon(TCanvas& Canvas, const TBitmap& Target, const TProgressFrame& F, int Percent,
                        std::span<TPoint> Points, int cx, int cy, bool Clockwise) {
  long double angle = Percent * kPi / 50;
  if (!Clockwise) angle = -angle;
  RotatePoints(Points, int(Points.size()) - 1, cx, cy, angle);
  CopyThroughFrameRegion(Canvas, F, CreatePolygonRgn(Points, WINDING), Target);
}

// The upright pw x ph rectangle about the frame centre, four corners.
std::array<TPoint, 4> CentredRectangle(const TProgressFrame& f) {
  const int cx = f.W / 2, cy = f.H / 2, hw = f.pw / 2, hh = f.ph / 2;
  return {{{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}}};
}

void DrawRotationalRectangle(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent, bool Clockwise) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  std::array<TPoint, 4> points = CentredRectangle(f);
  DrawRotatedPolygon(Canvas, Target, f, Percent, points, f.W / 2, f.H / 2, Clockwise);
}

void DrawRotationalStar(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                        int Percent, bool Clockwise) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2, cy = f.H / 2, hw = f.pw / 2, hh = f.ph / 2;
  const int64_t pw2 = 2 * int64_t(f.pw), ph2 = 2 * int64_t(f.ph);
  std::array<TPoint, 8> points = {{{ClampToInt(cx - pw2), cy},
                                   {cx - hw, cy - hh},
                                   {cx, ClampToInt(cy - ph2)},
                                   {cx + hw, cy - hh},
                                   {ClampToInt(cx + pw2), cy},
                                   {cx + hw, cy + hh},
                                   {cx, ClampToInt(cy + ph2)},
                                   {cx - hw, cy + hh}}};
  DrawRotatedPolygon(Canvas, Target, f, Percent, points, cx, cy, Clockwise);
}

// The centred rectangle turned about the point (pw, ph), which travels from the
// top-left corner to the bottom-right one.
void DrawSpirallingRectangle(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent, bool Clockwise) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  std::array<TPoint, 4> points = CentredRectangle(f);
  DrawRotatedPolygon(Canvas, Target, f, Percent, points, f.pw, f.ph, Clockwise);
}

void DrawTriangularWipe(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                        int Percent) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int cx = f.W / 2, cy = f.H / 2, r = std::max(f.pw, f.ph) / 2;
  std::array<TPoint, 3> points = {{{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}};
  DrawRotatedPolygon(Canvas, Target, f, Percent, points, cx, cy, !Alternative());
}

// Four triangles from the centre, each with a frame corner and a point that moves
// away from that corner along an edge.
void DrawStarburst(TCanvas& Canvas, const TBitmap& Target, const TRect& Rect, int Percent, bool Clockwise) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  const int W = f.W, H = f.H, pw = f.pw, ph = f.ph, cx = W / 2, cy = H / 2;
  TRegion burst;
  if (Clockwise) {
    burst = PolygonRegion({cx, cy, 0, 0, pw, 0});
    burst.CombineWith(PolygonRegion({cx, cy, 0, H, 0, H - ph}), RGN_OR);
    burst.CombineWith(PolygonRegion({cx, cy, W, H, W - pw, H}), RGN_OR);
    burst.CombineWith(PolygonRegion({cx, cy, W, 0, W, ph}), RGN_OR);
  } else {
    burst = PolygonRegion({cx, cy, 0, 0, 0, ph});
    burst.CombineWith(PolygonRegion({cx, cy, 0, H, pw, H}), RGN_OR);
    burst.CombineWith(PolygonRegion({cx, cy, W, H, W, H - ph}), RGN_OR);
    burst.CombineWith(PolygonRegion({cx, cy, W, 0, W - pw, 0}), RGN_OR);
  }
  CopyThroughFrameRegion(Canvas, f, burst, Target);
}

void DrawStarburstClockwiseFromCenter(TEffectContext&, TCanvas& Canvas, const TBitmap&, const TBitmap& Target,
                                      TRect& Rect, int Percent) {
  DrawStarburst(Canvas, Target, Rect, Percent, true);
}
void DrawStarburstCounterClockwiseFromCenter(TEffectContext&, TCanvas& Canvas, const TBitmap&,
                                             const TBitmap& Target, TRect& Rect, int Percent) {
  DrawStarburst(Canvas, Target, Rect, Percent, false);
}

// --- Pie sweeps ------------------------------------------------------------------

enum class TSweepKind { OneBlade, TwoBlades, Wedge };

// The fan from the centre over the arc from straight up to EndAngle in Count equal
// segments (at least one). It reaches EndAngle itself, so a full turn closes.
TRegion SweepPie(int cx, int cy, int Radius, long double EndAngle, int Count, bool Direct) {
  const long double start = -kPi / 2;
  Count = std::max(Count, 1);
  const long double delta = (EndAngle - start) / Count;
  return CreatePieRegion(cx, cy, Radius, start, EndAngle + delta, Count + 1, Direct);
}

// The pies of one stage at the stage percent q (0..100).
TRegion SweepStageRegion(int W, int H, int q, int d, TSweepKind Kind, bool Mirrored) {
  const int cx = W / 2, cy = H / 2;
  // The fan's chords sag inside its circle by up to half a segment's angle (3.6°
  // segments at the end), so the circle must reach the farthest corner from the
  // centre with that to spare, plus a pixel for the rounded arc points.
  const double farthest = std::hypot(double(W - cx), double(H - cy));
  const int r = int(std::ceil(farthest / std::cos(std::numbers::pi / 100))) + 1;
  switch (Kind) {
    case TSweepKind::OneBlade: return SweepPie(cx, cy, r, d * kPi * q / 50 - kPi / 2, q, true);
    case TSweepKind::TwoBlades: {
      const long double end = d * kPi * q / 100 - kPi / 2;
      TRegion pies = SweepPie(cx, cy, r, end, q / 2, !Mirrored);
      pies.CombineWith(SweepPie(cx, cy, r, end, q / 2, false), RGN_OR);
      return pies;
    }
    case TSweepKind::Wedge: {
      TRegion pies = SweepPie(cx, cy, r, d * kPi * q / 100 - kPi / 2, q / 2, !Mirrored);
      pies.CombineWith(SweepPie(cx, cy, r, -d * kPi * q / 100 - kPi / 2, q / 2, !Mirrored), RGN_OR);
      return pies;
    }
  }
  return {};
}

// The word, whole, fitted into the middle 70 % of a W x H frame.
std::optional<TRegion> SweepWord(int W, int H, int Percent) {
  const TRect r = {MulDiv(W, 15, 100), MulDiv(H, 15, 100), MulDiv(W, 85, 100), MulDiv(H, 85, 100)};
  return CreateWordRegion(r, Percent, 0, 100, true, true);
}

// What one stage shows of its picture: the pies, and the word as well above 50 %.
TRegion SweepStage(const TProgressFrame& F, int q, int Percent, int d, TSweepKind Kind, bool Mirrored,
                   bool WithWord) {
  TRegion region = SweepStageRegion(F.W, F.H, q, d, Kind, Mirrored);
  if (WithWord && Percent > 50) {
    if (const std::optional<TRegion> word = SweepWord(F.W, F.H, Percent)) region.CombineWith(*word, RGN_OR);
  }
  return region;
}

// Black over Rect, where the region lets it.
void FillBlackThrough(TCanvas& Canvas, const TRegion& Region, const TRect& Rect) {
  Canvas.Brush.Color = clBlack;
  Canvas.Brush.Style = bsSolid;
  Canvas.SelectClipRgn(Region);
  Canvas.FillRect(Rect);
  Canvas.SelectClipRgn(nullptr);
}

// The sweeps through black wipe the picture to black (with the word showing the
// target) in the first half and sweep the target in over black in the second.
void DrawSweep(TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, const TRect& Rect, int Percent, int d,
               TSweepKind Kind, bool ThroughBlack, bool WithWord) {
  TProgressFrame f;
  if (!ProgressFrame(Rect, Percent, f)) return;
  if (!ThroughBlack) {
    CopyThroughFrameRegion(Canvas, f, SweepStage(f, Percent, Percent, d, Kind, false, WithWord), Target);
    return;
  }
  const TRect black = {0, 0, Source.width(), Source.height()};
  if (Percent <= 49) {
    // The black picture with the word cut into it goes on through the pies. Drawn
    // straight onto the canvas (black through the pies, the target through pies and
    // word), it needs no picture of its own.
    const TRegion pies = SweepStage(f, 2 * Percent, Percent, d, Kind, false, false).Clipped(black);
    FillBlackThrough(Canvas, pies, black);
    if (WithWord) {
      if (const std::optional<TRegion> word = SweepWord(Source.width(), Source.height(), Percent))
        CopyThroughFrameRegion(Canvas, f, TRegion::Combine(pies, *word, RGN_AND), Target);
    }
    return;
  }
  // Black everywhere, then the target through the stage: painted as black outside
  // the stage and the target inside it, each pixel once.
  const TRegion stage = SweepStage(f, 2 * Percent - 100, Percent, d, Kind, Kind == TSweepKind::Wedge, WithWord);
  FillBlackThrough(Canvas, TRegion::Combine(TRegion::FromRect(black), stage, RGN_DIFF), black);
  CopyThroughFrameRegion(Canvas, f, stage, Target);
}

void DrawSweepClockwise(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                        int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, +1, TSweepKind::OneBlade, Alternative(), false);
}
void DrawSweepCounterClockwise(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                               TRect& Rect, int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, -1, TSweepKind::OneBlade, Alternative(), false);
}
void DrawFullSweepClockwise(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                            TRect& Rect, int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, +1, TSweepKind::TwoBlades, Alternative(), false);
}
void DrawExpandingSweepClockwise(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                                 TRect& Rect, int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, +1, TSweepKind::Wedge, Alternative(), false);
}
void DrawWordHalfSweep(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                       int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, Alternative() ? -1 : +1, TSweepKind::OneBlade, true, true);
}
void DrawWordFullSweep(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                       int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, Alternative() ? -1 : +1, TSweepKind::TwoBlades, true, true);
}
void DrawWordFullExpandingSweep(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                                TRect& Rect, int Percent) {
  DrawSweep(Canvas, Source, Target, Rect, Percent, +1, TSweepKind::Wedge, true, true);
}

}  // namespace

void RegisterBlindsSweepsRotations(TEffectDispatch& Dispatch) {
  Dispatch.Register(pvttExpandingRectangles, DrawExpandingRectangles);
  Dispatch.Register(pvttSweepClockwise, DrawSweepClockwise);
  Dispatch.Register(pvttSweepCounterClockwise, DrawSweepCounterClockwise);
  Dispatch.Register(pvttStarburstClockwiseFromCenter, DrawStarburstClockwiseFromCenter);
  Dispatch.Register(pvttStarburstCounterClockwiseFromCenter, DrawStarburstCounterClockwiseFromCenter);
  Dispatch.Register(pvttRotationalRectangle, DrawRotationalRectangle, true);
  Dispatch.Register(pvttRotationalRectangleCounterClockwise, DrawRotationalRectangle, false);
  Dispatch.Register(pvttRotationalStar, DrawRotationalStar, true);
  Dispatch.Register(pvttRotationalStarCounterClockwise, DrawRotationalStar, false);
  Dispatch.Register(pvttHorizontalBlinds, DrawHorizontalBlinds);
  Dispatch.Register(pvttVerticalBlinds, DrawVerticalBlinds);
  Dispatch.Register(pvttUnevenBlindsFromLeft, DrawUnevenBlindsFromLeft);
  Dispatch.Register(pvttUnevenBlindsFromRight, DrawUnevenBlindsFromRight);
  Dispatch.Register(pvttUnevenBlindsFromTop, DrawUnevenBlindsFromTop);
  Dispatch.Register(pvttUnevenBlindsFromBottom, DrawUnevenBlindsFromBottom);
  Dispatch.Register(pvttRectanglesFromTheLeft, DrawRectanglesFromTheLeft);
  Dispatch.Register(pvttRectanglesFromTheRight, DrawRectanglesFromTheRight);
  Dispatch.Register(pvttRectanglesFromTheTop, DrawRectanglesFromTheTop);
  Dispatch.Register(pvttRectanglesFromTheBottom, DrawRectanglesFromTheBottom);
  Dispatch.Register(pvttSpirallingRectangleClockwise, DrawSpirallingRectangle, true);
  Dispatch.Register(pvttSpirallingRectangleCounterClockwise, DrawSpirallingRectangle, false);
  Dispatch.Register(pvttTriangularWipe, DrawTriangularWipe);
  Dispatch.Register(pvttFullSweepClockwise, DrawFullSweepClockwise);
  Dispatch.Register(pvttExpandingSweepClockwise, DrawExpandingSweepClockwise);
  Dispatch.Register(pvttWordHalfSweep, DrawWordHalfSweep);
  Dispatch.Register(pvttWordFullSweep, DrawWordFullSweep);
  Dispatch.Register(pvttWordFullExpandingSweep, DrawWordFullExpandingSweep);
}

}  // namespace lnv
