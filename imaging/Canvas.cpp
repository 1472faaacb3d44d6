/*
 * Draws fills, bitmap copies, blends, lines and text into a 32-bit QImage. The span-based methods
 * call Prepare to get RGB32 pixels, work out their bounds in 64 bits, take the address from Pixels
 * and hand ForVisibleSpans a lambda that writes columns x0 to x1 of one row. Such a lambda can be
 * kept as a step and run later, so it captures what it needs by value. Code that replaces the
 * buffer, reads it as a source or paints on it directly calls DrawSteps first. Text takes that
 * last way, through a QPainter.
 */
#include "imaging/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/CanvasPixels.h"
#include "platform/Arith.h"
#include "platform/Exceptions.h"

namespace lnv {

using namespace canvasdetail;

// Callers give up on false, which means a null image. On true the image is RGB32, which the
// four-byte pixel writes below depend on.
bool TCanvas::Prepare() {
  if (fImage->isNull()) return false;
  if (fImage->format() != QImage::Format_RGB32) {
    // Conversion allocates a new buffer, so waiting steps must write to the old one before it
    // goes.
    DrawSteps();
    *fImage = fImage->convertToFormat(QImage::Format_RGB32);
    MarkWritten(0, 0, Width(), Height());
  }
  return true;
}

// The width is widened before the product, since 50000 by 50000 pixels is already more than an int
// holds.
int64_t TCanvas::Work(TPixelWork Kind) const { return PixelWork(Kind, int64_t(Width()) * Height()); }

void TCanvas::DrawSteps() const {
  if (fSteps) fSteps->Draw();
}

uchar* TCanvas::Pixels() {
  // Steps hold the address of the pixels they write; pixels shared with a copy of
  // the image move when written, so the steps go there first.
  if (!fImage->isDetached()) DrawSteps();
  return fImage->bits();
}

// The source is this canvas if it is the same object or another QImage still sharing the same
// pixels, hence both tests.
QImage TCanvas::SourceImage(const TBitmap& Source) {
  if (&Source == fImage || (!Source.isNull() && Source.constBits() == fImage->constBits())) {
    // An overlapping copy within one image reads the image as drawn so far.
    DrawSteps();
    // A deep copy, so rows already overwritten are not read back as source when the two areas
    // overlap.
    return Source.copy();
  }
  // These formats have four bytes a pixel and are read as stored, without touching the alpha byte
  // or undoing premultiplied colour. Anything else is converted, so the row code can count on four
  // bytes.
  switch (Source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return Source;
    default: return Source.convertToFormat(QImage::Format_RGB32);
  }
}

// Keeps one bounding rectangle, right and bottom exclusive, cut to the image. Marks at two
// opposite corners therefore make it cover the whole image, including pixels never written.
void TCanvas::MarkWritten(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (!fTracking) return;
  const int l = int(std::max<int64_t>(left, 0)), t = int(std::max<int64_t>(top, 0));
  const int r = int(std::min<int64_t>(right, Width())), b = int(std::min<int64_t>(bottom, Height()));
  if (r <= l || b <= t) return;
  if (fWritten.IsEmpty()) {
    fWritten = Rect(l, t, r, b);
    return;
  }
  fWritten = Rect(std::min(fWritten.Left, l), std::min(fWritten.Top, t), std::max(fWritten.Right, r),
                  std::max(fWritten.Bottom, b));
}

// The region is copied, so the caller may change or free its own afterwards. Null removes the
// clip.
void TCanvas::SelectClipRgn(const TRegion* region) {
  // A new region each time: steps drawn later keep the one they were added with.
  if (region) fClip = std::make_shared<const TRegion>(*region);
  else fClip.reset();
}

void TCanvas::BitBlt(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc) {
  if (W <= 0 || H <= 0 || Source.isNull() || !Prepare()) return;
  const QImage src = SourceImage(Source);
  // Only the part of the destination that has source pixels behind it.
  const int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  // Destination column x reads source column x + dx. With X 10, XSrc -3, W 20 and a source 8 wide,
  // dx is -13 and columns 13 to 20 are written from source columns 0 to 7.
  const int64_t l = std::max<int64_t>(X, -dx), r = std::min<int64_t>(int64_t(X) + W, src.width() - dx);
  const int64_t t = std::max<int64_t>(Y, -dy), b = std::min<int64_t>(int64_t(Y) + H, src.height() - dy);
  uchar* dst = Pixels();
  const qsizetype dstStride = fImage->bytesPerLine();
  ForVisibleSpans(l, t, r, b, pwCopy, [=, rows = TSourceRows(src)](int y, int x0, int x1) {
    std::memcpy(dst + y * dstStride + x0 * 4, rows.Row(y + dy) + (x0 + dx) * 4, size_t(x1 - x0) * 4);
  });
}

void TCanvas::Draw(int X, int Y, const TBitmap& Source) { BitBlt(X, Y, Source.width(), Source.height(), Source, 0, 0); }

void TCanvas::CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect) {
  StretchBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source, SourceRect.Left, SourceRect.Top,
             SourceRect.Width(), SourceRect.Height());
}

