#pragma once
// The main window: its layout, the start-up steps (construction, creation,
// show, activation), the close sequence, and the show state that the list,
// slide and command code work on.
#include <QImage>
#include <QList>
#include <QMargins>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/PictureList.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "platform/Background.h"
#include "view/ImgView.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QKeyEvent;

namespace Ui {
class FormMain;
}

namespace lnv {

class TLangChanger;

// Show state, living for the whole run.
extern QStringList PictureList;   // one picture-list entry per picture, in show order
extern int32_t CurrentIndex;      // entry being shown; -1 after a load that left the list empty
extern QString CurrentFileName;   // file name of the entry last shown
extern QString PendingRotation;   // "m90", "p90", "p180" or empty
extern int32_t SlideDelay;        // delay of the entry being shown, ms; 0 = ShowDelay
extern uint8_t CurrentEffect;     // transition chosen for the slide being shown
extern QString OpenedPath;        // the path last opened
extern QString CommandLineFolder; // the folder scanned for the command-line path
extern QString VersionText;       // the program's version, e.g. "1.0.0.1"
extern int32_t NormalLeft, NormalTop, NormalWidth, NormalHeight;  // bounds before full screen
extern bool ExitAtEnd;            // "/exit": close when the show stops at the end
extern bool StartFullScreen;      // "/fullscr": full screen at the first activation
extern bool FirstActivation;      // until the first activation ends or a slide move happens
extern bool FirstSlide;           // until ShowSlide has shown a slide
extern bool RotateOnly;           // the next ShowSlide turns the picture on screen only
extern bool ClosePending;         // a close was asked for while a transition ran
extern bool SkipSpecialKey;       // toggle of the view's special-key event

// The toolbar, drawn over the picture of its dock when there is one.
class TTBToolbar : public QToolBar {
  Q_OBJECT

 public:
  using QToolBar::QToolBar;
  // The picture under the docks, tiled; a null picture shows the toolbar's colour.
  void SetDockBackground(const QPixmap& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap fBackground;
};

class TFormMain;
// The one main window, while it exists.
extern TFormMain* FormMain;

// The path the command line opens: its first argument, unless that is one of
// the program's switches and no file or folder of that name is there; empty
// when there is none.
QString CommandLinePath(const QStringList& args);

// The application title, "[", index + 1, "/", count, "] " and the text: the
// caption that tells where the show stands.
QString PositionCaption(int32_t index, qsizetype count, const QString& text);

// The status-bar texts set when the window is shown.
extern const char* const kPromptHelpText;
extern const char* const kPromptScreenText;

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormMain(QWidget* parent = nullptr);
  ~TFormMain() override;

  // Components, named as in the layout.
  TImgView* ImgView1 = nullptr;
  TImgIO* ImgIO1 = nullptr;      // loads pictures into ImgView1
  TImgProc* ImgProc1 = nullptr;  // turns the picture in ImgView1
  TTBToolbar* TBToolbar1 = nullptr;
  QStatusBar* PromptBar1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QTimer* Timer1 = nullptr;       // slide timer
  QTimer* TimerKey = nullptr;     // key-repeat guard, 100 ms
  QTimer* TimerDonate = nullptr;  // blink of the donation item, 3000 ms
  TLangChanger* LangChanger1 = nullptr;  // the interface language

  QAction* ButtonOpen = nullptr;
  QAction* ButtonOptions = nullptr;
  QAction* ButtonLeft = nullptr;
  QAction* ButtonStart = nullptr;
  QAction* ButtonRight = nullptr;
  QAction* Rotate90ccw = nullptr;
  QAction* Rotate180 = nullptr;
  QAction* Rotate90cw = nullptr;
  QAction* ButtonFullscr = nullptr;
  QAction* ButtonHelp = nullptr;
  QMenu* ButtonHelpMenu = nullptr;
  QAction* Content1 = nullptr;
  QAction* About1 = nullptr;
  QAction* TBEmailus = nullptr;
  QAction* TBWebpage = nullptr;
  QAction* Donate1 = nullptr;
  QAction* Compare1 = nullptr;
  QAction* ButtonExit = nullptr;
  QAction* ButtonGetLanguage = nullptr;

  QAction* FullNormalScreen = nullptr;
  QAction* NextImage = nullptr;
  QAction* PreviousImage = nullptr;
  QAction* StartStopSlideShow = nullptr;
  QAction* Rotate0 = nullptr;
  QAction* Rotate90ccw_1 = nullptr;
  QAction* Rotate180_1 = nullptr;
  QAction* Rotate90cw_1 = nullptr;
  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* Zoom1001 = nullptr;
  QAction* FitImage1 = nullptr;

