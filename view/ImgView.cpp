#include "view/ImgView.h"

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

#include "imaging/Decoders.h"
#include "platform/Background.h"

namespace lnv {

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 5000;
// Larger pictures are averaged down to their shown size on a thread of their own.
constexpr std::int64_t kShrinkHereMaxPixels = 4'000'000;

// The view's messages stand over whatever background the user chose: light
// text on a dark, half-transparent panel reads over dark, light and busy
// pictures alike, and the panel keeps a trace of what lies behind.
constexpr QRgb kMessageText = qRgb(245, 245, 245);
constexpr QRgb kMessagePanel = qRgba(0, 0, 0, 184);

// The message grows with the view, so that it reads across a room on a large
// screen as well: a 40th of the height, or a 64th of the width where that is
// less; never smaller than the widget's own font.
int MessagePixelSize(int width, int height, int fontPixels) {
  return std::max({fontPixels, std::min(width / 64, height / 40), 1});
}

// Integer division rounding halves up, for positive operands.
std::int64_t DivRound(std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); }

}  // namespace

TImgView::TImgView(QWidget* parent) : TPVView(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

TImgView::~TImgView() = default;

// ---- picture ----

void TImgView::SetBitmap(const QImage& picture) {
  const qint64 before = fBitmap.cacheKey();
  fBitmap = picture.format() == QImage::Format_RGB32 || picture.isNull() ? picture : FlattenToRGB32(picture);
  fViewX = fViewY = 0;
  fMessage.clear();
  // The same picture again keeps its scaled copy.
  if (fBitmap.cacheKey() != before) fScaledPicture = QImage();
  Changed();
}

void TImgView::SetBitmap(const QImage& picture, const QImage& fitted) {
  SetBitmap(picture);
  if (!fitted.isNull() && !fBitmap.isNull()) {
    fScaledPicture = fitted;
    fScaledKey = fBitmap.cacheKey();
  }
}

void TImgView::Blank() {
  if (fStopTransition) fStopTransition();
  fBitmap = QImage();
  fScaledPicture = QImage();
  fMessage.clear();
  fViewX = fViewY = 0;
  Changed();
}

void TImgView::SetMessage(const QString& text) {
  if (text == fMessage) return;
  fMessage = text;
  Changed();
}

// ---- zoom and layout ----

TImgView::TLayout TImgView::Layout() const {
  TLayout l;
  if (fBitmap.isNull()) return l;
  const int w = fBitmap.width(), h = fBitmap.height(), cw = width(), ch = height();
  bool fit = false;
  if (cw > 0 && ch > 0) {
    if (fAutoShrink && (w > cw || h > ch)) fit = true;
    else if (fAutoStretch && w <= cw && h <= ch && (w < cw || h < ch)) fit = true;
  }
  if (fit) {
    const QSize s = FitSize(w, h, cw, ch);
    l.W = s.width();
    l.H = s.height();
    l.ZoomX = l.ZoomY = std::min(cw * 100.0 / w, ch * 100.0 / h);
  } else {
    l.ZoomX = l.ZoomY = fZoom;
    l.W = std::max(1, int(std::nearbyint(w * fZoom / 100)));
    l.H = std::max(1, int(std::nearbyint(h * fZoom / 100)));
  }
  return l;
}

double TImgView::ZoomX() const { return fBitmap.isNull() ? fZoom : Layout().ZoomX; }
double TImgView::ZoomY() const { return fBitmap.isNull() ? fZoom : Layout().ZoomY; }

int TImgView::ViewX() const {
  const TLayout l = Layout();
  return l.W > width() ? std::clamp(fViewX, 0, l.W - width()) : 0;
}

int TImgView::ViewY() const {
  const TLayout l = Layout();
  return l.H > height() ? std::clamp(fViewY, 0, l.H - height()) : 0;
}

void TImgView::SetViewXY(int x, int y) {
  fViewX = x;
  fViewY = y;
  ClampView();
  Changed();
}

void TImgView::ClampView() {
  fViewX = ViewX();
  fViewY = ViewY();
}

TRect TImgView::ImageRect() const {
  if (fBitmap.isNull()) return {};
  const TLayout l = Layout();
  const int x = l.W <= width() ? (width() - l.W) / 2 : -ViewX();
  const int y = l.H <= height() ? (height() - l.H) / 2 : -ViewY();
  return Bounds(x, y, l.W, l.H);
}

void TImgView::SetZoom(double percent) {
  if (!std::isfinite(percent)) return;
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  // Keep the picture point at the centre of the view where it is.
  double cx = 0.5, cy = 0.5;
  const bool shown = fShownKey == fBitmap.cacheKey() && !fShownRect.IsEmpty();
  const TRect before = shown ? fShownRect : ImageRect();
  if (!before.IsEmpty()) {
    cx = (width() / 2.0 - before.Left) / before.Width();
    cy = (height() / 2.0 - before.Top) / before.Height();
  }
  fZoom = percent;
  const TLayout l = Layout();
  fViewX = int(std::nearbyint(cx * l.W - width() / 2.0));
  fViewY = int(std::nearbyint(cy * l.H - height() / 2.0));
  ClampView();
  Changed();
}

void TImgView::Fit(bool EnlargeSmall) {
  if (fBitmap.isNull() || width() <= 0 || height() <= 0) return;
  const int w = fBitmap.width(), h = fBitmap.height();
  if (!EnlargeSmall && w <= width() && h <= height()) fZoom = 100;
  else fZoom = std::min(width() * 100.0 / w, height() * 100.0 / h);
  fViewX = fViewY = 0;
  Changed();
}

void TImgView::SetAutoShrink(bool on) {
  if (fAutoShrink == on) return;
  fAutoShrink = on;
  Changed();
}

void TImgView::SetAutoStretch(bool on) {
  if (fAutoStretch == on) return;
  fAutoStretch = on;
  Changed();
}

void TImgView::SetZoomFilter(TResampleFilter filter) {
  if (fZoomFilter == filter) return;
  fZoomFilter = filter;
  Changed();
}

// ---- background ----

void TImgView::SetBackground(TColor color) {
  fBackground = color;
  Changed();
}

void TImgView::SetGradientEndColor(TColor color) {
  fGradientEnd = color;
  Changed();
}

void TImgView::SetBackgroundStyle(TPVBackgroundStyle style) {
  fBackgroundStyle = style;
  Changed();
}

void TImgView::SetWallpaper(const QImage& picture) {
  fWallpaper = picture.isNull() || picture.format() == QImage::Format_RGB32 ? picture : FlattenToRGB32(picture);
  fStretchedWallpaper = QImage();
  Changed();
}

void TImgView::SetWallpaperStyle(TPVWallpaperStyle style) {
  fWallpaperStyle = style;
  Changed();
}

// ---- rendering ----

void TImgView::PaintBackground(QImage& target, int w, int h) const {
  w = std::min(w, target.width());
  h = std::min(h, target.height());
  if (w <= 0 || h <= 0) return;
  const QRgb top = ColorToPixel(fBackground);
  if (fBackgroundStyle == pvbsGradient) {
    // Top to bottom, from the background colour to the end colour.
    const QRgb bottom = ColorToPixel(fGradientEnd);
    const int span = std::max(1, h - 1);
    for (int y = 0; y < h; ++y) {
      auto mix = [&](int a, int b) { return (a * (span - y) + b * y + span / 2) / span; };
      const QRgb c = qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
      std::fill_n(reinterpret_cast<QRgb*>(target.scanLine(y)), w, c);
    }
  } else {
    for (int y = 0; y < h; ++y) std::fill_n(reinterpret_cast<QRgb*>(target.scanLine(y)), w, top);
  }
  if (fWallpaper.isNull()) return;
  QPainter p(&target);
  p.setClipRect(0, 0, w, h);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  switch (fWallpaperStyle) {
    case pvwoNormal:
      p.drawImage(0, 0, fWallpaper);
      break;
    case pvwoStretch: {
      const qint64 key = fWallpaper.cacheKey();
      if (fStretchedWallpaper.size() != QSize(w, h) || fStretchedKey != key) {
        fStretchedWallpaper = fWallpaper.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fStretchedKey = key;
      }
      p.drawImage(0, 0, fStretchedWallpaper);
      break;
    }
    case pvwoTile:
      for (int y = 0; y < h; y += fWallpaper.height())
        for (int x = 0; x < w; x += fWallpaper.width()) p.drawImage(x, y, fWallpaper);
      break;
  }
}

void TImgView::PaintPicture(QImage& target) const {
  const TRect r = ImageRect();
  if (r.IsEmpty()) return;
  QPainter p(&target);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (r.Width() == fBitmap.width() && r.Height() == fBitmap.height()) {
    p.drawImage(r.Left, r.Top, fBitmap);
  } else if (fZoomFilter == rfFastLinear && r.Width() <= fBitmap.width() && r.Height() <= fBitmap.height()) {
    // Shrinking: average the picture down once and keep it for the repaints.
    const QSize size(r.Width(), r.Height());
    if (fScaledPicture.size() != size || fScaledKey != fBitmap.cacheKey()) {
      if (std::int64_t(fBitmap.width()) * fBitmap.height() > kShrinkHereMaxPixels) {
        // Averaging a large picture down takes longer than a frame: it is done
        // on a thread of its own, and meanwhile the nearest pixels stand in.
        ShrinkInBackground(size);
        p.drawImage(r.toQRect(), fBitmap);
        return;
      }
      fScaledPicture = fBitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      fScaledKey = fBitmap.cacheKey();
    }
    p.drawImage(r.Left, r.Top, fScaledPicture);
  } else {
    p.setRenderHint(QPainter::SmoothPixmapTransform, fZoomFilter == rfFastLinear);
    p.drawImage(r.toQRect(), fBitmap);
  }
}

void TImgView::ShrinkInBackground(const QSize& size) const {
  const qint64 key = fBitmap.cacheKey();
  if (fShrinkWanted == size && fShrinkWantedKey == key) return;
  fShrinkWanted = size;
  fShrinkWantedKey = key;
  auto* self = const_cast<TImgView*>(this);
  RunInBackground<QImage>(
      self, [picture = fBitmap, size] { return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); },
      [self, key, size](QImage shrunk) {
        if (self->fBitmap.cacheKey() != key || self->fShrinkWanted != size) return;  // asked for by a picture or size gone by
        self->fShrinkWanted = QSize();
        self->fScaledPicture = std::move(shrunk);
        self->fScaledKey = key;
        self->Changed();
      });
}

