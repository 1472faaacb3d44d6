/*
 * Turns a shape code into a polygon region. An outline is first made in the unit square, copied
 * from a point table or computed from arcs and curves, and then mirrored, swapped or turned by
 * quarter turns. After that it is stretched onto the target rectangle and, at other angles,
 * rotated and fitted again. Shapes that differ only in direction share one outline through their
 * recipe's orientation bits. Computed recipes reserve their point count first, and adding more
 * than that raises. The region builder settles the proportions beforehand and needs no points for
 * a plain ellipse or an upright rectangle.
 */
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

// Indexed by shape code, so the order must follow the enum. Too few names would still compile and
// leave null pointers at the end.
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
// Left open: the last point is not the first, and the polygon fill joins the two along the bottom
// edge. Swapping and mirroring this one table gives all four directions.
constexpr TDPoint kArrowTable[] = {{0.33, 1}, {0.33, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.67, 0.4}, {0.67, 1}};
constexpr TDPoint kDoubleArrowTable[] = {{0.5, 0},   {0, 0.3},  {0.33, 0.3}, {0.33, 0.7}, {0, 0.7},
                                         {0.5, 1},   {1, 0.7},  {0.67, 0.7}, {0.67, 0.3}, {1, 0.3}};
// Drawn with its tip in the top left corner; the other three diagonals are mirrored from it.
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
// Also left open; the fill joins the last point to the corner at (0, 0).
constexpr TDPoint kShieldTable[] = {{0, 0},    {0.25, 0.125}, {0.5, 0},      {0.75, 0.125}, {1, 0},     {0.875, 0.25},
                                    {1, 0.5},  {0.875, 0.75}, {1, 1},        {0.75, 0.875}, {0.5, 1},   {0.25, 0.875},
                                    {0, 1},    {0.125, 0.75}, {0, 0.5},      {0.125, 0.25}};
constexpr TDPoint kBadgeTable[] = {{0.25, 0}, {0.75, 0}, {1, 0.25}, {0.5, 1}, {0, 0.25}, {0.25, 0}};
// The notches use negative values so that they stay square in a long rectangle, while plain 0 and
// 1 stay on the edges.
constexpr TDPoint kNamePlateTable[] = {
    {0, 0},         {-0.24, 0},     {-0.24, -0.12}, {-0.76, -0.12}, {-0.76, 0},    {1, 0},       {1, -0.24},
    {-0.88, -0.24}, {-0.88, -0.76}, {1, -0.76},     {1, 1},         {-0.76, 1},    {-0.76, -0.88}, {-0.24, -0.88},
    {-0.24, 1},     {0, 1},         {0, -0.76},     {-0.12, -0.76}, {-0.12, -0.24}, {0, -0.24},  {0, 0}};
// The first five points run round the rectangle counter-clockwise. The rest trace the flap
// clockwise as a sliver 0.005 high, so the windings cancel there and the flap shows as a thin gap.
constexpr TDPoint kEnvelopeTable[] = {{0, 0},     {0, 1},   {1, 1},     {1, 0},       {0, 0},
                                      {0.5, 0.6}, {1, 0},   {1, 0.005}, {0.5, 0.605}, {0, 0.005}};
constexpr TDPoint kTagTable[] = {{0.5, 0}, {1, 0.2}, {1, 1}, {0, 1}, {0, 0.2}, {0.5, 0}};

enum class TRecipeKind : uint8_t { Table, Computed };
// Table refers to one of the static arrays above, so copies of a recipe stay valid and the array's
// address identifies the outline. It stays empty for a computed shape.
struct TRecipe {
  TRecipeKind Kind = TRecipeKind::Computed;
  std::span<const TDPoint> Table;
  uint8_t Orientation = 0;
};

// Bits that may be combined. They are applied in a fixed order, mirror X, mirror Y, then swap, and
// the combinations in recipeOf depend on that order.
constexpr uint8_t kNone = 0, kMX = poMirrorX, kMY = poMirrorY, kSw = poSwap;

// An unlisted code counts as computed without orientation, so a new table shape needs its own case
// here; otherwise buildComputed raises for it.
TRecipe recipeOf(int shape) {
  auto table = [](std::span<const TDPoint> t, uint8_t o = kNone) { return TRecipe{TRecipeKind::Table, t, o}; };
  auto computed = [](uint8_t o = kNone) { return TRecipe{TRecipeKind::Computed, {}, o}; };
  switch (shape) {
    case pvsRectangle: return table(kRectangleTable);
    case pvsTriangle: return table(kTriangleTable);
    case pvsCorner: return table(kCornerTable);
    case pvsDiamond: return table(kDiamondTable);
    case pvsStar5: return table(kStar5Table);
    case pvsStar6: return table(kStar6Table);
    case pvsArrowLeft: return table(kArrowTable, kSw);
    // The mirror comes before the swap: the upward tip (0.5, 0) goes to (0.5, 1) and then to (1,
    // 0.5), on the right.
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
    // The recipes draw the left-hand variants, except the hand, whose recipe points right, so
    // there it is the left one that is mirrored.
    case pvsSpeechBubbleRightInShort: case pvsSpeechBubbleRightOutShort: case pvsSpeechBubbleRightInLong:
    case pvsSpeechBubbleRightOutLong: case pvsThoughtBubbleRight: case pvsPinRight: case pvsHandPointLeft:
    case pvsTag2Right:
      return computed(kMX);
    // The marker shares the rain drop's recipe, whose point is at the top; the mirror turns it to
    // the bottom.
    case pvsMarker: return computed(kMY);
    // The swap turns the moon's bulge from the right to the bottom, and moves the tag's narrow end
    // from the left to the top.
    case pvsSmile: case pvsTag2Up: return computed(kSw);
    case pvsTag2Down: return computed(kMX | kSw);
    default: return computed();
  }
}

// Holds an out-of-range coordinate at the limit, where a plain conversion would wrap it to the
// other side.
int toInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

double toRadians(double degrees) { return degrees * std::numbers::pi / 180; }
double toDegrees(double radians) { return radians * 180 / std::numbers::pi; }

// Direction from a to b as OffsetPoint counts angles (counter-clockwise, 0 to the
// right), taken from the coordinates times 1000, rounded.
double direction(TDPoint a, TDPoint b) {
  // Points that round to the same thousandth give atan2(0, 0), an angle of 0. Otherwise the result
  // lies within -180 to 180; a point straight below gives -90.
  const double dx = double(Round(b.X * 1000) - Round(a.X * 1000));
  const double up = double(Round(a.Y * 1000) - Round(b.Y * 1000));  // y grows downwards
  return toDegrees(std::atan2(up, dx));
}

[[noreturn]] void raise(const QString& message) { throw EPVException(message.toStdString()); }

// The radial recipes word the message with a second closing parenthesis.
void checkCount(const TPVDPointArray& points, int count, bool radialWording = false) {
  // Too few points is an error as well: the unused entries keep their default value and would pull
  // the outline to a stray point.
  if (count != int(points.size()))
    raise(QString(radialWording ? "Unexpected point count (%1<>%2))" : "Unexpected point count (%1<>%2)")
              .arg(count)
              .arg(points.size()));
}