  // The toolbar's four docks are the four toolbar areas of the window.
  static constexpr Qt::ToolBarArea TBDockTop = Qt::TopToolBarArea;
  static constexpr Qt::ToolBarArea TBDockBottom = Qt::BottomToolBarArea;
  static constexpr Qt::ToolBarArea TBDockLeft = Qt::LeftToolBarArea;
  static constexpr Qt::ToolBarArea TBDockRight = Qt::RightToolBarArea;
  // Picture under the docks (empty: none); SetDockBackground shows it.
  QPixmap TBBackground1;
  void SetDockBackground(const QPixmap& picture);

  // Toolbar pictures by number, enabled and disabled sets.
  QList<QPixmap> ImageList1;
  QList<QPixmap> ImageList1bw;
  // The picture number an item shows, kept in its "ImageIndex" property.
  static int ImageIndex(const QAction* item);
  void SetImageIndex(QAction* item, int index);

  // Status-bar panels: 0 the help line, 1 the full-screen hint.
  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);

  // Puts a view in place of the current one: it fills the client area, is
  // named ImgView1 and opens PopupMenu2 on a right click.
  void SetImgView(TImgView* view);

  // Bounds are kept as the settings keep them: the frame's top-left corner and the
  // client area's size. SetBounds places the window there, brought inside the
  // available area of its screen (moved in, and made smaller only where it does not
  // fit); `frame` is the window manager's frame around the client area.
  void SetBounds(const QRect& bounds, const QMargins& frame);
  QMargins FrameMargins() const;
  // Brings a normal window inside its screen.
  void KeepInsideScreen();
  // The window settings (WindowLeft .. WindowState) applied as the show applies them.
  void ApplyWindowSettings();
  // The frame the window had when it entered full screen, which has none;
  // unknown when full screen came before the window was first shown.
  QMargins NormalFrame;
  bool NormalFrameKnown = false;
  // The state to come back to from full screen: 0 normal, 2 maximised.
  int NormalState = 0;
  // The bounds as the settings keep them of the window as it would be in its
  // normal state: its own when it is in that state, else those it comes
  // back to (a maximised window's normal bounds).
  QRect RestoreBounds() const;
  // The window's bounds and state into the settings, as the next start shows them.
  void KeepWindowBounds();
  // The frame around the window in its normal state, as far as it is known.
  QMargins NormalFrameNow() const;
  // Moves the window so that its frame's corner comes to this point as soon
  // as the window manager has framed it (given up after a second, when no
  // frame comes: then there is none).
  void PlaceFrameCornerOnceFramed(const QPoint& corner);

  // The toolbar's dock as stored in ToolbarPos: 0 top, 1 bottom, 2 left,
  // 3 right; -1 while it floats.
  int ToolbarDock() const;
  void DockToolbar(int toolbarPos);

  // Start-up and close steps, in the order they run.
  void ReadFileVersion();
  // The slide items on, or off when the list has become empty.
  void EnableSlideButtons(bool enable = true);
  // Starts the show on the list just loaded: nothing for an empty one, else a
  // random entry or the entry at `first` (the first entry when it is -1); then
  // the slide items and the caption with OpenedPath.
  void StartLoadedShow(int32_t first, bool random);
  // The list is empty: the view says "No pictures in" and what the list was
  // made from, the caption names that, and the slide items are off.
  void ShowNoPictures();
  // What the list was made from: the folder scanned, or the slide list read.
  QString ListSource;
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  void FormClose();
  // A new list (a folder scanned, a slide list read) is still coming in.
  bool ListReading() const { return fListRead.Running(); }

  // The view's operations that the start-up and close steps need; the view
  // itself answers them once it is in place.
  virtual bool GetTransitionRunning();
  virtual void AbortTransition();
  virtual void BlankView();
  // A slide change through the view: capture what it shows before the new
  // picture is loaded, then run the effect to the new one.
  virtual void PrepareTransition();
  virtual void RunTransition(TPVTransitionType Effect, int Duration);

  // Translation through LangChanger1.
  void SetLangFile(const QString& fileName);
  void TranslateForm(QWidget* form);
  QString TranslateMessage(const QString& text);
  // A reason the picture loader gives (LoaderReasons), in the interface's language.
  QString TranslateReason(const QString& why);
  // Takes the language file that the Language setting names into use and translates
  // Form with it: this window, or a dialog before it is shown. A failure is reported and
  // the caller goes on.
  void ApplyLanguage(QWidget* form);
  // The line on the view and the caption, when they hold words of the interface's language:
  // made by the function given, and made again when the language changes while they still
  // show (ApplyLanguage on this window).
  void SayOnView(std::function<QString()> line);
  void SayInCaption(std::function<QString()> caption);

