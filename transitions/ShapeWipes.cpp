// Effect routines: shape wipes and shape grids.
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/Arith.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionToolkit.h"
#include "transitions/ShapeEffects.h"
#include "transitions/Shapes.h"

namespace lnv {

namespace {

int toInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

bool Alt() { return PVGlobalSettings().TransitionsDrawAlternative; }

// The scales are single-precision constants and enter the products as such:
// Round(15 * 1.3f) is 19, where the double 1.3 would give 20.
int64_t Scaled(int64_t v, float Scale) { return Round(double(v) * double(Scale)); }

}  // namespace

std::optional<TRegion> EffectShapeRegion(int Shape, const TRect& R, int Angle, int Percent, int RangeStart,
                                         int RangeEnd, bool CellHeight) {
  if (Shape == kShapeWord) return CreateWordRegion(R, Percent, RangeStart, RangeEnd, false, CellHeight);
  if (Shape == kShapeCircle) return CreateEllipticRgn(R.Left, R.Top, R.Right, R.Bottom);
  return PVCreateShapeRegion(Shape, R, pvbDefault, Angle, 0);
}

void DrawShapeWipe(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                   int Percent, int Shape, bool WipeIn, float Scale, int Angle) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  const int64_t CX = W / 2, CY = H / 2;
  const bool scaled = Shape == kShapeWord || Scale != 1.0f;
  std::optional<TRegion> region;
  if (!WipeIn) {
    if (Shape == kShapeCircle) {
      region = CreateRoundRectRgn(toInt(CX - PW), toInt(CY - PH), toInt(CX + PW), toInt(CY + PH),
                                  toInt(int64_t(PW) * 9 / 5), toInt(int64_t(PH) * 9 / 5));
    } else {
      const int64_t DX = scaled ? Scaled(PW, Scale) : PW, DY = scaled ? Scaled(PH, Scale) : PH;
      const TRect R{toInt(CX - DX), toInt(CY - DY), toInt(CX + DX), toInt(CY + DY)};
      region = EffectShapeRegion(Shape, R, Angle, Percent, 0, 60, true);
    }
  } else {
    // The frame outside a shape that shrinks to nothing. At 100 % (and on a 0x0
    // frame) the shape's rectangle is empty or inverted on odd sizes; that is an
    // empty shape, never one fitted with negative sizes.
    std::optional<TRegion> shape;
    if (Shape == kShapeCircle) {
      shape = CreateRoundRectRgn(toInt(PW - CX), toInt(PH - CY), toInt(3 * CX - PW), toInt(3 * CY - PH),
                                 toInt(int64_t(W - PW) * 9 / 5), toInt(int64_t(H - PH) * 9 / 5));
    } else {
      const int64_t DX = scaled ? Scaled(W - PW, Scale) / 2 : 0, DY = scaled ? Scaled(H - PH, Scale) / 2 : 0;
      const TRect R{toInt(PW - CX - DX), toInt(PH - CY - DY), toInt(3 * CX - PW + DX), toInt(3 * CY - PH + DY)};
      shape = EffectShapeRegion(Shape, R, Angle, Percent, 60, 100, true);
    }
    region = CreateRectRgn(0, 0, W, H);
    if (shape) region->CombineWith(*shape, RGN_XOR);
  }
  if (Shape == pvsCross || Shape == pvsDoubleHeart || Shape == kShapeWord)
    BlitOverSource(Canvas, W, H, region, Source, Target);
  else
    BlitThroughRegion(Canvas, W, H, region, Target);
}

void DrawExpandingShapes(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                         int Percent, int Shape, float Scale, int Angle) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  const int64_t Cell = std::min(W, H) / 10 + 1;
  const int Half = MulDiv(toInt(Scaled(Cell, Scale)), Percent, 200);
  // Every cell holds the same shape, moved: it is made once and its copies are
  // united in one sweep.
  const std::optional<TRegion> shape =
      Shape == kShapeCircle ? CreateEllipticRgn(-Half, -Half, Half, Half)
                            : EffectShapeRegion(Shape, {-Half, -Half, Half, Half}, Angle, Percent, 0, 50, true);
  std::vector<TRegion::TCopy> cells;
  for (int64_t X = Cell; X - Cell < W; X += 2 * Cell)
    for (int64_t Y = Cell; Y - Cell < H; Y += 2 * Cell) cells.push_back({shape ? &*shape : nullptr, {int(X), int(Y)}});
  const std::optional<TRegion> region = TRegion::UnionOf(cells);
  if (Shape == kShapeWord || Shape == pvsDoubleHeart)
    BlitOverSource(Canvas, W, H, region, Source, Target);
  else
    BlitThroughRegion(Canvas, W, H, region, Target);
}

