#include "app/SlideShow.h"

#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "platform/Application.h"
#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "imaging/PicturePrefetch.h"
#include "view/ImgView.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>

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
  FormMain->ButtonStart->setText(timed ? QStringLiteral("Stop") : QStringLiteral("Start"));
  FormMain->SetImageIndex(FormMain->ButtonStart, timed ? kImageStop : kImageStart);
}

// A chain of skipped entries: an entry whose probe fails is skipped and the
// show moves on as the slide timer would, each entry tried at most once. The
// moves are made by the outermost ShowSlide in a loop, so a long list of
// unreadable files does not nest one call in another.
struct TSkipChain {
  int depth = 0;            // moves under way inside the chain
  bool reached = false;     // such a move came to an entry to show
  QSet<QString> failed;     // files whose probe failed in this chain
};
TSkipChain gChain;

// The picture on screen: the file ShowSlide last showed, and where its entry
// stood then. Moves, removals and new lists change the index behind it, so the
// entry is looked for again when it is needed.
struct TOnScreen {
  QString file;
  int32_t index = -1;
};
TOnScreen gOnScreen;

// The probe before a load: the file has to open for reading. A read-only
// picture, or one on read-only media, is shown; a FIFO, socket or device named
// like a picture is skipped without waiting on it.
bool Probe(const QString& fileName) {
  QFile f;
  return OpenRegularFile(f, fileName);
}

bool FileExists(const QString& fileName) {
  const QFileInfo fi(fileName);
  return fi.exists() && !fi.isDir();
}

enum class TShowResult { Shown, Nothing, Skipped, ChainEnd };

// Moves as a tick of the slide timer does.
void TimedMove() {
  if (!FormMain) return;
  if (Forward) FormMain->ButtonRightClick();
  if (Revers) FormMain->ButtonLeftClick();
  if (Random) ShowRandomSlide();
}

TShowResult ShowSlideOnce(bool withEffect) {
  TFormMain* form = FormMain;
  SlideDelay = 0;
  if (PictureList.isEmpty() || !form) return TShowResult::Nothing;
  const bool effect = withEffect && !FirstSlide;
  form->ImgView1->SetAutoStretch(Enlarge);
  form->ImgView1->SetAutoShrink(Reduce);

  QString effectText;
  bool shown = false;
  for (;;) {
    // After Delete has removed the last entry the index lies past the end:
    // the show goes on at the first entry.
    if (CurrentIndex < 0 || CurrentIndex >= PictureList.size()) CurrentIndex = 0;
    const QString entry = PictureList.at(CurrentIndex);
    const QStringList fields = ListFields(entry);
    CurrentFileName = fields.value(0);
    PendingRotation = fields.value(1);
    effectText = fields.value(2);
    SlideDelay = StrToIntDef(fields.value(3), 0);
    if (IsKnownFormat(CurrentFileName, true) && FileExists(CurrentFileName)) {
      shown = true;
      break;
    }
    form->setWindowTitle(QStringLiteral(" File ") + CurrentFileName + QStringLiteral(" is NOT FOUND"));
    PictureList.removeAt(CurrentIndex);
    // The picture on screen belongs to the entry just removed: the one shown
    // instead is loaded, not turned in its place.
    RotateOnly = false;
    if (CurrentIndex >= PictureList.size()) CurrentIndex = 0;
    if (PictureList.isEmpty()) {
      CurrentIndex = 0;
      break;
    }
  }

  if (shown) {
    if (effect) {
      // Without an effect to run there is nothing to capture; a running one
      // ends as the capture would have ended it.
      if (RotateOnly || !EnableTransition) {
        if (form->GetTransitionRunning()) form->AbortTransition();
      } else {
        form->PrepareTransition();
      }
    }
    form->ImgIO1->Params.JPEG_EnableAdjustOrientation = true;
    if (!RotateOnly) {
      if (gChain.failed.contains(CurrentFileName)) return TShowResult::ChainEnd;
      if (!Probe(CurrentFileName)) {
        gChain.failed.insert(CurrentFileName);
        return TShowResult::Skipped;
      }
      form->ImgIO1->LoadFromFile(CurrentFileName, kDetectByContent);
      AutoFolder = CurrentFileName;
    }
    if (!effect) form->ImgView1->Update();
    if (const int angle = RotationAngle(PendingRotation)) form->ImgProc1->Rotate(angle, false, pvrFast, -1);
    gOnScreen = {CurrentFileName, CurrentIndex};
    CurrentEffect = ChooseEffect(effectText);
    if (RotateOnly || !EnableTransition) CurrentEffect = 0;
    form->setWindowTitle(PositionCaption(CurrentIndex, PictureList.size(), CurrentFileName));
    if (effect) form->RunTransition(TPVTransitionType(CurrentEffect), Duration);
  }

  UpdateSlideShowState();
  PendingRotation.clear();
  RotateOnly = false;
  FirstSlide = false;
  form->ZoomChange();
  return shown ? TShowResult::Shown : TShowResult::Nothing;
}

