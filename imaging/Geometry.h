#pragma once
// Integer rectangles and points with right and bottom edges excluded, the way the
// effect geometry is written (x to the right, y downwards, (0, 0) top left).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cstdint>

#include "platform/Arith.h"

namespace lnv {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;   // excluded
  int Bottom = 0;  // excluded

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  static TRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
inline TPoint Point(int x, int y) { return {x, y}; }

inline void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy;
}

// The common part of a and b; an empty rectangle (all zero) when they do not meet.
inline TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

// The largest rectangle of a w x h picture's proportions inside area, centred in
// it (enlarged or reduced as needed); empty when either has no size.
inline TRect GetImageRectWithinArea(int w, int h, const TRect& area) {
  const int aw = area.Width(), ah = area.Height();
  if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0) return {area.Left, area.Top, area.Left, area.Top};
  const double scale = std::min(double(aw) / w, double(ah) / h);
  const int fw = int(std::min<int64_t>(Round(w * scale), aw)), fh = int(std::min<int64_t>(Round(h * scale), ah));
  const int left = area.Left + (aw - fw) / 2, top = area.Top + (ah - fh) / 2;
  return {left, top, left + fw, top + fh};
}

// The largest size of a w x h picture's proportions inside an area of
// areaW x areaH, rounded to the nearest pixel and never below one: the size
// at which a view fits a picture to its client area.
inline QSize FitSize(int w, int h, int areaW, int areaH) {
  auto divRound = [](std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); };
  if (std::int64_t(w) * areaH >= std::int64_t(h) * areaW)
    return {areaW, int(std::max<std::int64_t>(1, divRound(std::int64_t(h) * areaW, w)))};
  return {int(std::max<std::int64_t>(1, divRound(std::int64_t(w) * areaH, h))), areaH};
}

}  // namespace lnv
