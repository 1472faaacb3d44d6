/*
 * Builds the regions through which effects show their target, and copies pictures through them.
 * The bar, shred, speckle and mask builders collect plain rectangles in a TComplexRegion and turn
 * them into one region at the end; with none collected they answer nullopt, for which
 * BlitOverSource shows the plain source. A word region passes through three steps: WordRegionText
 * picks the letters, CreateTextBitmap draws them, and CreateRegionFromBitmapMask turns the drawn
 * pixels into rectangles. Drawing options come from PVGlobalSettings at the time of the call, and
 * CreateWordRegion also writes defaults back there.
 */
#include "transitions/RegionToolkit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <tuple>

#include "imaging/RowBands.h"
#include "platform/Exceptions.h"
#include "transitions/GlobalSettings.h"

namespace lnv {

namespace {

// Saturates instead of wrapping, so a coordinate far outside the frame stays on its own side of
// it.
int toInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

void TComplexRegion::Clear() {
  fRects.clear();
  fRects.shrink_to_fit();
  fCapacity = 0;
  // Inverted bounds: the first rectangle added wins each min and max and so becomes the bounds.
  fBounds = {INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
}

void TComplexRegion::AddRect(int Left, int Top, int Right, int Bottom) {
  // The collector counts its room in steps of 500 rectangles; the storage behind it
  // grows geometrically, so tens of thousands of boxes are not copied over and over.
  if (int(fRects.size()) == fCapacity) fCapacity += 500;
  fRects.push_back({Left, Top, Right, Bottom});
  fBounds.Left = std::min(fBounds.Left, Left);
  fBounds.Top = std::min(fBounds.Top, Top);
  fBounds.Right = std::max(fBounds.Right, Right);
  fBounds.Bottom = std::max(fBounds.Bottom, Bottom);
}

std::optional<TRegion> TComplexRegion::CreateRegion() const {
  // Capacity is zero only while nothing has been added since Clear. A collector holding nothing
  // but empty rectangles still goes on to FromRects.
  if (fCapacity == 0) return std::nullopt;
  return TRegion::FromRects(fRects);
}

// The longer side follows the percentage, and the shorter one is derived from that result rather
// than from Percent, so the progress box keeps the frame's proportions. A 200 x 100 frame at 25 %
// gives 50, then 50 * 100 / 200 = 25. At 100 % both come out as the full sides.
void CalcProgressSizes(const TRect& Rect, int Percent, int& Width, int& Height, int& ProgressWidth,
                       int& ProgressHeight) {
  Width = Rect.Right - Rect.Left;
  Height = Rect.Bottom - Rect.Top;
  // A frame without width or height has no progress: MulDiv would divide by zero
  // and answer -1.
  if (Width <= 0 || Height <= 0) {
    ProgressWidth = 0;
    ProgressHeight = 0;
    return;
  }
  if (Width >= Height) {
    ProgressWidth = MulDiv(Width, Percent, 100);
    ProgressHeight = MulDiv(ProgressWidth, Height, Width);
  } else {
    ProgressHeight = MulDiv(Height, Percent, 100);
    ProgressWidth = MulDiv(ProgressHeight, Width, Height);
  }
}

void AlphaBlendSolidRect(TCanvas& DC, const TRect& Rect, TColor Colour, uint8_t Alpha) {
  DC.AlphaBlendRect(Rect, Colour, Alpha);
}

// Copies the part of Bitmap inside Region onto the canvas, leaving the other pixels as they were.
// A null Region draws nothing and leaves the canvas's clip untouched; otherwise the canvas ends up
// without a clip, whether or not the copy succeeded.
void BlitThroughRegion(TCanvas& Canvas, int Width, int Height, const TRegion* Region, const TBitmap& Bitmap) {
  if (!Region) return;
  try {
    // Only the block is drawn, so only its part of the region is handed over: many
    // effects' regions reach far beyond the frame.
    const TRect b = Region->Bounds();
    if (b.Left >= 0 && b.Top >= 0 && b.Right <= Width && b.Bottom <= Height)
      Canvas.SelectClipRgn(Region);
    else
      Canvas.SelectClipRgn(Region->Clipped(Rect(0, 0, Width, Height)));
    Canvas.BitBlt(0, 0, Width, Height, Bitmap, 0, 0);
  } catch (...) {
    // A frame that cannot be drawn keeps the previous one; the next frame tries again.
  }
  // Never leave the clip behind, or every later drawing on this canvas would be cut.
  Canvas.SelectClipRgn(nullptr);
}

// Composes a whole frame: Target inside Region, Source everywhere else, and Source alone when
// there is no region. Unlike BlitThroughRegion it does not depend on what the frame held before.
void BlitOverSource(TCanvas& Canvas, int Width, int Height, const std::optional<TRegion>& Region,
                    const TBitmap& Source, const TBitmap& Target) {
  QImage& dest = Canvas.Image();
  // An old clip would cut the source copy of the fallback below; the direct path writes to memory
  // and does not look at the clip.
  Canvas.SelectClipRgn(nullptr);
  const auto fits = [&dest](const TBitmap& b) {
    // The run copies use the frame's stride and offsets for all three pictures, which needs equal
    // size and format. The frame itself is refused as an input, since it would be overwritten
    // while being read.
    return &b != &dest && b.size() == dest.size() && b.format() == QImage::Format_RGB32;
  };
  if (dest.isNull() || dest.format() != QImage::Format_RGB32 || !fits(Source) || !fits(Target)) {
    // Pictures of other sizes or formats: the canvas's own clipped copies.
    Canvas.BitBlt(0, 0, Width, Height, Source, 0, 0);
    BlitThroughRegion(Canvas, Width, Height, Region, Target);
    return;
  }
  // One pass along each row, each run from its own picture: far fewer trips
  // through the frame's memory than a whole copy followed by a clipped one.
  const int w = std::clamp(Width, 0, dest.width()), h = std::clamp(Height, 0, dest.height());
  // bits() detaches the image if its pixels are shared, so it is called once, before the row loop,
  // and the rows work on the plain pointer.
  uchar* d = dest.bits();
  const qsizetype stride = dest.bytesPerLine();
  const uchar *s = Source.constBits(), *t = Target.constBits();
  auto run = [&](const uchar* from, int y, int x0, int x1) {
    if (x1 > x0) std::memcpy(d + y * stride + x0 * 4, from + y * stride + x0 * 4, size_t(x1 - x0) * 4);
  };
  ForEachRow(0, h, w * PixelWork(pwCopy, int64_t(w) * h), [&](int y) {
    int x = 0;
    if (Region)
      for (const TSpan& span : Region->Row(y)) {
        // With w = 10 and a span 3..6, the row becomes source 0..3, target 3..6, source 6..10. A
        // span wholly outside the frame clamps to an empty run. This relies on the spans coming
        // from left to right.
        const int x0 = std::clamp(span.X0, 0, w), x1 = std::clamp(span.X1, 0, w);
        run(s, y, x, x0);
        run(t, y, x0, x1);
        x = std::max(x, x1);
      }
    run(s, y, x, w);
  });
}

// Turns the points in place about the centre. LastIndex is inclusive and is cut to the last
// element; a negative one changes nothing. With y pointing down, a positive angle turns clockwise:
// a quarter turn about (0, 0) takes (10, 0) to (0, 10).
void RotatePoints(std::span<TPoint> Points, int LastIndex, int CenterX, int CenterY, long double Angle) {
  const long double s = std::sin(Angle), c = std::cos(Angle);
  const int last = std::min<int64_t>(LastIndex, int64_t(Points.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    // Both distances are taken before X is overwritten, because the new Y needs the old X too.
    const long double dx = Points[size_t(i)].X - CenterX, dy = Points[size_t(i)].Y - CenterY;
    Points[size_t(i)].X = toInt(CenterX + int64_t(std::nearbyint(dx * c - dy * s)));
    Points[size_t(i)].Y = toInt(CenterY + int64_t(std::nearbyint(dx * s + dy * c)));
  }
}

void StretchBlitFlipped(TCanvas& Canvas, const TRect& DestRect, const TBitmap& Bitmap, const TRect& SourceRect,
                        bool FlipHorizontal, bool FlipVertical) {
  // Only the source is cropped, not DestRect, so a source rectangle reaching past the bitmap has
  // its remaining part stretched over the whole destination.
  const TRect S = IntersectRect(SourceRect, {0, 0, Bitmap.width(), Bitmap.height()});
  // A mirrored axis starts on the rectangle's last pixel with a negative extent, so
  // the mirror covers exactly DestRect (the canvas's negative extent runs from the
  // origin back over |extent| pixels).
  int64_t l = DestRect.Left, t = DestRect.Top, r = DestRect.Right, b = DestRect.Bottom;
  // A destination 10..14 becomes l = 13, r = 9: extent -4, covering pixels 13 down to 10. The pair
  // holds copies, so both ends are computed from the old values.
  if (FlipHorizontal) std::tie(l, r) = std::pair(r - 1, l - 1);
  if (FlipVertical) std::tie(t, b) = std::pair(b - 1, t - 1);
  Canvas.SetStretchBltMode(smHalftone);
  Canvas.StretchBlt(toInt(l), toInt(t), toInt(r - l), toInt(b - t), Bitmap, S.Left, S.Top, S.Width(), S.Height());
}

// Bars of thickness b in two passes. Lengths up to the side grow every second bar; lengths from
// there to twice the side grow the bars between them. Modes 1 and 2 keep to one edge in both
// passes, while 4 and 5 change to the opposite edge for the second. Mode 3 grows neighbouring bars
// from opposite edges at once.
std::optional<TRegion> CreateBarsRegion(int RowLength, int ColumnLength, int Width, int Height, int RowMode,
                                        int ColumnMode) {
  if (Width < 0 || Height < 0) return std::nullopt;
  const int64_t W = Width, H = Height, RL = RowLength, CL = ColumnLength;
  const int64_t m = std::min(W, H);
  // For a shorter side of 200 the bars are 5 pixels thick, or 17 in the alternative drawing. The
  // added 1 keeps b above zero, without which the loops below would never advance.
  const int64_t b = PVGlobalSettings().TransitionsDrawAlternative ? (m / 50) * 4 + 1 : m / 50 + 1;
  TComplexRegion cr;
  auto add = [&](int64_t l, int64_t t, int64_t r, int64_t bo) { cr.AddRect(toInt(l), toInt(t), toInt(r), toInt(bo)); };
  // In the second pass y starts one bar further on: with b = 5 the bar 5..10 grows while 0..5 is
  // already full. The limit H + b lets the full bar above y reach the bottom edge.
  for (int64_t y = RL > W ? b : 0; y < H + b; y += 2 * b) {
    if (RL <= W) {
      if (RowMode == 1 || RowMode == 5) add(W - RL, y, W, y + b);
      else if (RowMode == 2 || RowMode == 4) add(0, y, RL, y + b);
      else if (RowMode == 3) {
        add(0, y + b, RL, y + 2 * b);
        add(W - RL, y, W, y + b);
      }
    } else {
      // With W = 200 and RL = 250 this bar covers 150..200, and the left-hand case 0..50.
      if (RowMode == 1 || RowMode == 4) add(2 * W - RL, y, W, y + b);
      else if (RowMode == 2 || RowMode == 5) add(0, y, RL - W, y + b);
      // Repeats the bars completed in the first pass; the region is built anew on each call, so
      // they would otherwise vanish.
      add(0, y - b, W, y);
    }
  }
  for (int64_t x = CL > H ? b : 0; x < W + b; x += 2 * b) {
    if (CL <= H) {
      if (ColumnMode == 1 || ColumnMode == 5) add(x, H - CL, x + b, H);
      else if (ColumnMode == 2 || ColumnMode == 4) add(x, 0, x + b, CL);
      else if (ColumnMode == 3) {
        add(x, H - CL, x + b, H);
        add(x + b, 0, x + 2 * b, CL);
      }
    } else {
      if (ColumnMode == 1 || ColumnMode == 4) add(x, 2 * H - CL, x + b, H);
      else if (ColumnMode == 2 || ColumnMode == 5) add(x, 0, x + b, CL - H);
      add(x - b, 0, x, H);
    }
  }
  return cr.CreateRegion();
}

// Coords holds x, y pairs; an odd value at the end is ignored. With WINDING, parts the outline
// circles twice in the same direction stay filled instead of becoming holes.
TRegion CreatePolygonRegion(std::span<const int> Coords) {
  std::vector<TPoint> points(Coords.size() / 2);
  for (size_t i = 0; i < points.size(); ++i) points[i] = {Coords[2 * i], Coords[2 * i + 1]};
  return CreatePolygonRgn(points, WINDING);
}

// Thin strips whose lengths scatter around RowLength or ColumnLength. Mode 1 grows from the right
// or bottom, 2 from the left or top, 3 from the middle outwards, and other non-zero modes from
// both edges inwards. Rows draw their random numbers before columns, so changing that order
// changes the shape for a given generator state.
std::optional<TRegion> CreateShreddedRegion(TPVRandom& Rng, int RowLength, int ColumnLength, int Width, int Height,
                                            int RowMode, int ColumnMode) {
  if (Width < 0 || Height < 0) return std::nullopt;
  const int64_t W = Width, H = Height;
  const int64_t m = std::min(W, H);
  // A shorter side of 600 gives strips every 4 pixels, or every 7 in the alternative drawing.
  const int64_t d = PVGlobalSettings().TransitionsDrawAlternative ? (m / 200) * 2 + 1 : m / 200 + 1;
  const int64_t extraW = W % d, extraH = H % d, halfW = W / 2, halfH = H / 2;
  TComplexRegion cr;
  auto add = [&](int64_t l, int64_t t, int64_t r, int64_t b) { cr.AddRect(toInt(l), toInt(t), toInt(r), toInt(b)); };
  if (RowMode != 0) {
    // The scatter is a tenth of the width and ends once RowLength reaches the full width, so that
    // the finished frame has no ragged edge.
    const int64_t g = RowLength < Width ? W / 10 : 0;
    for (int64_t y = 0; y < H; y += d) {
      // With g = 20 and RowLength = 100 the strip is 80 to 119 long.
      const int64_t len = Rng.Random(int32_t(2 * g)) - g + RowLength;
      // Each strip is lengthened by the remainder of H / d, so neighbours overlap: for H = 602 and
      // d = 4 they start every 4 pixels and are 6 high.
      const int64_t bottom = y + d + extraH;
      const int64_t h = len / 2;
      switch (RowMode) {
        case 1: add(W - len, y, W, bottom); break;
        case 2: add(0, y, len, bottom); break;
        case 3:
          add(halfW - h, y, halfW, bottom);
          add(halfW, y, halfW + h, bottom);
          break;
        default:
          add(W - h, y, W, bottom);
          add(0, y, h, bottom);
      }
    }
  }
  if (ColumnMode != 0) {
    const int64_t g = ColumnLength < Height ? H / 10 : 0;
    for (int64_t x = 0; x < W; x += d) {
      const int64_t len = Rng.Random(int32_t(2 * g)) - g + ColumnLength;
      const int64_t right = x + d + extraW;
      const int64_t h = len / 2;
      switch (ColumnMode) {
        case 1: add(x, H - len, right, H); break;
        case 2: add(x, 0, right, len); break;
        case 3:
          add(x, halfH - h, right, halfH);
          add(x, halfH, right, halfH + h);
          break;
        default:
          add(x, H - h, right, H);
          add(x, 0, right, h);
      }
    }
  }
  return cr.CreateRegion();
}

std::optional<TRegion> CreateSpeckledRegion(TPVRandom& Rng, int RowLength, int ColumnLength, int Width, int Height,
                                            int RowMode, int ColumnMode) {
  if (Width < 0 || Height < 0) return std::nullopt;
  const bool alt = PVGlobalSettings().TransitionsDrawAlternative;
  const int64_t W = Width, H = Height;
  TComplexRegion cr;
  auto add = [&](int64_t l, int64_t t, int64_t r, int64_t b) { cr.AddRect(toInt(l), toInt(t), toInt(r), toInt(b)); };
  // One solid piece of the front and, ahead of it, the speckles: near ones (k <= m)
  // with chance 2 in k, far ones with chance 1 in k; n draws a row or column.
  struct TCells {
    int64_t cell, step, n, m;
  };
  auto cellsFor = [alt](int64_t band) {
    // A band of 100 gives cell 5, step 2, n 20 and m 15. The minimum of 2 keeps step at 1 or more,
    // so the loops advance; a band of 0 gives n = 0, leaving just the solid piece.
    int64_t cell = std::max<int64_t>(alt ? band / 40 : band / 20, 2);
    return TCells{cell, cell / 2, band / cell, (3 * band) / (4 * cell)};
  };
  auto shows = [&Rng](int64_t k, int64_t m) {
    // For m = 15, k = 1 and 2 always show, k = 10 shows two times in ten and k = 16 once in
    // sixteen, so the speckles thin out away from the solid piece.
    int32_t r = Rng.Random(int32_t(k));
    return k <= m ? r <= 1 : r == 0;
  };
  if (RowMode != 0) {
    const TCells c = cellsFor(RowLength < Width ? W / 10 : 0);
    const int64_t RL = RowLength;
    // Rows start every half cell but are a full cell high, so speckles of neighbouring rows
    // overlap into uneven shapes.
    for (int64_t y = 0; y < H; y += c.step) {
      if (RowMode == 1) {
        add(W - RL, y, W, y + c.cell);
        for (int64_t k = c.n; k >= 1; --k)
          if (shows(k, c.m)) add(W - RL - k * c.cell, y, W - RL - (k - 1) * c.cell, y + c.cell);
      } else {
        add(0, y, RL, y + c.cell);
        // k counts cells away from the solid edge: with RL = 60 and cell = 5, k = 1 is 60..65,
        // touching it.
        for (int64_t k = c.n; k >= 1; --k)
          if (shows(k, c.m)) add(RL + (k - 1) * c.cell, y, RL + k * c.cell, y + c.cell);
      }
    }
  }
  if (ColumnMode != 0) {
    const TCells c = cellsFor(ColumnLength < Height ? H / 10 : 0);
    const int64_t CL = ColumnLength;
    for (int64_t x = 0; x < W; x += c.step) {
      if (ColumnMode == 1) {
        add(x, H - CL, x + c.cell, H);
        for (int64_t k = c.n; k >= 1; --k)
          if (shows(k, c.m)) add(x, H - CL - k * c.cell, x + c.cell, H - CL - (k - 1) * c.cell);
      } else {
        add(x, 0, x + c.cell, CL);
        for (int64_t k = c.n; k >= 1; --k)
          if (shows(k, c.m)) add(x, CL + (k - 1) * c.cell, x + c.cell, CL + k * c.cell);
      }
    }
  }
  return cr.CreateRegion();
}

// A fan polygon: the centre, then Count points along the arc. The points start at StartAngle and
// stop one step before EndAngle, so 0 to 90 degrees with Count 3 gives 0, 30 and 60. Without
// Direct each arc point is mirrored through the centre, which turns the pie by half a circle.
TRegion CreatePieRegion(int CenterX, int CenterY, int Radius, long double StartAngle, long double EndAngle, int Count,
                        bool Direct) {
  if (Count < 1) Count = 1;
  std::vector<TPoint> points(size_t(Count) + 1);
  points[0] = {CenterX, CenterY};
  const long double delta = (EndAngle - StartAngle) / Count;
  long double a = StartAngle;
  for (int i = 1; i <= Count; ++i) {
    const int64_t dx = int64_t(std::nearbyint(Radius * std::cos(a)));
    const int64_t dy = int64_t(std::nearbyint(Radius * std::sin(a)));
    points[size_t(i)] = Direct ? TPoint{toInt(CenterX + dx), toInt(CenterY + dy)}
                               : TPoint{toInt(CenterX - dx), toInt(CenterY - dy)};
    a += delta;
  }
  return CreatePolygonRgn(points, WINDING);
}

// Fills slots 0..Last with the numbers 0..Last, each once, in random order. Last is inclusive, and
// too large a value throws before anything is changed.
void BuildRandomOrder(TEffectContext& Ctx, int Last) {
  if (Last > 29) throw EPVException("Too large for random array");
  Ctx.Rng.Randomize();
  for (int i = 0; i <= Last; ++i) Ctx.RandomOrder[size_t(i)] = -1;
  for (int i = 0; i <= Last; ++i) {
    int r;
    // A slot is free while it holds -1, and a taken one is drawn again. At least one is free at
    // this point, so the search can end. For Last = 2, draws of 1, 1, 0, 2 give the order 1, 0, 2.
    do r = Ctx.Rng.Random(Last + 1);
    while (Ctx.RandomOrder[size_t(r)] != -1);
    Ctx.RandomOrder[size_t(r)] = i;
  }
}

int RandomOrderAt(const TEffectContext& Ctx, int Index) {
  // The check is against the whole array, not the Last of BuildRandomOrder, which leaves later
  // slots as they were.
  if (Index < 0 || Index >= int(Ctx.RandomOrder.size())) throw EPVException("Too large for random array");
  return Ctx.RandomOrder[size_t(Index)];
}

TBitmap CreateTextBitmap(const QString& Text, int Size, const QString& FontName, TColor FontColour,
                         TFontStyles Style, TColor BackColour, int Angle, bool Antialiased, bool CellHeight) {
  TBitmap bitmap;
  if (Size < 1 || Text.isEmpty()) return bitmap;
  // The canvas is attached while the bitmap is still null, because the text must be measured with
  // the chosen font before the bitmap's size is known.
  TCanvas canvas(bitmap);
  canvas.Font.Name = FontName;
  canvas.Font.Color = FontColour;
  canvas.Font.Style = Style;
  // A positive font height means the whole character cell, a negative one the character height
  // without internal leading.
  canvas.Font.Height = CellHeight ? Size : -Size;
  canvas.Font.Escapement = Angle * 10;
  canvas.Font.Antialiased = Antialiased;
  const QSize extent = canvas.TextExtent(Text);
  if (extent.isEmpty()) return bitmap;
  bitmap = QImage(extent, QImage::Format_RGB32);
  if (bitmap.isNull()) return bitmap;
  canvas.Brush.Color = BackColour;
  canvas.FillRect({0, 0, extent.width(), extent.height()});
  canvas.Brush.Style = bsClear;
  canvas.TextOut(0, 0, Text);
  return bitmap;
}

// Every pixel that differs from Colour belongs to the region, scaled to the target size and then
// moved by the offset. A bitmap entirely in Colour gives nullopt.
std::optional<TRegion> CreateRegionFromBitmapMask(const TBitmap& Bitmap, int OffsetX, int OffsetY, int TargetWidth,
                                                  int TargetHeight, TColor Colour) {
  const int w = Bitmap.width(), h = Bitmap.height();
  if (w <= 0 || h <= 0) return std::nullopt;
  const QImage img = Bitmap.format() == QImage::Format_RGB32 ? Bitmap : Bitmap.convertToFormat(QImage::Format_RGB32);
  const double sx = double(TargetWidth) / w, sy = double(TargetHeight) / h;
  const uint32_t key = ColorToRGB(Colour) & 0xFFFFFFu;
  TComplexRegion cr;
  // One rectangle per run of mask pixels, not one per pixel.
  auto addRun = [&](int start, int end, int y) {
    // Both ends of a run are scaled and truncated alike, so one pixel's end is the next one's
    // start and scaling opens no gaps. At sx = 2.5, pixels 1 up to 3 become 2..7.
    cr.AddRect(toInt(Trunc(start * sx) + OffsetX), toInt(Trunc(y * sy) + OffsetY), toInt(Trunc(end * sx) + OffsetX),
               toInt(Trunc((y + 1) * sy) + OffsetY));
  };
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    int x = 0;
    while (x < w) {
      if ((row[x] & 0xFFFFFFu) == key) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && (row[x] & 0xFFFFFFu) != key) ++x;
      addRun(start, x, y);
    }
  }
  return cr.CreateRegion();
}

QString WordRegionText(int Progress, int RangeStart, int RangeEnd, bool WholeWord) {
  const TPVWordTransitionParams& params = PVGlobalSettings().WordTransitionParams;
  // Letters are whole characters, so a character outside the basic plane is never split.
  QList<uint> letters = params.Word.toUcs4();
  int L = int(letters.size());
  // A word in double quotes is shown whole without them, whatever Progress and WholeWord say. The
  // length check stops a single quote character from counting as both.
  if (L > 1 && letters.front() == '"' && letters.back() == '"') {
    letters = letters.mid(1, L - 2);
    if (letters.isEmpty()) letters = {uint('X')};
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size());
  }
  auto text = [&](qsizetype from, qsizetype count) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()) + from, count);
  };
  if (WholeWord || L <= 1) return text(0, L);
  int index;
  if (Progress <= RangeStart) index = 1;
  else if (Progress >= RangeEnd) index = L;
  else {
    // Worked in extended precision, as the letter boundaries were.
    const long double share = (static_cast<long double>(Progress) - RangeStart) / (static_cast<long double>(RangeEnd) - RangeStart);
    // Five letters over 0..100 at progress 50 give 2.5, cut to 2, so the third letter. Here
    // RangeStart < Progress < RangeEnd holds, so the divisor cannot be zero.
    index = int(int64_t(share * L)) + 1;
  }
  index = std::clamp(index, 1, L);
  return text(index - 1, 1);
}

