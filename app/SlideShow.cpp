#include "app/SlideShow.h"

#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/ShowWalk.h"
#include "platform/Application.h"
#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "imaging/PictureLoader.h"
#include "view/ImgView.h"
#include "platform/SysUtils.h"
#include "platform/Dialogs.h"
#include "platform/Background.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace lnv {

namespace {

// Images of the Start/Stop item.
constexpr int kImageStop = 9;
constexpr int kImageStart = 10;

// How the show loads a picture: the format by the extension, then by content.
constexpr bool kDetectByContent = true;

// The way the show went last by hand or by the timer: 1 forward, -1 back, 0 at
// random. Until the first move, the settings tell.
std::optional<int> gLastStep;

void ShowStartStop(bool timed) {
  if (!FormMain) return;
  // Set while the show runs, after the window was translated; ButtonStartClick tells the
  // two states apart by the image, whatever the caption reads.
  FormMain->ButtonStart->setText(timed ? FormMain->TranslateMessage(QStringLiteral("Stop"))
                                       : FormMain->TranslateMessage(QStringLiteral("Start")));
  FormMain->SetImageIndex(FormMain->ButtonStart, timed ? kImageStop : kImageStart);
}

}  // namespace

void SayStartStopAgain() {
  if (FormMain) ShowStartStop(TFormMain::ImageIndex(FormMain->ButtonStart) == kImageStop);
}

namespace {

// A ShowSlide is under way (it reads ahead itself when it ends).
bool gShowing = false;

// A walk to the entry to show that asks the disk about more files than a frame
// allows (a list of many missing or unreadable files) goes on on a worker; the
// show changes when it has come back.
struct TWalkAway {
  TLatestTask task;
  QString caption;  // the caption's text for the slide it comes to, when set
};
TWalkAway gWalk;
// Files a walk may ask the disk about on the interface thread.
constexpr int kWalkHereBudget = 32;

void DropWalk() {
  gWalk.task.Drop();
  gWalk.caption.clear();
}

// The picture on screen: the file ShowSlide last showed, where its entry stood
// then, and the caption's text for it. Moves, removals and new lists change
// the index behind it, so the entry is looked for again when it is needed.
struct TOnScreen {
  QString file;
  int32_t index = -1;
  QString text;         // in place of the file name, when set
  bool failed = false;  // the picture could not be shown: the caption says so
};
TOnScreen gOnScreen;

// The caption of the picture on screen at this place in a list of count entries, in the
// interface's language at the time it is made.
void SayOnScreenCaption(TFormMain* form, int32_t index, qsizetype count) {
  form->SayInCaption([form, shown = gOnScreen, index, count] {
    const QString text = shown.failed ? form->TranslateMessage(QStringLiteral("Cannot show")) + u' ' + shown.file
                         : shown.text.isEmpty() ? shown.file
                                                : shown.text;
    return PositionCaption(index, count, text);
  });
}

// The index of the entry of this file, looked for where it stood first; -1 when
// the list holds it no more.
int32_t IndexOfFile(const QString& file, int32_t near) {
  if (file.isEmpty()) return -1;
  auto holds = [&file](qsizetype i) {
    const QString& entry = PictureList.at(i);
    // An entry without a double quote is its file name: most are, and their
    // fields need not be read, which in a list of a million entries would hold
    // up the window.
    return entry.contains(u'"') || entry.contains(QChar(0)) ? GetListField(entry, 0) == file : entry == file;
  };
  if (near >= 0 && near < PictureList.size() && holds(near)) return near;
  for (qsizetype i = 0; i < PictureList.size(); ++i)
    if (holds(i)) return int32_t(i);
  return -1;
}

enum class TShowResult { Shown, Pending, Nothing };

// The slide whose picture is being read on the worker: what ShowSlide had
// settled for it when it asked, finished when the picture arrives.
struct TPendingShow {
  QString file;
  int32_t index = -1;  // where its entry stood when it was asked for
  QString effectText;
  QString rotation;
  bool effect = false;  // the change is drawn with an effect
  QString caption;      // the caption's text in place of the file name, when set
};
TPendingShow gPending;
// The pending slide's picture, come while the show was held: the screen does not
// change behind a question about what it shows.
std::optional<TLoaded> gHeld;
// A question about the picture on screen is open (TShowHold).
bool gHolding = false;
// The hold stopped the slide timer, which goes on when it ends.
bool gTimerHeld = false;

// Moves as a tick of the slide timer does.
void TimedMove() {
  if (!FormMain) return;
  if (Forward) FormMain->ButtonRightClick();
  if (Revers) FormMain->ButtonLeftClick();
  if (Random) ShowRandomSlide();
}

// The file name as a line on the view names it: without its folder.
QString ShortName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return DisplayFileName(name.isEmpty() ? path : name);
}

