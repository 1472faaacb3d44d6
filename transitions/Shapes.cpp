#include "transitions/Shapes.h"

#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <tuple>

#include "platform/Arith.h"
#include "platform/Exceptions.h"
#include "transitions/GlobalSettings.h"

namespace lnv {

namespace {

constexpr const char* kShapeNames[kPVShapeCount] = {
    "pvsEllipse", "pvsHalfEllipse", "pvsQuarterEllipse", "pvsEllipseSegment", "pvsRectangle", "pvsRoundRect",
    "pvsTriangle", "pvsCorner", "pvsDiamond", "pvsPentagon", "pvsHexagon", "pvsHeptagon", "pvsOctagon",
    "pvsCustomShape", "pvsStar5", "pvsStar6", "pvsCustomStar", "pvsArrowLeft", "pvsArrowRight", "pvsArrowUp",
    "pvsArrowDown", "pvsArrowLeftRight", "pvsArrowUpDown", "pvsArrowNW", "pvsArrowNE", "pvsArrowSW", "pvsArrowSE",
    "pvsFatArrowLeft", "pvsFatArrowRight", "pvsFatArrowUp", "pvsFatArrowDown", "pvsShootingArrowNW",
    "pvsShootingArrowNE", "pvsShootingArrowSW", "pvsShootingArrowSE", "pvsLightningLeft", "pvsLightningRight",
    "pvsExplosion", "pvsCustomExplosion", "pvsCross", "pvsHeart", "pvsDoubleHeart", "pvsCloud", "pvsMoon",
    "pvsSpeechBubbleLeftInShort", "pvsSpeechBubbleLeftOutShort", "pvsSpeechBubbleRightInShort",
    "pvsSpeechBubbleRightOutShort", "pvsSpeechBubbleLeftInLong", "pvsSpeechBubbleLeftOutLong",
    "pvsSpeechBubbleRightInLong", "pvsSpeechBubbleRightOutLong", "pvsThoughtBubbleLeft", "pvsThoughtBubbleRight",
    "pvsShield", "pvsBadge", "pvsNamePlate", "pvsFrame", "pvsNarrowFrame", "pvsFatFrame", "pvsCircularFrame",
    "pvsPinLeft", "pvsPinRight", "pvsMarker", "pvsRainDrop", "pvsBanner", "pvsFemale", "pvsMale", "pvsMusic",
    "pvsPower", "pvsSmile", "pvsRainbow", "pvsCandy", "pvsSun", "pvsBrooch", "pvsCog", "pvsCog2", "pvsCustomCog",
    "pvsAsterisk", "pvsCustomAsterisk", "pvsClover", "pvsFlower", "pvsFlower2", "pvsCustomFlower", "pvsRadiance",
    "pvsCustomRadiance", "pvsCustomRadiance2", "pvsSplat", "pvsCrown", "pvsEnvelope", "pvsHandPointLeft",
    "pvsHandPointRight", "pvsTagLeft", "pvsTagRight", "pvsTagUp", "pvsTagDown", "pvsTag2Left", "pvsTag2Right",
    "pvsTag2Up", "pvsTag2Down"};

// The outlines kept as point tables. A negative value measures from the nearer
// edge in units of the shorter side (see the decoding in the generator).
constexpr TDPoint kRectangleTable[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
constexpr TDPoint kTriangleTable[] = {{0.5, 0}, {1, 1}, {0, 1}, {0.5, 0}};
constexpr TDPoint kCornerTable[] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
constexpr TDPoint kDiamondTable[] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}, {0.5, 0}};
constexpr TDPoint kStar5Table[] = {{0.5, 0},  {0.62, 0.38}, {1, 0.38},    {0.7, 0.62}, {0.81, 1},  {0.5, 0.77},
                                   {0.19, 1}, {0.31, 0.62}, {0, 0.38},    {0.39, 0.38}, {0.5, 0}};
constexpr TDPoint kStar6Table[] = {{0.5, 0},    {0.625, 0.25}, {0.9, 0.25}, {0.75, 0.5},  {0.9, 0.75},
                                   {0.625, 0.75}, {0.5, 1},    {0.375, 0.75}, {0.1, 0.75}, {0.25, 0.5},
                                   {0.1, 0.25},  {0.375, 0.25}, {0.5, 0}};
constexpr TDPoint kArrowTable[] = {{0.33, 1}, {0.33, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.67, 0.4}, {0.67, 1}};
constexpr TDPoint kDoubleArrowTable[] = {{0.5, 0},   {0, 0.3},  {0.33, 0.3}, {0.33, 0.7}, {0, 0.7},
                                         {0.5, 1},   {1, 0.7},  {0.67, 0.7}, {0.67, 0.3}, {1, 0.3}};
constexpr TDPoint kDiagonalArrowTable[] = {{0, 0},   {0.4, 0},   {0.3, 0.1}, {1, 0.8},
                                           {0.8, 1}, {0.1, 0.3}, {0, 0.4},   {0, 0}};
constexpr TDPoint kFatArrowTable[] = {{0.16, 1}, {0.16, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.84, 0.4}, {0.84, 1}};
constexpr TDPoint kShootingArrowTable[] = {
    {0.85, 1},     {0.8, 0.95},   {0.8, 0.85},   {0.775, 0.825}, {0.775, 0.925}, {0.725, 0.875}, {0.725, 0.775},
    {0.7, 0.75},   {0.7, 0.85},   {0.65, 0.8},   {0.65, 0.7},    {0.15, 0.2},    {0.15, 0.3},    {0, 0.15},
    {0, 0},        {0.15, 0},     {0.3, 0.15},   {0.2, 0.15},    {0.7, 0.65},    {0.8, 0.65},    {0.85, 0.7},
    {0.75, 0.7},   {0.775, 0.725}, {0.875, 0.725}, {0.925, 0.775}, {0.825, 0.775}, {0.85, 0.8},    {0.95, 0.8},
    {1, 0.85},     {0.85, 0.85},  {0.85, 1}};
constexpr TDPoint kLightningTable[] = {{1, 0.19},    {0.61, 0.01}, {0.41, 0.29}, {0.49, 0.31},
                                       {0.23, 0.55}, {0.33, 0.6},  {0, 1},       {0.51, 0.69},
                                       {0.46, 0.65}, {0.78, 0.45}, {0.66, 0.39}, {1, 0.19}};
// The last point is (0.33, 0.01), not a repeat of the first.
constexpr TDPoint kExplosionTable[] = {
    {0.33, 0},    {0.5, 0.26},  {0.62, 0.11}, {0.67, 0.28}, {0.99, 0.1},  {0.78, 0.35}, {1, 0.39},
    {0.84, 0.54}, {0.99, 0.66}, {0.75, 0.64}, {0.78, 0.81}, {0.65, 0.71}, {0.61, 1},    {0.51, 0.69},
    {0.38, 0.89}, {0.35, 0.66}, {0.17, 0.83}, {0.22, 0.59}, {0, 0.61},    {0.19, 0.48}, {0.04, 0.37},
    {0.22, 0.34}, {0.16, 0.2},  {0.35, 0.25}, {0.33, 0.01}};
constexpr TDPoint kCrossTable[] = {{0.33, 0}, {0.67, 0},    {0.67, 0.33}, {1, 0.33}, {1, 0.67},
                                   {0.67, 0.67}, {0.67, 1}, {0.33, 1},    {0.33, 0.67}, {0, 0.67},
                                   {0, 0.33}, {0.33, 0.33}, {0.33, 0}};
constexpr TDPoint kShieldTable[] = {{0, 0},    {0.25, 0.125}, {0.5, 0},      {0.75, 0.125}, {1, 0},     {0.875, 0.25},
                                    {1, 0.5},  {0.875, 0.75}, {1, 1},        {0.75, 0.875}, {0.5, 1},   {0.25, 0.875},
                                    {0, 1},    {0.125, 0.75}, {0, 0.5},      {0.125, 0.25}};
constexpr TDPoint kBadgeTable[] = {{0.25, 0}, {0.75, 0}, {1, 0.25}, {0.5, 1}, {0, 0.25}, {0.25, 0}};
constexpr TDPoint kNamePlateTable[] = {
    {0, 0},         {-0.24, 0},     {-0.24, -0.12}, {-0.76, -0.12}, {-0.76, 0},    {1, 0},       {1, -0.24},
    {-0.88, -0.24}, {-0.88, -0.76}, {1, -0.76},     {1, 1},         {-0.76, 1},    {-0.76, -0.88}, {-0.24, -0.88},
    {-0.24, 1},     {0, 1},         {0, -0.76},     {-0.12, -0.76}, {-0.12, -0.24}, {0, -0.24},  {0, 0}};
constexpr TDPoint kEnvelopeTable[] = {{0, 0},     {0, 1},   {1, 1},     {1, 0},       {0, 0},
                                      {0.5, 0.6}, {1, 0},   {1, 0.005}, {0.5, 0.605}, {0, 0.005}};
constexpr TDPoint kTagTable[] = {{0.5, 0}, {1, 0.2}, {1, 1}, {0, 1}, {0, 0.2}, {0.5, 0}};

enum class TRecipeKind : uint8_t { Table, Heart, DoubleHeart, NotBuilt };
struct TRecipe {
  TRecipeKind Kind = TRecipeKind::NotBuilt;
  std::span<const TDPoint> Table;
  uint8_t Orientation = 0;
};

constexpr uint8_t kNone = 0, kMX = poMirrorX, kMY = poMirrorY, kSw = poSwap;

TRecipe recipeOf(int shape) {
  auto table = [](std::span<const TDPoint> t, uint8_t o = kNone) { return TRecipe{TRecipeKind::Table, t, o}; };
  switch (shape) {
    case pvsRectangle: return table(kRectangleTable);
    case pvsTriangle: return table(kTriangleTable);
    case pvsCorner: return table(kCornerTable);
    case pvsDiamond: return table(kDiamondTable);
    case pvsStar5: return table(kStar5Table);
    case pvsStar6: return table(kStar6Table);
    case pvsArrowLeft: return table(kArrowTable, kSw);
    case pvsArrowRight: return table(kArrowTable, kMY | kSw);
    case pvsArrowUp: return table(kArrowTable);
    case pvsArrowDown: return table(kArrowTable, kMY);
    case pvsArrowLeftRight: return table(kDoubleArrowTable, kSw);
    case pvsArrowUpDown: return table(kDoubleArrowTable);
    case pvsArrowNW: return table(kDiagonalArrowTable);
    case pvsArrowNE: return table(kDiagonalArrowTable, kMX);
    case pvsArrowSW: return table(kDiagonalArrowTable, kMY);
    case pvsArrowSE: return table(kDiagonalArrowTable, kMX | kMY);
    case pvsFatArrowLeft: return table(kFatArrowTable, kSw);
    case pvsFatArrowRight: return table(kFatArrowTable, kMY | kSw);
    case pvsFatArrowUp: return table(kFatArrowTable);
    case pvsFatArrowDown: return table(kFatArrowTable, kMY);
    case pvsShootingArrowNW: return table(kShootingArrowTable);
    case pvsShootingArrowNE: return table(kShootingArrowTable, kMX);
    case pvsShootingArrowSW: return table(kShootingArrowTable, kMY);
    case pvsShootingArrowSE: return table(kShootingArrowTable, kMX | kMY);
    case pvsLightningLeft: return table(kLightningTable);
    case pvsLightningRight: return table(kLightningTable, kMX);
    case pvsExplosion: return table(kExplosionTable);
    case pvsCross: return table(kCrossTable);
    case pvsShield: return table(kShieldTable);
    case pvsBadge: return table(kBadgeTable);
    case pvsNamePlate: return table(kNamePlateTable);
    case pvsEnvelope: return table(kEnvelopeTable);
    case pvsTagLeft: return table(kTagTable, kSw);
    case pvsTagRight: return table(kTagTable, kMY | kSw);
    case pvsTagUp: return table(kTagTable);
    case pvsTagDown: return table(kTagTable, kMY);
    case pvsHeart: return {TRecipeKind::Heart, {}, kNone};
    case pvsDoubleHeart: return {TRecipeKind::DoubleHeart, {}, kNone};
    default: return {};
  }
}

int toInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

double toRadians(double degrees) { return degrees * std::numbers::pi / 180; }
double toDegrees(double radians) { return radians * 180 / std::numbers::pi; }

// Direction from a to b as OffsetPoint counts angles (counter-clockwise, 0 to the
// right), taken from the coordinates times 1000, rounded.
double direction(TDPoint a, TDPoint b) {
  const double dx = double(Round(b.X * 1000) - Round(a.X * 1000));
  const double up = double(Round(a.Y * 1000) - Round(b.Y * 1000));  // y grows downwards
  return toDegrees(std::atan2(up, dx));
}

[[noreturn]] void raise(const QString& message) { throw EPVException(message.toStdString()); }

void checkCount(const TPVDPointArray& points, int count) {
  if (count != int(points.size())) raise(QString("Unexpected point count (%1<>%2)").arg(count).arg(points.size()));
}

// Points per curve for a recipe constant K; 0 when the curve quality is 0, where a
// computed outline has no points at all.
int pointsPerCurve(int K) {
  const int q = PVGlobalSettings().LayerCurveQuality;
  if (q == 0) return 0;
  return std::max(1, K / q);
}

void buildHeart(TPVDPointArray& a) {
  const int n = pointsPerCurve(180);
  if (n == 0) {
    a.clear();
    return;
  }
  int count = 0;
  PVSetShapePointCount(a, 2 * n + 2);
  PVAddShapePoint(a, count, 0.1, 0.5);
  PVAddCurvePoints(a, count, -1, 0.5, 0.2, n);
  PVAddCurvePoints(a, count, -1, 0.9, 0.5, n);
  PVAddShapePoint(a, count, 0.5, 1);
  checkCount(a, count);
}

void buildDoubleHeart(TPVDPointArray& a) {
  const int n = pointsPerCurve(180);
  if (n == 0) {
    a.clear();
    return;
  }
  int count = 0;
  PVSetShapePointCount(a, 4 * n + 5);
  PVAddShapePoint(a, count, 0.05, 0.25);
  PVAddCurvePoints(a, count, -1, 0.275, 0.125, n);
  PVAddCurvePoints(a, count, -1, 0.5, 0.25, n);
  PVAddShapePoint(a, count, 0.495, 0.26);
  PVAddCurvePoints(a, count, -2, 0.625, 0.325, n);
  PVAddCurvePoints(a, count, -1, 0.85, 0.45, n);
  PVAddShapePoint(a, count, 0.625, 0.825);
  PVAddShapePoint(a, count, 0.402, 0.434);
  PVAddShapePoint(a, count, 0.275, 0.625);
  checkCount(a, count);
}

}  // namespace