std::optional<TRegion> CreateWordRegion(const TRect& Rect, int Progress, int RangeStart, int RangeEnd, bool WholeWord,
                                        bool CellHeight) {
  TPVWordTransitionParams& params = PVGlobalSettings().WordTransitionParams;
  // The defaults go into the shared settings and stay there. They must be set before
  // WordRegionText, which reads the word from the same place.
  if (params.Word.isEmpty()) params.Word = QStringLiteral("A");
  if (params.FontName.isEmpty()) params.FontName = QStringLiteral("Arial");
  if (params.Quality < 10) params.Quality = 200;

  // A box without room for a pixel holds no word; the font code never sees it.
  if (Rect.Width() < 1 || Rect.Height() < 1) return std::nullopt;
  const QString text = WordRegionText(Progress, RangeStart, RangeEnd, WholeWord);
  // Quality caps the font height: a box 1000 high with Quality 200 is drawn at 200 and enlarged as
  // rectangles.
  const int size = std::min<int>(Rect.Height(), params.Quality);
  // Smoothing stays off because the mask takes every pixel that is not pure white; grey edge
  // pixels would thicken the letters.
  const TBitmap bitmap =
      CreateTextBitmap(text, size, params.FontName, clBlack, params.Style, clWhite, 0, false, CellHeight);
  if (bitmap.isNull()) return std::nullopt;
  const TRect fitted = GetImageRectWithinArea(bitmap.width(), bitmap.height(), Rect);
  const int h = fitted.Height();
  // The width follows from the fitted height and the bitmap's proportions: a 120 x 40 bitmap at
  // height 100 becomes 300 wide.
  return CreateRegionFromBitmapMask(bitmap, fitted.Left, fitted.Top,
                                    toInt(Round(double(bitmap.width()) / bitmap.height() * h)), h, clWhite);
}

}  // namespace lnv
