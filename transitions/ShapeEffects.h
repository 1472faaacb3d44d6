#pragma once
// The shaped effects: the centre shape wipes and the shape grids (ShapeWipes.cpp),
// the in-and-out shapes, Pacman, the puzzle and the random cells
// (InOutShapesPacmanPuzzle.cpp), with the few pieces they share.
#include <optional>

#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "imaging/Region.h"
#include "transitions/EffectContext.h"

namespace lnv {

// The engine's own shape codes beside the shape outlines' 0..99.
inline constexpr int kShapeWord = 100;     // the word of the word settings
inline constexpr int kShapeCircle = 101;
inline constexpr int kShapeDiamond = 102;

// One entry of the shaped effects' parameter tables: the values of the ordinary
// drawing and of the alternative one.
inline constexpr int kShapeSetting = -1;    // the settings' TransitionsDrawShape
inline constexpr int kAngleByParity = -1;  // 180 at an even percent, 0 at an odd one
struct TShapeEntry {
  int Number;
  int Shape, AltShape;
  float Scale, AltScale;  // the random shapes: their spacing
  int Angle, AltAngle;
  bool WipeIn = false;  // the centre wipes
  int Divisor = 0;      // the random shapes
};
int EntryShape(const TShapeEntry& Entry);
float EntryScale(const TShapeEntry& Entry);
int EntryAngle(const TShapeEntry& Entry, int Percent);

// Target inside a shape growing from the centre, or (WipeIn) outside one that
// shrinks toward it.
void DrawShapeWipe(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                   int Percent, int Shape, bool WipeIn, float Scale, int Angle);
// Target inside one growing shape per cell of a grid.
void DrawExpandingShapes(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                         TRect& Rect, int Percent, int Shape, float Scale, int Angle);
// Target in the band between a frame-sized shape growing outward and one shrinking inward.
void DrawShapeWipeInAndOut(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                           TRect& Rect, int Percent, int Shape, float Scale, int Angle);
// A Pacman eating along Rows rows, all at once or one after another.
void DrawPacman(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                int Percent, int Rows, bool Simultaneous, bool FromRight);
// Shapes at random cells of a grid until every cell shows.
void DrawRandomShapes(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                      int Percent, int Shape, int Divisor, float Spacing, int Angle);

// Where the effects draw a shape of the outlines, the circle (an ellipse) or the
// word (its letters advancing over RangeStart..RangeEnd of the percent) in R;
// none when the word has nothing to draw.
std::optional<TRegion> EffectShapeRegion(int Shape, const TRect& R, int Angle, int Percent, int RangeStart,
                                         int RangeEnd, bool CellHeight);

// One puzzle piece centred on (0, 0): the square of side 2 Cell with a knob or a
// socket of radius K at the middle of each side, its centre K - N beyond or inside
// the side. Odd pieces have sockets at top and bottom and knobs at left and right,
// even ones the other way round, so neighbours fit.
TRegion PuzzlePieceRegion(int Cell, int K, int N, bool Odd);

// One row of the Pacman effects: the eaten part, the round body with its mouth cut
// out, the finished rows above (one row after another) and the pills still ahead.
TRegion CreatePacmanRowRegion(const TEffectContext& Ctx, int X, int Y, bool Odd, int Width, int RowHeight,
                              bool Simultaneous, bool FromRight);

}  // namespace lnv