void TImgView::Render(QImage& target) const {
  if (target.isNull()) return;
  PaintBackground(target, width(), height());
  PaintPicture(target);
  PaintMessage(target);
}

void TImgView::PaintMessage(QImage& target) const {
  if (fMessage.isEmpty() || !fBitmap.isNull()) return;
  const int w = std::min(width(), target.width()), h = std::min(height(), target.height());
  if (w <= 0 || h <= 0) return;
  QFont f = font();
  f.setPixelSize(MessagePixelSize(w, h, QFontInfo(font()).pixelSize()));
  const QFontMetrics metrics(f);
  const int line = metrics.height();
  const int padX = line * 3 / 4, padY = line / 3, margin = line / 2;
  // One line: a long name is shortened in its middle, where it says least.
  const QString text =
      metrics.elidedText(fMessage, Qt::ElideMiddle, std::max(0, w - 2 * (margin + padX)), Qt::TextSingleLine);
  if (text.isEmpty()) return;
  const QSize panel(std::min(w, metrics.horizontalAdvance(text) + 2 * padX), std::min(h, line + 2 * padY));
  const QRect box(QPoint((w - panel.width()) / 2, (h - panel.height()) / 2), panel);
  QPainter p(&target);
  p.setClipRect(0, 0, w, h);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kMessagePanel));
  const qreal radius = line * 0.4;
  p.drawRoundedRect(QRectF(box), radius, radius);
  p.setFont(f);
  p.setPen(QColor::fromRgb(kMessageText));
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void TImgView::RenderCanvas() {
  Render(fCanvasImage);
  fDirty = false;
  fShownRect = ImageRect();
  fShownKey = fBitmap.cacheKey();
}