// A clear brush returns before Prepare, so the image is not even converted.
void TCanvas::FillRect(const TRect& Rect) {
  if (Brush.Style == bsClear || !Prepare()) return;
  const uint32_t pixel = ColorToPixel(Brush.Color);
  uchar* dst = Pixels();
  const qsizetype stride = fImage->bytesPerLine();
  ForVisibleSpans(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, pwFill, [=](int y, int x0, int x1) {
    uint32_t* row = reinterpret_cast<uint32_t*>(dst + y * stride);
    std::fill(row + x0, row + x1, pixel);
  });
}

void TCanvas::AlphaBlendRect(const TRect& Rect, TColor Color, uint8_t Alpha) {
  if (!Prepare()) return;
  const QRgb c = ColorToRGB(Color);
  const uint32_t a = Alpha, ia = 255 - a;
  // The colour's share is the same for each pixel, so it is multiplied once here.
  const uint32_t cb = uint32_t(qBlue(c)) * a, cg = uint32_t(qGreen(c)) * a, cr = uint32_t(qRed(c)) * a;
  uchar* dst = Pixels();
  const qsizetype stride = fImage->bytesPerLine();
  ForVisibleSpans(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, pwBlend, [=](int y, int x0, int x1) {
    uchar* p = dst + y * stride + x0 * 4;
    for (int x = x0; x < x1; ++x, p += 4) {
      // Adding 127 rounds to nearest. Colour 200 over 100 at alpha 128 gives 25600 + 12700 =
      // 38300, and 38427 / 255 is 150.
      p[0] = uchar((cb + p[0] * ia + 127) / 255);
      p[1] = uchar((cg + p[1] * ia + 127) / 255);
      p[2] = uchar((cr + p[2] * ia + 127) / 255);
      // RGB32 expects its unused top byte to be 0xFF.
      p[3] = 0xFF;
    }
  });
}

// With x the sum and t = x + 128, (t + (t >> 8)) >> 8 is the rounded quotient by
// 255 for every x up to 255 * 255, and the whole sum fits 16 bits unsigned.
void AlphaBlendPixels(uint32_t* Dest, const uint32_t* Source, int Pixels, uint8_t Alpha) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_set1_epi16(int16_t(Alpha)), ia = _mm_set1_epi16(int16_t(255 - Alpha));
  const __m128i half = _mm_set1_epi16(128), opaque = _mm_set1_epi32(int(0xFF000000u));
  auto mix = [&](__m128i s, __m128i d) {
    const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 4 <= Pixels; x += 4) {
    // Four pixels are widened to 16-bit channels, two in each half, mixed, and packed back in the
    // same order. The source's alpha byte has no say, as the top byte is overwritten with 0xFF.
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + x));
    const __m128i lo = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + x), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  // Takes the last one to three pixels, or the whole row without SSE2. An odd divisor leaves no
  // ties, so both roundings agree and no seam shows between the loops.
  for (; x < Pixels; ++x) {
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
      const uint32_t v = ((Source[x] >> c) & 0xFFu) * Alpha + ((Dest[x] >> c) & 0xFFu) * (255 - Alpha);
      out |= ((v + 127) / 255) << c;
    }
    Dest[x] = out;
  }
}

