#pragma once
// A small GDI-like drawing surface over a QImage in Format_RGB32 (four bytes a
// pixel: blue, green, red, unused). The effects draw their frames through it.
//
// Every operation is clipped to the image, to the part of the source that exists,
// and to the clipping region when one is selected; nothing outside those is read or
// written, whatever the coordinates passed in.
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

#include "imaging/Color.h"
#include "imaging/Geometry.h"
#include "imaging/Region.h"

namespace lnv {

class TRowSteps;
enum TPixelWork : int;

// Bitmaps of the engine and the effects are plain RGB32 images.
using TBitmap = QImage;

// The pixel value of a colour in an RGB32 image.
inline uint32_t ColorToPixel(TColor color) { return ColorToRGB(color) | 0xFF000000u; }

enum TStretchMode { smColorOnColor = 3, smHalftone = 4 };

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;  // a set of TFontStyle bits

struct TFont {
  QString Name = QStringLiteral("Arial");
  // Positive: the cell height (internal leading included); negative: the character height.
  int Height = -12;
  TColor Color = clBlack;
  TFontStyles Style = 0;
  int Escapement = 0;        // tenths of a degree, counter-clockwise
  bool Antialiased = false;  // without it the glyphs are pure font colour on the background
};

enum TBrushStyle { bsSolid, bsClear };
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

class TCanvas {
 public:
  explicit TCanvas(QImage& image) : fImage(&image) {}

  // Whoever takes the image may write anywhere in it: a canvas that keeps count of
  // its writes counts the whole image as written. Drawing kept as steps is done
  // first, so the image holds everything drawn so far.
  QImage& Image() const {
    DrawSteps();
    if (fTracking) fWritten = Rect(0, 0, fImage->width(), fImage->height());
    return *fImage;
  }
  int Width() const { return fImage->width(); }
  int Height() const { return fImage->height(); }

  TStretchMode StretchMode() const { return fStretchMode; }
  void SetStretchBltMode(TStretchMode mode) { fStretchMode = mode; }

  TBrush Brush;
  TPen Pen;
  TFont Font;

  // The canvas keeps its own copy of the region; none (or nullptr) removes the clip.
  void SelectClipRgn(const TRegion* region);
  void SelectClipRgn(const TRegion& region) { SelectClipRgn(&region); }
  const TRegion* ClipRegion() const { return fClip.get(); }

  // From now on each drawing becomes a step of Steps, drawn band by band when Steps
  // is drawn (with as many threads as there are), instead of being drawn at once
  // with its rows split into bands; nullptr draws at once again. What a step reads
  // stays as it was when the step was added. Image() and anything that reads the
  // image itself first draw the steps so far.
  void DrawInSteps(TRowSteps* Steps) { fSteps = Steps; }

  // SRCCOPY of a W x H block of Source from (XSrc, YSrc) to (X, Y).
  void BitBlt(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc);
  // Source's WSrc x HSrc rectangle at (XSrc, YSrc) onto the W x H rectangle at
  // (X, Y), in the canvas's stretch mode. A negative extent mirrors that axis; it
  // then covers the pixels X + W + 1 .. X (and likewise for the source).
  void StretchBlt(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc, int WSrc, int HSrc);
  // Copies Source's rectangle onto Dest (stretched when the sizes differ).
  void CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect);
  // The whole of Source at (X, Y).
  void Draw(int X, int Y, const TBitmap& Source);
  // Source's W x H rectangle at (XSrc, YSrc) onto the parallelogram whose
  // upper-left, upper-right and lower-left corners are Points[0..2]; each pixel
  // inside takes the nearest source pixel.
  void PlgBlt(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H);
  // PlgBlt, and every other pixel of Area takes Backdrop's pixel at the same place:
  // the picture under a warp in one pass instead of copied whole and drawn over.
  void PlgBltOver(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H,
                  const TBitmap& Backdrop, const TRect& Area);
  // The whole of Source onto the quadrilateral with the corners top-left, top-right,
  // bottom-right, bottom-left, by a projective map with nearest-pixel sampling.
  // A quadrilateral without area (or with x0 = x1 or y0 = y2) draws nothing. One
  // whose left and right (or top and bottom) edges are parallel to an axis maps
  // each column (or row) onto one column (row) of the source, and is drawn as such.
  void PerspectiveTransform(const TBitmap& Source, const TPoint Corners[4]);