// The curve quality, never below 1: it divides every recipe's points per curve.
int curveQuality() { return std::max(1, PVGlobalSettings().LayerCurveQuality); }

// Points per arc or curve for a recipe constant K.
int pointsPerCurve(int K) { return std::max(1, K / curveQuality()); }

// A unit outline under construction, in the notation of the recipes: P adds a
// point, A an elliptic arc from the last point, C a circular arc to a point.
// Every append is checked against the reservation made up front.
class TOutline {
 public:
  // Keeps a reference to the caller's array, which must outlive the outline, and replaces what it
  // held. n is the number of points A and C spend on one arc.
  TOutline(TPVDPointArray& points, int reserve, int n) : fPoints(points), fN(n) {
    PVSetShapePointCount(fPoints, reserve);
  }
  TOutline& P(double x, double y) {
    PVAddShapePoint(fPoints, fCount, x, y);
    return *this;
  }
  TOutline& P(TDPoint p) { return P(p.X, p.Y); }
  // w and h are full axes, not radii, and angles are in degrees. A positive sweep runs
  // counter-clockwise, a negative one clockwise; n points are added after the one already there.
  TOutline& A(double start, double sweep, double w, double h) { return An(start, sweep, w, h, fN); }
  TOutline& An(double start, double sweep, double w, double h, int n) {
    PVAddArcPoints(fPoints, fCount, start, sweep, w, h, n);
    return *this;
  }
  TOutline& C(double bulge, double x, double y) { return Cn(bulge, x, y, fN); }
  // Adds nothing when the target is the last point itself, so such a curve leaves the outline
  // short and Check raises.
  TOutline& Cn(double bulge, double x, double y, int n) {
    PVAddCurvePoints(fPoints, fCount, bulge, x, y, n);
    return *this;
  }
  int Count() const { return fCount; }
  // To be called last: it holds only once every reserved point has been added.
  void Check(bool radialWording = false) const { checkCount(fPoints, fCount, radialWording); }

 private:
  TPVDPointArray& fPoints;
  int fCount = 0;
  int fN;
};

// Two clockwise half circles make the lobes. The left one has its centre at (0.3, 0.35) and radius
// 0.25, so it reaches x 0.05 and y 0.1. The outline need not fill the unit square, as the final
// scaling stretches its extent to the rectangle.
void buildHeart(TPVDPointArray& a) {
  const int n = pointsPerCurve(180);
  TOutline o(a, 2 * n + 2, n);
  o.P(0.1, 0.5).C(-1, 0.5, 0.2).C(-1, 0.9, 0.5).P(0.5, 1);
  o.Check();
}

void buildDoubleHeart(TPVDPointArray& a) {
  const int n = pointsPerCurve(180);
  TOutline o(a, 4 * n + 5, n);
  o.P(0.05, 0.25).C(-1, 0.275, 0.125).C(-1, 0.5, 0.25).P(0.495, 0.26).C(-2, 0.625, 0.325).C(-1, 0.85, 0.45);
  o.P(0.625, 0.825).P(0.402, 0.434).P(0.275, 0.625);
  o.Check();
}

// Points per curve for the recipes whose many curves could pass the limit at a low
// curve quality: as many as still fit 999 points.
int pointsPerCurveWithin(int K, int curves) {
  // A thought bubble at quality 1 would want 15 * 180 = 2700 points; the cut gives 66 per curve,
  // so 990 and the starting point stay under the limit of 1000.
  const int n = pointsPerCurve(K);
  return curves * n > 999 ? 999 / curves : n;
}

// One radial shape's parameters: base sweep A, base radius B, tooth angle C, tip
// radius D, alternate tip radius E.
struct TRadial {
  // RadialTips puts a tip on the same ray as its base, so the tooth widens outward; otherwise both
  // sides run parallel to the tooth's middle. RoundTips closes a tooth with a half circle where a
  // straight edge would be.
  bool RadialTips, RoundTips;
  // A and C together are one tooth's pitch in degrees. The radii are fractions of the unit square,
  // and E 0 means that all teeth reach D.
  double A, B, C, D, E;
};

TRadial radialOf(int shape, int modifier) {
  const int count = PVValidShapeCount(modifier);
  // Every count PVValidShapeCount can return divides 360, so the integer division loses nothing.
  const double m = count, md = 360 / count;  // md: 360 div m
  switch (shape) {
    // The pitch sets the number of teeth: 140 + 40 gives two here, the sun's 11 + 4 gives 24 and
    // the cog's 20 + 25 gives eight.
    case pvsCandy: return {true, false, 140, 0.25, 40, 0.5, 0};
    case pvsSun: return {false, false, 11, 0.3, 4, 0.5, 0.425};
    case pvsBrooch: return {false, false, 140, 0.4, 40, 0.5, 0};
    case pvsCog: return {false, false, 20, 0.375, 25, 0.5, 0};
    case pvsCog2: return {false, true, 9, 0.4, 15, 0.5, 0};
    case pvsCustomCog: return {false, false, 180 / m, 0.375, 180 / m, 0.5, 0};
    case pvsAsterisk: return {false, false, 5, 0.05, 40, 0.5, 0.45};
    case pvsCustomAsterisk: return {false, false, 5, 0.05, 360 / m - 5, 0.5, 0};
    case pvsClover: return {true, true, 5, 0.05, 85, 0.5, 0};
    case pvsFlower: return {true, true, 5, 0.05, 67, 0.5, 0};
    case pvsFlower2: return {true, true, 1, 0.5, 59, 0.5, 0.5};
    case pvsCustomFlower: return {true, true, 1, 0.5, md - 1, 0.5, 0.5};
    case pvsRadiance: return {true, true, 5, 0.05, 19, 0.5, 0};
    case pvsCustomRadiance: return {true, true, 5, 0.05, md - 5, 0.5, 0};
    case pvsCustomRadiance2: return {true, true, 5, 0.05, md - 5, 0.5, 0.45};
    // Only pvsSplat arrives here, because buildComputed lets just the range from pvsCandy to
    // pvsSplat through.
    default: return {true, true, 1, 0.42, 29, 0.5, 0.42};  // pvsSplat
  }
}