namespace {

using TWipe = void (*)(TEffectContext&, TCanvas&, const TBitmap&, const TBitmap&, TRect&, int);

// Entry routines of the centre wipes.
void DrawCircularWipeFromCenter(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, kShapeCircle, false, 1.0f, 0);
}
void DrawCircularWipeToCenter(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, kShapeCircle, true, 1.0f, 0);
}
void DrawHeartWipeOut(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, Alt() ? pvsDoubleHeart : pvsHeart, false, 1.3f, 0);
}
void DrawHeartWipeIn(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, Alt() ? pvsDoubleHeart : pvsHeart, true, 1.3f, 0);
}
void DrawStar5WipeOut(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, pvsStar5, false, 1.6f, 0);
}
void DrawStar5WipeIn(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, pvsStar5, true, 1.6f, 0);
}
void DrawStar6WipeOut(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, PVGlobalSettings().TransitionsDrawShape, false, 1.3f, Alt() ? 90 : 0);
}
void DrawStar6WipeIn(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, PVGlobalSettings().TransitionsDrawShape, true, 1.3f, Alt() ? 90 : 0);
}
void DrawExplosionWipeOut(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, pvsExplosion, false, 1.0f, Alt() ? 180 : 0);
}
void DrawExplosionWipeIn(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, pvsExplosion, true, 1.0f, Alt() ? 180 : 0);
}
// The two cross wipes differ: 3.6 outward, 3.5 inward.
void DrawCrossWipeOut(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, pvsCross, false, 3.6f, 0);
}
void DrawCrossWipeIn(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, pvsCross, true, 3.5f, 0);
}
void DrawWordWipeOut(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, kShapeWord, false, Alt() ? 6.0f : 3.0f, 0);
}
void DrawWordWipeIn(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawShapeWipe(C, D, S, T, R, P, kShapeWord, true, Alt() ? 6.0f : 3.0f, 0);
}

// Entry routines of the shape grids.
void DrawExpandingCircles(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, kShapeCircle, 3, 0);
}
void DrawExpandingHearts(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, Alt() ? pvsDoubleHeart : pvsHeart, 3, 0);
}
void DrawExpandingStar5(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, pvsStar5, 4, 0);
}
void DrawExpandingStar6(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, PVGlobalSettings().TransitionsDrawShape, 4, Alt() ? 90 : 0);
}
void DrawExpandingExplosions(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, pvsExplosion, 4, Alt() ? 180 : 0);
}
void DrawExpandingLightningBolts(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, Alt() ? pvsLightningRight : pvsLightningLeft, 6, 0);
}
void DrawExpandingWord(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P) {
  DrawExpandingShapes(C, D, S, T, R, P, kShapeWord, Alt() ? 12 : 6, 0);
}

}  // namespace

void RegisterShapeWipes(TEffectDispatch& Dispatch) {
  const std::pair<int, TWipe> routines[] = {
      {pvttCircularWipeFromCenter, DrawCircularWipeFromCenter},
      {pvttCircularWipeToCenter, DrawCircularWipeToCenter},
      {pvttHeartWipeOut, DrawHeartWipeOut},
      {pvttHeartWipeIn, DrawHeartWipeIn},
      {pvttStar5WipeOut, DrawStar5WipeOut},
      {pvttStar5WipeIn, DrawStar5WipeIn},
      {pvttStar6WipeOut, DrawStar6WipeOut},
      {pvttStar6WipeIn, DrawStar6WipeIn},
      {pvttExplosionWipeOut, DrawExplosionWipeOut},
      {pvttExplosionWipeIn, DrawExplosionWipeIn},
      {pvttCrossWipeOut, DrawCrossWipeOut},
      {pvttCrossWipeIn, DrawCrossWipeIn},
      {pvttWordWipeOut, DrawWordWipeOut},
      {pvttWordWipeIn, DrawWordWipeIn},
      {pvttExpandingCircles, DrawExpandingCircles},
      {pvttExpandingHearts, DrawExpandingHearts},
      {pvttExpandingStar5, DrawExpandingStar5},
      {pvttExpandingStar6, DrawExpandingStar6},
      {pvttExpandingExplosions, DrawExpandingExplosions},
      {pvttExpandingLightningBolts, DrawExpandingLightningBolts},
      {pvttExpandingWord, DrawExpandingWord},
  };
  for (const auto& [effect, routine] : routines) Dispatch.Register(effect, routine);
}

}  // namespace lnv
