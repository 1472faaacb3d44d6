#include "app/Commands.h"

#include "app/FormAbout.h"
#include "app/FormBrowseFolder.h"
#include "app/FormDonate.h"
#include "app/FormMain.h"
#include "app/FormOptions.h"
#include "app/Links.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "app/TextColors.h"
#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "imaging/Color.h"
#include "platform/Dialogs.h"
#include "imaging/ImgIO.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>

namespace lnv {

namespace {

constexpr double kZoomInFactor = 1.4142135623730951;
constexpr double kZoomOutFactor = 0.7071067811865476;
constexpr int kShowDelayStep = 500;

TModalHook& ModalHook() {
  static TModalHook hook;
  return hook;
}

QColor ToQColor(TColor color) { return QColor::fromRgb(ColorToRGB(color)); }

void SetWindowColor(QWidget& widget, const QColor& color) {
  QPalette pal = widget.palette();
  pal.setColor(QPalette::Window, color);
  widget.setPalette(pal);
}

// Qt reports a modifier key as a key press of its own; it is part of the next
// key, not a key that should hold the repeat guard against it.
bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt:
    case Qt::Key_AltGr: case Qt::Key_Super_L: case Qt::Key_Super_R:
    case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
      return true;
    default:
      return false;
  }
}

// Ctrl and nothing else: no Shift, Alt or mouse button. Some systems mark the
// arrow keys as keypad keys, which says nothing about the modifiers held.
bool CtrlAlone(Qt::KeyboardModifiers shift) {
  return (shift & ~Qt::KeypadModifier) == Qt::ControlModifier && QGuiApplication::mouseButtons() == Qt::NoButton;
}

void ZoomBy(TFormMain& form, double factor) {
  TImgView* view = form.ImgView1;
  // The zoom on screen, which the automatic fit may have chosen, is where the
  // step starts; once the fit is off the view would report its own zoom instead.
  const double zoom = view->ZoomX();
  view->SetAutoStretch(false);
  view->SetAutoShrink(false);
  view->SetZoom(zoom * factor);
  form.ZoomChange();
}

// The slide shown again after a change between full screen and the window. The
// picture on screen does not change into itself: an effect from a picture to
// the same picture only shows a shrunken or shifted copy of it moving over it.
void ShowAgainAtNewSize() { ShowSlide(OnScreenIndex() != CurrentIndex); }