bool TImgView::EnsureCanvas() {
  const QSize size(std::max(0, width()), std::max(0, height()));
  if (fCanvasImage.size() == size) return false;
  fCanvasImage = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
  // A new canvas holds nothing yet, locked or not; once drawn it is up to
  // date, and the paint or update that follows need not draw it again.
  if (fCanvasImage.isNull()) {
    fDirty = true;
    return false;
  }
  RenderCanvas();
  return true;
}

void TImgView::Changed() {
  fDirty = true;
  if (fPaintLock == 0) update();
}

void TImgView::NPUnlockPaint() {
  if (fPaintLock > 0) --fPaintLock;
}

void TImgView::UnlockPaint() {
  NPUnlockPaint();
  if (fPaintLock == 0) Update();
}

void TImgView::Update() {
  if (fPaintLock > 0) return;
  if (fResizing) return Changed();
  ClampView();
  if (!EnsureCanvas()) RenderCanvas();
  if (isVisible()) repaint();
}

TCanvas& TImgView::GetCanvas() {
  EnsureCanvas();
  return fCanvas;
}

void TImgView::ShowCanvas() {
  if (isVisible()) repaint();
}

void TImgView::PaintToEx(QImage& Bitmap, const TRect* UpdRect, bool, bool) {
  if (Bitmap.isNull()) return;
  if (Bitmap.format() != QImage::Format_RGB32) Bitmap = Bitmap.convertToFormat(QImage::Format_RGB32);
  if (!UpdRect) {
    Render(Bitmap);
    return;
  }
  QImage whole(Bitmap.size(), QImage::Format_RGB32);
  Render(whole);
  const TRect r = IntersectRect(*UpdRect, Bounds(0, 0, Bitmap.width(), Bitmap.height()));
  if (r.IsEmpty()) return;
  QPainter p(&Bitmap);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(r.toQRect(), whole, r.toQRect());
}