  // View commands shared with the slide code.
  void ZoomChange();
  // Full screen without showing the slide again: the bounds to come back to are
  // kept, the toolbar hidden, and the window covers its screen.
  void EnterFullScreen();

  // Key handling: every key pressed in this window comes here first
  // (Qt key codes), then goes on to the focused control.
  void FormMainKeyDown(int key, Qt::KeyboardModifiers shift);

 public slots:
  void ImgView1Stop();
  void ImgView1KeyDown(int key, Qt::KeyboardModifiers shift);
  void ImgView1SpecialKey(int key, Qt::KeyboardModifiers shift);
  void Resetposition1Click();

  void ButtonOpenClick();
  void ButtonOptionsClick();
  void ButtonLeftClick();
  void ButtonStartClick();
  void ButtonRightClick();
  void Rotate90ccwClick();
  void Rotate180Click();
  void Rotate90cwClick();
  void Rotate0Click();
  void ButtonFullscrClick();
  void Content1Click();
  void About1Click();
  void TBEmailusClick();
  void TBWebpageClick();
  void Donate1Click();
  void Compare1Click();
  void ButtonExitClick();
  void ButtonGetLanguageClick();
  void FullNormalScreenClick();
  void NextImageClick();
  void PreviousImageClick();
  void StartStopSlideShowClick();
  void ZoomIn1Click();
  void ZoomOut1Click();
  void Zoom1001Click();
  void FitImage1Click();
  void Timer1Timer();
  void TimerKeyTimer();
  void TimerDonateTimer();

 public:
  void setVisible(bool visible) override;

 protected:
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Activation steps 1 and 2: the command-line path (false when there is
  // none), then the last folder.
  bool LoadCommandLinePath();
  void LoadLastFolder();
  // A new list as a worker reads it: its entries, or why it could not be
  // read; first: the index of the entry asked for, -1 for none.
  struct TListRead {
    QStringList lines;
    QString error;
    std::optional<EFOpenError> failure;  // a slide list that could not be read, told in the interface's language
    int32_t first = -1;
  };
  using TListReader = std::function<TListRead(const TReadControl& control)>;
  // Reads a new list on a worker, in place of any still being read; take gets
  // it unless another list is asked for or the window closes first. What the
  // reader tells of its progress shows in the caption.
  void ReadList(TListReader read, std::function<void(TListRead)> take);
  // The folder scanned as the settings ask, sorted by sortFiles (any other
  // value keeps the scan's order); the index of find's entry comes back as first.
  void ScanInBackground(const QString& folder, int32_t sortFiles, const QString& find,
                        std::function<void(TListRead)> take);

  void BuildComponents();
  void ConnectHandlers();
  void ShowPopup(const QPoint& pos);

  // The view's two key events pass a key on to the window's key handler; a press that
  // the window's key preview has already acted on passes nothing.
  void ViewKey(QKeyEvent* event, void (TFormMain::*route)(int, Qt::KeyboardModifiers));
  // The repeat guard holds for 100 ms after the last key that acted, by the clock: while
  // frames keep the window busy, TimerKey's tick may come only after the next key.
  bool KeyGuarded() const;

  Ui::FormMain* ui;
  QLabel* fPanels[2] = {nullptr, nullptr};
  bool fShowDone = false;          // the show steps run once, before the first showing
  bool fFullScreenAtShow = false;  // "/fullscr" put the window in full screen before it first appeared
  QMargins fNormalFrame;           // the frame last seen around the window in its normal state
  std::optional<QPoint> fFrameCorner;  // where the frame's corner goes once there is a frame
  int fFrameCornerTries = 0;
  void CheckFrameCorner();
  void NoteNormalFrame();
  bool fActivatedOnce = false;     // the first activation has come
  bool fLostToOwnWindow = false;   // the last deactivation went to one of our windows
  bool fLoadDone = false;          // the activation's load steps have run
  bool fActivating = false;        // an activation is under way
  const QEvent* fPreviewedKey = nullptr;  // the press the key preview took, while it is delivered
  bool fKeyTaken = false;          // a view route reports the press the preview took
  uint32_t fKeyActedTick = 0;      // GetTickCount when the last key acted
  TLatestTask fListRead;           // of the latest list or folder opened
  struct TSaid {
    std::function<QString()> make;
    QString shown;
  };
  TSaid fViewSaid, fCaptionSaid;   // what SayOnView and SayInCaption showed last
};

}  // namespace lnv