void LeaveFullScreen(TFormMain& form) {
  form.setWindowState(form.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
  form.TBToolbar1->show();
  const QRect bounds(NormalLeft, NormalTop, NormalWidth, NormalHeight);
  if (form.NormalFrameKnown) {
    form.SetBounds(bounds, form.NormalFrame);
  } else {
    // Full screen from the start: the window has never had the frame that the
    // window manager gives it now. The client area goes to the corner first,
    // and the whole window moves once the frame is known.
    form.setGeometry(bounds);
  }
  // A maximised window comes back maximised, its normal bounds kept for its restore.
  if (form.NormalState == 2) form.setWindowState(form.windowState() | Qt::WindowMaximized);
  if (!form.NormalFrameKnown) form.PlaceFrameCornerOnceFramed(bounds.topLeft());
  ShowAgainAtNewSize();
  // By its picture, as the item itself toggles: its caption may be translated.
  const int image = TFormMain::ImageIndex(form.ButtonStart);
  if ((Timed && image == 10) || (!Timed && image == 9)) form.ButtonStartClick();
}

// The question as the language asks it, the file's name where the language puts it. A
// language file made before the question had a text of its own translates only the two
// parts that are joined around the name.
QString DeleteQuestion(TFormMain& form, const QString& file) {
  const QString question = QStringLiteral("Are you sure you want to delete the file, %1 ?");
  const QString asked = form.TranslateMessage(question);
  if (asked != question) return FillIn(asked, file);
  return form.TranslateMessage(QStringLiteral("Are you sure you want to delete")) + u' ' +
         form.TranslateMessage(QStringLiteral("the file")) + QStringLiteral(", ") + file + QStringLiteral(" ?");
}

// The Delete key: the picture on screen goes from the disk and from the list.
// A picture still being read is not on screen yet, and not what is asked about.
void DeleteShownPicture(TFormMain& form) {
  // A picture whose entry has left the list (a missing file's, say) is not the show's to delete.
  const int32_t index = OnScreenIndex();
  if (CurrentFileName.isEmpty() || index < 0) return;
  const QString file = CurrentFileName;
  const QString entry = PictureList[index];
  // The file goes for good, not into a bin: Enter, Space and Esc keep it. What the question
  // names stays on screen until it is answered.
  int answer;
  {
    const TShowHold hold;
    answer = MessageDlg(DeleteQuestion(form, DisplayFileName(file)), mtConfirmation, mbYes | mbNo, 0, mbNo);
  }
  if (answer != mrYes) return;

  QString why;
  if (!RemoveFile(file, &why)) {
    MessageDlg(form.TranslateMessage(QStringLiteral("Could not delete the file")) + u' ' + DisplayFileName(file) +
                   QStringLiteral(" (") + why + u')',
               mtError, mbOK);
    return;
  }
  // Nothing on screen is in the list any more, so a second Delete has nothing to act on.
  if (CurrentFileName == file) CurrentFileName.clear();
  // A list that came in while the question was open may have moved the entry:
  // it is looked for where it was, then anywhere.
  const qsizetype at = index < PictureList.size() && PictureList[index] == entry ? index : PictureList.indexOf(entry);
  if (at < 0) {
    DecodeNextAhead();
    return;
  }
  PictureList.removeAt(at);
  // The show's place keeps naming what it named: the picture it stands at, or,
  // when that was the one removed, the entry that followed it.
  if (at < CurrentIndex) --CurrentIndex;
  if (PictureList.isEmpty()) {
    form.ShowNoPictures();
    return;
  }
  // A picture on its way, or one that came while the question was open, is
  // where the show goes on; its caption counts the list as it is now.
  if (ShowPending() || OnScreenIndex() >= 0) {
    if (!ShowPending()) ShowOnScreenCaption();
    DecodeNextAhead();
    return;
  }
  // The one that followed takes the place of the one deleted, after the last
  // the one before.
  if (CurrentIndex >= PictureList.size()) CurrentIndex = int32_t(PictureList.size()) - 1;
  ShowSlide();
}

}  // namespace

int ShowModal(QDialog& dialog) {
  if (ModalHook()) return ModalHook()(dialog);
  return dialog.exec();
}

void SetModalHookForTesting(TModalHook hook) { ModalHook() = std::move(hook); }

namespace {

// The background picture being read; an older read is dropped when it comes.
TLatestTask gWallpaperRead;
// The mean colour of the picture under the toolbar, while there is one.
QColor gDockMean;

// A background picture as it is read, with what its mean is for the toolbar's text.
struct TWallpaper {
  QImage picture;
  QColor mean;
};

// The toolbar's captions read on what the toolbar shows: its picture, or its colour.
void SetToolbarText(TFormMain& form) {
  QToolBar& bar = *form.TBToolbar1;
  SetTextColorsFor(bar, form.TBBackground1.isNull() ? bar.palette().color(QPalette::Window) : gDockMean);
}

// The grey of a picture background, or the colour background's first colour, on the view
// and the toolbar.
void SetBackgroundColors(TFormMain& form, bool picture) {
  const TColor color = picture ? clBtnFace : BackgroundColor;
  form.ImgView1->SetBackground(color);
  SetWindowColor(*form.TBToolbar1, ToQColor(color));
  form.TBToolbar1->setAutoFillBackground(true);
  SetToolbarText(form);
}

// The picture on the view and under the toolbar; without one, the colour background.
void ShowWallpaper(TFormMain& form, const TWallpaper& wallpaper) {
  form.ImgView1->SetWallpaper(wallpaper.picture);
  gDockMean = wallpaper.mean;
  form.SetDockBackground(wallpaper.picture.isNull() ? QPixmap() : QPixmap::fromImage(wallpaper.picture));
  SetBackgroundColors(form, !wallpaper.picture.isNull());
}

// A picture that is missing or cannot be read leaves the one shown before, as a picture
// whose load fails leaves what it held; the Options dialog says why when it is chosen.
void LoadWallpaper(TFormMain& form, const QString& file) {
  gWallpaperRead.Run<TWallpaper>(
      &form,
      [file] {
        TWallpaper read{LoadPicture(file, true, false), QColor()};
        read.mean = MeanColor(read.picture);
        return read;
      },
      [&form](TWallpaper read) {
        if (form.ImgView1 && !read.picture.isNull()) RunGuarded([&] { ShowWallpaper(form, read); });
      });
}

}  // namespace

