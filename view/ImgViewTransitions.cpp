// The image view's transition operations: capture what the view shows as the
// before picture, paint the new one as the after picture, and let the view's own
// engine run an effect over the view's canvas.
#include <QSize>

#include "imaging/Color.h"
#include "view/ImgView.h"
#include "transitions/TransitionEffects.h"

namespace lnv {

namespace {
// The colour fades and darkened edges blend towards: the view's own background.
QColor ThemeBackground(TColor Background) { return QColor::fromRgb(ColorToRGB(Background)); }
}  // namespace

void TImgView::SetupTransition() {
  if (fTransition) return;
  fTransition = std::make_unique<TPVTransitionEffects>(this);
  fStopTransition = [this] {
    if (fTransition) fTransition->Stop();
  };
}

void TImgView::PaintTransitionShot(TBitmap& Shot) { PaintToEx(Shot, nullptr, true, true); }

void TImgView::PrepareTransition() {
  if (ClientWidth() == 0 || ClientHeight() == 0) return;
  SetupTransition();
  fTransition->SetSizes(ClientWidth(), ClientHeight());
  PaintTransitionShot(fTransition->SourceShot());
}

void TImgView::RunTransition(TPVTransitionType Effect, int Duration) {
  if (ClientWidth() == 0 || ClientHeight() == 0) return;
  WaitForImageReady();
  SetLayersCurrent(0);
  SetupTransition();
  if (Duration < 1) Duration = 1;
  fTransitionEffect = Effect;
  fTransitionDuration = Duration;
  fTransition->SetTransition(Effect);
  fTransition->SetDuration(Duration);
  fTransition->SetBackground(ThemeBackground(Background()));
  PaintTransitionShot(fTransition->TargetShot());
  fTransition->SetFullImage(&Bitmap());
  // Shots taken before the view changed its size would be drawn over a canvas
  // they no longer fit; such a run does not start, and the view shows the new
  // picture as it is.
  if (fTransition->SourceShot().size() == QSize(ClientWidth(), ClientHeight())) fTransition->Run(true);
  if (Effect == pvttPanZoom) SetVisibleBitmapRect(fTransition->EndRect());
  fTransitionEffect = pvttNone;
}

void TImgView::StoreTransitionRects(const TRect& StartRect, const TRect& EndRect, bool AdjustToAspect) {
  fTransition->SetStartRect(AdjustToAspect ? AdjustRectToAspectRatio(StartRect) : StartRect);
  fTransition->SetEndRect(AdjustToAspect ? AdjustRectToAspectRatio(EndRect) : EndRect);
}

void TImgView::RunTransition(TPVTransitionType Effect, int Duration, TPVPanZoomType PanZoomEffect, int ZoomAmount,
                             int Smoothing) {
  SetLayersCurrent(0);
  TRect start, end;
  GetPanZoomEffectStartEndRects(ClientWidth(), ClientHeight(), Bitmap().width(), Bitmap().height(), PanZoomEffect,
                                ZoomAmount, start, end);
  RunTransition(Effect, Duration, start, end, true, Smoothing);
}

void TImgView::RunTransition(TPVTransitionType Effect, int Duration, const TRect& StartRect, const TRect& EndRect,
                             bool AdjustToAspect, int Smoothing) {
  SetupTransition();
  StoreTransitionRects(StartRect, EndRect, AdjustToAspect);
  fTransition->SetSmoothing(Smoothing);
  RunTransition(Effect, Duration);
}

bool TImgView::GetTransitionRunning() const { return fTransition && fTransition->Running(); }

void TImgView::AbortTransition() {
  if (fTransition) fTransition->Stop();
}

void TImgView::PrepareTransitionBitmaps(const TBitmap& OriginalBitmap, const TBitmap& TargetBitmap,
                                        TPVTransitionType Effect, int Width, int Height) {
  SetLayersCurrent(0);
  SetupTransition();
  fTransition->SetTransition(Effect);
  fTransition->SetFullImage(&Bitmap());
  fTransition->SetBackground(ThemeBackground(Background()));
  // The pan-zoom moves over one picture: the original is the view's picture and
  // the after picture as well. Copied first, since the caller may pass our own.
  const TBitmap original = OriginalBitmap;
  const TBitmap target = Effect == pvttPanZoom ? original : TargetBitmap;
  if (Effect == pvttPanZoom) SetBitmap(original);
  fTransition->PrepareBitmap(original, target);
  // The engine takes new row tables for the new size before any frame is drawn.
  if (Width > 0) fTransition->SetSizes(Width, Height);
}

void TImgView::PrepareTransitionBitmaps(const TBitmap& OriginalBitmap, const TBitmap& TargetBitmap,
                                        TPVTransitionType Effect, const TRect& StartRect, const TRect& EndRect,
                                        bool AdjustToAspect, int Width, int Height) {
  SetupTransition();
  StoreTransitionRects(StartRect, EndRect, AdjustToAspect);
  PrepareTransitionBitmaps(OriginalBitmap, TargetBitmap, Effect, Width, Height);
}

void TImgView::CreateTransitionBitmap(float TransitionProgress, TBitmap& DestBitmap) {
  SetupTransition();
  fTransition->CreateBitmap(TransitionProgress, DestBitmap);
}

void TImgView::SetOnTransitionStop(TNotifyEvent Value) {
  SetupTransition();
  fTransition->SetOnTransitionStop(std::move(Value));
}

TNotifyEvent TImgView::GetOnTransitionStop() const {
  return fTransition ? fTransition->OnTransitionStop() : TNotifyEvent();
}

void TImgView::SetOnTransitionStep(TPVTransitionStepEvent Value) {
  SetupTransition();
  fTransition->SetOnTransitionStep(std::move(Value));
}

TPVTransitionStepEvent TImgView::GetOnTransitionStep() const {
  return fTransition ? fTransition->OnTransitionStep() : TPVTransitionStepEvent();
}

void TImgView::SetOnTransitionPaint(TPVOnTransitionPaint Value) {
  SetupTransition();
  fTransition->SetOnTransitionPaint(std::move(Value));
}

TPVOnTransitionPaint TImgView::GetOnTransitionPaint() const {
  return fTransition ? fTransition->OnTransitionPaint() : TPVOnTransitionPaint();
}

void TImgView::SetTransitionTiming(TPVTransitionTiming Value) {
  SetupTransition();
  fTransition->SetTiming(Value);
}

TPVTransitionTiming TImgView::GetTransitionTiming() {
  SetupTransition();
  return fTransition->Timing();
}

}  // namespace lnv
