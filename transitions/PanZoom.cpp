// The pan-zoom effect: a camera move over the full image, from the start
// rectangle at step 0 to the end rectangle at step 1024, and the start and end
// rectangles of its 46 layouts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Arith.h"
#include "imaging/Canvas.h"
#include "imaging/PVView.h"
#include "imaging/RowBands.h"
#include "transitions/BitmapCopy.h"
#include "transitions/GlobalSettings.h"
#include "transitions/PixelRows.h"
#include "transitions/TransitionEffects.h"

namespace lnv {

namespace {

// The nearest-pixel scaling of a rectangle of the image onto Width x Height
// pixels: each pixel shows the source pixel under its centre.
class TNearestScale {
 public:
  TNearestScale(const TBitmap& Image, const TRect& From, int Width, int Height) {
    const QImage::Format format = Image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
      fHolder = Image.convertToFormat(QImage::Format_RGB32);
    fImage = fHolder.isNull() ? &Image : &fHolder;
    Indices(fColumns, From.Left, From.Width(), Width);
    Indices(fRows, From.Top, From.Height(), Height);
  }
  // Row Y of the scaled rectangle into Dest.
  void Row(int Y, uint32_t* Dest) const {
    GatherPixels(Dest, reinterpret_cast<const uint32_t*>(fImage->constScanLine(fRows[size_t(Y)])), fImage->width(),
                 fColumns.data(), int(fColumns.size()));
  }

 private:
  static void Indices(std::vector<int32_t>& Out, int First, int Source, int Count) {
    Out.resize(size_t(Count));
    for (int k = 0; k < Count; ++k)
      Out[size_t(k)] = First + int32_t((int64_t(2 * k + 1) * Source) / (int64_t(2) * Count));
  }