// The end of every showing, whether a picture came or not.
void EndShowing(TFormMain* form) {
  UpdateSlideShowState();
  PendingRotation.clear();
  RotateOnly = false;
  FirstSlide = false;
  form->ZoomChange();
}

// The picture of the pending slide has come (or could not be read): it
// changes into view as ShowSlide would have shown it at once.
void FinishShow(const TLoaded& loaded, const TPendingShow& p) {
  TFormMain* form = FormMain;
  if (!form) return;
  // Without an effect to run there is nothing to capture; a running one ends
  // as the capture would have ended it.
  if (p.effect && EnableTransition)
    form->PrepareTransition();
  else if (form->GetTransitionRunning())
    form->AbortTransition();
  if (loaded.ok()) {
    // Turned and fitted on the worker; a turn asked for since is made here.
    const int angle = RotationAngle(p.rotation);
    if (loaded.Display.Angle == angle)
      form->ImgView1->SetBitmap(loaded.Shown, loaded.Fitted);
    else
      form->ImgView1->SetBitmap(RotateQuarterTurns(loaded.Picture, angle));
    AutoFolder = p.file;
  } else {
    form->ImgView1->SetBitmap(QImage());
    form->SayOnView([form, name = ShortName(p.file), why = loaded.Error] {
      return form->TranslateMessage(QStringLiteral("Cannot show")) + u' ' + name + QStringLiteral(": ") +
             form->TranslateReason(why);
    });
  }
  if (!p.effect) form->ImgView1->Update();
  // Only now is it the picture that the show stands at and that the commands act on.
  const int32_t index = IndexOfFile(p.file, p.index);
  if (index >= 0) CurrentIndex = index;
  CurrentFileName = p.file;
  CurrentEffect = ChooseEffect(p.effectText);
  if (!EnableTransition) CurrentEffect = 0;
  gOnScreen = {p.file, index, p.caption, !loaded.ok()};
  SayOnScreenCaption(form, index, PictureList.size());
  if (p.effect) form->RunTransition(TPVTransitionType(CurrentEffect), Duration);
  EndShowing(form);
}

// The screen size a metafile is drawn to fit.
QSize ScreenPixels(const QWidget& widget) {
  const QScreen* s = widget.screen();
  return s ? s->geometry().size() * s->devicePixelRatio() : QSize();
}

// How the show reads a picture: the format by the extension, then by
// content; JPEG pictures turned upright; a metafile drawn no larger than the
// screen (other pictures do not depend on it, so a picture decoded ahead
// before the window knew its screen still serves).
void SetLoadParams(TFormMain& form, const QString& file) {
  TIOParams& params = form.ImgIO1->Params;
  params.JPEG_EnableAdjustOrientation = true;
  const TPictureFormat format = FormatFromExtension(file);
  const QSize screen = format == TPictureFormat::Wmf || format == TPictureFormat::Unknown ? ScreenPixels(form) : QSize();
  params.MaxDrawWidth = std::max(0, screen.width());
  params.MaxDrawHeight = std::max(0, screen.height());
}

// How the view will show an entry's picture: turned as its code says, and
// shrunk to the client area when the view shrinks large pictures.
TDisplay Display(const TFormMain& form, const QString& rotation) {
  TDisplay d;
  d.Angle = RotationAngle(rotation);
  if (Reduce && form.ImgView1->ZoomFilter() == rfFastLinear) {
    d.FitWidth = form.ImgView1->ClientWidth();
    d.FitHeight = form.ImgView1->ClientHeight();
  }
  return d;
}