void TImgView::DrawBackgroundToCanvas(TCanvas& Canvas, int Width, int Height) {
  PaintBackground(Canvas.Image(), Width < 0 ? Canvas.Width() : Width, Height < 0 ? Canvas.Height() : Height);
}

TRect TImgView::AdjustRectToAspectRatio(const TRect& rect) const {
  const int cw = width(), ch = height();
  if (rect.IsEmpty() || cw <= 0 || ch <= 0) return rect;
  TRect r = rect;
  if (std::int64_t(rect.Width()) * ch > std::int64_t(rect.Height()) * cw) {
    const int h = int(DivRound(std::int64_t(rect.Width()) * ch, cw));
    r.Top = rect.Top - (h - rect.Height()) / 2;
    r.Bottom = r.Top + h;
  } else {
    const int w = int(DivRound(std::int64_t(rect.Height()) * cw, ch));
    r.Left = rect.Left - (w - rect.Width()) / 2;
    r.Right = r.Left + w;
  }
  return r;
}

void TImgView::SetVisibleBitmapRect(const TRect& rect) {
  if (fBitmap.isNull() || rect.IsEmpty() || width() <= 0 || height() <= 0) return;
  fAutoShrink = fAutoStretch = false;
  const double z = std::clamp(std::min(width() * 100.0 / rect.Width(), height() * 100.0 / rect.Height()), kMinZoom,
                              kMaxZoom);
  fZoom = z;
  fViewX = int(std::nearbyint((rect.Left + rect.Width() / 2.0) * z / 100 - width() / 2.0));
  fViewY = int(std::nearbyint((rect.Top + rect.Height() / 2.0) * z / 100 - height() / 2.0));
  ClampView();
  Changed();
}

// ---- events ----

void TImgView::paintEvent(QPaintEvent*) {
  EnsureCanvas();
  if (fPaintLock == 0 && fDirty) {
    ClampView();
    RenderCanvas();
  }
  if (fCanvasImage.isNull()) return;
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, fCanvasImage);
}

void TImgView::resizeEvent(QResizeEvent* event) {
  // A running effect ends here rather than starting again: its before picture
  // exists only at the old size. The new picture at the new size waits for
  // the next paint: a window passes through sizes on its way to a new one
  // (leaving full screen shows the toolbar, then shrinks the window), and a
  // paint at once would put one of them on a screen that already has the next.
  if (fStopTransition) {
    const QScopedValueRollback resizing(fResizing, true);
    fStopTransition();
  }
  QWidget::resizeEvent(event);
  Changed();
}

void TImgView::mousePressEvent(QMouseEvent* event) {
  const TLayout l = Layout();
  if (event->button() == Qt::LeftButton && (fMouseInteract & miScroll) && (l.W > width() || l.H > height())) {
    fDragging = true;
    fDragStart = event->position().toPoint();
    fDragViewX = ViewX();
    fDragViewY = ViewY();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TImgView::mouseMoveEvent(QMouseEvent* event) {
  if (!fDragging) return QWidget::mouseMoveEvent(event);
  const QPoint d = event->position().toPoint() - fDragStart;
  SetViewXY(fDragViewX - d.x(), fDragViewY - d.y());
}

void TImgView::mouseReleaseEvent(QMouseEvent* event) {
  if (fDragging && event->button() == Qt::LeftButton) {
    fDragging = false;
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TImgView::keyPressEvent(QKeyEvent* event) {
  if (!fOnKeyDown && !fOnSpecialKey) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
      if (fOnSpecialKey) fOnSpecialKey(this, event);
      break;
    default:
      break;
  }
  if (fOnKeyDown) fOnKeyDown(this, event);
  event->accept();
}

void TImgView::contextMenuEvent(QContextMenuEvent* event) {
  if (!fPopupMenu) return QWidget::contextMenuEvent(event);
  fPopupMenu->popup(event->globalPos());
  event->accept();
}

}  // namespace lnv