bool WallpaperLoading() { return gWallpaperRead.Running(); }

void ApplyBackground() {
  TFormMain* form = FormMain;
  if (!form || !form->ImgView1) return;
  TImgView* view = form->ImgView1;
  view->SetGradientEndColor(BackgroundColor2);
  SetWindowColor(*form, ToQColor(BackgroundColor));
  // The status bar, and the docks where the toolbar leaves them, stand on the window's colour.
  SetTextColorsFor(*form, ToQColor(BackgroundColor));

  if (BackgroundImage) {
    switch (BackgroundImageMode) {
      case 1: view->SetWallpaperStyle(pvwoStretch); break;
      case 2: view->SetWallpaperStyle(pvwoNormal); break;
      default: view->SetWallpaperStyle(pvwoTile); break;
    }
    // The grey of a picture background comes with a picture to show: the one shown stays
    // until the new one is read on a thread of its own, and without any the colour
    // background stays.
    SetBackgroundColors(*form, !view->Wallpaper().isNull());
    LoadWallpaper(*form, BackgroundImageFile);
  } else {
    gWallpaperRead.Drop();
    ShowWallpaper(*form, TWallpaper());
  }
}

void TFormMain::ZoomChange() {
  if (!ImgView1) return;
  if (ImgView1->ZoomX() > 100)
    ImgView1->setCursor(Qt::PointingHandCursor);
  else
    ImgView1->unsetCursor();
  ImgView1->setFocus();
}

bool TFormMain::KeyGuarded() const {
  return TimerKey->isActive() && GetTickCount() - fKeyActedTick < uint32_t(TimerKey->interval());
}

void TFormMain::FormMainKeyDown(int key, Qt::KeyboardModifiers shift) {
  if (fKeyTaken || KeyGuarded() || IsModifierKey(key)) return;
  fKeyActedTick = GetTickCount();
  TimerKey->start();
  switch (key) {
    case Qt::Key_Escape:
      if (!TBToolbar1->isHidden())
        close();
      else
        LeaveFullScreen(*this);
      break;
    case Qt::Key_Left:
      if (CtrlAlone(shift))
        ShowDelay = std::max(ShowDelay - kShowDelayStep, std::min(ShowDelay, kMinShowDelay));
      else
        ButtonLeftClick();
      break;
    case Qt::Key_Backspace:
      ButtonLeftClick();
      break;
    case Qt::Key_Right:
      if (CtrlAlone(shift))
        ShowDelay += kShowDelayStep;
      else
        ButtonRightClick();
      break;
    case Qt::Key_Space:
      ButtonRightClick();
      break;
    case Qt::Key_Down:
      Timed = !Timed;
      UpdateSlideShowState();
      break;
    case Qt::Key_Delete:
      DeleteShownPicture(*this);
      break;
    case Qt::Key_Plus:
      if (shift & Qt::KeypadModifier) ZoomBy(*this, kZoomInFactor);
      break;
    case Qt::Key_Minus:
      if (shift & Qt::KeypadModifier) ZoomBy(*this, kZoomOutFactor);
      break;
    case Qt::Key_F1:
      Content1Click();
      break;
    default:
      break;
  }
}

void TFormMain::ImgView1KeyDown(int key, Qt::KeyboardModifiers shift) {
  if (!KeyGuarded()) FormMainKeyDown(key, shift);
}

void TFormMain::ImgView1SpecialKey(int key, Qt::KeyboardModifiers shift) {
  const bool skip = SkipSpecialKey;
  SkipSpecialKey = !SkipSpecialKey;
  if (!skip) FormMainKeyDown(key, shift);
}

void TFormMain::TimerKeyTimer() { TimerKey->stop(); }

void TFormMain::TimerDonateTimer() { SetImageIndex(Donate1, ImageIndex(Donate1) == 23 ? 25 : 23); }