// Reads the entry at CurrentIndex, which a walk has found to show (or, after a
// turn, only turns the picture on screen).
TShowResult LoadEntry(bool effect) {
  TFormMain* form = FormMain;
  const QStringList fields = ListFields(PictureList.at(CurrentIndex));
  // CurrentFileName keeps naming the picture on screen until this one has come.
  const QString file = fields.value(0);
  PendingRotation = fields.value(1);
  const QString effectText = fields.value(2);
  SlideDelay = StrToIntDef(fields.value(3), 0);
  gPending = TPendingShow{file, CurrentIndex, effectText, PendingRotation, effect && !RotateOnly, {}};
  if (RotateOnly) {
    // The picture on screen turns as the entry now says, from the orientation
    // it was read in; nothing is read again.
    const TLoaded& last = form->ImgIO1->LastLoaded();
    if (!last.ok() || last.Request.File != file || gOnScreen.file != file) {
      // No picture of this entry on screen (it could not be read): nothing to turn.
      EndShowing(form);
      return TShowResult::Nothing;
    }
  }
  SetLoadParams(*form, file);
  RotateOnly = false;
  gHeld.reset();
  form->ImgIO1->LoadFromFile(file, kDetectByContent, Display(*form, PendingRotation), [](const TLoaded& loaded) {
    if (gHolding) {
      gHeld = loaded;
      return;
    }
    const TPendingShow p = gPending;
    FinishShow(loaded, p);
    // Then read ahead from where the show stands; a picture that came at once
    // leaves that to the ShowSlide that asked for it.
    if (!gShowing) DecodeNextAhead();
  });
  return form->ImgIO1->Loading() ? TShowResult::Pending : TShowResult::Shown;
}

TWalkRules Rules() { return TWalkRules{Repeat, Forward, Revers, Random}; }

void BackToScreen();
void StopAtEnd(TFormMain* form, bool closeLater = false);

// What a walk found, made so: the entries of missing files leave the list, the
// caption says so once, and the entry the walk came to is shown.
void ApplyWalk(const TWalkResult& walk, bool withEffect) {
  TFormMain* form = FormMain;
  if (!form) return;
  gShowing = true;
  struct TDone {
    ~TDone() { gShowing = false; }
  } done;
  if (!walk.Removed.empty()) {
    // The entries go in one pass; freeing a great many of them would hold up the window.
    FreeInBackground(RemoveEntries(PictureList, walk.Removed));
    // The picture on screen may belong to an entry that went: the one shown
    // instead is loaded, not turned in its place.
    RotateOnly = false;
    form->setWindowTitle(QStringLiteral(" File ") + DisplayFileName(walk.LastMissing) +
                         QStringLiteral(" is NOT FOUND"));
  }
  if (walk.Moved) {
    gLastStep = walk.LastStep;
    FirstActivation = false;
  }
  TShowResult result = TShowResult::Nothing;
  switch (walk.End) {
    case TWalkResult::Found:
      CurrentIndex = walk.Index;
      // Skips moved the show on to another picture, which changes with its effect.
      result = LoadEntry((walk.Moved || withEffect) && !FirstSlide);
      if (!gWalk.caption.isEmpty() && result == TShowResult::Pending) gPending.caption = gWalk.caption;
      break;
    case TWalkResult::Empty:
      CurrentIndex = 0;
      DropPendingPicture();
      EndShowing(form);
      break;
    case TWalkResult::ChainEnd:
    case TWalkResult::Stopped:
      break;
  }
  gWalk.caption.clear();
  if (walk.End == TWalkResult::Empty && !walk.Removed.empty()) {
    // Every entry has gone: the view says so, in place of a picture that is in no entry.
    form->ShowNoPictures();
  } else if (result != TShowResult::Pending) {
    if (result != TShowResult::Shown) BackToScreen();
    DecodeNextAhead();
  }
  if (walk.AtEnd) StopAtEnd(form);
}

// The walk that a list too long to walk here needs, made on a worker on the
// list as it is now; the show changes when it comes back, or walks again when
// the list has changed meanwhile.
void WalkAway(bool withEffect) {
  TFormMain* form = FormMain;
  // The show has moved on from any picture it asked for before.
  DropPendingPicture();
  auto list = std::make_shared<const QStringList>(PictureList);
  // A walk under way before is overtaken by this one; the caption it was to end with stays.
  gWalk.task.Run<TWalkResult>(
      form,
      [list, start = CurrentIndex, rules = Rules()](const TStopFlag& stop) mutable {
        // Let go of as soon as the walk is done, so that the show's list is its
        // own again when the result comes.
        const auto walked = std::move(list);
        return WalkToShownEntry(*walked, start, rules, CheckEntryFile, -1, stop.get()).value_or(TWalkResult());
      },
      [list, withEffect](TWalkResult walk) mutable {
        // The list kept alive with the walk shares its entries with the show's
        // until either changes.
        const bool changed = PictureList.constData() != list->constData() || PictureList.size() != list->size();
        list.reset();
        RunGuarded([&] {
          if (changed)
            ShowSlide(withEffect);
          else
            ApplyWalk(walk, withEffect);
        });
      });
}