const char* PVShapeName(int Shape) { return Shape >= 0 && Shape < kPVShapeCount ? kShapeNames[Shape] : ""; }

void PVFixAngle360(int& Angle) {
  Angle %= 360;
  if (Angle < 0) Angle += 360;
}

double PVCalcRotatedAR(double AR, double Angle) {
  if (AR == 0 || Round(Angle) % 180 == 0) return AR;
  if (Angle == 90 || Angle == 270) return 1 / AR;
  const double w = double(Round(1000 * AR)), h = 1000;
  const double t = toRadians(Angle);
  const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
  return (w * c + h * s) / (w * s + h * c);
}

void AdjustImageRectWithinArea(int ImageWidth, int ImageHeight, int& Left, int& Top, int& Width, int& Height) {
  if (ImageWidth <= 0 || ImageHeight <= 0 || Width <= 0 || Height <= 0) return;
  const double iw = ImageWidth, ih = ImageHeight;
  const double s = iw / Width > ih / Height ? Width / iw : Height / ih;
  const int newWidth = toInt(Round(iw * s)), newHeight = toInt(Round(ih * s));
  Left = toInt(Left + Trunc(Width / 2.0 - newWidth / 2.0));
  Top = toInt(Top + Trunc(Height / 2.0 - newHeight / 2.0));
  Width = newWidth;
  Height = newHeight;
}