void TFormMain::EnterFullScreen() {
  if (GetTransitionRunning()) AbortTransition();
  if (!isVisible() && WindowWidth != 0 && WindowHeight != 0) {
    // Before the window first appears: the bounds and state the settings keep.
    NormalLeft = WindowLeft;
    NormalTop = WindowTop;
    NormalWidth = WindowWidth;
    NormalHeight = WindowHeight;
    NormalState = WindowState == 2 ? 2 : 0;
    NormalFrameKnown = false;
  } else {
    const QRect bounds = RestoreBounds();
    NormalLeft = bounds.x();
    NormalTop = bounds.y();
    NormalWidth = bounds.width();
    NormalHeight = bounds.height();
    NormalState = isMaximized() ? 2 : 0;
    NormalFrame = NormalFrameNow();
    // A corner still waiting for its frame is placed again on the way back.
    NormalFrameKnown = isVisible() && !fFrameCorner;
  }
  TBToolbar1->hide();
  // Full screen is Qt's borderless window over the whole screen. Without a
  // window manager nobody acts on that state, so the window covers the screen itself.
  if (const QScreen* s = screen()) setGeometry(s->geometry());
  setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
}

void TFormMain::ButtonFullscrClick() {
  EnterFullScreen();
  raise();
  activateWindow();
  ShowAgainAtNewSize();
  if (ImgView1) ImgView1->setFocus();
}

void TFormMain::FullNormalScreenClick() {
  if (!TBToolbar1->isHidden())
    ButtonFullscrClick();
  else
    LeaveFullScreen(*this);
}

void TFormMain::ZoomIn1Click() { ZoomBy(*this, kZoomInFactor); }
void TFormMain::ZoomOut1Click() { ZoomBy(*this, kZoomOutFactor); }

void TFormMain::Zoom1001Click() {
  ImgView1->SetAutoStretch(false);
  ImgView1->SetAutoShrink(false);
  ImgView1->SetZoom(100);
  ZoomChange();
}

void TFormMain::FitImage1Click() {
  ImgView1->SetAutoStretch(false);
  ImgView1->SetAutoShrink(false);
  ImgView1->Fit(true);
  ZoomChange();
}

void TFormMain::ButtonOptionsClick() {
  Timer1->stop();
  KeepWindowBounds();
  {
    auto dialog = std::make_unique<TFormOptions>(this);
    ApplyLanguage(dialog.get());
    ShowModal(*dialog);
  }
  // OK or not, the dialog may have changed the settings these steps apply.
  ApplyWindowSettings();
  PromptBar1->setVisible(ShowThePromptBar);
  ApplyBackground();
  UpdateSlideShowState();
  ApplyLanguage(this);
  // Said above in the language the dialog may have left.
  SayStartStopAgain();
}

void TFormMain::About1Click() {
  auto dialog = std::make_unique<TFormAbout>(this);
  ApplyLanguage(dialog.get());
  ShowModal(*dialog);
}

void TFormMain::Donate1Click() {
  auto dialog = std::make_unique<TFormDonate>(this);
  ApplyLanguage(dialog.get());
  ShowModal(*dialog);
}

// Without a help page there is nothing to open, and nothing to say about it.
void TFormMain::Content1Click() { OpenLink(HelpUrl()); }

void TFormMain::TBEmailusClick() { OpenLink(SupportMailUrl(VersionText)); }
void TFormMain::TBWebpageClick() { OpenLink(ProductPageUrl(VersionText)); }
void TFormMain::Compare1Click() { OpenLink(CompareUrl()); }
void TFormMain::ButtonExitClick() { close(); }

void TFormMain::ButtonGetLanguageClick() {
  const TSaveKindsProperties texts = SaveKind(skStringProperties);
  // The caption tells where the show stands, the current picture's path included; the
  // template gets the window's title instead.
  const QString caption = windowTitle();
  setWindowTitle(ApplicationTitle);
  try {
    LangChanger1->SaveProperties(this, texts);
  } catch (...) {
    setWindowTitle(caption);
    throw;
  }
  setWindowTitle(caption);
  // The dialogs are made for the purpose and never shown, so they hold their layout texts.
  LangChanger1->SaveProperties(std::make_unique<TFormAbout>(this).get(), texts);
  LangChanger1->SaveProperties(std::make_unique<TFormDonate>(this).get(), texts);
  LangChanger1->SaveProperties(std::make_unique<TFormOptions>(this).get(), texts);
  LangChanger1->SaveProperties(std::make_unique<TFormBrowseFolder>(this).get(), texts);
  ShowMessage(TranslateMessage(QStringLiteral("The translation template was written to")) + u' ' +
              QDir::toNativeSeparators(TemplateFileName()));
}

}  // namespace lnv