// Nothing was shown: the show stands at the picture that is still on screen,
// or at none. A picture asked for before is no longer wanted: it would come
// under another entry's name.
void BackToScreen() {
  DropPendingPicture();
  const int32_t index = OnScreenIndex();
  if (index >= 0) {
    CurrentIndex = index;
    SlideDelay = StrToIntDef(GetListField(PictureList.at(index), 3), 0);
    // The caption counts what the list holds now, missing files gone.
    ShowOnScreenCaption();
  } else {
    CurrentIndex = PictureList.isEmpty() ? 0 : -1;
    SlideDelay = 0;
  }
}

}  // namespace

void ShowOnScreenCaption() {
  const int32_t index = OnScreenIndex();
  if (FormMain && index >= 0) SayOnScreenCaption(FormMain, index, PictureList.size());
}

int32_t OnScreenIndex() {
  // Until this window's first slide, what an earlier window showed is not on screen.
  if (FirstSlide) return -1;
  return IndexOfFile(gOnScreen.file, gOnScreen.index);
}

int RotationAngle(const QString& code) {
  if (code == QLatin1String("m90")) return -90;
  if (code == QLatin1String("p90")) return 90;
  if (code == QLatin1String("p180")) return 180;
  return 0;
}

int RandomEffect() { return std::rand() % 99 + 1; }

uint8_t ChooseEffect(const QString& effectText) {
  // A field that is no effect number (no number at all, or one outside 0 to
  // 249) counts as an empty one: one bad line of a slide list neither stops
  // the show nor runs an effect that its number does not name.
  constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
  const int32_t field = effectText.isEmpty() ? kNone : StrToIntDef(effectText, kNone);
  int32_t value = field >= 0 && field <= 249 ? field : Effect;
  if (value == 0) value = RandomEffect();
  uint8_t effect = uint8_t(uint32_t(value) & 0xFF);
  if (effect == 0) effect = 1;
  if (effect > 249) effect = 249;
  return effect;
}

void ShowSlide(bool withEffect) {
  TFormMain* form = FormMain;
  const QString caption = gWalk.caption;
  DropWalk();
  gHeld.reset();
  SlideDelay = 0;
  if (PictureList.isEmpty() || !form) {
    if (form) DropPendingPicture();
    return;
  }
  form->ImgView1->SetAutoStretch(Enlarge);
  form->ImgView1->SetAutoShrink(Reduce);
  if (CurrentIndex < 0 || CurrentIndex >= PictureList.size()) CurrentIndex = 0;
  if (RotateOnly && CheckEntryFile(GetListField(PictureList.at(CurrentIndex), 0)) != TEntryState::Missing) {
    // A turn of the picture on screen reads nothing.
    gShowing = true;
    const TShowResult result = LoadEntry(false);
    gShowing = false;
    if (result != TShowResult::Pending) DecodeNextAhead();
    return;
  }
  const std::optional<TWalkResult> walk =
      WalkToShownEntry(PictureList, CurrentIndex, Rules(), CheckEntryFile, kWalkHereBudget);
  gWalk.caption = caption;
  if (walk)
    ApplyWalk(*walk, withEffect);
  else
    WalkAway(withEffect);
}

namespace {
bool PictureLoading() { return FormMain && FormMain->ImgIO1 && FormMain->ImgIO1->Loading(); }
}  // namespace

bool ShowPending() {
  return FormMain && (PictureLoading() || FormMain->ListReading() || gWalk.task.Running() || gHeld);
}

void DropPendingPicture() {
  if (FormMain && FormMain->ImgIO1) FormMain->ImgIO1->CancelLoad();
  gHeld.reset();
}

namespace {
void ShowHeldPicture() {
  if (!gHeld || !FormMain || gHolding) return;
  const TLoaded loaded = std::move(*gHeld);
  gHeld.reset();
  RunGuarded([&] {
    FinishShow(loaded, gPending);
    DecodeNextAhead();
  });
}
}  // namespace

TShowHold::TShowHold() {
  gHolding = true;
  if (FormMain && FormMain->Timer1->isActive()) {
    FormMain->Timer1->stop();
    gTimerHeld = true;
  }
}

