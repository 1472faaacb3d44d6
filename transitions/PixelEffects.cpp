// The engine's own pixel-buffer effects (1..30): blends, straight wipes, corner
// slides, pushes, random points and boxes, centre wipes and zooms. They read the
// shots and write the frame through the row tables, four bytes a pixel (blue,
// green, red, unused); the centre zooms and the edge lines go through the canvas.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Arith.h"
#include "imaging/Canvas.h"
#include "imaging/RowBands.h"
#include "transitions/GlobalSettings.h"
#include "transitions/PixelRows.h"
#include "transitions/TransitionEffects.h"

namespace lnv {

namespace {

constexpr TColor kEdgeRed = RGBColor(255, 0, 0);
constexpr TColor kEdgeGray = RGBColor(128, 128, 128);

// Copies the W x H block at (XSrc, YSrc) of Source to (X, Y) of the frame, both
// pictures Width x Height; whatever lies outside either picture is left out.
void CopyBlock(const TFrameOut& Out, const TLines& Source, int Width, int Height, int X, int Y, int W, int H, int XSrc,
               int YSrc) {
  int64_t l = X, t = Y, r = int64_t(X) + W, b = int64_t(Y) + H;
  const int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  l = std::max({l, int64_t(0), -dx});
  t = std::max({t, int64_t(0), -dy});
  r = std::min({r, int64_t(Width), Width - dx});
  b = std::min({b, int64_t(Height), Height - dy});
  if (r <= l || b <= t) return;
  const size_t pixels = size_t(r - l);
  ForEachRow(int(t), int(b), (r - l) * Out.Outputs() * PixelWork(pwCopy, int64_t(Width) * Height),
             [&](int y) { Out.Put(l, y, Source[size_t(y + dy)] + (l + dx) * 4, pixels); });
}

void CopyWhole(const TFrameOut& Out, const TLines& Source, int Width, int Height) {
  ForEachRow(0, Height, Width * Out.Outputs() * PixelWork(pwCopy, int64_t(Width) * Height),
             [&](int y) { Out.Put(0, y, Source[size_t(y)], size_t(Width)); });
}

// Row Y of Outer everywhere but inside Rect, a rectangle within the frame, and of
// Inner inside it when there is one.
void CopyAroundRow(const TFrameOut& Out, const TLines& Outer, const TLines* Inner, int Width, const TRect& Rect,
                   int Y) {
  const uchar* outer = Outer[size_t(Y)];
  if (Y < Rect.Top || Y >= Rect.Bottom) return Out.Put(0, Y, outer, size_t(Width));
  Out.Put(0, Y, outer, size_t(Rect.Left));
  if (Inner) Out.Put(Rect.Left, Y, (*Inner)[size_t(Y)] + size_t(Rect.Left) * 4, size_t(Rect.Width()));
  Out.Put(Rect.Right, Y, outer + size_t(Rect.Right) * 4, size_t(Width - Rect.Right));
}

// Frame pixels 0..Split-1 of every row from Left starting at LeftFrom, the rest
// from Right starting at RightFrom.
void HorizontalRuns(const TFrameOut& Out, int Width, int Height, int Split, const TLines& Left, int LeftFrom,
                    const TLines& Right, int RightFrom) {
  ForEachRow(0, Height, Width * Out.Outputs() * PixelWork(pwCopy, int64_t(Width) * Height), [&](int y) {
    Out.Put(0, y, Left[size_t(y)] + size_t(LeftFrom) * 4, size_t(Split));
    Out.Put(Split, y, Right[size_t(y)] + size_t(RightFrom) * 4, size_t(Width - Split));
  });
}

// Frame rows 0..Split-1 from Top starting at row TopFrom, the rest from Bottom
// starting at row BottomFrom.
void VerticalRuns(const TFrameOut& Out, int Width, int Height, int Split, const TLines& Top, int TopFrom,
                  const TLines& Bottom, int BottomFrom) {
  ForEachRow(0, Height, Width * Out.Outputs() * PixelWork(pwCopy, int64_t(Width) * Height), [&](int y) {
    if (y < Split) Out.Put(0, y, Top[size_t(TopFrom + y)], size_t(Width));
    else Out.Put(0, y, Bottom[size_t(BottomFrom + y - Split)], size_t(Width));
  });
}

// p / 1024 of a non-negative product.
constexpr int Shift10(int64_t p) { return int(p >> 10); }

// Round(q) of (Step x Count, an integer) x (Step / 180) / 1024: how many random
// points a row, or random boxes a frame, hold at this step.
int RandomCount(int Step, int64_t Count) {
  return int(Round(double(int64_t(Step) * Count) * (double(Step) / 180.0) / 1024.0));
}

}  // namespace

// Blends ------------------------------------------------------------------------

// The blends rewrite every pixel, so they also write the canvas the frame goes to
// and spare the engine its copy.

void TPVTransitionEffects::CrossDissolve(int Step) {
  fFrameCanvasDrawn =
      BlendFrame(fCurrentViewLines, fFrameCanvas, fSourceShotLines, &fTargetShotLines, 0, Step, fWidth, fHeight);
}

void TPVTransitionEffects::FadeOut(int Step) {
  const uint32_t background = ColorToPixel(RGBColor(fBackground.red(), fBackground.green(), fBackground.blue()));
  fFrameCanvasDrawn =
      BlendFrame(fCurrentViewLines, fFrameCanvas, fSourceShotLines, nullptr, background, Step, fWidth, fHeight);
}

void TPVTransitionEffects::FadeIn(int Step) {
  const uint32_t background = ColorToPixel(RGBColor(fBackground.red(), fBackground.green(), fBackground.blue()));
  fFrameCanvasDrawn =
      BlendFrame(fCurrentViewLines, fFrameCanvas, fTargetShotLines, nullptr, background, 1024 - Step, fWidth, fHeight);
}

void TPVTransitionEffects::FadeOutIn(int Step) {
  if (Step < 512) FadeOut(2 * Step);
  else FadeIn(2 * Step - 1024);
}

// Straight wipes ----------------------------------------------------------------

namespace {

void DrawEdge(TBitmap& Frame, int X1, int Y1, int X2, int Y2) {
  TCanvas canvas(Frame);
  if (PVGlobalSettings().TransitionsDrawAlternative) {
    canvas.Pen.Color = kEdgeGray;
    canvas.Pen.Width = 2;
  } else {
    canvas.Pen.Color = kEdgeRed;
    canvas.Pen.Width = 1;
  }
  canvas.MoveTo(X1, Y1);
  canvas.LineTo(X2, Y2);
}

}  // namespace

void TPVTransitionEffects::LeftRightEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const int x = Shift10(int64_t(Step) * fWidth);
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, 0, 0, x, fHeight, 0, 0);
  if (ShowEdge) DrawEdge(fCurrentView, x, 0, x, fHeight);
}