// The unit outline of a computed shape, before its orientation.
void buildComputed(TPVDPointArray& a, int shape, double kx, double ky, int modifier) {
  switch (shape) {
    case pvsEllipse: return PVGenerateEllipsePoints(a, 360, 1, 1);
    case pvsHalfEllipse: return PVGenerateEllipsePoints(a, 180, 1, 1);
    case pvsQuarterEllipse: return PVGenerateEllipsePoints(a, 90, 1, 1);
    // The modifier is the sweep in degrees here, not a count; 0 becomes 45 in the generator.
    case pvsEllipseSegment: return PVGenerateEllipsePoints(a, modifier, 1, 1);
    case pvsPentagon: return PVGeneratePolygonPoints(a, shape, 5, 1, 1);
    case pvsHexagon: return PVGeneratePolygonPoints(a, shape, 6, 1, 1);
    case pvsHeptagon: return PVGeneratePolygonPoints(a, shape, 7, 1, 1);
    case pvsOctagon: return PVGeneratePolygonPoints(a, shape, 8, 1, 1);
    case pvsCustomShape: case pvsCustomStar: case pvsCustomExplosion:
      return PVGeneratePolygonPoints(a, shape, modifier, 1, 1);
    case pvsHeart: return buildHeart(a);
    case pvsDoubleHeart: return buildDoubleHeart(a);
    // kx and ky undo the later stretching: at 200 x 100 they are 0.5 and 1, so the corners are
    // 0.05 of the width and 0.1 of the height, 10 pixels both ways.
    case pvsRoundRect: return PVGenerateRoundRectPoints(a, kx / 10, ky / 10);
    case pvsCloud: return PVGenerateCloudPoints(a, false);
    case pvsThoughtBubbleLeft: case pvsThoughtBubbleRight: return PVGenerateCloudPoints(a, true);
    case pvsMoon: case pvsSmile: return PVGenerateMoonPoints(a);
    case pvsSpeechBubbleLeftInShort: case pvsSpeechBubbleRightInShort:
      return PVGenerateSpeechBubblePoints(a, false, true, kx, ky);
    case pvsSpeechBubbleLeftOutShort: case pvsSpeechBubbleRightOutShort:
      return PVGenerateSpeechBubblePoints(a, false, false, kx, ky);
    case pvsSpeechBubbleLeftInLong: case pvsSpeechBubbleRightInLong:
      return PVGenerateSpeechBubblePoints(a, true, true, kx, ky);
    case pvsSpeechBubbleLeftOutLong: case pvsSpeechBubbleRightOutLong:
      return PVGenerateSpeechBubblePoints(a, true, false, kx, ky);
    case pvsFrame: return PVGenerateFramePoints(a, kx / 16, ky / 16);
    case pvsNarrowFrame: return PVGenerateFramePoints(a, kx / 32, ky / 32);
    case pvsFatFrame: return PVGenerateFramePoints(a, kx / 8, ky / 8);
    case pvsCircularFrame: return PVGenerateCircularFramePoints(a, kx / 8, ky / 8);
    case pvsPinLeft: case pvsPinRight: return PVGeneratePinPoints(a);
    case pvsMarker: case pvsRainDrop: return PVGenerateMarkerPoints(a);
    case pvsBanner: return PVGenerateBannerPoints(a);
    case pvsFemale: return PVGenerateFemalePoints(a);
    case pvsMale: return PVGenerateMalePoints(a);
    case pvsMusic: return PVGenerateMusicPoints(a);
    case pvsPower: return PVGeneratePowerPoints(a);
    case pvsRainbow: return PVGenerateRainbowPoints(a, 1, 1);
    case pvsCrown: return PVGenerateCrownPoints(a, kx, ky);
    case pvsHandPointLeft: case pvsHandPointRight: return PVGenerateHandPoints(a);
    case pvsTag2Left: case pvsTag2Right: case pvsTag2Up: case pvsTag2Down: return PVGenerateTag2Points(a, kx, ky);
    default:
      // Relies on the radial shapes being consecutive in the enum; a shape inserted between them
      // would fall to the default of radialOf.
      if (shape >= pvsCandy && shape <= pvsSplat) {
        const TRadial r = radialOf(shape, modifier);
        return PVGenerateRadialShapePoints(a, r.RadialTips, r.RoundTips, r.A, r.B, r.C, r.D, r.E, kx, ky);
      }
      raise("Unexpected Shape");
  }
}

}  // namespace

// An unknown code gives an empty string, so the result is never null for a complete name table.
const char* PVShapeName(int Shape) { return Shape >= 0 && Shape < kPVShapeCount ? kShapeNames[Shape] : ""; }

void PVFixAngle360(int& Angle) {
  // The remainder keeps the sign of Angle, so -450 becomes -90 here and 270 on the next line.
  Angle %= 360;
  if (Angle < 0) Angle += 360;
}

// The ratio of the upright box around a rectangle of ratio AR turned by Angle. A ratio of 2 at 45
// degrees gives 1, since both sides of the box are then equally long.
double PVCalcRotatedAR(double AR, double Angle) {
  // 0 stands for no preferred ratio and must come back as 0; a half turn leaves the box as it was.
  if (AR == 0 || Round(Angle) % 180 == 0) return AR;
  // Quarter turns just exchange the sides, without going through sine and cosine.
  if (Angle == 90 || Angle == 270) return 1 / AR;
  const double w = double(Round(1000 * AR)), h = 1000;
  const double t = toRadians(Angle);
  const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
  return (w * c + h * s) / (w * s + h * c);
}

// Replaces the area by the largest centred rectangle with the image's proportions. An area or
// image without extent is left unchanged.
void AdjustImageRectWithinArea(int ImageWidth, int ImageHeight, int& Left, int& Top, int& Width, int& Height) {
  if (ImageWidth <= 0 || ImageHeight <= 0 || Width <= 0 || Height <= 0) return;
  const double iw = ImageWidth, ih = ImageHeight;
  // Picks the smaller of the two scales so that both sides fit: a 1000 x 1000 image in a 300 x 100
  // area takes 0.1 and becomes 100 x 100, moved right by 100.
  const double s = iw / Width > ih / Height ? Width / iw : Height / ih;
  // A side may round to 0 in a tiny area: 375 x 1000 fitted into 1 x 1 gives width 0, so callers
  // have to test the size again.
  const int newWidth = toInt(Round(iw * s)), newHeight = toInt(Round(ih * s));
  Left = toInt(Left + Trunc(Width / 2.0 - newWidth / 2.0));
  Top = toInt(Top + Trunc(Height / 2.0 - newHeight / 2.0));
  Width = newWidth;
  Height = newHeight;
}