TShowHold::~TShowHold() {
  gHolding = false;
  const bool timerHeld = std::exchange(gTimerHeld, false);
  if (!FormMain) return;
  // What was done meanwhile may have stopped the show.
  if (timerHeld && Timed && !PictureList.isEmpty()) FormMain->Timer1->start();
  // A picture that came meanwhile shows once the command that asked is done with the answer.
  QMetaObject::invokeMethod(FormMain, [] { ShowHeldPicture(); }, Qt::QueuedConnection);
}

void SetPendingCaption(const QString& text) {
  if (gWalk.task.Running())
    gWalk.caption = text;
  else if (PictureLoading())
    gPending.caption = text;
}

namespace {

// The entry that a move by step (1 Next, -1 Previous) would show, -1 for none:
// the end of the list without Repeat, a move at random, an empty list.
int32_t EntryAhead(int step) {
  const int32_t last = int32_t(PictureList.size()) - 1;
  if (last < 0) return -1;
  if (step > 0 && (CurrentIndex < last || Repeat)) return CurrentIndex >= last ? 0 : CurrentIndex + 1;
  if (step < 0 && (CurrentIndex > 0 || Repeat)) return CurrentIndex <= 0 ? last : CurrentIndex - 1;
  return -1;
}

// What decoding ahead may hold: as many pixels as the picture on screen has,
// or twice the screen's, whichever is more. A large picture after small ones
// is left for its turn.
std::int64_t AheadBudget(const TFormMain& form) {
  std::int64_t screenPixels = 0;
  if (const QScreen* s = form.screen()) {
    const QSize size = s->geometry().size() * s->devicePixelRatio();
    screenPixels = std::int64_t(size.width()) * size.height();
  }
  const QImage& shown = form.ImgView1->Bitmap();
  return std::max(std::int64_t(shown.width()) * shown.height(), 2 * screenPixels);
}

}  // namespace

void DecodeNextAhead() {
  TFormMain* form = FormMain;
  if (!form || !form->ImgIO1 || !form->ImgView1) return;
  const int step = gLastStep ? *gLastStep : Random ? 0 : Revers ? -1 : 1;
  const int32_t next = EntryAhead(step);
  const QString file = next >= 0 ? GetListField(PictureList.at(next), 0) : QString();
  // The picture on screen is not loaded again while it stays as it is.
  if (file.isEmpty() || file == gOnScreen.file || !IsKnownFormat(file, true)) {
    form->ImgIO1->CancelPrefetch();
    return;
  }
  SetLoadParams(*form, file);
  form->ImgIO1->Prefetch(file, kDetectByContent, Display(*form, GetListField(PictureList.at(next), 1)),
                         AheadBudget(*form));
}

void ForgetLastMove() { gLastStep.reset(); }

void DecodeAheadForStart(const QString& path) {
  // The same options as the show's own load, which the first slide then makes.
  // A metafile waits for the screen that it is drawn to fit.
  const TPictureFormat format = FormatFromExtension(path);
  if (format == TPictureFormat::Unknown || format == TPictureFormat::Wmf) return;
  TLoadRequest request;
  request.File = path;
  request.DetectByContent = kDetectByContent;
  request.AdjustOrientation = true;
  PictureLoader().Ahead(request, TDisplay(), PictureLimits().MaxPixels);
}

void ShowRandomSlide() {
  gLastStep = 0;
  const qsizetype count = PictureList.size();
  auto draw = [count] { return count > 0 ? int32_t(std::rand() % count) : 0; };
  int32_t index = draw();
  if (index == CurrentIndex) index = draw();
  CurrentIndex = index;
  ShowSlide();
  FirstActivation = false;
}

void SetTimerInterval(QTimer* timer, int interval) {
  interval = std::max(interval, kMinShowDelay);
  if (timer->interval() != interval) timer->setInterval(interval);
}

void EnableTimer(QTimer* timer) {
  if (!timer->isActive()) timer->start();
}

void UpdateSlideShowState() {
  PendingRotation.clear();
  ShowStartStop(Timed);
  if (PictureList.isEmpty() || !FormMain) return;
  if (Timed) {
    SetTimerInterval(FormMain->Timer1, SlideDelay != 0 ? SlideDelay : ShowDelay);
    EnableTimer(FormMain->Timer1);
  } else {
    FormMain->Timer1->stop();
  }
}

