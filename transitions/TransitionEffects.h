#pragma once
// The transition engine: turns a before and an after picture of one size into the
// frames of one effect, either on its own 20 ms timer straight onto its owner
// view (timed mode) or one frame at a time into a caller's bitmap (frame on demand).
#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "transitions/EffectContext.h"
#include "transitions/TransitionList.h"

class QObject;
class QTimer;
class QWidget;

namespace lnv {

class TPVView;
class TPVTransitionEffects;
class TRowSteps;

// In every event the Sender is the owner view, not the engine.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TPVTransitionStepEvent = std::function<void(QObject* Sender, int Step)>;
using TPVOnTransitionPaint =
    std::function<void(QObject* Sender, const TBitmap& Bitmap, TPVTransitionEffects& Transition, int Step)>;

class TPVTransitionEffects {
 public:
  // Owner may be absent (frame on demand only); a present one must be a TPVView,
  // else "Invalid Owner".
  explicit TPVTransitionEffects(QWidget* Owner);
  // Ends a run without unlocking the view and without the stop event.
  ~TPVTransitionEffects();
  TPVTransitionEffects(const TPVTransitionEffects&) = delete;
  TPVTransitionEffects& operator=(const TPVTransitionEffects&) = delete;

  void SetSizes(int Width, int Height);
  void Run(bool UpdateOnStop);
  void Stop();
  void PrepareBitmap(const TBitmap& OriginalBitmap, const TBitmap& TargetBitmap);
  // TransitionProgress is a percentage 0..100.
  void CreateBitmap(float TransitionProgress, TBitmap& DestBitmap);
  void TimerEvent();
  void MakeTransition(TCanvas& Canvas, bool CopyLines);

  // The view paints the two shots straight into these.
  TBitmap& SourceShot() { return fSourceShot; }
  TBitmap& TargetShot() { return fTargetShot; }
  bool Running() const { return fRunning; }

  TPVTransitionType Transition() const { return fTransition; }
  void SetTransition(TPVTransitionType Value) { fTransition = Value; }
  int Duration() const { return fDuration; }
  void SetDuration(int Value) { fDuration = Value; }
  TRect StartRect() const { return fStartRect; }
  void SetStartRect(const TRect& Value) { fStartRect = Value; }
  TRect EndRect() const { return fEndRect; }
  void SetEndRect(const TRect& Value) { fEndRect = Value; }
  TPVTransitionTiming Timing() const { return fTiming; }
  void SetTiming(TPVTransitionTiming Value) { fTiming = Value; }
  QColor Background() const { return fBackground; }
  void SetBackground(const QColor& Value) { fBackground = Value; }
  int Smoothing() const { return fSmoothing; }
  void SetSmoothing(int Value) { fSmoothing = Value; }

  // The whole picture the pan-zoom effect moves over (borrowed); an absent value
  // raises "Must be TPVBitmap" and keeps the old one.
  const TBitmap* FullImage() const { return fFullImage; }
  void SetFullImage(const TBitmap* Value);

  const TNotifyEvent& OnTransitionStop() const { return fOnTransitionStop; }
  void SetOnTransitionStop(TNotifyEvent Value) { fOnTransitionStop = std::move(Value); }
  const TPVTransitionStepEvent& OnTransitionStep() const { return fOnTransitionStep; }
  void SetOnTransitionStep(TPVTransitionStepEvent Value) { fOnTransitionStep = std::move(Value); }
  const TPVOnTransitionPaint& OnTransitionPaint() const { return fOnTransitionPaint; }
  void SetOnTransitionPaint(TPVOnTransitionPaint Value);

  // What the effects keep between frames: generator, set-up flag, bar order,
  // Pacman clock, and the clock the engine itself reads.
  TEffectContext& Context() { return fContext; }

 protected:
  int fFrames = 0;  // frames drawn since the last Run or PrepareBitmap

  // Lets tests read the step and the row tables.
  friend struct TPVTransitionEffectsProbe;

 private:
  // Effects 1..30: pixel-buffer effects.
  void CrossDissolve(int Step);
  void FadeOut(int Step);
  void FadeIn(int Step);
  void FadeOutIn(int Step);
  void LeftRightEx(int Step, bool ShowEdge);
  void RightLeftEx(int Step, bool ShowEdge);
  void UpDownEx(int Step, bool ShowEdge);
  void DownUpEx(int Step, bool ShowEdge);
  void FromUpLeft(int Step);
  void FromUpRight(int Step);
  void FromBottomLeft(int Step);
  void FromBottomRight(int Step);
  void MoveLeftRight1(int Step);
  void MoveLeftRight2(int Step);
  void MoveRightLeft1(int Step);
  void MoveRightLeft2(int Step);
  void MoveUpDown1(int Step);
  void MoveUpDown2(int Step);
  void MoveDownUp1(int Step);
  void MoveDownUp2(int Step);
  void RandomPoints(int Step);
  void RandomBoxes(int Step);
  void Center1(int Step);
  void Center2(int Step);
  void CenterZoom1(int Step);
  void CenterZoom2(int Step);