// Nothing was shown: the show state names the picture that is still on screen,
// or none, so that Delete and the turns act on what the user sees.
void BackToScreen() {
  const int32_t index = OnScreenIndex();
  if (index >= 0) {
    CurrentIndex = index;
    CurrentFileName = gOnScreen.file;
    SlideDelay = StrToIntDef(GetListField(PictureList.at(index), 3), 0);
  } else {
    CurrentIndex = PictureList.isEmpty() ? 0 : -1;
    CurrentFileName.clear();
    SlideDelay = 0;
  }
}

}  // namespace

int32_t OnScreenIndex() {
  // Until this window's first slide, what an earlier window showed is not on screen.
  if (FirstSlide || gOnScreen.file.isEmpty()) return -1;
  auto holds = [](qsizetype i) { return GetListField(PictureList.at(i), 0) == gOnScreen.file; };
  if (gOnScreen.index >= 0 && gOnScreen.index < PictureList.size() && holds(gOnScreen.index)) return gOnScreen.index;
  for (qsizetype i = 0; i < PictureList.size(); ++i)
    if (holds(i)) return int32_t(i);
  return -1;
}

int RotationAngle(const QString& code) {
  if (code == QLatin1String("m90")) return -90;
  if (code == QLatin1String("p90")) return 90;
  if (code == QLatin1String("p180")) return 180;
  return 0;
}

int RandomEffect() { return std::rand() % 99 + 1; }

uint8_t ChooseEffect(const QString& effectText) {
  // A field that is no number counts as an empty one, so one bad line of a
  // slide list does not stop the show.
  int32_t value = effectText.isEmpty() ? Effect : StrToIntDef(effectText, Effect);
  if (value == 0) value = RandomEffect();
  uint8_t effect = uint8_t(uint32_t(value) & 0xFF);
  if (effect == 0) effect = 1;
  if (effect > 249) effect = 249;
  return effect;
}

void ShowSlide(bool withEffect) {
  if (gChain.depth > 0) {
    // A move inside a chain of skips: the chain's own loop shows the entry.
    gChain.reached = true;
    return;
  }
  if (PictureList.isEmpty()) {
    SlideDelay = 0;
    return;
  }
  gChain.failed.clear();
  struct TReset {
    ~TReset() {
      gChain.depth = 0;
      gChain.failed.clear();
    }
  } reset;
  TShowResult result = ShowSlideOnce(withEffect);
  while (result == TShowResult::Skipped) {
    gChain.reached = false;
    ++gChain.depth;
    TimedMove();
    --gChain.depth;
    if (!gChain.reached) break;
    // The chain has moved on to another picture, which changes with its effect.
    result = ShowSlideOnce(true);
  }
  if (result != TShowResult::Shown) BackToScreen();
  DecodeNextAhead();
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
    PicturePrefetch().Cancel();
    return;
  }
  form->ImgIO1->Params.JPEG_EnableAdjustOrientation = true;
  form->ImgIO1->Prefetch(file, kDetectByContent, AheadBudget(*form));
}

void ForgetLastMove() { gLastStep.reset(); }

void DecodeAheadForStart(const QString& path) {
  // The same options as the show's own load, which the first slide then makes.
  if (IsKnownFormat(path, true))
    PicturePrefetch().Request(path, kDetectByContent, true, PictureLimits().MaxPixels);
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

// The end of the list without Repeat: the timed show stops there.
void StopAtEnd(TFormMain* form) {
  Timed = false;
  ShowStartStop(false);
  form->Timer1->stop();
  if (ExitAtEnd) form->close();
}

}  // namespace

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
  if (GetTransitionRunning()) return;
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

void RotateCommand(const QString& code) {
  if (CurrentIndex < 0 || CurrentIndex >= PictureList.size()) return;
  RotateOnly = true;
  PendingRotation = code;
  PictureList[CurrentIndex] = SetListField(PictureList.at(CurrentIndex), 1, code);
  ShowSlide();
}

}  // namespace

void TFormMain::Rotate90cwClick() { RotateCommand(QStringLiteral("m90")); }
void TFormMain::Rotate90ccwClick() { RotateCommand(QStringLiteral("p90")); }
void TFormMain::Rotate180Click() { RotateCommand(QStringLiteral("p180")); }
void TFormMain::Rotate0Click() { RotateCommand(QString()); }

}  // namespace lnv