// Moves and stretches the first Count points so that their extent fills X1..X2 and Y1..Y2, both
// ends included. Count is cut to the span's length.
void PVScalePoints(std::span<TPoint> Points, int Count, int X1, int Y1, int X2, int Y2, bool KeepAspect) {
  Count = std::min<int>(Count, int(Points.size()));
  if (Count <= 0) return;
  // The extremes are 64-bit so that their difference cannot overflow for points at opposite ends
  // of the int range.
  int64_t minX = Points[0].X, maxX = minX, minY = Points[0].Y, maxY = minY;
  for (int i = 1; i < Count; ++i) {
    minX = std::min<int64_t>(minX, Points[size_t(i)].X);
    maxX = std::max<int64_t>(maxX, Points[size_t(i)].X);
    minY = std::min<int64_t>(minY, Points[size_t(i)].Y);
    maxY = std::max<int64_t>(maxY, Points[size_t(i)].Y);
  }
  const int64_t spanX = int64_t(X2) - X1, spanY = int64_t(Y2) - Y1;
  // Without an extent in the points or the target there is nothing to divide by or scale to, so
  // that axis keeps its size and is only moved.
  double sx = (spanX == 0 || maxX == minX) ? 1 : double(spanX) / double(maxX - minX);
  double sy = (spanY == 0 || maxY == minY) ? 1 : double(spanY) / double(maxY - minY);
  int64_t offX = 0, offY = 0;
  if (KeepAspect) {
    const double s = std::min(sx, sy);
    // The axis with room to spare is centred: points 100 x 100 in a target 200 x 100 scale by 1
    // and move 50 to the right.
    if (sx > s) offX = (X2 - (X1 + Round(double(maxX - minX) * s))) / 2;
    if (sy > s) offY = (Y2 - (Y1 + Round(double(maxY - minY) * s))) / 2;
    sx = sy = s;
  }
  for (int i = 0; i < Count; ++i) {
    TPoint& p = Points[size_t(i)];
    // The minimum is taken off before scaling, which puts the leftmost point exactly on X1
    // whatever the factor.
    p.X = toInt(X1 + Round(double(p.X - minX) * sx) + offX);
    p.Y = toInt(Y1 + Round(double(p.Y - minY) * sy) + offY);
  }
}

// Positive angles turn clockwise on the screen, because y grows downwards: at 90 degrees a point
// to the right of the centre ends below it. Each call rounds to whole pixels, so repeated small
// turns add up errors.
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

// The sine is subtracted so that 90 degrees points up: from (0.5, 0.5) with both radii 0.5 it
// gives (0.5, 0). Unequal radii trace an ellipse.
TDPoint OffsetPoint(TDPoint P, double RX, double RY, double A) {
  const double t = toRadians(A);
  return {P.X + RX * std::cos(t), P.Y - RY * std::sin(t)};
}

