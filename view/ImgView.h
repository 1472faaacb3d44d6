#pragma once
// TImgView: the widget that shows one picture, centred, zoomed or fitted, over a
// gradient, a plain colour or a wallpaper. It paints from an off-screen image of
// its client size (the canvas): while its painting is locked, the transition
// engine draws its frames into that canvas and asks the widget to show it, so
// nothing half drawn reaches the screen.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "imaging/ImgProc.h"
#include "imaging/PictureHolder.h"
#include "imaging/PVView.h"
#include "transitions/TransitionEffects.h"

class QMenu;
class QKeyEvent;

namespace lnv {

enum TPVBackgroundStyle { pvbsSolid, pvbsGradient };
enum TPVWallpaperStyle { pvwoNormal, pvwoTile, pvwoStretch };
enum TBorderStyle { bsNone, bsSingle };
// Bits of MouseInteractGeneral.
enum TPVMouseInteract { miScroll = 1 };

class TImgView : public TPVView, public TPictureHolder {
  Q_OBJECT

 public:
  using TKeyEvent = std::function<void(TImgView* Sender, QKeyEvent* Event)>;

  explicit TImgView(QWidget* parent = nullptr);
  ~TImgView() override;

  // The picture, always Format_RGB32; a null image means none (only the background shows).
  const QImage& Bitmap() const override { return fBitmap; }
  void SetBitmap(const QImage& picture) override;
  // The picture with its copy shrunk to fit the client area, made ahead off
  // the interface thread; the view keeps it while its size still fits.
  void SetBitmap(const QImage& picture, const QImage& fitted);
  // No picture any more; a running transition is stopped first.
  void Blank();
  // One line of text shown in the picture's place while there is no picture:
  // why a picture cannot be shown, or that a list holds none. It stands in
  // light letters on a dark panel in the middle of the view, its size growing
  // with the view's, shortened in the middle where the view is too narrow.
  // A new picture, or Blank, takes it away.
  const QString& Message() const { return fMessage; }
  void SetMessage(const QString& text);

  // Zoom in percent. ZoomX/ZoomY are what is shown now, the automatic fit included.
  double Zoom() const { return ZoomX(); }
  double ZoomX() const;
  double ZoomY() const;
  void SetZoom(double percent);
  // Sets the zoom that shows the whole picture; small pictures are enlarged too
  // unless EnlargeSmall is false.
  void Fit(bool EnlargeSmall = true);
  bool AutoShrink() const { return fAutoShrink; }
  void SetAutoShrink(bool on);
  bool AutoStretch() const { return fAutoStretch; }
  void SetAutoStretch(bool on);
  TResampleFilter ZoomFilter() const { return fZoomFilter; }
  void SetZoomFilter(TResampleFilter filter);
  // Scroll position: the picture pixel (in zoomed pixels) at the client's left and top edge.
  int ViewX() const;
  int ViewY() const;
  void SetViewXY(int x, int y);
  // Where the zoomed picture lies in client coordinates (it may reach beyond the client area).
  TRect ImageRect() const;

  // Background.
  TColor Background() const { return fBackground; }
  void SetBackground(TColor color);
  TColor GradientEndColor() const { return fGradientEnd; }
  void SetGradientEndColor(TColor color);
  TPVBackgroundStyle BackgroundStyle() const { return fBackgroundStyle; }
  void SetBackgroundStyle(TPVBackgroundStyle style);
  // A null wallpaper means none.
  const QImage& Wallpaper() const { return fWallpaper; }
  void SetWallpaper(const QImage& picture);
  TPVWallpaperStyle WallpaperStyle() const { return fWallpaperStyle; }
  void SetWallpaperStyle(TPVWallpaperStyle style);
  // The view never draws a border of its own; kept for the window layouts.
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle style) { fBorderStyle = style; }