  // The rectangle in the brush colour (nothing with a clear brush).
  void FillRect(const TRect& Rect);
  // Covers the rectangle with Color at the constant opacity Alpha (0..255):
  // each byte becomes (color * Alpha + byte * (255 - Alpha)) / 255, rounded.
  void AlphaBlendRect(const TRect& Rect, TColor Color, uint8_t Alpha);
  // Source's W x H block at (XSrc, YSrc) laid over (X, Y) at the constant opacity
  // Alpha, rounded the same way.
  void AlphaBlend(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc, uint8_t Alpha);

  // From now on the canvas keeps the bounds of every pixel its drawing may change
  // (never less than what changes, at times more), so that a copy of the image can
  // be brought up to date by copying just that part.
  void TrackWrites() {
    fTracking = true;
    fWritten = {};
  }
  // The bounds written since TrackWrites, within the image; empty when nothing was.
  const TRect& Written() const { return fWritten; }

  TPoint PenPos() const { return fPenPos; }
  void MoveTo(int X, int Y) { fPenPos = {X, Y}; }
  // A line in the pen from the pen position to (X, Y); the end point is not painted.
  void LineTo(int X, int Y);

  // Width and cell height of Text in the canvas font.
  QSize TextExtent(const QString& Text) const;
  // Text with its cell's top-left corner at (X, Y); the cell is first filled with the
  // brush unless the brush is clear. Not clipped by the clipping region.
  void TextOut(int X, int Y, const QString& Text);

 private:
  bool Prepare();  // false when there is nothing to draw on
  void DrawSteps() const;
  // The image's pixels to write, its own (not shared with a copy) from here on.
  uchar* Pixels();
  // Source as a drawing reads it: sharing its pixels (a copy of them when they are
  // this canvas's own), in the four-byte layout.
  QImage SourceImage(const TBitmap& Source);
  void MarkWritten(int64_t left, int64_t top, int64_t right, int64_t bottom);
  void plgBlt(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H, const TBitmap* Backdrop,
              TRect Area);
  // Draw(band) over the rows [Top, Bottom): at once, or as a step. Draw keeps by
  // value what it reads; WorkPerRow weighs it (see TPixelWork).
  template <typename F>
  void DrawRows(int Top, int Bottom, int64_t WorkPerRow, F&& Draw);
  // f(y, x0, x1) for every run of pixels inside the rectangle, the image and the
  // clipping region, through DrawRows, each pixel work of kind Kind.
  template <typename F>
  void ForVisibleSpans(int64_t left, int64_t top, int64_t right, int64_t bottom, TPixelWork Kind, F f);
  // The work of a pixel of kind Kind on this canvas.
  int64_t Work(TPixelWork Kind) const;

  QImage* fImage;
  TStretchMode fStretchMode = smColorOnColor;
  std::shared_ptr<const TRegion> fClip;
  TRowSteps* fSteps = nullptr;
  TPoint fPenPos;
  bool fTracking = false;
  mutable TRect fWritten;
};

// Each colour byte of Dest becomes (source * Alpha + dest * (255 - Alpha)) / 255,
// rounded, the blend of TCanvas::AlphaBlend; the unused byte becomes 0xFF.
void AlphaBlendPixels(uint32_t* Dest, const uint32_t* Source, int Pixels, uint8_t Alpha);

// The image library's projective drawing: the whole of Source onto Target with its
// corners at (x0, y0) top-left, (x1, y1) top-right, (x2, y2) bottom-right and
// (x3, y3) bottom-left.
void PVPerspectiveTransform(const TBitmap& Source, TBitmap& Target, int x0, int y0, int x1, int y1, int x2, int y2,
                            int x3, int y3);

}  // namespace lnv