// Bounds are found as in BitBlt. One Alpha serves the whole picture; the source's own alpha is
// ignored.
void TCanvas::AlphaBlend(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc, uint8_t Alpha) {
  if (W <= 0 || H <= 0 || Source.isNull() || !Prepare()) return;
  const QImage src = SourceImage(Source);
  const int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  const int64_t l = std::max<int64_t>(X, -dx), r = std::min<int64_t>(int64_t(X) + W, src.width() - dx);
  const int64_t t = std::max<int64_t>(Y, -dy), b = std::min<int64_t>(int64_t(Y) + H, src.height() - dy);
  uchar* dst = Pixels();
  const qsizetype dstStride = fImage->bytesPerLine();
  ForVisibleSpans(l, t, r, b, pwBlend, [=, rows = TSourceRows(src)](int y, int x0, int x1) {
    AlphaBlendPixels(reinterpret_cast<uint32_t*>(dst + y * dstStride) + x0,
                     reinterpret_cast<const uint32_t*>(rows.Row(y + dy)) + (x0 + dx), x1 - x0, Alpha);
  });
}

void TCanvas::LineTo(int X, int Y) {
  const TPoint from = fPenPos;
  // The pen moves even if nothing gets drawn, so a chain of LineTo calls stays connected.
  fPenPos = {X, Y};
  if (!Prepare()) return;
  const uint32_t pixel = ColorToPixel(Pen.Color);
  const int width = std::max(1, Pen.Width);
  // One pixel per step along the longer axis, the other axis rounded, the end point
  // left out. Only the steps whose longer-axis coordinate is near the image are
  // walked, so a far-away end point costs nothing.
  const int64_t x0 = from.X, y0 = from.Y;
  const int64_t adx = std::abs(int64_t(X) - x0), ady = std::abs(int64_t(Y) - y0);
  const int64_t sx = X < x0 ? -1 : 1, sy = Y < y0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const int64_t n = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  // A line of no length draws nothing, and the division by 2 * n below needs n above zero.
  if (n == 0) return;
  const int64_t major0 = xMajor ? x0 : y0, majorStep = xMajor ? sx : sy;
  const int64_t size = xMajor ? Width() : Height();
  // Steps i with major0 + i * majorStep in [-width, size + width).
  int64_t lo = majorStep > 0 ? -width - major0 : major0 - (size + width) + 1;
  int64_t hi = majorStep > 0 ? size + width - major0 : major0 + width + 1;
  // On an image 100 wide, a one-pixel line from x -1000000 to 1000000 walks steps 999999 to
  // 1000100 only. If the range is empty, the loop does not run.
  lo = std::max<int64_t>(lo, 0);
  hi = std::min(hi, n);
  // The pen's squares that reach the image, by their top-left corners.
  const int W = Width(), H = Height();
  std::vector<std::pair<int64_t, int64_t>> squares;
  int64_t top = INT64_MAX, bottom = INT64_MIN, left = INT64_MAX, right = INT64_MIN;
  for (int64_t i = lo; i < hi; ++i) {
    // Rounds i * minor / n, halves up: from (0, 0) to (4, 2) the offsets are 0, 1, 1, 2. The
    // product can pass 64 bits for far-apart ends, hence i128.
    const int64_t off = int64_t(floorDiv(i128(2) * i * minor + n, i128(2) * n));
    // The square is centred on the step's pixel; an even width has its extra pixel to the right
    // and below.
    const int64_t l = (xMajor ? x0 + i * sx : x0 + off * sx) - (width - 1) / 2;
    const int64_t t = (xMajor ? y0 + off * sy : y0 + i * sy) - (width - 1) / 2;
    if (l + width <= 0 || l >= W || t + width <= 0 || t >= H) continue;
    squares.emplace_back(l, t);
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, l + width);
    bottom = std::max(bottom, t + width);
  }
  // Also keeps the INT64 start values of the bounds from being used.
  if (squares.empty()) return;
  std::sort(squares.begin(), squares.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  uchar* dst = Pixels();
  const qsizetype stride = fImage->bytesPerLine();
  // Each row of the squares' bounds fills the parts of the squares on it, so a
  // whole line is one drawing (and one step), not one a pixel.
  ForVisibleSpans(left, top, right, bottom, pwFill, [=, squares = std::move(squares)](int y, int x0, int x1) {
    uint32_t* row = reinterpret_cast<uint32_t*>(dst + y * stride);
    // With equal heights and tops in order, the squares crossing row y form one run: this finds
    // its first, and the loop stops at the first one starting below y.
    auto it = std::partition_point(squares.begin(), squares.end(), [&](const auto& q) { return q.second + width <= y; });
    for (; it != squares.end() && it->second <= y; ++it) {
      // Cut to the span, so nothing outside x0 to x1 is touched. Overlapping squares just store
      // the same pixel again.
      const int64_t a = std::max<int64_t>(it->first, x0), b = std::min<int64_t>(it->first + width, x1);
      if (a < b) std::fill(row + a, row + b, pixel);
    }
  });
}