// Finds the circle through P1 and P2 whose arc has the given bulge. A positive bulge runs
// counter-clockwise from P1 to P2, a negative one clockwise, and size 1 is a half circle. Radius 0
// means that there is no arc.
void PVConvertPointsToCurveAngles(TDPoint P1, TDPoint P2, double Bulge, double& StartAngle, double& Sweep,
                                  double& Radius) {
  StartAngle = 0;
  Sweep = 0;
  Radius = 0;
  const double h = std::hypot(P2.X - P1.X, P2.Y - P1.Y) / 2;
  // Two equal points have no chord to build on; the zeros set above tell the caller to add
  // nothing.
  if (h == 0) return;
  TDPoint m{(P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2};
  const double b = std::fabs(Bulge);
  if (b != 1) {
    // Away from the chord's middle, across it: a flatter arc beyond a half circle's
    // bulge, a fuller one below it.
    const double phi = direction(P2, P1) + 90;
    // The centre's distance from the chord in half chords. Bulge 2 gives -1, a quarter circle;
    // bulge 0.5 gives 0.625, an arc of about 244 degrees.
    const double t = b < 1 ? (1 / b - 1) * 5 / 8 : -(b - 1);
    const double d = t * h;
    // A bulge of 0 divides by zero and makes the distance infinite, so it ends as no arc.
    if (!std::isfinite(d)) return;
    // The sign also selects the side of the chord, so bulges of 2 and -2 give mirrored arcs.
    m = Bulge > 0 ? OffsetPoint(m, d, d, phi) : OffsetPoint(m, -d, -d, phi);
  }
  Radius = std::hypot(P1.X - m.X, P1.Y - m.Y);
  StartAngle = direction(m, P1);
  Sweep = direction(m, P2) - StartAngle;
  // Two directions may differ by a full turn either way. The loops bring the sweep into the
  // half-open range 0 to 360, without 0, for a positive bulge and into -360 to 0, without -360,
  // for a negative one.
  if (Bulge >= 0) {
    while (Sweep <= 0) Sweep += 360;
    while (Sweep > 360) Sweep -= 360;
  } else {
    while (Sweep > 0) Sweep -= 360;
    while (Sweep <= -360) Sweep += 360;
  }
}

void PVSetShapePointCount(TPVDPointArray& Points, int N) {
  // The limit also bounds the fixed array in PVCreateShapeRegion, which has room for 1001 points;
  // raising one means raising the other.
  if (N > 1000) raise(QString("Too many points to generate shape array (%1)").arg(N));
  // Old contents are dropped even when the size stays the same; a negative N gives an empty array.
  Points.assign(size_t(std::max(N, 0)), TDPoint{});
}

// Count is the number of points written so far; it advances only after a successful write.
void PVAddShapePoint(TPVDPointArray& Points, int& Count, double X, double Y) {
  // Checked here rather than after the fact: a recipe that adds more than it
  // reserved must not write past its array.
  if (Count < 0 || Count >= int(Points.size()))
    raise(QString("Unexpected point count (%1<>%2)").arg(Count + 1).arg(Points.size()));
  Points[size_t(Count)] = {X, Y};
  ++Count;
}

// Continues from the last point, which is taken to lie at StartAngle on the ellipse, so the centre
// follows by stepping back from it. From (0.5, 0) at 90 degrees with both axes 1, the centre is
// (0.5, 0.5).
void PVAddArcPoints(TPVDPointArray& Points, int& Count, double StartAngle, double Sweep, double W, double H, int N) {
  if (Sweep == 0 || Sweep > 360) raise("Unexpected SweepAngle");
  // An arc needs a point to start from, so a recipe has to open with P.
  if (Count < 1 || Count > int(Points.size())) raise(QString("Unexpected point count (%1<>%2)").arg(Count).arg(Points.size()));
  const TDPoint last = Points[size_t(Count - 1)];
  const TDPoint centre = OffsetPoint(last, W / 2, H / 2, StartAngle - 180);
  double a = StartAngle;
  for (int i = 0; i < N; ++i) {
    // The step comes before the point, so the start is not repeated and the end is included: from
    // 90 with sweep -180 and N 4 the points lie at 45, 0, -45 and -90.
    a += Sweep / N;
    const TDPoint p = OffsetPoint(centre, W / 2, H / 2, a);
    PVAddShapePoint(Points, Count, p.X, p.Y);
  }
}

void PVAddCurvePoints(TPVDPointArray& Points, int& Count, double Bulge, double X, double Y, int N) {
  if (Count < 1 || Count > int(Points.size())) raise(QString("Unexpected point count (%1<>%2)").arg(Count).arg(Points.size()));
  double start, sweep, radius;
  PVConvertPointsToCurveAngles(Points[size_t(Count - 1)], {X, Y}, Bulge, start, sweep, radius);
  // The radius is doubled because the arc takes full axes. Coinciding points or a zero bulge leave
  // it at 0 and add nothing.
  if (radius > 0) PVAddArcPoints(Points, Count, start, sweep, 2 * radius, 2 * radius, N);
}

// ---- Computed outlines ---------------------------------------------------------------

void PVGenerateEllipsePoints(TPVDPointArray& Points, int Sweep, double Width, double Height) {
  // 0 is the value of an unset modifier and stands for a 45 degree segment.
  if (Sweep == 0) Sweep = 45;
  if (Sweep > 360) Sweep = 360;
  // A negative sweep gives a single point of a counter-clockwise arc.
  const int n = std::max(1, Sweep / curveQuality());
  // Anything short of a full turn becomes a pie slice, with one more point at the centre.
  const bool closedThroughCentre = Sweep < 360;
  TOutline o(Points, closedThroughCentre ? n + 2 : n + 1, n);
  // Runs clockwise from the top, so a sweep of 180 covers the right half.
  o.P(Width / 2, 0).A(90, -double(Sweep), Width, Height);
  if (closedThroughCentre) o.P(Width / 2, Height / 2);
  o.Check();
}

void PVGeneratePolygonPoints(TPVDPointArray& Points, int Shape, int Count, double Width, double Height) {
  int m = Count;
  // Counts up to 3 mean the default, so a triangle cannot be asked for here; 4 is the smallest
  // count taken as given.
  if (m <= 3) m = Shape == pvsCustomExplosion ? 12 : 10;
  if (m > 50) m = 50;
  const double step = 360.0 / m;
  // Fixed values in place of random ones, so that an explosion has the same outline in every
  // frame.
  static constexpr double kJitter[30] = {0.82, 0.74, 0.62, 0.99, 0.52, 0.43, 0.99, 0.46, 0.98, 0.7,
                                         0.56, 0.76, 0.95, 0.59, 0.35, 0.98, 0.84, 0.44, 0.72, 0.79,
                                         0.17, 0.96, 0.07, 0.84, 0.35, 0.58, 0.39, 0.55, 0.27, 0.62};
  const bool star = Shape == pvsCustomStar, explosion = Shape == pvsCustomExplosion;
  // The explosion's last point repeats its first, so its outline closes on a ray's foot.
  const int count = explosion ? 2 * m + 1 : star ? 2 * m : m;
  TOutline o(Points, count, 1);
  for (int i = 0; i < count; ++i) {
    double a, r;
    if (star || explosion) {
      a = i * step / 2 + 270;  // the first point is an inner corner straight below the centre
      r = 0.25;
      // Rays alternate between a shorter and a longer kind, each trimmed by the table: point 1
      // gets 0.5 * (0.85 - 0.074) = 0.388, point 3 gets 0.5 * (1 - 0.0495), about 0.475.
      if (explosion && i % 4 == 1) r = 0.5 * (0.85 - kJitter[i % 30] / 10);
      else if (explosion && i % 4 == 3) r = 0.5 * (1 - kJitter[i % 30] / 20);
      else if (star && i % 2 == 1) r = 0.5;
    } else {
      // Plain polygons put their first corner at the top.
      a = i * step + 90;
      r = 0.5;
    }
    const double t = toRadians(a);
    o.P(Width * (0.5 + r * std::cos(t)), Height * (0.5 - r * std::sin(t)));
  }
  o.Check();
}

int PVValidShapeCount(int Count) {
  static constexpr int kValid[] = {3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 20, 24, 30};
  // Counts outside 2 to 30 become 12. The others go up to the next listed value, 7 to 8 and 11 to
  // 12; since the list ends at 30, the search always finds one.
  if (Count < 2 || Count > 30) Count = 12;
  return *std::lower_bound(std::begin(kValid), std::end(kValid), Count);
}

// Walks once round the centre, alternating the two sides of each tooth. A trailing side adds the
// tip and then the base and moves on by the base sweep; a leading side adds the base arc up to
// itself, then the tip, and moves on by the tooth angle.
void PVGenerateRadialShapePoints(TPVDPointArray& Points, bool RadialTips, bool RoundTips, double BaseSweep,
                                 double BaseRadius, double ToothAngle, double TipRadius, double AltTipRadius, double kx,
                                 double ky) {
  const double A = BaseSweep, B = BaseRadius, C = ToothAngle, D = TipRadius;
  const double E = AltTipRadius == 0 ? D : AltTipRadius;
  // A base and a tooth together must turn at least a degree, or the ring never closes.
  const int64_t pitch = Trunc(C + A);
  if (!(pitch >= 1 && pitch <= 360)) raise("Unexpected SweepAngle");
  // The reservation counts whole teeth, so the pitch has to divide 360, as the values from
  // radialOf do; otherwise the walk and the reserved count may disagree.
  const int T = 360 / int(pitch);
  const int q = curveQuality();
  const int NS = RoundTips ? std::max(1, 180 / q) : 1;
  const int NA = std::max(1, int(Round(A)) / q);
  // Each tooth takes NA arc points, NS for its end, a base and a leading tip. With round tips the
  // first tip is a single point and its half circle comes last, hence the extra one.
  TOutline o(Points, T * (NA + NS + 2) + (RoundTips ? 1 : 0), NA);
  const TDPoint centre{0.5, 0.5};
  // The walk starts on a trailing side, and straight teeth begin at C / 2 so that the first one is
  // centred on angle 0.
  const double a0 = RoundTips ? -A / 2 : C / 2;
  double a = a0;
  int k = 1;
  TDPoint first{};
  while (a < a0 + 360) {
    const TDPoint base = OffsetPoint(centre, B * kx, B * ky, a);
    // k is 2 and 3 on the two sides of the alternate tooth. With straight tips the last leading
    // side lies at 360 - C / 2 and belongs to the first tooth, so the angle test keeps it at full
    // length.
    const double R = ((k == 2 || k == 3) && a < 360 - C / 2) ? E : D;  // every second tooth may be shorter
    const bool leading = k == 0 || k == 2;
    // Straight-sided tips are offset from the base along the tooth's middle ray, half a tooth
    // angle ahead of a leading side and behind a trailing one.
    const TDPoint tip = RadialTips ? OffsetPoint(centre, R * kx, R * ky, a)
                                   : OffsetPoint(base, (R - B) * kx, (R - B) * ky, leading ? a + C / 2 : a - C / 2);
    if (!leading) {
      if (RoundTips && o.Count() > 0) {
        // A half circle from the leading tip just added to this trailing tip. The very first tip
        // has no partner yet, so it is stored as a plain point and remembered.
        o.Cn(1, tip.X, tip.Y, NS);
      } else {
        if (o.Count() == 0) first = tip;
        o.P(tip);
      }
      o.P(base);
      a += A;
    } else {
      // The arc starts at a - A, where the previous base point was put, so this pair of steps must
      // not be reordered.
      o.An(a - A, A, 2 * B * kx, 2 * B * ky, NA).P(tip);
      a += C;
    }
    k = (k + 1) % 4;
  }
  // The last leading tip is joined to the first trailing one, which closes the round end of the
  // first tooth.
  if (RoundTips) o.Cn(1, first.X, first.Y, NS);
  o.Check(true);
}

void PVGenerateMoonPoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(180);
  TOutline o(Points, 2 * n + 1, n);
  // Down the right side of the full circle, then back up an ellipse half as wide, leaving a
  // crescent between x 0.75 and 1 at mid height.
  o.P(0.5, 0).A(90, -180, 1, 1).A(-90, 180, 0.5, 1);
  o.Check();
}

