#include "transitions/TransitionEffects.h"

#include <QTimer>
#include <cmath>
#include <exception>

#include "platform/Arith.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "imaging/PVView.h"
#include "imaging/RowBands.h"
#include "transitions/BitmapCopy.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/PixelRows.h"

namespace lnv {

TPVImgGlobalSettings& PVGlobalSettings() {
  static TPVImgGlobalSettings settings;
  return settings;
}

namespace {

// A value of the timing curves, cut to the step range before it becomes an
// integer (infinite and undefined values included).
int ClampStep(double Value) {
  if (Value >= 1024.0) return 1024;
  if (!(Value > 0.0)) return 0;
  return int(Trunc(Value));
}

}  // namespace

TPVTransitionEffects::TPVTransitionEffects(QWidget* Owner) {
  if (Owner) {
    fOwner = dynamic_cast<TPVView*>(Owner);
    if (!fOwner) throw EPVException("Invalid Owner");
  }
  ResizeBitmap(fSourceShot, 1, 1);
  ResizeBitmap(fTargetShot, 1, 1);
  ResizeBitmap(fCurrentView, 1, 1);
  fTimer = std::make_unique<QTimer>();
  fTimer->setTimerType(Qt::PreciseTimer);
  fTimer->setInterval(20);
  QObject::connect(fTimer.get(), &QTimer::timeout, fTimer.get(), [this] { TimerEvent(); });
}

TPVTransitionEffects::~TPVTransitionEffects() = default;

void TPVTransitionEffects::SetFullImage(const TBitmap* Value) {
  if (!Value) throw EPVException("Must be TPVBitmap");
  fFullImage = Value;
}

void TPVTransitionEffects::SetOnTransitionPaint(TPVOnTransitionPaint Value) { fOnTransitionPaint = std::move(Value); }

bool TPVTransitionEffects::SizesFit() const {
  if (fWidth < 1 || fHeight < 1 || (fWidth < 2 && fHeight < 2)) return false;
  for (const TBitmap* b : {&fSourceShot, &fTargetShot, &fCurrentView})
    if (b->width() != fWidth || b->height() != fHeight || b->format() != QImage::Format_RGB32) return false;
  return true;
}

void TPVTransitionEffects::BuildLines() {
  fSourceShotLines.assign(size_t(fHeight), nullptr);
  fTargetShotLines.assign(size_t(fHeight), nullptr);
  fCurrentViewLines.assign(size_t(fHeight), nullptr);
  // scanLine() on our own images also gives each its own storage, so no copy a
  // caller keeps can share the pixels the tables write through.
  for (int r = 0; r < fHeight; ++r) {
    fSourceShotLines[size_t(r)] = fSourceShot.scanLine(r);
    fTargetShotLines[size_t(r)] = fTargetShot.scanLine(r);
    fCurrentViewLines[size_t(r)] = fCurrentView.scanLine(r);
  }
  fLinesValid = true;
}

void TPVTransitionEffects::RevalidateLines() {
  if (!fLinesValid) return;
  if (!SizesFit()) {
    fLinesValid = false;
    return;
  }
  // A caller may have kept a copy of a shot (an event handler, say), which shares
  // its pixels until one side writes; the tables must never write into that copy.
  if (!fSourceShot.isDetached() || !fTargetShot.isDetached() || !fCurrentView.isDetached() ||
      fSourceShotLines[0] != fSourceShot.constScanLine(0) || fTargetShotLines[0] != fTargetShot.constScanLine(0) ||
      fCurrentViewLines[0] != fCurrentView.constScanLine(0))
    BuildLines();
}

void TPVTransitionEffects::SetSizes(int Width, int Height) {
  Stop();
  SettleCurrentView();
  const bool prepared = fLinesValid;
  fLinesValid = false;
  fWidth = Width;
  fHeight = Height;
  ResizeBitmap(fCurrentView, Width, Height);
  ResizeBitmap(fSourceShot, Width, Height);
  ResizeBitmap(fTargetShot, Width, Height);
  fMinLeft = 0;
  fMaxRight = 0;
  // Frames on demand go on from the resized pictures.
  if (prepared && SizesFit()) BuildLines();
}

void TPVTransitionEffects::Run(bool UpdateOnStop) {
  if (fTransition == pvttNone) return;
  if (fRunning && fOwner) fOwner->NPUnlockPaint();  // the replaced run's lock
  SettleCurrentView();
  fUpdateOnStop = UpdateOnStop;
  fRunning = true;
  fStep = 0;
  fFirstStep = true;
  fAccum1 = 0;
  fFrames = 0;
  if (fOwner && SizesFit()) {
    fOwner->LockPaint();
    BuildLines();
    fStartTick = fContext.Clock();
    fTimer->start();
  } else {
    fRunning = false;
    fLinesValid = false;
    fTimer->stop();
  }
}

void TPVTransitionEffects::Stop() {
  // Any run in progress ends here, also one whose Transition was set to none
  // meanwhile: it would otherwise keep the view locked for good.
  if (!fRunning) return;
  fTimer->stop();
  fRunning = false;
  fLinesValid = false;
  SettleCurrentView();
  ResizeBitmap(fCurrentView, 1, 1);
  ResizeBitmap(fSourceShot, 1, 1);
  ResizeBitmap(fTargetShot, 1, 1);
  fPanZoomBuffer = TBitmap();
  if (!fOwner) return;
  fOwner->NPUnlockPaint();
  if (fUpdateOnStop) fOwner->Update();
  if (fOnTransitionStop) fOnTransitionStop(fOwner);
}

void TPVTransitionEffects::PrepareBitmap(const TBitmap& OriginalBitmap, const TBitmap& TargetBitmap) {
  if (fTransition == pvttNone) return;
  // A timed run in progress ends properly; otherwise there is no lock to give
  // back and no stop to report.
  Stop();
  fStep = 0;
  fFirstStep = true;
  fAccum1 = 0;
  fFrames = 0;
  fLinesValid = false;
  SetSizes(OriginalBitmap.width(), OriginalBitmap.height());
  fSourceShot = OriginalBitmap.convertToFormat(QImage::Format_RGB32);
  fCurrentView = fSourceShot;
  fTargetShot = TargetBitmap.convertToFormat(QImage::Format_RGB32);
  if (SizesFit()) BuildLines();
}

void TPVTransitionEffects::CreateBitmap(float TransitionProgress, TBitmap& DestBitmap) {
  ResizeBitmap(DestBitmap, fWidth, fHeight);
  const double step = double(TransitionProgress) * 1024.0 / 100.0;
  fStep = step >= 1024.0 ? 1024 : !(step > 0.0) ? 0 : Round32(step);
  ++fFrames;
  TCanvas canvas(DestBitmap);
  MakeTransition(canvas, true);
  fFirstStep = false;
}

void TPVTransitionEffects::MakeTransition(TCanvas& Canvas, bool /*CopyLines*/) {
  // The row tables never outlive the storage they point into (RevalidateLines),
  // so there is nothing to copy back for CopyLines.
  TBitmap& dest = Canvas.Image();
  const bool sameSize = &dest != &fCurrentView && dest.size() == fCurrentView.size() &&
                        dest.format() == QImage::Format_RGB32;
  const bool destHoldsFrame = sameSize && !fShownFrame.isNull() && dest.constBits() == fShownFrame.constBits() &&
                              dest.cacheKey() == fShownKey;
  RevalidateLines();
  const bool drawable = fTransition != pvttNone && fLinesValid;
  if (destHoldsFrame && drawable && IsRoutineEffect(fTransition) && fStep >= 1 && !fFirstStep) {
    // Unshared again, so that the drawing writes in place (unless the caller keeps
    // a copy of its own, which then keeps its pixels).
    fShownFrame = TBitmap();
    fViewBehind = true;
    DrawRoutineFrame(dest, fStep);
    fShownFrame = dest;
    fShownKey = dest.cacheKey();
    return;
  }
  CatchUpCurrentView();
  fShownFrame = TBitmap();
  fFrameCanvas = sameSize ? &dest : nullptr;
  fFrameCanvasDrawn = false;
  fFrameChangeKnown = false;
  if (drawable) ComposeFrame();
  fFrameCanvas = nullptr;
  if (fFrameCanvasDrawn) return;
  if (destHoldsFrame && fFrameChangeKnown) CopyBitmapRect(dest, fCurrentView, fFrameChanged);
  else CopyBitmapPixels(dest, fCurrentView);
  if (!sameSize) return;
  fShownFrame = dest;
  fShownKey = dest.cacheKey();
}

void TPVTransitionEffects::CatchUpCurrentView() {
  if (!fViewBehind) return;
  fViewBehind = false;
  CopyBitmapPixels(fCurrentView, fShownFrame);
}

void TPVTransitionEffects::SettleCurrentView() {
  CatchUpCurrentView();
  fShownFrame = TBitmap();
}

void TPVTransitionEffects::DrawFrameSteps(TRowSteps& Steps) {
  if (fFrameCanvas && !fFrameCanvasDrawn) {
    // The frame's last step: each band goes on to the canvas while it is at hand,
    // which spares the engine a pass of its own.
    const TFrameOut out(fCurrentViewLines, fFrameCanvas);
    const int width = fWidth;
    Steps.Add(0, fHeight, width * PixelWork(pwCopy, int64_t(width) * fHeight), [out, width](TRowBand band) {
      for (int y = band.Top; y < band.Bottom; ++y) out.FrameRowToCanvas(y, 0, width);
    });
    fFrameCanvasDrawn = true;
  }
  Steps.Draw();
}

TRect TPVTransitionEffects::DrawRoutineFrame(TBitmap& Frame, int Step) {
  // The routine works out its regions and shapes here; its drawings are kept as
  // steps and drawn afterwards, band by band.
  TRowSteps steps;
  TCanvas canvas(Frame);
  canvas.DrawInSteps(&steps);
  canvas.SetStretchBltMode(smHalftone);
  canvas.TrackWrites();
  TRect rect = Rect(0, 0, Frame.width(), Frame.height());
  DrawTransitionEffect(fContext, fTransition, canvas, fSourceShot, fTargetShot, rect, Step);
  steps.Draw();
  return canvas.Written();
}

void TPVTransitionEffects::ComposeFrame() {
  const int s = fStep;
  switch (fTransition) {
    case pvttCrossDissolve: CrossDissolve(s); return;
    case pvttFadeOut: FadeOut(s); return;
    case pvttFadeIn: FadeIn(s); return;
    case pvttFadeOutIn: FadeOutIn(s); return;
    case pvttLeftRight1: LeftRightEx(s, false); return;
    case pvttLeftRight2: LeftRightEx(s, true); return;
    case pvttRightLeft1: RightLeftEx(s, false); return;
    case pvttRightLeft2: RightLeftEx(s, true); return;
    case pvttUpDown1: UpDownEx(s, false); return;
    case pvttUpDown2: UpDownEx(s, true); return;
    case pvttDownUp1: DownUpEx(s, false); return;
    case pvttDownUp2: DownUpEx(s, true); return;
    case pvttFromUpLeft: FromUpLeft(s); return;
    case pvttFromUpRight: FromUpRight(s); return;
    case pvttFromBottomLeft: FromBottomLeft(s); return;
    case pvttFromBottomRight: FromBottomRight(s); return;
    case pvttMoveLeftRight1: MoveLeftRight1(s); return;
    case pvttMoveLeftRight2: MoveLeftRight2(s); return;
    case pvttMoveRightLeft1: MoveRightLeft1(s); return;
    case pvttMoveRightLeft2: MoveRightLeft2(s); return;
    case pvttMoveUpDown1: MoveUpDown1(s); return;
    case pvttMoveUpDown2: MoveUpDown2(s); return;
    case pvttMoveDownUp1: MoveDownUp1(s); return;
    case pvttMoveDownUp2: MoveDownUp2(s); return;
    case pvttRandomPoints: RandomPoints(s); return;
    case pvttRandomBoxes: RandomBoxes(s); return;
    case pvttCenter1: Center1(s); return;
    case pvttCenter2: Center2(s); return;
    case pvttCenterZoom1: CenterZoom1(s); return;
    case pvttCenterZoom2: CenterZoom2(s); return;
    case pvttPageFlip: PageFlipEffect(s, true); return;
    case pvttReversePageFlip: PageFlipEffect(s, false); return;
    case pvttPageFlip2: PageFlipEffect3D(s, true); return;
    case pvttReversePageFlip2: PageFlipEffect3D(s, false); return;
    case pvttCubeRotateFromLeft: CubeRotateFromLeft(s); return;
    case pvttCubeRotateFromRight: CubeRotateFromRight(s); return;
    case pvttCubeRotateFromTop: CubeRotateFromTop(s); return;
    case pvttCubeRotateFromBottom: CubeRotateFromBottom(s); return;
    case pvttSoftWipeFromLeft: SoftWipeFromLeft(s); return;
    case pvttSoftWipeFromRight: SoftWipeFromRight(s); return;
    case pvttSoftWipeFromTop: SoftWipeFromTop(s); return;
    case pvttSoftWipeFromBottom: SoftWipeFromBottom(s); return;
    case pvttCubeRotateFromLeft2: CubeRotateFromLeft3D(s); return;
    case pvttCubeRotateFromRight2: CubeRotateFromRight3D(s); return;
    case pvttCubeRotateFromTop2: CubeRotateFromTop3D(s); return;
    case pvttCubeRotateFromBottom2: CubeRotateFromBottom3D(s); return;
    case pvttPanZoom: PanZoom(s); return;
    default: break;
  }
  // Routine-drawn: the first frame starts from the before picture, every later
  // one draws over the frame before.
  const TRect whole = Rect(0, 0, fCurrentView.width(), fCurrentView.height());
  fFrameChangeKnown = true;
  fFrameChanged = TRect();
  if (s == 0 || fFirstStep) {
    CopyBitmapPixels(fCurrentView, fSourceShot);
    fFrameChanged = whole;
    fContext.RunSetupDone = false;
    fContext.RunSeed = fContext.Clock();
  }
  if (s >= 1) {
    const TRect written = DrawRoutineFrame(fCurrentView, s);
    if (fFrameChanged.IsEmpty()) fFrameChanged = written;
  }
}

void TPVTransitionEffects::CopyToOwnerCanvas(const TBitmap& Bitmap) {
  CopyBitmapPixels(fOwner->GetCanvas().Image(), Bitmap);
  fOwner->ShowCanvas();
}

void TPVTransitionEffects::TimerEvent() {
  std::weak_ptr<char> alive = fAlive;
  QString failure;
  try {
    TimerTick();
    return;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  if (alive.expired()) {
    ShowException(failure);
    return;
  }
  ReportTickFailure(failure);
}

void TPVTransitionEffects::ReportTickFailure(const QString& Message) {
  // End the run the ordinary way first (lock given back, stop event fired), so
  // the program goes on from a finished transition.
  QString second;
  try {
    Stop();
  } catch (const std::exception& e) {
    second = QString::fromUtf8(e.what());
  } catch (...) {
    second = QStringLiteral("Unknown error");
  }
  ShowException(Message);
  if (!second.isEmpty()) ShowException(second);
}

void TPVTransitionEffects::TimerTick() {
  if (!fRunning) return;
  std::weak_ptr<char> alive = fAlive;
  if (fOnTransitionStep) {
    fOnTransitionStep(fOwner, fStep);
    if (alive.expired() || !fRunning) return;  // the handler ended the run
  }
  ++fFrames;
  MakeTransition(fOwner->GetCanvas(), false);
  fOwner->ShowCanvas();
  if (fOnTransitionPaint) {
    CatchUpCurrentView();
    fOnTransitionPaint(fOwner, fCurrentView, *this, fStep);
    if (alive.expired()) return;
  }
  const uint32_t elapsed = fContext.Clock() - fStartTick;
  if (elapsed >= uint32_t(fDuration)) {
    if (fUpdateOnStop && fTransition != pvttPanZoom && fRunning) {
      CopyToOwnerCanvas(fTargetShot);
      if (fOnTransitionPaint) {
        fOnTransitionPaint(fOwner, fTargetShot, *this, 1024);
        if (alive.expired()) return;
      }
    }
    Stop();
    // A stop handler that started the next run has set its step and first-frame
    // flag; the old run's clock must not overwrite them.
    if (alive.expired() || fRunning) return;
  }
  const double t = double(elapsed) / double(fDuration);
  switch (fTiming) {
    case pvttLinear: fStep = ClampStep(t * 1024.0); break;
    case pvttExponential: fStep = ClampStep(std::exp(t * 5.0 - 2.718) / 10.0 * 1024.0); break;
    case pvttLogarithmic: fStep = ClampStep((std::log(t * 10.0) + 2.718) / 5.0 * 1024.0); break;
  }
  fFirstStep = false;
}

}  // namespace lnv
