#pragma once
// The shared tools of the region-drawn effects: a growable rectangle list turned
// into one region, the bar, strip, speckle, pie, polygon and word regions, the blit
// through a region, and a few small drawing helpers.
//
// "No region" (a std::nullopt) is what a builder gives when it added nothing; the
// blit then draws nothing, exactly as for an empty region.
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "platform/Arith.h"
#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "imaging/Region.h"
#include "transitions/EffectContext.h"

namespace lnv {

// Rectangles collected one by one and made into one region in a single step, so a
// frame of thousands of strips or speckles costs one region build.
class TComplexRegion {
 public:
  TComplexRegion() { Clear(); }

  void Clear();
  // Appends one rectangle; empty and inverted ones are kept and cover nothing.
  void AddRect(int Left, int Top, int Right, int Bottom);
  // The union of every rectangle added, or none when nothing was added since Clear.
  std::optional<TRegion> CreateRegion() const;

  int Count() const { return int(fRects.size()); }
  int Capacity() const { return fCapacity; }
  // (2147483647, 2147483647, -2147483647, -2147483647) while empty.
  TRect Bounds() const { return fBounds; }

 private:
  std::vector<TRect> fRects;
  int fCapacity = 0;
  TRect fBounds;
};

// W and H of Rect and the progress sizes: the longer side scaled to Percent with
// MulDiv, the shorter one in proportion.
void CalcProgressSizes(const TRect& Rect, int Percent, int& Width, int& Height, int& ProgressWidth,
                       int& ProgressHeight);

// Rect covered with Colour at the constant opacity Alpha.
void AlphaBlendSolidRect(TCanvas& DC, const TRect& Rect, TColor Colour, uint8_t Alpha);

// Bitmap's Width x Height block at (0, 0) onto the canvas at (0, 0), clipped to
// Region; nothing without a region. The canvas's clip is none afterwards.
void BlitThroughRegion(TCanvas& Canvas, int Width, int Height, const TRegion* Region, const TBitmap& Bitmap);
inline void BlitThroughRegion(TCanvas& Canvas, int Width, int Height, const std::optional<TRegion>& Region,
                              const TBitmap& Bitmap) {
  BlitThroughRegion(Canvas, Width, Height, Region ? &*Region : nullptr, Bitmap);
}
inline void BlitThroughRegion(TCanvas& Canvas, int Width, int Height, const TRegion& Region, const TBitmap& Bitmap) {
  BlitThroughRegion(Canvas, Width, Height, &Region, Bitmap);
}

// The whole Width x Height block of Source, then Target through Region: the frames
// that start again from the before picture. Each pixel is written once.
void BlitOverSource(TCanvas& Canvas, int Width, int Height, const std::optional<TRegion>& Region,
                    const TBitmap& Source, const TBitmap& Target);

// Turns Points[0..LastIndex] about the centre; a positive angle (radians) turns
// clockwise on the screen.
void RotatePoints(std::span<TPoint> Points, int LastIndex, int CenterX, int CenterY, long double Angle);

// Bitmap's SourceRect (cut to the bitmap) stretched in HALFTONE onto DestRect,
// mirrored on the axes asked for.
void StretchBlitFlipped(TCanvas& Canvas, const TRect& DestRect, const TBitmap& Bitmap, const TRect& SourceRect,
                        bool FlipHorizontal, bool FlipVertical);

// Bars every second band of rows and columns, growing from the edges by mode.
std::optional<TRegion> CreateBarsRegion(int RowLength, int ColumnLength, int Width, int Height, int RowMode,
                                        int ColumnMode);
// Winding-filled polygon from a flat list x0, y0, x1, y1, ...
TRegion CreatePolygonRegion(std::span<const int> Coords);
// Thin strips whose lengths jitter randomly about the progress lengths.
std::optional<TRegion> CreateShreddedRegion(TPVRandom& Rng, int RowLength, int ColumnLength, int Width, int Height,
                                            int RowMode, int ColumnMode);
// A solid front with loose square speckles ahead of it.
std::optional<TRegion> CreateSpeckledRegion(TPVRandom& Rng, int RowLength, int ColumnLength, int Width, int Height,
                                            int RowMode, int ColumnMode);
// A fan from the centre over Count segments of the arc from StartAngle towards
// EndAngle (radians); reflected through the centre unless Direct.
TRegion CreatePieRegion(int CenterX, int CenterY, int Radius, long double StartAngle, long double EndAngle, int Count,
                        bool Direct);

// A random permutation of 0..Last in Ctx.RandomOrder (re-seeding the generator from
// the clock first); raises "Too large for random array" when Last > 29.
void BuildRandomOrder(TEffectContext& Ctx, int Last);
int RandomOrderAt(const TEffectContext& Ctx, int Index);

// Text drawn at (0, 0) on a bitmap of its extent filled with BackColour; Size is the
// cell height when CellHeight is set, else the character height. A null bitmap when
// there is nothing to draw (no text or a size below 1).
TBitmap CreateTextBitmap(const QString& Text, int Size, const QString& FontName, TColor FontColour,
                         TFontStyles Style, TColor BackColour, int Angle, bool Antialiased, bool CellHeight);
// The pixels of Bitmap that differ from Colour, one rectangle per run, scaled to
// TargetWidth x TargetHeight and moved by the offset; none when there are none.
std::optional<TRegion> CreateRegionFromBitmapMask(const TBitmap& Bitmap, int OffsetX, int OffsetY, int TargetWidth,
                                                  int TargetHeight, TColor Colour);
// The word of the engine's word settings (or its letter for Progress within
// RangeStart..RangeEnd) fitted into Rect. Repairs the word settings in place.
std::optional<TRegion> CreateWordRegion(const TRect& Rect, int Progress, int RangeStart, int RangeEnd, bool WholeWord,
                                        bool CellHeight);
// The text CreateWordRegion draws for those arguments (after the repair).
QString WordRegionText(int Progress, int RangeStart, int RangeEnd, bool WholeWord);

}  // namespace lnv
