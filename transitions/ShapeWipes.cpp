// Effect routines: shape wipes and shape grids.
#include <algorithm>
#include <vector>

#include "platform/Arith.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionToolkit.h"
#include "transitions/RegionWipes.h"
#include "transitions/ShapeEffects.h"
#include "transitions/Shapes.h"

namespace lnv {

namespace {

// The scales are single-precision constants and enter the products as such:
// Round(15 * 1.3f) is 19, where the double 1.3 would give 20.
int64_t Scaled(int64_t v, float Scale) { return Round(double(v) * double(Scale)); }

}  // namespace

// The word and circle codes lie outside the outline range, so they are picked off before
// PVCreateShapeRegion, which raises on a code it does not know. Angle reaches only the outlines,
// and the percent, its range and CellHeight only the word.
std::optional<TRegion> EffectShapeRegion(int Shape, const TRect& R, int Angle, int Percent, int RangeStart,
                                         int RangeEnd, bool CellHeight) {
  if (Shape == kShapeWord) return CreateWordRegion(R, Percent, RangeStart, RangeEnd, false, CellHeight);
  if (Shape == kShapeCircle) return CreateEllipticRgn(R.Left, R.Top, R.Right, R.Bottom);
  // pvbDefault fits an outline that has a preferred ratio inside R, centred: a heart in a 200 x
  // 100 rectangle becomes 100 x 100. An empty or inverted R gives an empty region, which is not
  // the same as none.
  return PVCreateShapeRegion(Shape, R, pvbDefault, Angle, 0);
}

void DrawShapeWipe(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                   int Percent, int Shape, bool WipeIn, float Scale, int Angle) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  // Held in 64 bits so that 3 * CX - PW and the scaled sums cannot overflow before ClampToInt cuts
  // them back.
  const int64_t CX = W / 2, CY = H / 2;
  const bool scaled = Shape == kShapeWord || Scale != 1.0f;
  std::optional<TRegion> region;
  if (!WipeIn) {
    if (Shape == kShapeCircle) {
      // For a 200 wide frame at 50 %, PW is 100, so the box runs from 0 to 200 with corner
      // ellipses 180 wide. At 100 % it is twice the frame, which pushes the rounded corners
      // outside.
      region = CreateRoundRectRgn(ClampToInt(CX - PW), ClampToInt(CY - PH), ClampToInt(CX + PW), ClampToInt(CY + PH),
                                  ClampToInt(int64_t(PW) * 9 / 5), ClampToInt(int64_t(PH) * 9 / 5));
    } else {
      // DX and DY are half sizes: PW 100 at scale 1.3 gives 130, a shape 260 wide around the
      // centre.
      const int64_t DX = scaled ? Scaled(PW, Scale) : PW, DY = scaled ? Scaled(PH, Scale) : PH;
      const TRect R{ClampToInt(CX - DX), ClampToInt(CY - DY), ClampToInt(CX + DX), ClampToInt(CY + DY)};
      region = EffectShapeRegion(Shape, R, Angle, Percent, 0, 60, true);
    }
  } else {
    // The frame outside a shape that shrinks to nothing. At 100 % the shape's
    // rectangle is empty, or inverted on odd sizes: an empty shape, never one fitted
    // with negative sizes.
    std::optional<TRegion> shape;
    if (Shape == kShapeCircle) {
      // The box starts at twice the frame and closes on the centre: for W 200 it runs from -100 to
      // 300 at 0 %, from 0 to 200 at 50 % and from 100 to 100 at 100 %.
      shape = CreateRoundRectRgn(ClampToInt(PW - CX), ClampToInt(PH - CY), ClampToInt(3 * CX - PW), ClampToInt(3 * CY - PH),
                                 ClampToInt(int64_t(W - PW) * 9 / 5), ClampToInt(int64_t(H - PH) * 9 / 5));
    } else {
      // The scale only adds a margin on each side here, half the scaled remainder. With W 200, PW
      // 100 and scale 1.3 it is 65, so the shape runs from -65 to 265; at 100 % the margin is 0.
      const int64_t DX = scaled ? Scaled(W - PW, Scale) / 2 : 0, DY = scaled ? Scaled(H - PH, Scale) / 2 : 0;
      const TRect R{ClampToInt(PW - CX - DX), ClampToInt(PH - CY - DY), ClampToInt(3 * CX - PW + DX), ClampToInt(3 * CY - PH + DY)};
      shape = EffectShapeRegion(Shape, R, Angle, Percent, 60, 100, true);
    }
    region = CreateRectRgn(0, 0, W, H);
    // XOR takes the shape out of the frame but also adds the parts of the shape beyond the frame;
    // the blit copies only the W x H block, so those never show. Without a shape the whole frame
    // shows Target.
    if (shape) region->CombineWith(*shape, RGN_XOR);
  }
  // BlitThroughRegion leaves the canvas alone outside the region. The word changes its letter with
  // the percent, so a pixel covered before can be uncovered later and needs Source painted again.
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
  // Half the distance between two shape centres. The added 1 keeps it above zero on frames under
  // 10 pixels, where the loops below would otherwise never advance.
  const int64_t Cell = std::min(W, H) / 10 + 1;
  // A shorter side of 490 gives Cell 50; at scale 3 and 100 % Half is 75, more than the 70.7 from
  // a cell's centre to its corner, so the circles close every gap.
  const int Half = MulDiv(ClampToInt(Scaled(Cell, Scale)), Percent, 200);
  // Every cell holds the same shape, moved: it is made once and its copies are
  // united in one sweep.
  const std::optional<TRegion> shape = EffectShapeRegion(Shape, {-Half, -Half, Half, Half}, Angle, Percent, 0, 50, true);
  std::vector<TRegion::TCopy> cells;
  // Centres lie at Cell, 3 * Cell and so on, as long as the cell's near edge is still inside the
  // frame, so a partly visible last cell gets its shape too.
  for (int64_t X = Cell; X - Cell < W; X += 2 * Cell)
    for (int64_t Y = Cell; Y - Cell < H; Y += 2 * Cell) cells.push_back({shape ? &*shape : nullptr, {int(X), int(Y)}});
  // Cells at the edges reach past the frame; the union keeps only the frame.
  const TRect Frame{0, 0, W, H};
  const std::optional<TRegion> region = TRegion::UnionOf(cells, &Frame);
  if (Shape == kShapeWord || Shape == pvsDoubleHeart)
    BlitOverSource(Canvas, W, H, region, Source, Target);
  else
    BlitThroughRegion(Canvas, W, H, region, Target);
}