void PVScalePoints(std::span<TPoint> Points, int Count, int X1, int Y1, int X2, int Y2, bool KeepAspect) {
  Count = std::min<int>(Count, int(Points.size()));
  if (Count <= 0) return;
  int64_t minX = Points[0].X, maxX = minX, minY = Points[0].Y, maxY = minY;
  for (int i = 1; i < Count; ++i) {
    minX = std::min<int64_t>(minX, Points[size_t(i)].X);
    maxX = std::max<int64_t>(maxX, Points[size_t(i)].X);
    minY = std::min<int64_t>(minY, Points[size_t(i)].Y);
    maxY = std::max<int64_t>(maxY, Points[size_t(i)].Y);
  }
  const int64_t spanX = int64_t(X2) - X1, spanY = int64_t(Y2) - Y1;
  double sx = (spanX == 0 || maxX == minX) ? 1 : double(spanX) / double(maxX - minX);
  double sy = (spanY == 0 || maxY == minY) ? 1 : double(spanY) / double(maxY - minY);
  int64_t offX = 0, offY = 0;
  if (KeepAspect) {
    const double s = std::min(sx, sy);
    if (sx > s) offX = (X2 - (X1 + Round(double(maxX - minX) * s))) / 2;
    if (sy > s) offY = (Y2 - (Y1 + Round(double(maxY - minY) * s))) / 2;
    sx = sy = s;
  }
  for (int i = 0; i < Count; ++i) {
    TPoint& p = Points[size_t(i)];
    p.X = toInt(X1 + Round(double(p.X - minX) * sx) + offX);
    p.Y = toInt(Y1 + Round(double(p.Y - minY) * sy) + offY);
  }
}