  QImage fHolder;
  const TBitmap* fImage;
  std::vector<int32_t> fColumns, fRows;
};

// One edge between its start and end value.
int64_t Interpolate(int Start, int End, int Step) {
  return Trunc(double(Start) - Step * ((double(Start) - double(End)) / 1024.0));
}

}  // namespace

void TPVTransitionEffects::PaintPanZoomBackground(TBitmap& Frame) {
  TCanvas canvas(Frame);
  if (fOwner) {
    fOwner->DrawBackgroundToCanvas(canvas, -1, -1);
    return;
  }
  canvas.Brush.Color = RGBColor(fBackground.red(), fBackground.green(), fBackground.blue());
  canvas.FillRect(Rect(0, 0, Frame.width(), Frame.height()));
}

void TPVTransitionEffects::PanZoom(int Step) {
  const int W = fWidth, H = fHeight;
  const bool first = Step == 0 || fFirstStep;
  const bool smooth = !first && fSmoothing >= 1 && fSmoothing <= 254;

  const TBitmap* image = fFullImage && !fFullImage->isNull() ? fFullImage : nullptr;
  const int64_t iw = image ? image->width() : 0, ih = image ? image->height() : 0;
  int64_t x = Interpolate(fStartRect.Left, fEndRect.Left, Step);
  int64_t y = Interpolate(fStartRect.Top, fEndRect.Top, Step);
  int64_t w = Interpolate(fStartRect.Right, fEndRect.Right, Step) - x;
  int64_t h = Interpolate(fStartRect.Bottom, fEndRect.Bottom, Step) - y;
  bool clamped = false;
  auto clampAxis = [&clamped](int64_t& pos, int64_t& size, int64_t limit) {
    if (pos < 0) {
      pos = 0;
      clamped = true;
    }
    if (size > limit) {
      size = limit;
      clamped = true;
    }
    if (pos + size > limit) {
      pos = limit - size;
      clamped = true;
    }
  };
  clampAxis(x, w, iw);
  clampAxis(y, h, ih);
  // What of the image goes where; both stay empty when there is nothing to show.
  TRect from, to;
  if (image && w > 0 && h > 0) {
    to = clamped ? GetImageRectWithinArea(int(w), int(h), Rect(0, 0, W, H)) : Rect(0, 0, W, H);
    if (first || fMinLeft == 0 || fMaxRight == 0 || clamped) {  // ResetPanZoomLimits
      fMinLeft = fMaxLeft = int(x);
      fMinTop = fMaxTop = int(y);
      fMinRight = fMaxRight = int(x + w);
      fMinBottom = fMaxBottom = int(y + h);
    }
    // No edge moves back against its way from start to end.
    const int64_t l = fStartRect.Left > fEndRect.Left ? std::min<int64_t>(fMinLeft, x) : std::max<int64_t>(fMaxLeft, x);
    const int64_t t = fStartRect.Top > fEndRect.Top ? std::min<int64_t>(fMinTop, y) : std::max<int64_t>(fMaxTop, y);
    const int64_t r =
        fStartRect.Right > fEndRect.Right ? std::min<int64_t>(fMinRight, l + w) : std::max<int64_t>(fMaxRight, l + w);
    const int64_t b = fStartRect.Bottom > fEndRect.Bottom ? std::min<int64_t>(fMinBottom, t + h)
                                                          : std::max<int64_t>(fMaxBottom, t + h);
    // Held edges can reach a column or row past the image; only what exists is read.
    from = Rect(int(std::clamp<int64_t>(l, 0, iw)), int(std::clamp<int64_t>(t, 0, ih)),
                int(std::clamp<int64_t>(r, 0, iw)), int(std::clamp<int64_t>(b, 0, ih)));
    // UpdatePanZoomLimits
    fMinLeft = int(std::min<int64_t>(fMinLeft, l));
    fMaxLeft = int(std::max<int64_t>(fMaxLeft, l));
    fMinTop = int(std::min<int64_t>(fMinTop, t));
    fMaxTop = int(std::max<int64_t>(fMaxTop, t));
    fMinRight = int(std::min<int64_t>(fMinRight, r));
    fMaxRight = int(std::max<int64_t>(fMaxRight, r));
    fMinBottom = int(std::min<int64_t>(fMinBottom, b));
    fMaxBottom = int(std::max<int64_t>(fMaxBottom, b));
  }
  const bool shown = !from.IsEmpty() && !to.IsEmpty();
  const bool nearest = PVGlobalSettings().PanZoomQualityFilter == rfNone;
  // Every pixel is new, so the frame goes straight onto the canvas as well, row by
  // row while it is at hand.
  const TFrameOut frame(fCurrentViewLines, fFrameCanvas);
  const uint8_t alpha = uint8_t(fSmoothing);
  const int64_t pixels = int64_t(W) * H;
  if (shown && !clamped && nearest) {
    // The image fills the frame: each row is scaled, laid over the frame's row
    // when smoothing, and never needs a whole rendering of its own.
    const TNearestScale scale(*image, from, W, H);
    ForRowBands(0, H, W * (PixelWork(pwGather, pixels) + PixelWork(smooth ? pwBlend : pwCopy, pixels)),
                [&](TRowBand band) {
      std::vector<uint32_t> line(smooth ? size_t(W) : 0);
      for (int row = band.Top; row < band.Bottom; ++row) {
        auto* frameRow = reinterpret_cast<uint32_t*>(frame.Row(row));
        if (smooth) {
          scale.Row(row, line.data());
          AlphaBlendRow(frameRow, reinterpret_cast<uint32_t*>(frame.CanvasRow(row)), line.data(), W, alpha);
        } else {
          scale.Row(row, frameRow);
          frame.FrameRowToCanvas(row, 0, W);
        }
      }
    });
  } else {
    // Fitted over the background, or through the filter: rendered whole first, into
    // a picture kept from frame to frame when it is to be laid over the last frame.
    if (smooth) ResizeBitmap(fPanZoomBuffer, W, H);
    TBitmap& out = smooth ? fPanZoomBuffer : fCurrentView;
    if (!shown || clamped) PaintPanZoomBackground(out);
    if (shown && nearest) {
      const TNearestScale scale(*image, from, to.Width(), to.Height());
      uchar* bits = out.bits();
      const qsizetype stride = out.bytesPerLine();
      ForEachRow(to.Top, to.Bottom, to.Width() * PixelWork(pwGather, pixels), [&](int row) {
        scale.Row(row - to.Top, reinterpret_cast<uint32_t*>(bits + row * stride) + to.Left);
      });
    } else if (shown) {
      TCanvas canvas(out);
      canvas.SetStretchBltMode(smHalftone);
      canvas.StretchBlt(to.Left, to.Top, to.Width(), to.Height(), *image, from.Left, from.Top, from.Width(),
                        from.Height());
    }
    const uchar* buffer = fPanZoomBuffer.constBits();
    const qsizetype bufferStride = fPanZoomBuffer.bytesPerLine();
    ForEachRow(0, H, W * PixelWork(smooth ? pwBlend : pwCopy, pixels), [&](int row) {
      if (smooth)
        AlphaBlendRow(reinterpret_cast<uint32_t*>(frame.Row(row)), reinterpret_cast<uint32_t*>(frame.CanvasRow(row)),
                      reinterpret_cast<const uint32_t*>(buffer + row * bufferStride), W, alpha);
      else
        frame.FrameRowToCanvas(row, 0, W);
    });
  }
  fFrameCanvasDrawn = frame.CanvasDrawn();
}
// Layouts --------------------------------------------------------------------------

namespace {

enum TAnchor { aTopLeft, aTop, aTopRight, aLeft, aCentre, aRight, aBottomLeft, aBottom, aBottomRight };

// The working area of the image and the largest rectangle of the view's aspect
// ratio inside it.
struct TPanZoomArea {
  int Left = 2, Top = 2, Width = 0, Height = 0;
  int FitWidth = 0, FitHeight = 0;
  int Zoom = 20;