int EntryShape(const TShapeEntry& Entry) {
  // The alternative is chosen first and the marker resolved second, so either column of a table
  // may defer to the settings.
  const int shape = PVGlobalSettings().TransitionsDrawAlternative ? Entry.AltShape : Entry.Shape;
  return shape == kShapeSetting ? PVGlobalSettings().TransitionsDrawShape : shape;
}

float EntryScale(const TShapeEntry& Entry) {
  return PVGlobalSettings().TransitionsDrawAlternative ? Entry.AltScale : Entry.Scale;
}

int EntryAngle(const TShapeEntry& Entry, int Percent) {
  const int angle = PVGlobalSettings().TransitionsDrawAlternative ? Entry.AltAngle : Entry.Angle;
  // The marker is -1, so a table cannot ask for a real angle of -1 degree; 359 would serve.
  return angle == kAngleByParity ? (Percent % 2 == 0 ? 180 : 0) : angle;
}

namespace {

// The centre wipes, each with its shape, direction, scale and angle. The two cross
// wipes differ: 3.6 outward, 3.5 inward.
constexpr TShapeEntry kCentreWipes[] = {
    {pvttCircularWipeFromCenter, kShapeCircle, kShapeCircle, 1.0f, 1.0f, 0, 0, false},  // DrawCircularWipeFromCenter
    {pvttCircularWipeToCenter, kShapeCircle, kShapeCircle, 1.0f, 1.0f, 0, 0, true},     // DrawCircularWipeToCenter
    {pvttHeartWipeOut, pvsHeart, pvsDoubleHeart, 1.3f, 1.3f, 0, 0, false},              // DrawHeartWipeOut
    {pvttHeartWipeIn, pvsHeart, pvsDoubleHeart, 1.3f, 1.3f, 0, 0, true},                // DrawHeartWipeIn
    {pvttStar5WipeOut, pvsStar5, pvsStar5, 1.6f, 1.6f, 0, 0, false},                    // DrawStar5WipeOut
    {pvttStar5WipeIn, pvsStar5, pvsStar5, 1.6f, 1.6f, 0, 0, true},                      // DrawStar5WipeIn
    {pvttStar6WipeOut, kShapeSetting, kShapeSetting, 1.3f, 1.3f, 0, 90, false},         // DrawStar6WipeOut
    {pvttStar6WipeIn, kShapeSetting, kShapeSetting, 1.3f, 1.3f, 0, 90, true},           // DrawStar6WipeIn
    {pvttExplosionWipeOut, pvsExplosion, pvsExplosion, 1.0f, 1.0f, 0, 180, false},      // DrawExplosionWipeOut
    {pvttExplosionWipeIn, pvsExplosion, pvsExplosion, 1.0f, 1.0f, 0, 180, true},        // DrawExplosionWipeIn
    {pvttCrossWipeOut, pvsCross, pvsCross, 3.6f, 3.6f, 0, 0, false},                    // DrawCrossWipeOut
    {pvttCrossWipeIn, pvsCross, pvsCross, 3.5f, 3.5f, 0, 0, true},                      // DrawCrossWipeIn
    {pvttWordWipeOut, kShapeWord, kShapeWord, 3.0f, 6.0f, 0, 0, false},                 // DrawWordWipeOut
    {pvttWordWipeIn, kShapeWord, kShapeWord, 3.0f, 6.0f, 0, 0, true},                   // DrawWordWipeIn
};

// The shape grids.
constexpr TShapeEntry kShapeGrids[] = {
    {pvttExpandingCircles, kShapeCircle, kShapeCircle, 3, 3, 0, 0},                   // DrawExpandingCircles
    {pvttExpandingHearts, pvsHeart, pvsDoubleHeart, 3, 3, 0, 0},                      // DrawExpandingHearts
    {pvttExpandingStar5, pvsStar5, pvsStar5, 4, 4, 0, 0},                             // DrawExpandingStar5
    {pvttExpandingStar6, kShapeSetting, kShapeSetting, 4, 4, 0, 90},                  // DrawExpandingStar6
    {pvttExpandingExplosions, pvsExplosion, pvsExplosion, 4, 4, 0, 180},              // DrawExpandingExplosions
    {pvttExpandingLightningBolts, pvsLightningLeft, pvsLightningRight, 6, 6, 0, 0},  // DrawExpandingLightningBolts
    {pvttExpandingWord, kShapeWord, kShapeWord, 6, 12, 0, 0},                         // DrawExpandingWord
};

void DrawCentreWipe(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P,
                    const TShapeEntry& E) {
  // The entry is resolved on each call, so changed settings take effect with the next frame drawn.
  DrawShapeWipe(C, D, S, T, R, P, EntryShape(E), E.WipeIn, EntryScale(E), EntryAngle(E, P));
}

void DrawShapeGrid(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P,
                   const TShapeEntry& E) {
  DrawExpandingShapes(C, D, S, T, R, P, EntryShape(E), EntryScale(E), EntryAngle(E, P));
}

}  // namespace

void RegisterShapeWipes(TEffectDispatch& Dispatch) {
  RegisterTableRows<kCentreWipes, DrawCentreWipe>(Dispatch);
  RegisterTableRows<kShapeGrids, DrawShapeGrid>(Dispatch);
}

}  // namespace lnv