void PVGenerateRainbowPoints(TPVDPointArray& Points, double Width, double Height) {
  const int n = pointsPerCurve(180);
  TOutline o(Points, 2 * n + 2, n);
  // The outer arc goes over the top clockwise and the inner one comes back counter-clockwise. Only
  // the lower half of the unit square is used; the final scaling stretches it.
  o.P(0, Height).A(180, -180, Width, Height).P(0.75 * Width, Height).A(0, 180, 0.5 * Width, 0.5 * Height);
  o.Check();
}

void PVGenerateRoundRectPoints(TPVDPointArray& Points, double CornerWidth, double CornerHeight) {
  const double c = CornerWidth, d = CornerHeight;
  const int n = pointsPerCurve(90);
  TOutline o(Points, 4 * n + 5, n);
  // The corner sizes are full axes, so each straight edge begins and ends half a corner away from
  // the end of its side.
  o.P(c / 2, 0).P(1 - c / 2, 0).A(90, -90, c, d).P(1, 1 - d / 2).A(0, -90, c, d);
  o.P(c / 2, 1).A(-90, -90, c, d).P(0, d / 2).A(-180, -90, c, d);
  o.Check();
}

void PVGenerateFramePoints(TPVDPointArray& Points, double BorderX, double BorderY) {
  // The outline crosses itself so that, filled with the winding rule, the middle stays empty.
  const double bx = BorderX, by = BorderY;
  // The first eight points run clockwise round the top, the bottom and the middle, the second
  // eight counter-clockwise round the left, the right and the middle. Only in the middle do the
  // two windings cancel.
  TOutline o(Points, 16, 1);
  o.P(0, 0).P(1, 0).P(1 - bx, by).P(1 - bx, 1 - by).P(1, 1).P(0, 1).P(bx, 1 - by).P(bx, by);
  o.P(0, 0).P(0, 1).P(bx, 1 - by).P(1 - bx, 1 - by).P(1, 1).P(1, 0).P(1 - bx, by).P(bx, by);
}

void PVGenerateCircularFramePoints(TPVDPointArray& Points, double RingX, double RingY) {
  const double t = RingX, u = RingY, iw = 1 - 2 * t, ih = 1 - 2 * u;
  const int n = pointsPerCurve(90);
  TOutline o(Points, 8 * n + 8, n);
  // Works like the straight frame: two lines go clockwise and two counter-clockwise, alternating
  // between the outer and the inner ellipse every quarter. The inner disc is circled once each way
  // and stays empty, while each ring quarter is circled once.
  o.P(0.5, 0).A(90, -90, 1, 1).P(1 - t, 0.5).A(0, -90, iw, ih);
  o.P(0.5, 1).A(270, -90, 1, 1).P(t, 0.5).A(180, -90, iw, ih);
  o.P(0.5, 0).A(90, 90, 1, 1).P(t, 0.5).A(180, 90, iw, ih);
  o.P(0.5, 1).A(270, 90, 1, 1).P(1 - t, 0.5).A(0, 90, iw, ih);
  o.Check();
}

void PVGenerateCloudPoints(TPVDPointArray& Points, bool ThoughtBubble) {
  const int n = pointsPerCurveWithin(180, ThoughtBubble ? 15 : 8);
  TOutline o(Points, ThoughtBubble ? 15 * n + 1 : 8 * n + 1, n);
  o.P(0.17, 0.4).C(-1, 0.35, 0.16).C(-1.6, 0.63, 0.13).C(-1.4, 0.91, 0.25).C(-1, 0.94, 0.6).C(-1.5, 0.65, 0.74);
  o.C(-1.5, 0.36, 0.72);
  if (ThoughtBubble) {
    // Two small puffs and a round bubble below the cloud, then back up into it.
    o.C(-3, 0.3, 0.75).C(-2, 0.24, 0.82).C(-1.7, 0.19, 0.91).An(30, -300, 0.075, 0.075, 2 * n);
    o.C(-2, 0.19, 0.8).C(-2, 0.23, 0.69).C(-3, 0.22, 0.62).C(-1, 0.17, 0.4);
  } else {
    o.C(-1, 0.22, 0.62).C(-1, 0.17, 0.4);
  }
  o.Check();
}

void PVGenerateSpeechBubblePoints(TPVDPointArray& Points, bool Long, bool TailInwards, double kx, double ky) {
  // yb is the body's lower edge, and the tail uses the rest of the height down to 1.
  const double yb = Long ? 0.5 : 0.6, cw = Long ? 0.1 * kx : 0.6, ch = Long ? 0.1 * ky : 0.6 * ky;
  // The tail is 0.12 wide at the body and starts past the rounded corner, but never left of 0.18:
  // a corner of 0.6 puts it at 0.3 to 0.42.
  const double xl = std::max(cw / 2, 0.18), xr = xl + 0.12, xt = TailInwards ? 0.45 : 0.08;
  const int n = pointsPerCurve(90);
  TOutline o(Points, 4 * n + 8, n);
  o.P(cw / 2, 0).P(1 - cw / 2, 0).A(90, -90, cw, ch).P(1, yb - ch / 2).A(0, -90, cw, ch);
  o.P(xr, yb).P(xt, 1).P(xl, yb);
  o.P(cw / 2, yb).A(-90, -90, cw, ch).P(0, ch / 2).A(-180, -90, cw, ch);
  o.Check();
}

void PVGeneratePinPoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(360);
  TOutline o(Points, n + 2, n);
  // The head is a 355 degree arc; the two lines to the tip at (0, 1) start from the 5 degrees left
  // open.
  o.P(0.4, 0.6).A(222.5, 355, 0.6, 0.6).P(0, 1);
  o.Check();
}

void PVGenerateMarkerPoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(180);
  TOutline o(Points, n + 2, n);
  // The arc goes round the bottom from 140 to 400 degrees, and the point at the top closes it.
  o.P(0.15, 0.4).A(140, 260, 0.9, 0.6).P(0.5, 0);
  o.Check();
}

void PVGenerateBannerPoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(180);
  TOutline o(Points, 4 * n + 2, n);
  // The lower edge runs from right to left with the same bulges, which makes its waves parallel to
  // the upper ones.
  o.P(0, 0.15).C(3, 0.5, 0.15).C(-3, 1, 0.15).P(1, 0.85).C(3, 0.5, 0.85).C(-3, 0, 0.85);
  o.Check();
}

void PVGenerateFemalePoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(180);
  TOutline o(Points, 3 * n + 21, n);
  // The head sweeps 350 degrees from near its lowest point, so the 10 degrees left open form the
  // neck. The male outline does the same.
  o.P(0, 0.55).P(0.14, 0.29).C(-4, 0.27, 0.24).P(0.45, 0.24).A(-99, -350, 0.55, 0.24).P(0.73, 0.24);
  o.C(-4, 0.86, 0.29).P(1, 0.55).P(0.88, 0.56).P(0.74, 0.33).P(0.71, 0.33).P(0.89, 0.68).P(0.71, 0.68);
  o.P(0.71, 1).P(0.52, 1).P(0.52, 0.68).P(0.48, 0.68).P(0.48, 1).P(0.29, 1).P(0.29, 0.68).P(0.11, 0.68);
  o.P(0.29, 0.33).P(0.26, 0.33).P(0.12, 0.56);
  o.Check();
}

void PVGenerateMalePoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(180);
  TOutline o(Points, 3 * n + 17, n);
  o.P(0, 0.6).P(0, 0.33).C(-3, 0.17, 0.24).P(0.47, 0.24).A(-95, -350, 0.66, 0.24).P(0.83, 0.24);
  o.C(-3, 1, 0.33).P(1, 0.6).P(0.83, 0.6).P(0.83, 0.33).P(0.77, 0.33).P(0.77, 1).P(0.53, 1).P(0.53, 0.64);
  o.P(0.47, 0.64).P(0.47, 1).P(0.23, 1).P(0.23, 0.33).P(0.17, 0.33).P(0.17, 0.6);
  o.Check();
}

void PVGeneratePowerPoints(TPVDPointArray& Points) {
  // Fourteen curves of at most 60 points stay below the cut, and with the ten plain points they
  // need no more than 850.
  const int n = pointsPerCurveWithin(60, 14);
  TOutline o(Points, 14 * n + 10, n);
  o.P(0, 0.92).C(3, 0.39, 0.38).P(0.27, 0.4).C(-2, 0.11, 0.31).P(0.41, 0.28).C(4, 0.4, 0.02).C(-3, 0.66, 0.09);
  o.P(0.63, 0.14).P(0.6, 0.25).P(0.75, 0.21).C(-4, 0.8, 0.21).P(0.98, 0.32).C(-3, 0.98, 0.38).C(3, 0.93, 0.49);
  o.P(0.89, 0.72).C(-3, 0.67, 1).C(-2.5, 0.64, 0.97).C(4, 0.53, 0.77).P(0.62, 0.81).C(3, 0.67, 0.79);
  o.C(4, 0.75, 0.38).C(3, 0.72, 0.34).P(0.57, 0.35).C(-2.2, 0, 0.92);
  o.Check();
}

void PVGenerateMusicPoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(280);
  TOutline o(Points, 2 * n + 6, n);
  // Each note head is a 300 degree clockwise arc that begins at the foot of its stem.
  o.P(0.99, 0.01).P(0.99, 0.68).A(0, -300, 0.41, 0.28).P(0.88, 0.2).P(0.43, 0.3).P(0.43, 0.86);
  o.A(0, -300, 0.41, 0.28).P(0.32, 0.15);
  o.Check();
}

void PVGenerateCrownPoints(TPVDPointArray& Points, double kx, double ky) {
  // The knobs on the tips are scaled by kx and ky so that they stay round in a wide rectangle; the
  // middle one is twice as large.
  const double e = 0.1 * kx, f = 0.1 * ky;
  const int n = pointsPerCurve(180);
  TOutline o(Points, 11 * n + 1, n);
  o.P(0.16, 1).C(4.5, 0.06, 0.39).A(295, -350, e, f).C(1.25, 0.28, 0.36).A(285, -350, e, f);
  o.C(1.5, 0.48, 0.23).A(265, -350, 2 * e, 2 * f).C(1.5, 0.72, 0.36).A(255, -350, e, f);
  o.C(1.25, 0.94, 0.39).A(245, -350, e, f).C(4.5, 0.84, 1);
  o.Check();
}

void PVGenerateHandPoints(TPVDPointArray& Points) {
  const int n = pointsPerCurve(90);
  TOutline o(Points, 7 * n + 12, n);
  // The finger's round end reaches x 1.13, past the unit square; this is harmless because the
  // final scaling works from the real extent.
  o.P(0, 0.26).P(0.24, 0.26).C(-3, 0.4, 0.12).P(0.45, 0.12).C(-2.5, 0.6, 0.2).P(1.03, 0.2).C(-1, 1.03, 0.4);
  o.P(0.6, 0.4).P(0.72, 0.4).C(-1, 0.72, 0.59).P(0.6, 0.59).P(0.69, 0.59).C(-1, 0.69, 0.78).P(0.6, 0.78);
  o.P(0.67, 0.78).C(-1, 0.67, 0.97).P(0.36, 0.97).C(-5, 0.23, 0.83).P(0.04, 0.83);
  o.Check();
}

void PVGenerateTag2Points(TPVDPointArray& Points, double kx, double ky) {
  const double e = 0.1 * kx, f = 0.1 * ky;
  const int n = pointsPerCurve(90);
  TOutline o(Points, 6 * n + 5, n);
  o.P(0, 0.5).C(-3.5, 0.175, 0).P(1, 0).P(1, 1).P(0.175, 1).C(-3.5, 0, 0.5);
  // Nearly a full turn, so it gets four times the points of the quarter-size curves around it.
  o.P(0.175, 0.5).An(180, -359.5, e, f, 4 * n);  // the eyelet
  o.Check();
}

// Width over height, or 0 for a shape that may take on any proportions.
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
      // The ranges rely on the order of the enum, so a shape added inside one of them gets ratio 1
      // without a case of its own.
      if ((Shape >= pvsPentagon && Shape <= pvsCustomStar) || (Shape >= pvsArrowNW && Shape <= pvsArrowSE) ||
          (Shape >= pvsShootingArrowNW && Shape <= pvsLightningRight) || (Shape >= pvsCog && Shape <= pvsCustomRadiance2))
        return 1;
      return 0;
  }
}

void PVAdjustShapeRectToAspectRatio(int& Left, int& Top, int& Width, int& Height, int Shape,
                                    TPVBooleanEx MaintainAspect, int Angle) {
  const double preferred = PVShapePreferredAspectRatio(Shape);
  // By default only shapes with a preferred ratio are fitted; pvbTrue fits every shape and takes a
  // square for those without one.
  if (!(MaintainAspect == pvbTrue || (MaintainAspect == pvbDefault && preferred != 0))) return;
  double r = PVCalcRotatedAR(preferred, Angle);
  if (r == 0) r = 1;
  if (Width <= 0 || Height <= 0) return;
  // The ratio is passed as an image 1000 high: 0.45 becomes 450 x 1000, and a 100 x 100 area
  // shrinks to 45 x 100.
  AdjustImageRectWithinArea(toInt(Round(1000 * r)), 1000, Left, Top, Width, Height);
}