void TPVTransitionEffects::RightLeftEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  // Position and width are rounded each by itself, so their sum may fall a
  // column short of the right edge for a frame.
  const int x = int(Round(double(int64_t(1024 - Step) * fWidth) / 1024.0));
  const int w = int(Round(double(int64_t(Step) * fWidth) / 1024.0));
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, x, 0, w, fHeight, x, 0);
  if (ShowEdge) DrawEdge(fCurrentView, x, 0, x, fHeight);
}

void TPVTransitionEffects::UpDownEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const int y = int(Round(double(int64_t(Step) * fHeight) / 1024.0));
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, 0, 0, fWidth, y, 0, 0);
  if (ShowEdge) DrawEdge(fCurrentView, 0, y, fWidth, y);
}

void TPVTransitionEffects::DownUpEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const int y = int(Round(double(int64_t(1024 - Step) * fHeight) / 1024.0));
  const int h = int(Round(double(int64_t(Step) * fHeight) / 1024.0));
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, 0, y, fWidth, h, 0, y);
  if (ShowEdge) DrawEdge(fCurrentView, 0, y, fWidth, y);
}

// Corner slides: the whole target moves towards (0, 0) over the source, and each
// frame's target covers all of the one before.

namespace {

void SlideFromCorner(const TLines& Frame, const TLines& Source, const TLines& Target, int Width, int Height, int Step,
                     bool FirstFrame, bool FromRight, bool FromBottom) {
  const TFrameOut frame(Frame);
  if (FirstFrame) CopyWhole(frame, Source, Width, Height);
  const int dx = Shift10(int64_t(1024 - Step) * Width), dy = Shift10(int64_t(1024 - Step) * Height);
  CopyBlock(frame, Target, Width, Height, FromRight ? dx : -dx, FromBottom ? dy : -dy, Width, Height, 0, 0);
}

}  // namespace

void TPVTransitionEffects::FromUpLeft(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, false, false);
}

void TPVTransitionEffects::FromUpRight(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, true, false);
}

void TPVTransitionEffects::FromBottomLeft(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, false, true);
}

void TPVTransitionEffects::FromBottomRight(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, true, true);
}

