#pragma once
// What the polygon- and rectangle-region wipes share: the frame's sizes for a
// percent, polygons from flat coordinate lists, and the copy of a picture through a
// region cut to the frame.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "transitions/RegionToolkit.h"

namespace lnv {

// Coordinates worked out in 64 bits, held to what a point or rectangle can carry.
inline int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

struct TProgressFrame {
  int W = 0, H = 0;    // the frame
  int pw = 0, ph = 0;  // the progress sizes
};

// The frame and progress sizes of Rect at Percent; false for a frame without
// pixels, which a routine leaves alone.
inline bool ProgressFrame(const TRect& Rect, int Percent, TProgressFrame& F) {
  CalcProgressSizes(Rect, Percent, F.W, F.H, F.pw, F.ph);
  return F.W > 0 && F.H > 0;
}

// A winding-filled polygon from x0, y0, x1, y1, ...
inline TRegion PolygonRegion(std::initializer_list<int> Coords) {
  return CreatePolygonRegion(std::span<const int>(Coords.begin(), Coords.size()));
}

// Bitmap through Region. Rotated, star-shaped and oversized regions reach far past
// the frame; the blit cuts them to it first, so the copy only ever sees the frame's
// pixels.
inline void CopyThroughFrameRegion(TCanvas& Canvas, const TProgressFrame& F, const std::optional<TRegion>& Region,
                                   const TBitmap& Bitmap) {
  BlitThroughRegion(Canvas, F.W, F.H, Region, Bitmap);
}
inline void CopyThroughFrameRegion(TCanvas& Canvas, const TProgressFrame& F, const TRegion& Region,
                                   const TBitmap& Bitmap) {
  BlitThroughRegion(Canvas, F.W, F.H, Region, Bitmap);
}

}  // namespace lnv