  // Mouse, keys and the popup menu, passed to the owner.
  int MouseInteractGeneral() const { return fMouseInteract; }
  void SetMouseInteractGeneral(int flags) { fMouseInteract = flags; }
  QMenu* PopupMenu() const { return fPopupMenu; }
  void SetPopupMenu(QMenu* menu) { fPopupMenu = menu; }
  // Every key pressed while the view has the focus.
  void SetOnKeyDown(TKeyEvent handler) { fOnKeyDown = std::move(handler); }
  // The navigation keys (arrows, Home, End, Page Up, Page Down), before OnKeyDown.
  void SetOnSpecialKey(TKeyEvent handler) { fOnSpecialKey = std::move(handler); }

  // ---- Painting; what the transition engine relies on ----
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  // Paint lock: a counter; while it is above zero the view does not render
  // itself and the screen shows the canvas as it is.
  void LockPaint() override { ++fPaintLock; }
  // Releases one level without repainting.
  void NPUnlockPaint() override;
  // Releases one level and, when that was the last, brings the screen up to date.
  void UnlockPaint();
  int PaintLockCount() const { return fPaintLock; }
  // Re-lays out and repaints at once; nothing while locked. Within a resize
  // the repaint waits for the next paint of the window.
  void Update() override;
  // The client-sized RGB32 image the widget shows.
  TCanvas& GetCanvas() override;
  // Shows what was drawn into the canvas now, without rendering the view over it.
  void ShowCanvas() override;
  // Paints exactly what the view shows (background included) into Bitmap, whose
  // top-left pixel is the client's. The same renderer serves the screen.
  void PaintToEx(QImage& Bitmap, const TRect* UpdRect = nullptr, bool DrawBackground = true, bool DrawGadgets = true);
  // The background alone over the whole canvas (or the given size, when not -1).
  void DrawBackgroundToCanvas(TCanvas& Canvas, int Width = -1, int Height = -1) override;
  // Grows the rectangle about its centre to the client area's aspect ratio.
  TRect AdjustRectToAspectRatio(const TRect& rect) const;
  // Zooms and scrolls so that this rectangle of the picture fills the view.
  void SetVisibleBitmapRect(const TRect& rect);
  // Pictures load synchronously and there is one layer: nothing to wait for or choose.
  void WaitForImageReady() {}
  void SetLayersCurrent(int) {}

  // ---- Transition operations ----
  // Defined in ImgViewTransitions.cpp, beside the engine they drive. The view calls
  // fStopTransition (when set) before it is resized or blanked, so a running
  // effect ends with its stop event before the canvas changes under it.

  // Creates the view's engine if it has none yet.
  void SetupTransition();
  // Captures what the view shows now, at its client size, as the before picture.
  void PrepareTransition();
  // Captures the view as the after picture and runs Effect for Duration ms
  // (at least 1) over the view's canvas.
  void RunTransition(TPVTransitionType Effect, int Duration);
  // Pan-zoom runs: between the rectangles of a layout, or between two given
  // rectangles of the picture (fitted to the view's aspect ratio when asked).
  void RunTransition(TPVTransitionType Effect, int Duration, TPVPanZoomType PanZoomEffect, int ZoomAmount,
                     int Smoothing);
  void RunTransition(TPVTransitionType Effect, int Duration, const TRect& StartRect, const TRect& EndRect,
                     bool AdjustToAspect, int Smoothing);
  // True while an effect runs; never creates the engine.
  bool GetTransitionRunning() const;
  bool TransitionRunning() const { return GetTransitionRunning(); }
  // Stops a running effect at once (with its stop event).
  void AbortTransition();
  // Frames on demand, without timer or screen.
  void PrepareTransitionBitmaps(const TBitmap& OriginalBitmap, const TBitmap& TargetBitmap, TPVTransitionType Effect,
                                int Width, int Height);
  void PrepareTransitionBitmaps(const TBitmap& OriginalBitmap, const TBitmap& TargetBitmap, TPVTransitionType Effect,
                                const TRect& StartRect, const TRect& EndRect, bool AdjustToAspect, int Width,
                                int Height);
  void CreateTransitionBitmap(float TransitionProgress, TBitmap& DestBitmap);
  // The events and the timing live in the engine; setting them creates it, and
  // so does reading the timing. Reading an event does not.
  void SetOnTransitionStop(TNotifyEvent Value);
  TNotifyEvent GetOnTransitionStop() const;
  void SetOnTransitionStep(TPVTransitionStepEvent Value);
  TPVTransitionStepEvent GetOnTransitionStep() const;
  void SetOnTransitionPaint(TPVOnTransitionPaint Value);
  TPVOnTransitionPaint GetOnTransitionPaint() const;
  void SetTransitionTiming(TPVTransitionTiming Value);
  TPVTransitionTiming GetTransitionTiming();