// Pushes and slide-outs: every frame is rebuilt from two runs per row (or two
// runs of rows), straight onto the canvas as well.

void TPVTransitionEffects::MoveLeftRight1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fTargetShotLines, fWidth - b, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveLeftRight2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fTargetShotLines, 0, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveRightLeft1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(1024 - Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fSourceShotLines, fWidth - b, fTargetShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveRightLeft2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(1024 - Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fSourceShotLines, 0, fTargetShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveUpDown1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fTargetShotLines, fHeight - h, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveUpDown2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fTargetShotLines, 0, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveDownUp1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(1024 - Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fSourceShotLines, fHeight - h, fTargetShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveDownUp2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(1024 - Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fSourceShotLines, fHeight - h, fTargetShotLines, h);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

// Random points and boxes: fAccum1 holds the count already drawn, so each frame
// adds only what its step has beyond it, and a smaller step adds nothing.

void TPVTransitionEffects::RandomPoints(int Step) {
  if (Step == 0 || fFirstStep) {
    CopyWhole(TFrameOut(fCurrentViewLines), fSourceShotLines, fWidth, fHeight);
    // The frame holds no points any more; counting on from the old number would
    // leave the next frames short of the points their step asks for.
    fAccum1 = 0;
  }
  if (Step <= 0) return;
  const int n = RandomCount(Step, fWidth);
  const int d = n - fAccum1;
  fAccum1 = n;
  if (d <= 0) return;
  const int extra = PVGlobalSettings().TransitionsDrawAlternative ? 5 : 0;
  // With many points a row, nearly every cache line of the row is hit in random
  // order; fetching the next row ahead keeps the points from waiting on memory.
  const bool fetchAhead = int64_t(d) * (extra + 1) * 16 >= fWidth;
  // Every row draws d points: a band's rows start where the generator stands after
  // the rows above it, so the bands draw what one pass from the top draws.
  const TPVRandom start = fContext.Rng;
  const int64_t pixels = int64_t(fWidth) * fHeight;
  const int64_t rowWork = int64_t(d) * (PixelWork(pwScatter, pixels) + extra * PixelWork(pwCopy, pixels));
  ForRowBands(0, fHeight, rowWork, [&](TRowBand band) {
    TPVRandom rng = start;
    rng.Skip(uint64_t(band.Top) * uint64_t(d));
    for (int y = band.Top; y < band.Bottom; ++y) {
      uint32_t* dest = reinterpret_cast<uint32_t*>(fCurrentViewLines[size_t(y)]);
      const uint32_t* target = reinterpret_cast<const uint32_t*>(fTargetShotLines[size_t(y)]);
#if defined(__GNUC__)
      if (fetchAhead && y + 1 < fHeight)
        for (int x = 0; x < fWidth; x += 16) {
          __builtin_prefetch(fTargetShotLines[size_t(y) + 1] + x * 4, 0);
          __builtin_prefetch(fCurrentViewLines[size_t(y) + 1] + x * 4, 1);
        }
#endif
      for (int k = 0; k < d; ++k) {
        const int x = rng.Random(fWidth);
        const int last = std::min(x + extra, fWidth - 1);
        for (int i = x; i <= last; ++i) dest[i] = target[i];
      }
    }
  });
  fContext.Rng.Skip(uint64_t(fHeight) * uint64_t(d));
}

void TPVTransitionEffects::RandomBoxes(int Step) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0) {
    CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
    fAccum1 = 0;  // as for the random points
    return;
  }
  const int side = PVGlobalSettings().TransitionsDrawAlternative ? 16 : 8;
  const int64_t cells = int64_t(fWidth) * fHeight / (side * side);
  const int n = RandomCount(Step, cells);
  const int d = n - fAccum1;
  fAccum1 = n;
  if (d <= 0) return;
  // Both sizes sit on the 8-pixel grid, so the 16-pixel boxes overlap; whatever the
  // order, each pixel ends as the target's. The boxes are drawn band by band, found
  // by their row of the grid.
  const int gridRows = (fHeight + 7) / 8;
  const size_t count = size_t(d);
  std::vector<int> xs(count), ys(count), order(count), first(size_t(gridRows) + 1, 0);
  TPVRandom& rng = fContext.Rng;
  for (int k = 0; k < d; ++k) {
    xs[size_t(k)] = rng.Random(fWidth) & ~7;
    ys[size_t(k)] = rng.Random(fHeight) & ~7;
    ++first[size_t(ys[size_t(k)] / 8) + 1];
  }
  for (int g = 0; g < gridRows; ++g) first[size_t(g) + 1] += first[size_t(g)];
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (int k = 0; k < d; ++k) order[size_t(fill[size_t(ys[size_t(k)] / 8)]++)] = k;
  // A box's pixels come in short runs, each pixel about half a scattered one.
  const int64_t boxWork = int64_t(d) * side * side * PixelWork(pwScatter, int64_t(fWidth) * fHeight) / 2;
  ForRowBands(0, fHeight, std::max<int64_t>(1, boxWork / std::max(1, fHeight)), [&](TRowBand band) {
    const int g0 = std::max(0, (band.Top - side + 1) / 8), g1 = std::min(gridRows, (band.Bottom + 7) / 8);
    for (int i = first[size_t(g0)]; i < first[size_t(g1)]; ++i) {
      const int k = order[size_t(i)], x = xs[size_t(k)], y = ys[size_t(k)];
      const int top = std::max(y, band.Top), bottom = std::min({y + side, band.Bottom, fHeight});
      const int right = std::min(x + side, fWidth);
      for (int row = top; row < bottom; ++row)
        frame.Put(x, row, fTargetShotLines[size_t(row)] + size_t(x) * 4, size_t(right - x));
    }
  });
}

// Centre wipes and zooms ------------------------------------------------------

namespace {

// The rectangle centred on the frame whose size is Weight / 1024 of the frame's;
// it never reaches past the frame.
TRect CentredRect(int Weight, int Width, int Height) {
  const int hw = Width / 2, hh = Height / 2;
  const int dx = Shift10(int64_t(Weight) * hw), dy = Shift10(int64_t(Weight) * hh);
  const int w = Shift10(int64_t(Weight) * Width), h = Shift10(int64_t(Weight) * Height);
  return Bounds(hw - dx, hh - dy, w, h);
}

}  // namespace

void TPVTransitionEffects::Center1(int Step) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const TRect r = CentredRect(Step, fWidth, fHeight);
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, r.Left, r.Top, r.Width(), r.Height(), r.Left, r.Top);
}

