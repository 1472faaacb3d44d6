#pragma once
// What a transition engine needs from the picture view that owns it. The image
// view derives from this; the engine only ever talks to its owner through it, so
// a small stand-in view serves the engine's own tests.
#include <QWidget>

#include "imaging/Canvas.h"

namespace lnv {

class TPVView : public QWidget {
 public:
  using QWidget::QWidget;

  // One more level of the paint lock: while locked the view does not render
  // itself and shows its off-screen image exactly as the engine left it.
  virtual void LockPaint() = 0;
  // One level less, without repainting.
  virtual void NPUnlockPaint() = 0;
  // Re-layout and repaint with the view's own renderer.
  virtual void Update() = 0;
  // The client-sized RGB32 canvas the widget shows; engine frames are drawn into it.
  virtual TCanvas& GetCanvas() = 0;
  // Puts what was drawn into the canvas on the screen, without rendering the view over it.
  virtual void ShowCanvas() = 0;
  // The view's background (colour, gradient or wallpaper) over the whole canvas,
  // or over Width x Height of it when they are not -1.
  virtual void DrawBackgroundToCanvas(TCanvas& Canvas, int Width, int Height) = 0;
};

}  // namespace lnv
