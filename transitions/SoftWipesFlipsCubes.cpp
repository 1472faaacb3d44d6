// The engine's own soft wipes, page flips and cube rotations (186-189, 215-222,
// 237-240). The soft wipes blend the shots row by row; the flips and cubes squeeze
// halves or whole pictures onto the frame, flat or in perspective, and shade the
// turning faces towards the background colour.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Arith.h"
#include "imaging/Canvas.h"
#include "imaging/RowBands.h"
#include "transitions/GlobalSettings.h"
#include "transitions/PixelRows.h"
#include "transitions/RegionToolkit.h"
#include "transitions/TransitionEffects.h"

namespace lnv {

namespace {

bool Alternative() { return PVGlobalSettings().TransitionsDrawAlternative; }

TColor ToColor(const QColor& Colour) { return RGBColor(Colour.red(), Colour.green(), Colour.blue()); }

// The blend weight of the second picture at Position, behind a front that moves
// along with a soft edge of Edge pixels. Below 8 (or 4) pixels the edge has no
// width and the front is a hard cut.
int SoftEdgeWeight(int Front, int Position, int Edge) {
  if (Position > Front) return 0;
  if (Edge <= 0) return Position < Front ? 1024 : 0;
  return std::min(1024, MulDiv(1024, Front - Position, Edge));
}

// A read-only view of the columns [Left, Right) of a picture, sharing its pixels.
TBitmap Columns(const TBitmap& Picture, int Left, int Right) {
  if (Right <= Left || Picture.isNull()) return TBitmap();
  return TBitmap(Picture.constBits() + size_t(Left) * 4, Right - Left, Picture.height(), Picture.bytesPerLine(),
                 QImage::Format_RGB32);
}

// The faces of a cube in perspective cover the frame but for the Margin rows at
// its top and bottom (or columns at its sides), where the background shows.
void FillCubeMargins(TCanvas& Canvas, TColor Background, bool Rows, int Margin) {
  const int W = Canvas.Width(), H = Canvas.Height();
  Canvas.Brush.Color = Background;
  if (Rows) {
    Canvas.FillRect(Rect(0, 0, W, Margin));
    Canvas.FillRect(Rect(0, H - Margin, W, H));
  } else {
    Canvas.FillRect(Rect(0, 0, Margin, H));
    Canvas.FillRect(Rect(W - Margin, 0, W, H));
  }
}

// Columns [Left, Right) of every row of Picture onto the same columns of the frame
// (Width wide), as a step. The rows are copied by the vector copy: the library's
// copy slows down badly on rows that lie a few bytes apart modulo 4 KiB, as the
// shots and the frame do.
void CopyColumns(TRowSteps& Steps, const TLines& Frame, const TLines& Picture, int Width, int Left, int Right) {
  if (Right <= Left) return;
  const int64_t rowWork = (Right - Left) * PixelWork(pwCopy, int64_t(Width) * int64_t(Frame.size()));
  Steps.Add(0, int(Frame.size()), rowWork, [&Frame, &Picture, Left, Right](TRowBand band) {
    for (int y = band.Top; y < band.Bottom; ++y)
      CopyPixels(Frame[size_t(y)] + size_t(Left) * 4, Picture[size_t(y)] + size_t(Left) * 4, size_t(Right - Left));
  });
}

void Perspective(TCanvas& Canvas, const TBitmap& Source, TPoint TopLeft, TPoint TopRight, TPoint BottomRight,
                 TPoint BottomLeft) {
  const TPoint corners[4] = {TopLeft, TopRight, BottomRight, BottomLeft};
  Canvas.PerspectiveTransform(Source, corners);
}

}  // namespace

// Soft wipes ---------------------------------------------------------------------
// Every pixel is rewritten, straight onto the canvas as well.

void TPVTransitionEffects::SoftWipeHorizontalEx(int Step, bool FromLeft) {
  const int W = fWidth, H = fHeight;
  const int edge = Alternative() ? W / 4 : W / 8;
  const int front = MulDiv(edge + W, FromLeft ? Step : 1024 - Step, 1024);
  // The weights fall from left to right: whole, the ramp, none. One table a frame
  // gives the same bytes as a division a pixel.
  std::vector<uint16_t> weights(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) weights[size_t(x)] = uint16_t(SoftEdgeWeight(front, x, edge));
  const int rampBegin = int(std::find_if(weights.begin(), weights.end(), [](uint16_t w) { return w < 1024; }) -
                            weights.begin());
  const int rampEnd = int(std::find(weights.begin() + rampBegin, weights.end(), uint16_t(0)) - weights.begin());
  // From the left the target comes in; from the right the source retreats.
  const TLines& a = FromLeft ? fSourceShotLines : fTargetShotLines;
  const TLines& b = FromLeft ? fTargetShotLines : fSourceShotLines;
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  ForEachRow(0, H, W * out.Outputs() * PixelWork(pwBlend, int64_t(W) * H), [&](int y) {
    out.Put(0, y, b[size_t(y)], size_t(rampBegin));
    const size_t at = size_t(rampBegin) * 4;
    uchar* canvas = out.CanvasRow(y);
    BlendRowByColumn(out.Row(y) + at, canvas ? canvas + at : nullptr, a[size_t(y)] + at, b[size_t(y)] + at,
                     weights.data() + rampBegin, rampEnd - rampBegin);
    out.Put(rampEnd, y, a[size_t(y)] + size_t(rampEnd) * 4, size_t(W - rampEnd));
  });
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::SoftWipeFromLeft(int Step) { SoftWipeHorizontalEx(Step, true); }
void TPVTransitionEffects::SoftWipeFromRight(int Step) { SoftWipeHorizontalEx(Step, false); }

void TPVTransitionEffects::SoftWipeVerticalEx(int Step, bool FromTop) {
  const int W = fWidth, H = fHeight;
  const int edge = Alternative() ? H / 4 : H / 8;
  const int front = MulDiv(edge + H, FromTop ? Step : 1024 - Step, 1024);
  const TLines& a = FromTop ? fSourceShotLines : fTargetShotLines;
  const TLines& b = FromTop ? fTargetShotLines : fSourceShotLines;
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  ForEachRow(0, H, W * out.Outputs() * PixelWork(pwBlend, int64_t(W) * H), [&](int y) {
    BlendRow(out.Row(y), out.CanvasRow(y), a[size_t(y)], b[size_t(y)], false, SoftEdgeWeight(front, y, edge), W);
  });
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::SoftWipeFromTop(int Step) { SoftWipeVerticalEx(Step, true); }
void TPVTransitionEffects::SoftWipeFromBottom(int Step) { SoftWipeVerticalEx(Step, false); }

// Page flips ---------------------------------------------------------------------
// The halves are [0, hw) and [hw, W): with an odd width the right half is the
// wider one and reaches the last column.

void TPVTransitionEffects::PageFlipEffect(int Step, bool RightPage) {
  TRowSteps steps;
  TCanvas canvas(fCurrentView);
  canvas.DrawInSteps(&steps);
  const int W = fCurrentView.width(), H = fCurrentView.height(), hw = W / 2, rw = W - hw;
  if (Step == 0 || fFirstStep) CopyColumns(steps, fCurrentViewLines, fSourceShotLines, W, 0, W);
  if (Step == 0) return DrawFrameSteps(steps);
  canvas.SetStretchBltMode(smHalftone);
  const bool shade = !Alternative();
  // A squeezed width below 0 draws nothing; a negative width would mirror.
  auto squeeze = [&](int X, int Width, const TBitmap& Picture, int Left, int Columns) {
    if (Width > 0) canvas.StretchBlt(X, 0, Width, H, Picture, Left, 0, Columns, H);
  };
  if (RightPage) {
    CopyColumns(steps, fCurrentViewLines, fTargetShotLines, W, hw, W);
    if (Step <= 512) {
      const int b = MulDiv(W, 512 - Step, 1024);
      squeeze(hw, b, fSourceShot, hw, rw);
      if (shade) PageFlipDarkenEdges(steps, hw + b, Step, true);
    } else {
      const int b = MulDiv(W, Step - 512, 512) / 2;
      // Undoes the shading the frame before left on this half.
      if (shade) CopyColumns(steps, fCurrentViewLines, fSourceShotLines, W, 0, hw);
      squeeze(hw - b, b, fTargetShot, 0, hw);
      if (shade) PageFlipDarkenEdges(steps, hw - b, Step, true);
    }
  } else {
    CopyColumns(steps, fCurrentViewLines, fTargetShotLines, W, 0, hw);
    if (Step <= 512) {
      const int c = MulDiv(W, Step, 1024);
      squeeze(c, hw - c, fSourceShot, 0, hw);
      if (shade) PageFlipDarkenEdges(steps, c, Step, false);
    } else {
      const int b = MulDiv(W, Step - 512, 512) / 2;
      CopyColumns(steps, fCurrentViewLines, fSourceShotLines, W, hw, W);
      squeeze(hw, b, fTargetShot, hw, rw);
      if (shade) PageFlipDarkenEdges(steps, hw + b, Step, false);
    }
  }
  DrawFrameSteps(steps);
}

void TPVTransitionEffects::PageFlipEffect3D(int Step, bool RightPage) {
  const int W = fCurrentView.width(), H = fCurrentView.height(), hw = W / 2;
  TRowSteps steps;
  TCanvas canvas(fCurrentView);
  canvas.DrawInSteps(&steps);
  if (Step == 0 || fFirstStep) CopyColumns(steps, fCurrentViewLines, fSourceShotLines, W, 0, W);
  if (Step == 0) return DrawFrameSteps(steps);
  const int v = Step <= 512 ? Step : 1024 - Step;
  const int k = MulDiv(H, v, 5120), kh = k / 2;
  const TColor background = ToColor(fBackground);
  canvas.Brush.Color = background;
  if (kh < hw && W - kh > hw) {
    // The pages lying still cover all but k rows at the top and the bottom and kh
    // columns at the sides.
    canvas.FillRect(Rect(0, 0, W, k));
    canvas.FillRect(Rect(0, H - k, W, H));
    canvas.FillRect(Rect(0, k, kh, H - k));
    canvas.FillRect(Rect(W - kh, k, W, H - k));
  } else {
    canvas.FillRect(Rect(0, 0, W, H));
  }
  canvas.SetStretchBltMode(smHalftone);
  // The half pictures share the shots' pixels.
  const TBitmap sourceLeft = Columns(fSourceShot, 0, hw), sourceRight = Columns(fSourceShot, hw, W);
  const TBitmap targetLeft = Columns(fTargetShot, 0, hw), targetRight = Columns(fTargetShot, hw, W);
  int fold;
  if (RightPage) {
    Perspective(canvas, sourceLeft, {kh, kh}, {hw, k}, {hw, H - k}, {kh, H - kh});
    Perspective(canvas, targetRight, {hw, k}, {W - kh, kh}, {W - kh, H - kh}, {hw, H - k});
    if (Step <= 512) {
      const int b = MulDiv(W, 512 - Step, 1024);
      Perspective(canvas, sourceRight, {hw, k}, {hw + b, 0}, {hw + b, H}, {hw, H - k});
      fold = hw + b;
    } else {
      const int b = MulDiv(W, Step - 512, 512) / 2;
      Perspective(canvas, targetLeft, {hw - b, 0}, {hw, k}, {hw, H - k}, {hw - b, H});
      fold = hw - b;
    }
  } else {
    Perspective(canvas, targetLeft, {kh, 0}, {hw, k}, {hw, H - k}, {kh, H});
    Perspective(canvas, sourceRight, {hw, k}, {W - kh, 0}, {W - kh, H}, {hw, H - k});
    if (Step <= 512) {
      const int c = MulDiv(W, Step, 1024);
      Perspective(canvas, sourceLeft, {c, 0}, {hw, k}, {hw, H - k}, {c, H});
      fold = c;
    } else {
      const int b = MulDiv(W, Step - 512, 512) / 2;
      Perspective(canvas, targetRight, {hw, k}, {hw + b, 0}, {hw + b, H}, {hw, H - k});
      fold = hw + b;
    }
  }
  PageFlipDarkenEdges(steps, fold, Step, RightPage);
  if (!Alternative()) AlphaBlendSolidRect(canvas, Bounds(hw, 0, 1, H), background, uint8_t(MulDiv(v, 255, 1024)));
  DrawFrameSteps(steps);
}

void TPVTransitionEffects::PageFlipDarkenEdges(TRowSteps& Steps, int X, int Step, bool RightPage) {
  const int W = fCurrentView.width(), H = fCurrentView.height();
  const int v = Step < 512 ? Step : 1024 - Step;
  const int factor = std::min(1024, v + 512);
  // The shaded columns: beyond the fold before the middle of the turn, before it
  // after; the left page's flip shades the others, the fold included.
  int from, to;
  if (Step < 512) {
    from = RightPage ? X + 1 : 0;
    to = RightPage ? W : X + 1;
  } else {
    from = RightPage ? 0 : X;
    to = RightPage ? X : W;
  }
  from = std::clamp(from, 0, W);
  to = std::clamp(to, 0, W);
  if (to > from && factor < 1024) {
    const uint32_t colour = ColorToPixel(ToColor(fBackground));
    const int64_t rowWork = (to - from) * PixelWork(pwBlend, int64_t(W) * H);
    Steps.Add(0, H, rowWork, [lines = &fCurrentViewLines, from, to, colour, factor](TRowBand band) {
      for (int y = band.Top; y < band.Bottom; ++y)
        ShadeRow((*lines)[size_t(y)] + size_t(from) * 4, nullptr, colour, factor, to - from);
    });
  }
  TCanvas canvas(fCurrentView);
  canvas.DrawInSteps(&Steps);
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.MoveTo(X, 0);
  canvas.LineTo(X, H);
}

// Cube rotations -----------------------------------------------------------------

namespace {

// Draws the two faces of a cube turned by Step: the target's face comes in from
// the left (or the top) when FromStart is set, else from the right (bottom), and
// the picture before the split is the target's face exactly then. Flat, each whole
// picture is squeezed into its face; in perspective, the far edge of each face is
// shortened at both ends by up to a quarter of its length. Gives the split.
int DrawCubeFaces(TRowSteps& Steps, TBitmap& Frame, const TBitmap& Source, const TBitmap& Target, TColor Background,
                  bool Vertical, bool FromStart, bool InPerspective, int Step) {
  const int W = Frame.width(), H = Frame.height();
  // Where the faces meet, worked out on the longer side.
  const int along = Vertical ? H : W, across = Vertical ? W : H;
  const bool alongIsLonger = Vertical ? H > W : W >= H;
  const int fromStart =
      alongIsLonger ? MulDiv(along, Step, 1024) : MulDiv(MulDiv(across, Step, 1024), along, across);
  const int split = FromStart ? fromStart : along - fromStart;
  const TBitmap& first = FromStart ? Target : Source;
  const TBitmap& second = FromStart ? Source : Target;
  TCanvas canvas(Frame);
  canvas.DrawInSteps(&Steps);
  if (!InPerspective) {
    canvas.SetStretchBltMode(smHalftone);
    if (Vertical) {
      canvas.StretchBlt(0, 0, W, split, first, 0, 0, W, H);
      canvas.StretchBlt(0, split, W, H - split, second, 0, 0, W, H);
    } else {
      canvas.StretchBlt(0, 0, split, H, first, 0, 0, W, H);
      canvas.StretchBlt(split, 0, W - split, H, second, 0, 0, W, H);
    }
    return split;
  }
  // The target's far edge is shortened by t / 4096 of its length, the source's by s / 4096.
  const int targetInset = MulDiv(across, 1024 - Step, 4096), sourceInset = MulDiv(across, Step, 4096);
  const int i1 = FromStart ? targetInset : sourceInset, i2 = FromStart ? sourceInset : targetInset;
  FillCubeMargins(canvas, Background, !Vertical, std::max(i1, i2));
  canvas.SetStretchBltMode(smHalftone);
  if (Vertical) {
    Perspective(canvas, first, {i1, 0}, {W - i1, 0}, {W, split}, {0, split});
    Perspective(canvas, second, {0, split}, {W, split}, {W - i2, H}, {i2, H});
  } else {
    Perspective(canvas, first, {0, i1}, {split, 0}, {split, H}, {0, H - i1});
    Perspective(canvas, second, {split, 0}, {W, i2}, {W, H - i2}, {split, H});
  }
  return split;
}

}  // namespace

void TPVTransitionEffects::CubeRotate(bool Vertical, bool FromStart, bool InPerspective, int Step) {
  TRowSteps steps;
  const int split = DrawCubeFaces(steps, fCurrentView, fSourceShot, fTargetShot, ToColor(fBackground), Vertical,
                                  FromStart, InPerspective, Step);
  if (!Alternative()) CubeRotateDarkenEdges(steps, Vertical, FromStart, split, Step);
  DrawFrameSteps(steps);
}

void TPVTransitionEffects::CubeRotateFromLeft(int Step) { CubeRotate(false, true, false, Step); }
void TPVTransitionEffects::CubeRotateFromRight(int Step) { CubeRotate(false, false, false, Step); }
void TPVTransitionEffects::CubeRotateFromTop(int Step) { CubeRotate(true, true, false, Step); }
void TPVTransitionEffects::CubeRotateFromBottom(int Step) { CubeRotate(true, false, false, Step); }
void TPVTransitionEffects::CubeRotateFromLeft3D(int Step) { CubeRotate(false, true, true, Step); }
void TPVTransitionEffects::CubeRotateFromRight3D(int Step) { CubeRotate(false, false, true, Step); }
void TPVTransitionEffects::CubeRotateFromTop3D(int Step) { CubeRotate(true, true, true, Step); }
void TPVTransitionEffects::CubeRotateFromBottom3D(int Step) { CubeRotate(true, false, true, Step); }

// The face turning in starts three quarters shaded and ends unshaded; the face
// turning away goes the other way. Every pixel is rewritten here, so the rows go
// straight onto the canvas as well.
void TPVTransitionEffects::CubeRotateDarkenEdges(TRowSteps& Steps, bool Vertical, bool TargetFirst, int Split,
                                                 int Step) {
  const int W = fCurrentView.width(), H = fCurrentView.height();
  const int fa = std::min(1024, Step + 257), fb = std::min(1024, 1024 - Step + 257);
  const int before = TargetFirst ? fa : fb, after = TargetFirst ? fb : fa;
  const uint32_t colour = ColorToPixel(ToColor(fBackground));
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int split = std::clamp(Split, 0, Vertical ? H : W);
  Steps.Add(0, H, W * out.Outputs() * PixelWork(pwBlend, int64_t(W) * H), [=](TRowBand band) {
    for (int y = band.Top; y < band.Bottom; ++y) {
      uchar* row = out.Row(y);
      uchar* canvas = out.CanvasRow(y);
      if (Vertical) {
        ShadeRow(row, canvas, colour, y < split ? before : after, W);
      } else {
        ShadeRow(row, canvas, colour, before, split);
        ShadeRow(row + size_t(split) * 4, canvas ? canvas + size_t(split) * 4 : nullptr, colour, after, W - split);
      }
    }
  });
  fFrameCanvasDrawn = out.CanvasDrawn();
}

}  // namespace lnv