// The two that shrink the source rebuild the whole frame: the target around the
// rectangle and the source inside it, straight onto the canvas as well.

void TPVTransitionEffects::Center2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const TRect r = CentredRect(1024 - Step, fWidth, fHeight);
  ForEachRow(0, fHeight, fWidth * out.Outputs() * PixelWork(pwCopy, int64_t(fWidth) * fHeight),
             [&](int y) { CopyAroundRow(out, fTargetShotLines, &fSourceShotLines, fWidth, r, y); });
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::CenterZoom1(int Step) {
  TRowSteps steps;
  if (Step == 0 || fFirstStep) {
    const TFrameOut frame(fCurrentViewLines);
    steps.Add(0, fHeight, fWidth * PixelWork(pwCopy, int64_t(fWidth) * fHeight), [this, frame](TRowBand band) {
      for (int y = band.Top; y < band.Bottom; ++y) frame.Put(0, y, fSourceShotLines[size_t(y)], size_t(fWidth));
    });
  }
  const TRect r = CentredRect(Step, fWidth, fHeight);
  TCanvas canvas(fCurrentView);
  canvas.DrawInSteps(&steps);
  canvas.SetStretchBltMode(smHalftone);
  canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), fTargetShot, 0, 0, fWidth, fHeight);
  DrawFrameSteps(steps);
}

void TPVTransitionEffects::CenterZoom2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const TRect r = CentredRect(1024 - Step, fWidth, fHeight);
  TRowSteps steps;
  const int64_t copyWork = PixelWork(pwCopy, int64_t(fWidth) * fHeight);
  steps.Add(0, fHeight, fWidth * out.Outputs() * copyWork, [&](TRowBand band) {
    for (int y = band.Top; y < band.Bottom; ++y) CopyAroundRow(out, fTargetShotLines, nullptr, fWidth, r, y);
  });
  if (r.Width() > 0 && r.Height() > 0) {
    // The stretch fills every pixel of the rectangle, the whole source being there.
    TCanvas canvas(fCurrentView);
    canvas.DrawInSteps(&steps);
    canvas.SetStretchBltMode(smHalftone);
    canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), fSourceShot, 0, 0, fWidth, fHeight);
    steps.Add(r.Top, r.Bottom, r.Width() * copyWork, [&](TRowBand band) {
      for (int y = band.Top; y < band.Bottom; ++y) out.FrameRowToCanvas(y, r.Left, r.Right);
    });
  }
  steps.Draw();
  fFrameCanvasDrawn = out.CanvasDrawn();
}

}  // namespace lnv