void PVRotatePoints(std::span<TPoint> Points, int Count, double Angle, int CX, int CY) {
  Count = std::min<int>(Count, int(Points.size()));
  const double t = toRadians(Angle), c = std::cos(t), s = std::sin(t);
  for (int i = 0; i < Count; ++i) {
    TPoint& p = Points[size_t(i)];
    const double dx = double(p.X) - CX, dy = double(p.Y) - CY;
    p.X = toInt(CX + Round(c * dx - s * dy));
    p.Y = toInt(CY + Round(s * dx + c * dy));
  }
}

TDPoint OffsetPoint(TDPoint P, double RX, double RY, double A) {
  const double t = toRadians(A);
  return {P.X + RX * std::cos(t), P.Y - RY * std::sin(t)};
}

void PVConvertPointsToCurveAngles(TDPoint P1, TDPoint P2, double Bulge, double& StartAngle, double& Sweep,
                                  double& Radius) {
  StartAngle = 0;
  Sweep = 0;
  Radius = 0;
  const double h = std::hypot(P2.X - P1.X, P2.Y - P1.Y) / 2;
  if (h == 0) return;
  TDPoint m{(P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2};
  const double b = std::fabs(Bulge);
  if (b != 1) {
    // Away from the chord's middle, across it: a flatter arc beyond a half circle's
    // bulge, a fuller one below it.
    const double phi = direction(P2, P1) + 90;
    const double t = b < 1 ? (1 / b - 1) * 5 / 8 : -(b - 1);
    const double d = t * h;
    if (!std::isfinite(d)) return;
    m = Bulge > 0 ? OffsetPoint(m, d, d, phi) : OffsetPoint(m, -d, -d, phi);
  }
  Radius = std::hypot(P1.X - m.X, P1.Y - m.Y);
  StartAngle = direction(m, P1);
  Sweep = direction(m, P2) - StartAngle;
  if (Bulge >= 0) {
    while (Sweep <= 0) Sweep += 360;
    while (Sweep > 360) Sweep -= 360;
  } else {
    while (Sweep > 0) Sweep -= 360;
    while (Sweep <= -360) Sweep += 360;
  }
}

void PVSetShapePointCount(TPVDPointArray& Points, int N) {
  if (N > 1000) raise(QString("Too many points to generate shape array (%1)").arg(N));
  Points.assign(size_t(std::max(N, 0)), TDPoint{});
}

void PVAddShapePoint(TPVDPointArray& Points, int& Count, double X, double Y) {
  // Checked here rather than after the fact: a recipe that adds more than it
  // reserved must not write past its array.
  if (Count < 0 || Count >= int(Points.size()))
    raise(QString("Unexpected point count (%1<>%2)").arg(Count + 1).arg(Points.size()));
  Points[size_t(Count)] = {X, Y};
  ++Count;
}

void PVAddArcPoints(TPVDPointArray& Points, int& Count, double StartAngle, double Sweep, double W, double H, int N) {
  if (Sweep == 0 || Sweep > 360) raise("Unexpected SweepAngle");
  if (Count < 1 || Count > int(Points.size())) raise(QString("Unexpected point count (%1<>%2)").arg(Count).arg(Points.size()));
  const TDPoint last = Points[size_t(Count - 1)];
  const TDPoint centre = OffsetPoint(last, W / 2, H / 2, StartAngle - 180);
  double a = StartAngle;
  for (int i = 0; i < N; ++i) {
    a += Sweep / N;
    const TDPoint p = OffsetPoint(centre, W / 2, H / 2, a);
    PVAddShapePoint(Points, Count, p.X, p.Y);
  }
}

void PVAddCurvePoints(TPVDPointArray& Points, int& Count, double Bulge, double X, double Y, int N) {
  if (Count < 1 || Count > int(Points.size())) raise(QString("Unexpected point count (%1<>%2)").arg(Count).arg(Points.size()));
  double start, sweep, radius;
  PVConvertPointsToCurveAngles(Points[size_t(Count - 1)], {X, Y}, Bulge, start, sweep, radius);
  if (radius > 0) PVAddArcPoints(Points, Count, start, sweep, 2 * radius, 2 * radius, N);
}

double PVShapePreferredAspectRatio(int Shape) {
  switch (Shape) {
    case pvsHalfEllipse: case pvsMoon: case pvsTag2Up: case pvsTag2Down: return 0.5;
    case pvsSmile: case pvsRainbow: case pvsCandy: case pvsHandPointLeft: case pvsHandPointRight: case pvsTag2Left:
    case pvsTag2Right: return 2;
    case pvsDoubleHeart: case pvsBrooch: return 1.25;
    case pvsCrown: case pvsEnvelope: return 5.0 / 3.0;
    case pvsMarker: case pvsRainDrop: return 2.0 / 3.0;
    case pvsFemale: return 0.45;
    case pvsMale: return 0.375;
    case pvsQuarterEllipse: case pvsTriangle: case pvsCorner: case pvsDiamond: case pvsCross: case pvsHeart:
    case pvsPinLeft: case pvsPinRight: case pvsMusic: case pvsPower: case pvsSun: return 1;
    default:
      if ((Shape >= pvsPentagon && Shape <= pvsCustomStar) || (Shape >= pvsArrowNW && Shape <= pvsArrowSE) ||
          (Shape >= pvsShootingArrowNW && Shape <= pvsLightningRight) || (Shape >= pvsCog && Shape <= pvsCustomRadiance2))
        return 1;
      return 0;
  }
}

void PVAdjustShapeRectToAspectRatio(int& Left, int& Top, int& Width, int& Height, int Shape,
                                    TPVBooleanEx MaintainAspect, int Angle) {
  const double preferred = PVShapePreferredAspectRatio(Shape);
  if (!(MaintainAspect == pvbTrue || (MaintainAspect == pvbDefault && preferred != 0))) return;
  double r = PVCalcRotatedAR(preferred, Angle);
  if (r == 0) r = 1;
  if (Width <= 0 || Height <= 0) return;
  AdjustImageRectWithinArea(toInt(Round(1000 * r)), 1000, Left, Top, Width, Height);
}

void PVGenerateShapePoints(std::span<TPoint> Points, int& PointCount, int Shape, int Left, int Top, int Width,
                           int Height, int Angle, bool MaintainRotatedAspect, int ShapeModifier, double AspectRatio) {
  (void)ShapeModifier;  // read only by the computed recipes that take a count or sweep
  PointCount = 0;
  const int quarter = (Angle == 90 || Angle == 180 || Angle == 270) ? Angle : 0;
  if (Shape < 0 || Shape >= kPVShapeCount) raise("Unexpected Shape");
  // A rectangle without area has no outline (and no proportions to divide by).
  if (Width <= 0 || Height <= 0) return;

  if (AspectRatio == 1.0) AspectRatio = double(Width) / Height;
  // Feature factors, for the computed recipes that keep features square.
  [[maybe_unused]] const double kx = AspectRatio > 1 ? 1 / AspectRatio : 1;
  [[maybe_unused]] const double ky = AspectRatio > 1 ? 1 : AspectRatio;

  const TRecipe recipe = recipeOf(Shape);
  TPVDPointArray unit;
  switch (recipe.Kind) {
    case TRecipeKind::Table: unit.assign(recipe.Table.begin(), recipe.Table.end()); break;
    case TRecipeKind::Heart: buildHeart(unit); break;
    case TRecipeKind::DoubleHeart: buildDoubleHeart(unit); break;
    case TRecipeKind::NotBuilt: raise(QString("Shape outline not available: %1").arg(PVShapeName(Shape)));
  }
  if ((Shape == pvsLightningLeft || Shape == pvsLightningRight) && Width > Height) {
    // The bolt is never wider than high, and stays centred.
    Left = toInt(int64_t(Left) + (Width - Height) / 2);
    Width = Height;
  }
  if (unit.size() > Points.size())
    raise(QString("Too many points to generate shape array (%1)").arg(unit.size()));

  const double w1 = double(Width) - 1, h1 = double(Height) - 1;
  for (size_t i = 0; i < unit.size(); ++i) {
    double x = unit[i].X, y = unit[i].Y;
    if (recipe.Kind == TRecipeKind::Table) {
      // Negative table values keep their distance from the nearer edge in units of
      // the shorter side, so notches keep their size in long rectangles.
      const double vx = x, vy = y;
      x = std::fabs(vx);
      y = std::fabs(vy);
      if (vx < 0 && w1 > h1) x = vx < -0.5 ? 1 - (1 - x) * h1 / w1 : x * h1 / w1;
      if (vy < 0 && w1 < h1) y = vy < -0.5 ? 1 - (1 - y) * w1 / h1 : y * w1 / h1;
    }
    if (recipe.Orientation & poMirrorX) x = 1 - x;
    if (recipe.Orientation & poMirrorY) y = 1 - y;
    if (recipe.Orientation & poSwap) std::swap(x, y);
    switch (quarter) {
      case 90: std::tie(x, y) = std::pair(1 - y, x); break;
      case 180: std::tie(x, y) = std::pair(1 - x, 1 - y); break;
      case 270: std::tie(x, y) = std::pair(y, 1 - x); break;
      default: break;
    }
    Points[i] = {toInt(Left + Round((double(Width) - 2) * x)), toInt(Top + Round((double(Height) - 2) * y))};
  }
  PointCount = int(unit.size());
  const int right = toInt(int64_t(Left) + Width - 1), bottom = toInt(int64_t(Top) + Height - 1);
  PVScalePoints(Points, PointCount, Left, Top, right, bottom, false);
  if (Angle % 90 != 0) {
    PVRotatePoints(Points, PointCount, Angle, toInt(Left + (int64_t(Width) - 1) / 2), toInt(Top + (int64_t(Height) - 1) / 2));
    PVScalePoints(Points, PointCount, Left, Top, right, bottom, MaintainRotatedAspect);
  }
}

TRegion PVCreateShapeRegion(int Shape, int Left, int Top, int Width, int Height, TPVBooleanEx MaintainAspect, int Angle,
                            int ShapeModifier) {
  // The region turns counter-clockwise, the generator clockwise.
  int a = toInt((360 - int64_t(Angle)) % 360);
  PVFixAngle360(a);
  PVAdjustShapeRectToAspectRatio(Left, Top, Width, Height, Shape, MaintainAspect, a);
  if (Width <= 0 || Height <= 0) return {};
  const int right = toInt(int64_t(Left) + Width), bottom = toInt(int64_t(Top) + Height);
  if (Shape == pvsEllipse) return CreateEllipticRgn(Left, Top, right, bottom);
  if (Shape == pvsRectangle && a % 90 == 0) return CreateRectRgn(Left, Top, right, bottom);
  std::array<TPoint, 1001> points;
  int count = 0;
  PVGenerateShapePoints(points, count, Shape, Left, Top, Width, Height, a, false, ShapeModifier, 1.0);
  return CreatePolygonRgn(std::span<const TPoint>(points.data(), size_t(count)), WINDING);
}

TRegion PVCreateShapeRegion(int Shape, const TRect& Rect, TPVBooleanEx MaintainAspect, int Angle, int ShapeModifier) {
  return PVCreateShapeRegion(Shape, Rect.Left, Rect.Top, toInt(int64_t(Rect.Right) - Rect.Left),
                             toInt(int64_t(Rect.Bottom) - Rect.Top), MaintainAspect, Angle, ShapeModifier);
}

std::vector<TPVStoredOutline> PVStoredOutlines() {
  std::vector<TPVStoredOutline> out;
  for (int s = 0; s < kPVShapeCount; ++s) {
    const TRecipe r = recipeOf(s);
    if (r.Kind != TRecipeKind::Table) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const TPVStoredOutline& o) { return o.Points.data() == r.Table.data(); });
    if (it == out.end()) it = out.insert(out.end(), TPVStoredOutline{r.Table, {}});
    it->Shapes.push_back({TPVShape(s), r.Orientation});
  }
  return out;
}

}  // namespace lnv