void PVGenerateShapePoints(std::span<TPoint> Points, int& PointCount, int Shape, int Left, int Top, int Width,
                           int Height, int Angle, bool MaintainRotatedAspect, int ShapeModifier, double AspectRatio) {
  // Cleared first, so the caller sees no points when the rectangle is empty or an exception is
  // raised.
  PointCount = 0;
  // Quarter turns are done exactly on the unit outline; other angles are rotated in pixels at the
  // end. Angle should already lie in 0 to 359, because 450 would match neither way and leave the
  // shape unturned.
  const int quarter = (Angle == 90 || Angle == 180 || Angle == 270) ? Angle : 0;
  if (Shape < 0 || Shape >= kPVShapeCount) raise("Unexpected Shape");
  // A rectangle without area has no outline (and no proportions to divide by).
  if (Width <= 0 || Height <= 0) return;

  // A ratio that is not finite would carry NaN into the points; it takes the rectangle's own.
  if (AspectRatio == 1.0 || !std::isfinite(AspectRatio)) AspectRatio = double(Width) / Height;
  // Feature factors, for the computed recipes that keep features square.
  const double kx = AspectRatio > 1 ? 1 / AspectRatio : 1;
  // The longer side gets the factor below 1, so a feature multiplied by kx and ky comes out
  // equally long in pixels on both axes.
  const double ky = AspectRatio > 1 ? 1 : AspectRatio;

  const TRecipe recipe = recipeOf(Shape);
  TPVDPointArray unit;
  switch (recipe.Kind) {
    case TRecipeKind::Table: unit.assign(recipe.Table.begin(), recipe.Table.end()); break;
    case TRecipeKind::Computed: buildComputed(unit, Shape, kx, ky, ShapeModifier); break;
  }
  // The first fit comes too late for this, as it fills whatever rectangle it is given, so the
  // rectangle itself is narrowed.
  if ((Shape == pvsLightningLeft || Shape == pvsLightningRight) && Width > Height) {
    // The bolt is never wider than high, and stays centred.
    Left = toInt(int64_t(Left) + (Width - Height) / 2);
    Width = Height;
  }
  // The caller's array is never written past its end; an outline that does not fit is refused as a
  // whole.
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
      // With w1 twice h1, -0.24 becomes 0.12 and -0.76 becomes 0.88. Since w1 exceeds h1 here, the
      // divisor cannot be 0.
      if (vx < 0 && w1 > h1) x = vx < -0.5 ? 1 - (1 - x) * h1 / w1 : x * h1 / w1;
      if (vy < 0 && w1 < h1) y = vy < -0.5 ? 1 - (1 - y) * w1 / h1 : y * w1 / h1;
    }
    // The mirrors work on the outline as stored and the swap comes last; in another order the
    // arrows and tags that combine them would point the wrong way.
    if (recipe.Orientation & poMirrorX) x = 1 - x;
    if (recipe.Orientation & poMirrorY) y = 1 - y;
    if (recipe.Orientation & poSwap) std::swap(x, y);
    switch (quarter) {
      // Clockwise: the top middle (0.5, 0) goes to (1, 0.5). The pair is built before the
      // assignment, so both values come from the old x and y.
      case 90: std::tie(x, y) = std::pair(1 - y, x); break;
      case 180: std::tie(x, y) = std::pair(1 - x, 1 - y); break;
      case 270: std::tie(x, y) = std::pair(y, 1 - x); break;
      default: break;
    }
    // A first placement only: at Width 100 the unit range gives 0 to 98, and the scaling below
    // stretches the real extent to 0 to 99.
    Points[i] = {toInt(Left + Round((double(Width) - 2) * x)), toInt(Top + Round((double(Height) - 2) * y))};
  }
  PointCount = int(unit.size());
  // The last pixel inside the rectangle, as the point scaling includes both ends.
  const int right = toInt(int64_t(Left) + Width - 1), bottom = toInt(int64_t(Top) + Height - 1);
  PVScalePoints(Points, PointCount, Left, Top, right, bottom, false);
  if (Angle % 90 != 0) {
    PVRotatePoints(Points, PointCount, Angle, toInt(Left + (int64_t(Width) - 1) / 2), toInt(Top + (int64_t(Height) - 1) / 2));
    // Turning changes the extent, so the points are fitted once more, either stretched to the full
    // rectangle or kept in proportion and centred.
    PVScalePoints(Points, PointCount, Left, Top, right, bottom, MaintainRotatedAspect);
  }
}

TRegion PVCreateShapeRegion(int Shape, int Left, int Top, int Width, int Height, TPVBooleanEx MaintainAspect, int Angle,
                            int ShapeModifier) {
  // The region turns counter-clockwise, the generator clockwise.
  int a = toInt((360 - int64_t(Angle)) % 360);
  // The remainder above can be negative: Angle 450 gives -90 and becomes 270 here. The later tests
  // for quarter turns need the range 0 to 359.
  PVFixAngle360(a);
  PVAdjustShapeRectToAspectRatio(Left, Top, Width, Height, Shape, MaintainAspect, a);
  // Tested after the fitting, which can round a side of a tiny rectangle down to 0.
  if (Width <= 0 || Height <= 0) return {};
  // Exclusive edges, as the region calls expect, unlike the inclusive ones used for the points.
  const int right = toInt(int64_t(Left) + Width), bottom = toInt(int64_t(Top) + Height);
  if (Shape == pvsEllipse) return CreateEllipticRgn(Left, Top, right, bottom);
  // At any quarter turn the rectangle still fills its box; only other angles need the polygon.
  if (Shape == pvsRectangle && a % 90 == 0) return CreateRectRgn(Left, Top, right, bottom);
  std::array<TPoint, 1001> points;
  int count = 0;
  PVGenerateShapePoints(points, count, Shape, Left, Top, Width, Height, a, false, ShapeModifier, 1.0);
  // The frame outlines depend on the winding rule: they cancel their middle by running round it in
  // opposite directions, while overlapping parts of one direction stay filled.
  return CreatePolygonRgn(std::span<const TPoint>(points.data(), size_t(count)), WINDING);
}

TRegion PVCreateShapeRegion(int Shape, const TRect& Rect, TPVBooleanEx MaintainAspect, int Angle, int ShapeModifier) {
  // The sizes are subtracted in 64 bits and then limited. An inverted rectangle gives a negative
  // size and therefore an empty region.
  return PVCreateShapeRegion(Shape, Rect.Left, Rect.Top, toInt(int64_t(Rect.Right) - Rect.Left),
                             toInt(int64_t(Rect.Bottom) - Rect.Top), MaintainAspect, Angle, ShapeModifier);
}

// Lists each point table once with the shapes that use it, in the order of their codes. The first
// shape of a table need not be the unturned one: the arrow table starts with the left arrow, which
// carries the swap.
std::vector<TPVStoredOutline> PVStoredOutlines() {
  std::vector<TPVStoredOutline> out;
  for (int s = 0; s < kPVShapeCount; ++s) {
    const TRecipe r = recipeOf(s);
    if (r.Kind != TRecipeKind::Table) continue;
    // Compares addresses, not contents, so two tables with equal points would still be listed
    // apart.
    auto it = std::find_if(out.begin(), out.end(), [&](const TPVStoredOutline& o) { return o.Points.data() == r.Table.data(); });
    // Inserting may move the vector's storage, so the iterator is taken anew from the insertion.
    if (it == out.end()) it = out.insert(out.end(), TPVStoredOutline{r.Table, {}});
    it->Shapes.push_back({TPVShape(s), r.Orientation});
  }
  return out;
}

}  // namespace lnv