namespace {

// A negative Height is the em size in pixels, a positive one the full cell. Zero is turned away by
// both callers.
QFont makeFont(const TFont& f) {
  static const bool substituted = [] {
    // "Arial" is drawn with the metric-compatible Liberation Sans.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    return true;
  }();
  (void)substituted;
  QFont font(f.Name);
  font.setStyleStrategy(f.Antialiased ? QFont::PreferAntialias : QFont::StyleStrategy(QFont::NoAntialias));
  font.setKerning(false);
  font.setBold((f.Style & fsBold) != 0);
  font.setItalic((f.Style & fsItalic) != 0);
  font.setUnderline((f.Style & fsUnderline) != 0);
  font.setStrikeOut((f.Style & fsStrikeOut) != 0);
  int pixels = 0;
  if (f.Height < 0) {
    // INT_MIN has no positive counterpart in an int; the clamp below cuts the result anyway.
    pixels = f.Height == INT_MIN ? INT_MAX : -f.Height;
  } else if (f.Height > 0) {
    // A cell height: the em size that gives ascent + descent of that many pixels.
    constexpr int kRef = 2048;
    QFont ref = font;
    ref.setPixelSize(kRef);
    QFontMetricsF m(ref);
    double cell = m.ascent() + m.descent();
    // Scales from the reference size: if 2048 pixels measure a cell of 2560, a Height of 20 gives
    // 16.
    pixels = cell > 0 ? int(Round(double(f.Height) * kRef / cell)) : f.Height;
  }
  font.setPixelSize(std::clamp(pixels, 1, 1 << 14));
  return font;
}

// Qt aborts when a font is made without a QGuiApplication, so this must run before makeFont;
// callers get an exception instead.
void requireGuiApp() {
  if (!qGuiApp) throw EPVException("Text needs the application object");
}

}  // namespace

// Measured along the text, ignoring Escapement. The height matches the background box that TextOut
// fills.
QSize TCanvas::TextExtent(const QString& Text) const {
  requireGuiApp();
  if (Font.Height == 0 || Text.isEmpty()) return {0, 0};
  QFontMetrics m(makeFont(Font));
  return {m.horizontalAdvance(Text), m.ascent() + m.descent()};
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  requireGuiApp();
  if (Font.Height == 0 || Text.isEmpty() || !Prepare()) return;
  DrawSteps();  // the text goes over what is drawn so far
  // The painter may reach anywhere once rotated, so the whole image is marked rather than an exact
  // box.
  MarkWritten(0, 0, Width(), Height());
  QFont font = makeFont(Font);
  QFontMetrics m(font);
  QPainter painter(fImage);
  painter.setRenderHint(QPainter::TextAntialiasing, Font.Antialiased);
  painter.setRenderHint(QPainter::Antialiasing, Font.Antialiased);
  painter.translate(X, Y);
  // Escapement counts tenths of a degree counter-clockwise, while QPainter turns clockwise: 900
  // becomes -90 and the text runs upwards from (X, Y).
  if (Font.Escapement != 0) painter.rotate(-Font.Escapement / 10.0);
  if (Brush.Style != bsClear) {
    painter.fillRect(QRect(0, 0, m.horizontalAdvance(Text), m.ascent() + m.descent()), QColor(ColorToRGB(Brush.Color)));
  }
  painter.setPen(QColor(ColorToRGB(Font.Color)));
  painter.setFont(font);
  // drawText takes the baseline, so moving down by the ascent puts the top of the text at the
  // origin.
  painter.drawText(0, m.ascent(), Text);
}

}  // namespace lnv