  TRect Anchor(TAnchor A, int W, int H) const {
    const int column = int(A) % 3, row = int(A) / 3;
    const int x = column == 0 ? Left : column == 2 ? Left + Width - W : Left + (Width - W) / 2;
    const int y = row == 0 ? Top : row == 2 ? Top + Height - H : Top + (Height - H) / 2;
    return Rect(x, y, x + W, y + H);
  }
  TRect Fit(TAnchor A) const { return Anchor(A, FitWidth, FitHeight); }
  TRect ZoomedFit(TAnchor A) const {
    return Anchor(A, MulDiv(FitWidth, 100 - Zoom, 100), MulDiv(FitHeight, 100 - Zoom, 100));
  }
  TRect Whole() const { return Anchor(aCentre, Width, Height); }
  TRect ZoomedWhole(TAnchor A) const {
    return Anchor(A, MulDiv(Width, 100 - Zoom, 100), MulDiv(Height, 100 - Zoom, 100));
  }
};

}  // namespace

void GetPanZoomEffectStartEndRects(int ViewWidth, int ViewHeight, int ImageWidth, int ImageHeight,
                                   TPVPanZoomType PanZoomEffect, int ZoomAmount, TRect& StartRect, TRect& EndRect) {
  const int layout = int(PanZoomEffect);
  if (layout >= PVPanZoomTypeCount) return;
  // Too small an image has no working area, and a view without size no aspect
  // ratio: the rectangles stay as they were.
  if (ImageWidth < 7 || ImageHeight < 7 || ViewWidth <= 0 || ViewHeight <= 0) return;
  TPanZoomArea area;
  area.Width = ImageWidth - 6;
  area.Height = ImageHeight - 6;
  area.Zoom = ZoomAmount < 2 ? 20 : std::min(ZoomAmount, 99);
  const double aw = area.Width, ah = area.Height, vw = ViewWidth, vh = ViewHeight;
  const bool ratiosMatch = std::fabs(aw / ah - vw / vh) <= 0.01;
  const bool portrait = ImageWidth < ImageHeight;
  const bool spareWidth = aw / vw >= ah / vh;
  if (spareWidth) {
    area.FitHeight = area.Height;
    area.FitWidth = Round32(ah * vw / vh);
  } else {
    area.FitWidth = area.Width;
    area.FitHeight = Round32(aw * vh / vw);
  }
  // The straight pans 12 to 17: along the image's longer side when the ratios
  // match, else along the side the fitted rectangle has room on.
  auto pan = [&](TAnchor Horizontal, TAnchor Vertical) {
    if (ratiosMatch) return area.ZoomedFit(portrait ? Vertical : Horizontal);
    return area.Fit(spareWidth ? Horizontal : Vertical);
  };
  // Each layout below 46 is the first of a pair or the second, which exchanges
  // the first one's start and end.
  static constexpr int kFirstOfPair[46] = {0,  1,  1,  0,  4,  5,  6,  7,  4,  5,  6,  7,  12, 13, 14, 12,
                                           13, 14, 18, 19, 20, 21, 22, 18, 19, 20, 21, 22, 28, 29, 30, 31,
                                           32, 33, 34, 35, 36, 28, 29, 30, 31, 32, 33, 34, 35, 36};
  static constexpr TAnchor kZoomAnchors[5] = {aTopLeft, aTopRight, aCentre, aBottomLeft, aBottomRight};
  const int pair = kFirstOfPair[layout];
  TRect start, end;
  switch (pair) {
    case 0: start = area.ZoomedFit(aTopLeft), end = area.ZoomedFit(aBottomRight); break;
    case 1: start = area.ZoomedFit(aTopRight), end = area.ZoomedFit(aBottomLeft); break;
    case 4: start = area.ZoomedFit(aTopLeft), end = area.ZoomedFit(aCentre); break;
    case 5: start = area.ZoomedFit(aTopRight), end = area.ZoomedFit(aCentre); break;
    case 6: start = area.ZoomedFit(aBottomLeft), end = area.ZoomedFit(aCentre); break;
    case 7: start = area.ZoomedFit(aBottomRight), end = area.ZoomedFit(aCentre); break;
    case 12: start = pan(aLeft, aTop), end = pan(aRight, aBottom); break;
    case 13: start = pan(aLeft, aTop), end = pan(aCentre, aCentre); break;
    case 14: start = pan(aRight, aBottom), end = pan(aCentre, aCentre); break;
    default:
      if (pair < 28) {
        const TAnchor a = kZoomAnchors[pair - 18];
        start = area.Fit(a), end = area.ZoomedFit(a);
      } else {
        start = area.Whole(), end = area.ZoomedWhole(TAnchor(pair - 28));
      }
  }
  const bool reversed = layout != pair;
  StartRect = reversed ? end : start;
  EndRect = reversed ? start : end;
}

}  // namespace lnv