  // Soft wipes, page flips and cube rotations.
  void SoftWipeHorizontalEx(int Step, bool FromLeft);
  void SoftWipeFromLeft(int Step);
  void SoftWipeFromRight(int Step);
  void SoftWipeVerticalEx(int Step, bool FromTop);
  void SoftWipeFromTop(int Step);
  void SoftWipeFromBottom(int Step);
  void PageFlipEffect(int Step, bool RightPage);
  void PageFlipEffect3D(int Step, bool RightPage);
  // The fold line, and the shading of the page turning, as steps.
  void PageFlipDarkenEdges(TRowSteps& Steps, int X, int Step, bool RightPage);
  void CubeRotate(bool Vertical, bool FromStart, bool InPerspective, int Step);
  void CubeRotateFromLeft(int Step);
  void CubeRotateFromRight(int Step);
  void CubeRotateFromTop(int Step);
  void CubeRotateFromBottom(int Step);
  void CubeRotateFromLeft3D(int Step);
  void CubeRotateFromRight3D(int Step);
  void CubeRotateFromTop3D(int Step);
  void CubeRotateFromBottom3D(int Step);
  void CubeRotateDarkenEdges(TRowSteps& Steps, bool Vertical, bool TargetFirst, int Split, int Step);

  // Pan-zoom.
  void PanZoom(int Step);
  void PaintPanZoomBackground(TBitmap& Frame);

  // Draws the steps of a method that composes its frame as steps, and the frame
  // onto the canvas it goes to, as their last step.
  void DrawFrameSteps(TRowSteps& Steps);
  void ComposeFrame();
  void TimerTick();
  void ReportTickFailure(const QString& Message);
  // Both dimensions of all three bitmaps equal the frame, and the frame is more
  // than one pixel.
  bool SizesFit() const;
  void BuildLines();
  // Keeps the row tables pointing into storage that only this engine uses.
  void RevalidateLines();
  void CopyToOwnerCanvas(const TBitmap& Bitmap);
  // Draws the routine of a routine-drawn effect over Frame, which holds the frame
  // before; returns the bounds of what it may have changed.
  TRect DrawRoutineFrame(TBitmap& Frame, int Step);
  // Brings fCurrentView up to the frame last shown.
  void CatchUpCurrentView();
  // The same, and the shown frame let go: before fCurrentView changes otherwise.
  void SettleCurrentView();

  TBitmap fSourceShot;
  TBitmap fTargetShot;
  TBitmap fCurrentView;
  const TBitmap* fFullImage = nullptr;
  std::vector<uchar*> fSourceShotLines;
  std::vector<uchar*> fTargetShotLines;
  std::vector<uchar*> fCurrentViewLines;
  bool fLinesValid = false;  // the row tables are built and the sizes fit
  // While a frame is composed: the image MakeTransition copies it to, when that has
  // the frame's size. A method that rewrites every pixel may write there too and
  // set fFrameCanvasDrawn, which spares the whole-frame copy afterwards.
  TBitmap* fFrameCanvas = nullptr;
  bool fFrameCanvasDrawn = false;
  // A routine-drawn frame sets fFrameChanged to the part of fCurrentView it may
  // have changed; otherwise the whole frame counts as changed.
  bool fFrameChangeKnown = false;
  TRect fFrameChanged;
  // The image the last frame went to, shared (no pixels copied), and its cache key
  // then. While the next destination is that image with that key, no one has
  // written to it since: a routine-drawn frame is then drawn straight into it, and
  // fCurrentView is left behind (fViewBehind) until something needs it. Sharing
  // also keeps the frame safe: whoever writes to the image meanwhile writes to a
  // copy of their own, and a destination swapped for a new one leaves the frame
  // here. Any write through Qt changes an image's key; a new image has its own.
  TBitmap fShownFrame;
  qint64 fShownKey = 0;
  bool fViewBehind = false;
  int fWidth = 0;
  int fHeight = 0;
  bool fRunning = false;
  TPVView* fOwner = nullptr;
  std::unique_ptr<QTimer> fTimer;
  int fStep = 0;
  bool fFirstStep = false;
  int fAccum1 = 0;
  TPVTransitionType fTransition = pvttNone;
  int fDuration = 1000;
  uint32_t fStartTick = 0;
  bool fUpdateOnStop = false;
  TRect fStartRect;
  TRect fEndRect;
  TNotifyEvent fOnTransitionStop;
  TPVTransitionStepEvent fOnTransitionStep;
  TPVTransitionTiming fTiming = pvttLinear;
  QColor fBackground = QColor(0, 0, 0);
  int fSmoothing = 0;
  int fMinLeft = 0, fMaxLeft = 0, fMinTop = 0, fMaxTop = 0;
  int fMinBottom = 0, fMaxBottom = 0, fMinRight = 0, fMaxRight = 0;
  // The pan-zoom's rendering before it is blended over the frame; kept from one
  // frame to the next so that no tick allocates a frame.
  TBitmap fPanZoomBuffer;
  TPVOnTransitionPaint fOnTransitionPaint;
  TEffectContext fContext;
  // Lets a tick notice that an event handler has destroyed the engine.
  std::shared_ptr<char> fAlive = std::make_shared<char>(0);
};

// Start and end rectangles of a pan-zoom layout (0..45) for a view and an image;
// other layouts leave both untouched.
void GetPanZoomEffectStartEndRects(int ViewWidth, int ViewHeight, int ImageWidth, int ImageHeight,
                                   TPVPanZoomType PanZoomEffect, int ZoomAmount, TRect& StartRect, TRect& EndRect);

}  // namespace lnv