namespace {

// The end of the list without Repeat: the timed show stops there. A caller
// that is not done with the window yet has it closed once it is.
void StopAtEnd(TFormMain* form, bool closeLater) {
  Timed = false;
  ShowStartStop(false);
  form->Timer1->stop();
  if (!ExitAtEnd) return;
  if (closeLater)
    QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
  else
    form->close();
}

}  // namespace

void StopIfLoadedEmpty() {
  // No tick ever comes for an empty list to reach its end by: it is there at once.
  if (FormMain && PictureList.isEmpty() && Timed && !Repeat) StopAtEnd(FormMain, true);
}

void TFormMain::ButtonRightClick() {
  gLastStep = 1;
  const int32_t last = int32_t(PictureList.size()) - 1;
  if (CurrentIndex < last || Repeat) {
    CurrentIndex = CurrentIndex >= last ? 0 : CurrentIndex + 1;
    if (PictureList.isEmpty())
      CurrentIndex = 0;
    else
      ShowSlide();
  } else {
    StopAtEnd(this);
  }
  FirstActivation = false;
}

void TFormMain::ButtonLeftClick() {
  gLastStep = -1;
  const int32_t last = int32_t(PictureList.size()) - 1;
  if (CurrentIndex > 0 || Repeat) {
    CurrentIndex = CurrentIndex <= 0 ? last : CurrentIndex - 1;
    if (PictureList.isEmpty())
      CurrentIndex = 0;
    else
      ShowSlide();
  } else {
    StopAtEnd(this);
  }
  FirstActivation = false;
}

void TFormMain::NextImageClick() { ButtonRightClick(); }
void TFormMain::PreviousImageClick() { ButtonLeftClick(); }

void TFormMain::Timer1Timer() {
  SetTimerInterval(Timer1, SlideDelay != 0 ? SlideDelay : ShowDelay);
  FirstActivation = false;
  // A picture still being read counts as a change under way, as an effect does.
  if (GetTransitionRunning() || ShowPending()) return;
  TimedMove();
}

void TFormMain::ButtonStartClick() {
  // The picture decides when a language file has translated the caption.
  const QString caption = ButtonStart->text();
  const int image = ImageIndex(ButtonStart);
  if (caption == QLatin1String("Start") || image == kImageStart) {
    ShowStartStop(true);
    Timed = true;
    UpdateSlideShowState();
  } else if (caption == QLatin1String("Stop") || image == kImageStop) {
    ShowStartStop(false);
    Timed = false;
    Timer1->stop();
  }
}

void TFormMain::StartStopSlideShowClick() {
  Timed = !Timed;
  UpdateSlideShowState();
}

namespace {

// A rotation code as quarter turns counter-clockwise, 0 to 3.
int QuarterTurns(const QString& code) { return (RotationAngle(code) / 90 + 4) % 4; }

QString RotationCode(int quarterTurns) {
  switch ((quarterTurns % 4 + 4) % 4) {
    case 1: return QStringLiteral("p90");
    case 2: return QStringLiteral("p180");
    case 3: return QStringLiteral("m90");
    default: return QString();
  }
}

// A turn adds to the turn the entry has, so that the entry always says what
// the screen shows; "Rotate 0" (addUp false) gives back the picture as it was read.
// The turn is the picture's on screen, never one still being read.
void RotateCommand(const QString& code, bool addUp) {
  const int32_t index = OnScreenIndex();
  if (index < 0) return;
  const QString entry = PictureList.at(index);
  const QString total = addUp ? RotationCode(QuarterTurns(GetListField(entry, 1)) + QuarterTurns(code)) : QString();
  PictureList[index] = SetListField(entry, 1, total);
  if (PictureLoading()) {
    // Read again for the screen (after a change of the view's size, say): it comes turned.
    if (gPending.file == gOnScreen.file) {
      gPending.rotation = total;
      return;
    }
    // The user turns what is there to see: the show comes back to it.
    DropPendingPicture();
  }
  CurrentIndex = index;
  RotateOnly = true;
  PendingRotation = total;
  ShowSlide();
}

}  // namespace

void TFormMain::Rotate90cwClick() { RotateCommand(QStringLiteral("m90"), true); }
void TFormMain::Rotate90ccwClick() { RotateCommand(QStringLiteral("p90"), true); }
void TFormMain::Rotate180Click() { RotateCommand(QStringLiteral("p180"), true); }
void TFormMain::Rotate0Click() { RotateCommand(QString(), false); }

}  // namespace lnv