 protected:
  std::function<void()> fStopTransition;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct TLayout {
    int W = 0, H = 0;         // zoomed picture size
    double ZoomX = 100, ZoomY = 100;
  };
  TLayout Layout() const;
  void Render(QImage& target) const;
  void PaintBackground(QImage& target, int width, int height) const;
  void PaintPicture(QImage& target) const;
  void Changed();
  // Makes the canvas the client size; true when it drew a new one.
  bool EnsureCanvas();
  void RenderCanvas();
  void ClampView();

  void PaintMessage(QImage& target) const;

  QImage fBitmap;
  QString fMessage;
  QImage fCanvasImage;
  TCanvas fCanvas{fCanvasImage};
  bool fDirty = true;
  int fPaintLock = 0;
  // While a resize stops a running effect: Update leaves the screen to the next paint.
  bool fResizing = false;

  double fZoom = 100;
  bool fAutoShrink = false;
  bool fAutoStretch = false;
  TResampleFilter fZoomFilter = rfNone;
  int fViewX = 0, fViewY = 0;

  TColor fBackground = clBtnFace;
  TColor fGradientEnd = clWhite;
  TPVBackgroundStyle fBackgroundStyle = pvbsSolid;
  QImage fWallpaper;
  TPVWallpaperStyle fWallpaperStyle = pvwoTile;
  TBorderStyle fBorderStyle = bsNone;

  int fMouseInteract = 0;
  QMenu* fPopupMenu = nullptr;
  TKeyEvent fOnKeyDown, fOnSpecialKey;
  bool fDragging = false;
  QPoint fDragStart;
  int fDragViewX = 0, fDragViewY = 0;

  // Scaled copies kept between paints: the picture at its shown size (when
  // shrunk with the filter) and the stretched wallpaper.
  mutable QImage fScaledPicture;
  mutable qint64 fScaledKey = 0;
  // The shrunk copy being made on a thread of its own, for this size of this picture.
  void ShrinkInBackground(const QSize& size) const;
  mutable QSize fShrinkWanted;
  mutable qint64 fShrinkWantedKey = 0;
  // Where the picture was last put on the canvas: a zoom keeps the picture point
  // under the view's centre that the user was looking at, even when the
  // automatic fit was switched off just before.
  TRect fShownRect;
  qint64 fShownKey = 0;
  mutable QImage fStretchedWallpaper;
  mutable qint64 fStretchedKey = 0;

  // ---- transition state (ImgViewTransitions.cpp) ----
  void PaintTransitionShot(TBitmap& Shot);
  void StoreTransitionRects(const TRect& StartRect, const TRect& EndRect, bool AdjustToAspect);
  std::unique_ptr<TPVTransitionEffects> fTransition;  // created when first needed
  TPVTransitionType fTransitionEffect = pvttNone;     // the effect being started
  int fTransitionDuration = 1000;                     // the last duration, at least 1
  friend struct TImgViewTransitionProbe;              // lets tests look at the engine
};

}  // namespace lnv
