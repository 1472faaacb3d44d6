#pragma once
// Clipping regions for the effects: a set of pixels stored row by row as sorted,
// disjoint, non-touching spans [X0, X1).
//
// One rasterising rule holds for every shape: a pixel belongs to a shape when its
// centre (x + 0.5, y + 0.5) lies inside; a centre exactly on an edge belongs to
// the shape on its right (and, for horizontal edges, below). So a rectangle covers
// its left and top edges and not its right and bottom ones, and two shapes that
// share an edge tile without gap or overlap. Everything is integer arithmetic (or
// exactly decided comparisons), so a region is the same on every machine.
//
// Coordinates are limited to the working area [-kRegionLimit, kRegionLimit) on
// both axes; what lies outside is cut away when a region is made. Frames are far
// smaller, and the set operations give the same pixels inside the area whether or
// not their operands were cut, so nothing visible depends on the limit.
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/Geometry.h"

namespace lnv {

inline constexpr int kRegionLimit = 1 << 16;

enum TCombineMode { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum TPolyFillMode { ALTERNATE = 1, WINDING = 2 };

struct TSpan {
  int X0 = 0;
  int X1 = 0;  // excluded
  friend bool operator==(const TSpan&, const TSpan&) = default;
};

class TRegion {
 public:
  TRegion() = default;  // empty

  static TRegion FromRect(int left, int top, int right, int bottom);
  static TRegion FromRect(const TRect& r) { return FromRect(r.Left, r.Top, r.Right, r.Bottom); }
  // Union of any number of rectangles in any order; empty and inverted ones add nothing.
  static TRegion FromRects(std::span<const TRect> rects);
  static TRegion FromPolygon(std::span<const TPoint> points, TPolyFillMode mode);
  // The ellipse inscribed in the rectangle.
  static TRegion FromEllipse(int left, int top, int right, int bottom);
  // The rectangle with its corners rounded by an ellipse cornerWidth x cornerHeight,
  // which is limited to the rectangle's own size.
  static TRegion FromRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);

  static TRegion Combine(const TRegion& a, const TRegion& b, TCombineMode mode);
  // The union of many regions (each moved by its offset) in one sweep over their
  // rows: the pixels that uniting them one at a time gives, without walking the
  // growing result once per region. Absent regions add nothing. With a clip, only
  // the part inside it (as Clipped would give).
  struct TCopy {
    const TRegion* Region = nullptr;
    TPoint Offset;
  };
  static TRegion UnionOf(std::span<const TCopy> copies, const TRect* clip = nullptr);
  static TRegion UnionOf(std::span<const TRegion> parts, const TRect* clip = nullptr);
  void CombineWith(const TRegion& other, TCombineMode mode) { *this = Combine(*this, other, mode); }
  // The part inside r.
  TRegion Clipped(const TRect& r) const;

  bool IsEmpty() const { return fRows.empty(); }
  // Bounding box; all zero when empty.
  TRect Bounds() const { return fBounds; }
  bool Contains(int x, int y) const;
  // The spans of row y, left to right; none outside the region's rows.
  std::span<const TSpan> Row(int y) const {
    if (y < fTop || y >= fTop + int(fRows.size())) return {};
    const TRowRef& r = fRows[size_t(y - fTop)];
    return {fSpans.data() + r.Offset, r.Count};
  }
  int64_t Area() const;

  friend bool operator==(const TRegion& a, const TRegion& b);

 private:
  // Rows with the same spans may share them in fSpans, so a tall rectangle or a
  // band of identical rows costs one span list.
  struct TRowRef {
    uint32_t Offset = 0;
    uint32_t Count = 0;
  };
  friend class TRegionBuilder;

  int fTop = 0;
  std::vector<TRowRef> fRows;  // first and last rows are never empty
  std::vector<TSpan> fSpans;
  TRect fBounds;
};

// The platform calls the effects are written against.
inline TRegion CreateRectRgn(int left, int top, int right, int bottom) {
  return TRegion::FromRect(left, top, right, bottom);
}
inline TRegion CreateEllipticRgn(int left, int top, int right, int bottom) {
  return TRegion::FromEllipse(left, top, right, bottom);
}
inline TRegion CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  return TRegion::FromRoundRect(left, top, right, bottom, cornerWidth, cornerHeight);
}
inline TRegion CreatePolygonRgn(std::span<const TPoint> points, TPolyFillMode mode) {
  return TRegion::FromPolygon(points, mode);
}
// dest := a <mode> b (RGN_COPY: dest := a).
inline void CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, TCombineMode mode) {
  dest = TRegion::Combine(a, b, mode);
}

}  // namespace lnv
