#pragma once
// Shape outlines: one of 100 named shapes as a closed polygon inside a rectangle,
// and as a region for the shaped effects. Every shape is an outline in the unit
// square (x right, y down, 0 and 1 the rectangle's edges) that the generator
// orients, places, turns and refits.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/Geometry.h"
#include "imaging/Region.h"

namespace lnv {

enum TPVShape : uint8_t {
  pvsEllipse, pvsHalfEllipse, pvsQuarterEllipse, pvsEllipseSegment, pvsRectangle, pvsRoundRect, pvsTriangle,
  pvsCorner, pvsDiamond, pvsPentagon, pvsHexagon, pvsHeptagon, pvsOctagon, pvsCustomShape, pvsStar5, pvsStar6,
  pvsCustomStar, pvsArrowLeft, pvsArrowRight, pvsArrowUp, pvsArrowDown, pvsArrowLeftRight, pvsArrowUpDown,
  pvsArrowNW, pvsArrowNE, pvsArrowSW, pvsArrowSE, pvsFatArrowLeft, pvsFatArrowRight, pvsFatArrowUp, pvsFatArrowDown,
  pvsShootingArrowNW, pvsShootingArrowNE, pvsShootingArrowSW, pvsShootingArrowSE, pvsLightningLeft,
  pvsLightningRight, pvsExplosion, pvsCustomExplosion, pvsCross, pvsHeart, pvsDoubleHeart, pvsCloud, pvsMoon,
  pvsSpeechBubbleLeftInShort, pvsSpeechBubbleLeftOutShort, pvsSpeechBubbleRightInShort,
  pvsSpeechBubbleRightOutShort, pvsSpeechBubbleLeftInLong, pvsSpeechBubbleLeftOutLong, pvsSpeechBubbleRightInLong,
  pvsSpeechBubbleRightOutLong, pvsThoughtBubbleLeft, pvsThoughtBubbleRight, pvsShield, pvsBadge, pvsNamePlate,
  pvsFrame, pvsNarrowFrame, pvsFatFrame, pvsCircularFrame, pvsPinLeft, pvsPinRight, pvsMarker, pvsRainDrop,
  pvsBanner, pvsFemale, pvsMale, pvsMusic, pvsPower, pvsSmile, pvsRainbow, pvsCandy, pvsSun, pvsBrooch, pvsCog,
  pvsCog2, pvsCustomCog, pvsAsterisk, pvsCustomAsterisk, pvsClover, pvsFlower, pvsFlower2, pvsCustomFlower,
  pvsRadiance, pvsCustomRadiance, pvsCustomRadiance2, pvsSplat, pvsCrown, pvsEnvelope, pvsHandPointLeft,
  pvsHandPointRight, pvsTagLeft, pvsTagRight, pvsTagUp, pvsTagDown, pvsTag2Left, pvsTag2Right, pvsTag2Up,
  pvsTag2Down
};
inline constexpr int kPVShapeCount = 100;

// Whether the region narrows its rectangle to the shape's preferred proportions.
enum TPVBooleanEx : uint8_t { pvbFalse, pvbTrue, pvbDefault };

struct TDPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TDPoint&, const TDPoint&) = default;
};
using TPVDPointArray = std::vector<TDPoint>;

// The enumeration name of a shape ("pvsStar5"); "" beyond the last.
const char* PVShapeName(int Shape);

// ---- Geometry of the image library -------------------------------------------------

// Adds or subtracts 360 until 0 <= Angle < 360.
void PVFixAngle360(int& Angle);
// Width over height of the bounding box of a rectangle of proportions AR (taken as
// Round(1000 AR) by 1000) turned by Angle degrees.
double PVCalcRotatedAR(double AR, double Angle);
// Narrows (Left, Top, Width, Height) to the largest centred rectangle of the
// proportions ImageWidth : ImageHeight.
void AdjustImageRectWithinArea(int ImageWidth, int ImageHeight, int& Left, int& Top, int& Width, int& Height);
// Maps the bounding box of Points[0..Count) onto (X1, Y1)-(X2, Y2).
void PVScalePoints(std::span<TPoint> Points, int Count, int X1, int Y1, int X2, int Y2, bool KeepAspect);
// Turns Points[0..Count) clockwise on the screen by Angle degrees about (CX, CY).
void PVRotatePoints(std::span<TPoint> Points, int Count, double Angle, int CX, int CY);
// (P.X + RX cos A, P.Y - RY sin A): A in degrees, counter-clockwise on the screen.
TDPoint OffsetPoint(TDPoint P, double RX, double RY, double A);
// The circle arc from P1 to P2 with the given bulge: its start angle, sweep and radius.
void PVConvertPointsToCurveAngles(TDPoint P1, TDPoint P2, double Bulge, double& StartAngle, double& Sweep,
                                  double& Radius);

// ---- Building unit outlines --------------------------------------------------------

// Reserves exactly N points; more than 1000 raises "Too many points to generate shape array (N)".
void PVSetShapePointCount(TPVDPointArray& Points, int N);
// Stores (X, Y) at index Count and counts it; a point beyond the reservation raises
// "Unexpected point count" instead of being written.
void PVAddShapePoint(TPVDPointArray& Points, int& Count, double X, double Y);
// N points of an elliptic arc of width W and height H that starts at the last point.
void PVAddArcPoints(TPVDPointArray& Points, int& Count, double StartAngle, double Sweep, double W, double H, int N);
// N points of a circular arc from the last point to (X, Y).
void PVAddCurvePoints(TPVDPointArray& Points, int& Count, double Bulge, double X, double Y, int N);

// ---- Computed outlines ---------------------------------------------------------------
// Each routine clears Points, reserves the exact number of points its recipe adds
// (n = max(1, K div Q) a curve, Q the curve quality held at 1 or more), adds them
// and raises "Unexpected point count" if the two differ. kx and ky are the feature
// factors that keep a length the same number of pixels across and down.

// The arc of Sweep degrees clockwise from the top of a Width x Height ellipse, closed
// through the centre when it is less than a full turn. A Sweep of 0 means 45 and one
// above 360 means 360; a negative one runs counter-clockwise.
void PVGenerateEllipsePoints(TPVDPointArray& Points, int Sweep, double Width, double Height);
// Regular polygons, custom stars and custom explosions round the centre of Width x Height;
// Count is clamped to 4..50 (3 or less becomes 10, 12 for the explosion).
void PVGeneratePolygonPoints(TPVDPointArray& Points, int Shape, int Count, double Width, double Height);
// A ring of teeth, petals or rays round (0.5, 0.5): BaseSweep and ToothAngle in
// degrees, the radii as fractions of the unit square (AltTipRadius 0 means TipRadius).
void PVGenerateRadialShapePoints(TPVDPointArray& Points, bool RadialTips, bool RoundTips, double BaseSweep,
                                 double BaseRadius, double ToothAngle, double TipRadius, double AltTipRadius, double kx,
                                 double ky);
// The count of the custom radial shapes: 2..30, raised to the next divisor of 360 (12 outside).
int PVValidShapeCount(int Count);
void PVGenerateMoonPoints(TPVDPointArray& Points);
void PVGenerateRainbowPoints(TPVDPointArray& Points, double Width, double Height);
void PVGenerateRoundRectPoints(TPVDPointArray& Points, double CornerWidth, double CornerHeight);
void PVGenerateFramePoints(TPVDPointArray& Points, double BorderX, double BorderY);
void PVGenerateCircularFramePoints(TPVDPointArray& Points, double RingX, double RingY);
void PVGenerateCloudPoints(TPVDPointArray& Points, bool ThoughtBubble);
void PVGenerateSpeechBubblePoints(TPVDPointArray& Points, bool Long, bool TailInwards, double kx, double ky);
void PVGeneratePinPoints(TPVDPointArray& Points);
void PVGenerateMarkerPoints(TPVDPointArray& Points);
void PVGenerateBannerPoints(TPVDPointArray& Points);
void PVGenerateFemalePoints(TPVDPointArray& Points);
void PVGenerateMalePoints(TPVDPointArray& Points);
void PVGeneratePowerPoints(TPVDPointArray& Points);
void PVGenerateMusicPoints(TPVDPointArray& Points);
void PVGenerateCrownPoints(TPVDPointArray& Points, double kx, double ky);
void PVGenerateHandPoints(TPVDPointArray& Points);
void PVGenerateTag2Points(TPVDPointArray& Points, double kx, double ky);

// ---- Shapes --------------------------------------------------------------------------

// The shape's preferred width over height; 0 when it has none.
double PVShapePreferredAspectRatio(int Shape);
void PVAdjustShapeRectToAspectRatio(int& Left, int& Top, int& Width, int& Height, int Shape,
                                    TPVBooleanEx MaintainAspect, int Angle);
// The outline of Shape in the rectangle, turned clockwise by Angle, into Points
// (room for 1000 points is always enough); PointCount is the number written, 0 for
// a rectangle without width or height. AspectRatio is the width over height behind
// kx and ky; exactly 1.0 (or a value that is not finite) stands for the rectangle's own.
void PVGenerateShapePoints(std::span<TPoint> Points, int& PointCount, int Shape, int Left, int Top, int Width,
                           int Height, int Angle, bool MaintainRotatedAspect, int ShapeModifier, double AspectRatio);
// The shape's region, fitted first to its preferred proportions as MaintainAspect
// asks, turned counter-clockwise by Angle. Empty for a rectangle without area.
TRegion PVCreateShapeRegion(int Shape, int Left, int Top, int Width, int Height, TPVBooleanEx MaintainAspect, int Angle,
                            int ShapeModifier);
TRegion PVCreateShapeRegion(int Shape, const TRect& Rect, TPVBooleanEx MaintainAspect, int Angle, int ShapeModifier);

// ---- The stored outlines, for inspection ------------------------------------------

enum TPVOrientation : uint8_t { poMirrorX = 1, poMirrorY = 2, poSwap = 4 };
struct TPVStoredOutline {
  std::span<const TDPoint> Points;
  std::vector<std::pair<TPVShape, uint8_t>> Shapes;  // each shape with its orientation bits
};
// Every stored point table with the shapes made from it.
std::vector<TPVStoredOutline> PVStoredOutlines();

}  // namespace lnv
