#include "app/FormMain.h"

#include "app/Commands.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "app/ToolbarImages.h"
#include "lang/LangChanger.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "view/ImgView.h"
#include "platform/SysUtils.h"

#include "ui_FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace lnv {

QStringList PictureList;
int32_t CurrentIndex = 0;
QString CurrentFileName;
QString PendingRotation;
int32_t SlideDelay = 0;
uint8_t CurrentEffect = 0;
QString OpenedPath;
QString CommandLineFolder;
QString VersionText;
int32_t NormalLeft = 0, NormalTop = 0, NormalWidth = 0, NormalHeight = 0;
bool ExitAtEnd = false;
bool StartFullScreen = false;
bool FirstActivation = true;
bool FirstSlide = true;
bool RotateOnly = false;
bool ClosePending = false;
bool SkipSpecialKey = false;

TFormMain* FormMain = nullptr;

const char* const kPromptHelpText =
    "Stop/Resume slide show: Down Arrow key. Previous image: Left Arrow key. Next image: Right Arrow key.";
const char* const kPromptScreenText = "Press ESC to exit from Full screen mode";

QString PositionCaption(int32_t index, qsizetype count, const QString& text) {
  return ApplicationTitle + u'[' + QString::number(qint64(index) + 1) + u'/' + QString::number(count) +
         QStringLiteral("] ") + DisplayFileName(text);
}

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent), ui(new Ui::FormMain) {
  FormMain = this;
  ui->setupUi(this);
  BuildComponents();
  ConnectHandlers();
  // The boxes' titles and buttons are messages of the interface language too.
  SetDialogTranslator([](const QString& text) { return FormMain ? FormMain->TranslateMessage(text) : text; });

  // Construction steps. Picture decoding needs no switching on here: every
  // decoder the program uses is always available.
  ReadFileVersion();
  ApplicationTitle = QStringLiteral("Lanternova ") + VersionText;
  ExitAtEnd = false;
  StartFullScreen = false;
  RotateOnly = false;
  ClosePending = false;
  SkipSpecialKey = false;
  FirstActivation = true;
  FirstSlide = true;
  ForgetLastMove();
  LoadSettings();
  setWindowTitle(ApplicationTitle);
  CurrentEffect = uint8_t(Effect);
  PictureList.clear();

  // The creation handler runs once the window is fully built.
  RunGuarded([this] { FormCreate(); });
}

TFormMain::~TFormMain() {
  qApp->removeEventFilter(this);
  if (FormMain == this) FormMain = nullptr;
  delete ui;
}

void TFormMain::BuildComponents() {
  ImgView1 = ui->ImgView1;
  TBToolbar1 = ui->TBToolbar1;
  PromptBar1 = ui->PromptBar1;
  ButtonOpen = ui->ButtonOpen;
  ButtonOptions = ui->ButtonOptions;
  ButtonLeft = ui->ButtonLeft;
  ButtonStart = ui->ButtonStart;
  ButtonRight = ui->ButtonRight;
  Rotate90ccw = ui->Rotate90ccw;
  Rotate180 = ui->Rotate180;
  Rotate90cw = ui->Rotate90cw;
  ButtonFullscr = ui->ButtonFullscr;
  ButtonHelp = ui->ButtonHelp;
  Content1 = ui->Content1;
  About1 = ui->About1;
  TBEmailus = ui->TBEmailus;
  TBWebpage = ui->TBWebpage;
  Donate1 = ui->Donate1;
  Compare1 = ui->Compare1;
  ButtonExit = ui->ButtonExit;
  ButtonGetLanguage = ui->ButtonGetLanguage;
  FullNormalScreen = ui->FullNormalScreen;
  NextImage = ui->NextImage;
  PreviousImage = ui->PreviousImage;
  StartStopSlideShow = ui->StartStopSlideShow;
  Rotate0 = ui->Rotate0;
  Rotate90ccw_1 = ui->Rotate90ccw_1;
  Rotate180_1 = ui->Rotate180_1;
  Rotate90cw_1 = ui->Rotate90cw_1;
  ZoomIn1 = ui->ZoomIn1;
  ZoomOut1 = ui->ZoomOut1;
  Zoom1001 = ui->Zoom1001;
  FitImage1 = ui->FitImage1;

  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(155, 205, 255));
  setPalette(pal);
  // Qt's own menu on the toolbar areas could hide the toolbar, which only full
  // screen may do: the view's popup menu is the program's menu.
  setContextMenuPolicy(Qt::PreventContextMenu);

  for (int i = 0; i < ToolbarImageCount; ++i) {
    const QImage image = ToolbarImage(i);
    ImageList1.append(QPixmap::fromImage(image));
    ImageList1bw.append(QPixmap::fromImage(ToolbarImageDisabled(image)));
  }
  const struct {
    QAction* item;
    int image;
  } images[] = {
      {ButtonOpen, 0},     {ButtonOptions, 1}, {ButtonLeft, 2},    {ButtonStart, 10},
      {ButtonRight, 3},    {Rotate90ccw, 15},  {Rotate180, 17},    {Rotate90cw, 16},
      {ButtonFullscr, 11}, {ButtonHelp, 5},    {Content1, 6},      {About1, 7},
      {TBEmailus, 21},     {TBWebpage, 22},    {Donate1, 23},      {Compare1, 24},
      {ButtonExit, 4},     {ButtonGetLanguage, 14},
  };
  for (const auto& im : images) SetImageIndex(im.item, im.image);

  // The Help item opens its own menu.
  ButtonHelpMenu = new QMenu(this);
  ButtonHelpMenu->setObjectName(QStringLiteral("ButtonHelpMenu"));
  ButtonHelpMenu->addAction(Content1);
  ButtonHelpMenu->addAction(About1);
  ButtonHelpMenu->addSeparator();
  ButtonHelpMenu->addAction(TBEmailus);
  ButtonHelpMenu->addAction(TBWebpage);
  ButtonHelp->setMenu(ButtonHelpMenu);
  if (auto* b = qobject_cast<QToolButton*>(TBToolbar1->widgetForAction(ButtonHelp)))
    b->setPopupMode(QToolButton::InstantPopup);
  // F1 reaches "Content" wherever the focus is in the window.
  addAction(Content1);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  PopupMenu2->addAction(FullNormalScreen);
  PopupMenu2->addSeparator();
  PopupMenu2->addAction(NextImage);
  PopupMenu2->addAction(PreviousImage);
  PopupMenu2->addAction(StartStopSlideShow);
  PopupMenu2->addSeparator();
  PopupMenu2->addAction(Rotate0);
  PopupMenu2->addAction(Rotate90ccw_1);
  PopupMenu2->addAction(Rotate180_1);
  PopupMenu2->addAction(Rotate90cw_1);
  PopupMenu2->addSeparator();
  PopupMenu2->addAction(ZoomIn1);
  PopupMenu2->addAction(ZoomOut1);
  PopupMenu2->addAction(Zoom1001);
  PopupMenu2->addAction(FitImage1);
  SetImgView(ImgView1);
  ImgView1->SetBackgroundStyle(pvbsGradient);
  ImgView1->SetBackground(16764315);
  ImgView1->SetBorderStyle(bsNone);
  ImgView1->SetZoomFilter(rfFastLinear);
  ImgView1->SetMouseInteractGeneral(miScroll);
  ImgView1->SetOnKeyDown([this](TImgView*, QKeyEvent* e) {
    ViewKey(e, &TFormMain::ImgView1KeyDown);
    // The key-down event is the last of the press's routes.
    if (e == fPreviewedKey) fPreviewedKey = nullptr;
  });
  ImgView1->SetOnSpecialKey([this](TImgView*, QKeyEvent* e) { ViewKey(e, &TFormMain::ImgView1SpecialKey); });
  // Assigning the stop event creates the view's engine now, as the layout does.
  ImgView1->SetOnTransitionStop([this](QObject*) { RunGuarded([this] { ImgView1Stop(); }); });
  ImgIO1 = new TImgIO(ImgView1, this);
  ImgIO1->setObjectName(QStringLiteral("ImgIO1"));
  ImgProc1 = new TImgProc(ImgView1, this);
  ImgProc1->setObjectName(QStringLiteral("ImgProc1"));

  // Two panels: the help line takes the room, the full-screen hint the rest.
  for (int i = 0; i < 2; ++i) {
    fPanels[i] = new QLabel(PromptBar1);
    fPanels[i]->setObjectName(QStringLiteral("PromptBar1Panel%1").arg(i));
    fPanels[i]->setFrameShape(QFrame::StyledPanel);
    fPanels[i]->setFrameShadow(QFrame::Sunken);
  }
  fPanels[0]->setText(QStringLiteral("Help"));
  fPanels[1]->setText(QStringLiteral("Screen"));
  fPanels[0]->setMinimumWidth(50);
  fPanels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  PromptBar1->addWidget(fPanels[0], 1);
  PromptBar1->addWidget(fPanels[1], 0);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setTimerType(Qt::PreciseTimer);
  TimerKey = new QTimer(this);
  TimerKey->setObjectName(QStringLiteral("TimerKey"));
  TimerKey->setTimerType(Qt::PreciseTimer);
  TimerKey->setInterval(100);
  TimerDonate = new QTimer(this);
  TimerDonate->setObjectName(QStringLiteral("TimerDonate"));
  TimerDonate->setTimerType(Qt::PreciseTimer);
  TimerDonate->setInterval(3000);
  TimerDonate->start();

  LangChanger1 = new TLangChanger(this);
  LangChanger1->setObjectName(QStringLiteral("LangChanger1"));
  LangChanger1->SetSeparator(QStringLiteral(","));
  LangChanger1->SetLngPostfix(QStringLiteral("_lng"));
  LangChanger1->SetExcludeProperties({QStringLiteral("Category"), QStringLiteral("DefaultExt")});

  // Every key of this window passes the window's key handler first.
  qApp->installEventFilter(this);
}

void TFormMain::ConnectHandlers() {
  const struct {
    QAction* item;
    void (TFormMain::*handler)();
  } clicks[] = {
      {ButtonOpen, &TFormMain::ButtonOpenClick},
      {ButtonOptions, &TFormMain::ButtonOptionsClick},
      {ButtonLeft, &TFormMain::ButtonLeftClick},
      {ButtonStart, &TFormMain::ButtonStartClick},
      {ButtonRight, &TFormMain::ButtonRightClick},
      {Rotate90ccw, &TFormMain::Rotate90ccwClick},
      {Rotate180, &TFormMain::Rotate180Click},
      {Rotate90cw, &TFormMain::Rotate90cwClick},
      {ButtonFullscr, &TFormMain::ButtonFullscrClick},
      {Content1, &TFormMain::Content1Click},
      {About1, &TFormMain::About1Click},
      {TBEmailus, &TFormMain::TBEmailusClick},
      {TBWebpage, &TFormMain::TBWebpageClick},
      {Donate1, &TFormMain::Donate1Click},
      {Compare1, &TFormMain::Compare1Click},
      {ButtonExit, &TFormMain::ButtonExitClick},
      {ButtonGetLanguage, &TFormMain::ButtonGetLanguageClick},
      {FullNormalScreen, &TFormMain::FullNormalScreenClick},
      {NextImage, &TFormMain::NextImageClick},
      {PreviousImage, &TFormMain::PreviousImageClick},
      {StartStopSlideShow, &TFormMain::StartStopSlideShowClick},
      {Rotate0, &TFormMain::Rotate0Click},
      {Rotate90ccw_1, &TFormMain::Rotate90ccwClick},
      {Rotate180_1, &TFormMain::Rotate180Click},
      {Rotate90cw_1, &TFormMain::Rotate90cwClick},
      {ZoomIn1, &TFormMain::ZoomIn1Click},
      {ZoomOut1, &TFormMain::ZoomOut1Click},
      {Zoom1001, &TFormMain::Zoom1001Click},
      {FitImage1, &TFormMain::FitImage1Click},
  };
  for (const auto& c : clicks) {
    auto handler = c.handler;
    connect(c.item, &QAction::triggered, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
  }
  // The donation item is drawn pressed for good; a click must not release it.
  connect(Donate1, &QAction::toggled, Donate1, [this](bool on) {
    if (!on) Donate1->setChecked(true);
  });
  connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([&] { Timer1Timer(); }); });
  connect(TimerKey, &QTimer::timeout, this, [this] { RunGuarded([&] { TimerKeyTimer(); }); });
  connect(TimerDonate, &QTimer::timeout, this, [this] { RunGuarded([&] { TimerDonateTimer(); }); });
}

void TFormMain::SetImgView(TImgView* view) {
  view->setObjectName(QStringLiteral("ImgView1"));
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->setFocusPolicy(Qt::StrongFocus);
  connect(view, &QWidget::customContextMenuRequested, this, &TFormMain::ShowPopup, Qt::UniqueConnection);
  if (centralWidget() != view) {
    QWidget* old = takeCentralWidget();
    setCentralWidget(view);
    if (old) old->deleteLater();
  }
  ImgView1 = view;
}

void TFormMain::ShowPopup(const QPoint& pos) {
  if (ImgView1) PopupMenu2->popup(ImgView1->mapToGlobal(pos));
}

int TFormMain::ImageIndex(const QAction* item) {
  const QVariant v = item->property("ImageIndex");
  return v.isValid() ? v.toInt() : -1;
}

void TFormMain::SetImageIndex(QAction* item, int index) {
  item->setProperty("ImageIndex", index);
  QIcon icon;
  if (index >= 0 && index < ImageList1.size()) {
    icon.addPixmap(ImageList1[index], QIcon::Normal);
    icon.addPixmap(ImageList1bw[index], QIcon::Disabled);
  }
  item->setIcon(icon);
}

QString TFormMain::PanelText(int panel) const {
  return panel >= 0 && panel < 2 ? fPanels[panel]->text() : QString();
}

void TFormMain::SetPanelText(int panel, const QString& text) {
  if (panel >= 0 && panel < 2) fPanels[panel]->setText(text);
}

void TTBToolbar::SetDockBackground(const QPixmap& picture) {
  fBackground = picture;
  update();
}

void TTBToolbar::paintEvent(QPaintEvent* event) {
  if (fBackground.isNull()) return QToolBar::paintEvent(event);
  // The style's own panel would hide the picture (and draws a picture brush
  // black); the picture takes its place, and the grip stays.
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), fBackground);
  QStyleOptionToolBar option;
  initStyleOption(&option);
  option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
  if (option.rect.isValid()) style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

void TFormMain::SetDockBackground(const QPixmap& picture) {
  TBBackground1 = picture;
  TBToolbar1->SetDockBackground(picture);
}

int TFormMain::ToolbarDock() const {
  if (TBToolbar1->isFloating()) return -1;
  switch (toolBarArea(TBToolbar1)) {
    case Qt::BottomToolBarArea: return 1;
    case Qt::LeftToolBarArea: return 2;
    case Qt::RightToolBarArea: return 3;
    default: return 0;
  }
}

void TFormMain::DockToolbar(int toolbarPos) {
  Qt::ToolBarArea area = TBDockTop;
  switch (toolbarPos) {
    case 1: area = TBDockBottom; break;
    case 2: area = TBDockLeft; break;
    case 3: area = TBDockRight; break;
    default: break;
  }
  addToolBar(area, TBToolbar1);
  TBToolbar1->show();
}

void TFormMain::ReadFileVersion() { VersionText = QStringLiteral(LNV_VERSION_TEXT); }

void TFormMain::EnableSlideButtons(bool enable) {
  for (QAction* a : {ButtonLeft, ButtonStart, ButtonRight, Rotate90ccw, Rotate180, Rotate90cw, ButtonFullscr})
    a->setEnabled(enable);
}

void TFormMain::FormCreate() {
  ApplyLanguage(this);
  for (const QString& arg : ParamList) {
    const QString s = AsciiLowerCase(arg);
    if (s == QLatin1String("/exit")) ExitAtEnd = true;
    if (s == QLatin1String("/fullscr")) StartFullScreen = true;
    if (s == QLatin1String("/start")) Timed = true;
    const qsizetype eq = s.indexOf(u'=');
    if (eq >= 0 && s.left(eq + 1) == QLatin1String("/showdelay=")) ShowDelay = StrToIntDef(s.mid(eq + 1), ShowDelay);
  }
}

void TFormMain::setVisible(bool visible) {
  // The show steps come before the window first appears, so the saved
  // bounds and state are in place when it does.
  if (visible && !fShowDone) {
    fShowDone = true;
    RunGuarded([this] { FormShow(); });
    // With "/fullscr" the window first appears in full screen, not at its own
    // size first; the first activation then has no full screen left to enter.
    if (StartFullScreen)
      RunGuarded([this] {
        EnterFullScreen();
        fFullScreenAtShow = true;
      });
  }
  QMainWindow::setVisible(visible);
  // The first showing is the first activation: the show starts with it, so
  // the window's first paint already shows the first picture, and the window
  // system's activation that follows is that same one.
  if (visible && !fActivatedOnce) {
    fActivatedOnce = true;
    RunGuarded([this] { FormActivate(); });
  }
}

void TFormMain::FormShow() {
  if (WindowWidth != 0 && WindowHeight != 0) ApplyWindowSettings();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && x() > screen->virtualSize().width()) Resetposition1Click();
  // However they were stored, the window starts inside the screen.
  KeepInsideScreen();
  if (ImgView1) ImgView1->setFocus();
  DockToolbar(ToolbarPos);
  ApplyBackground();
  SetPanelText(0, QString::fromLatin1(kPromptHelpText));
  SetPanelText(1, QString::fromLatin1(kPromptScreenText));
  BlankView();
  std::srand(unsigned(std::time(nullptr)));
}

void TFormMain::ApplyWindowSettings() {
  const Qt::WindowStates state = WindowState == 1   ? Qt::WindowMinimized
                                 : WindowState == 2 ? Qt::WindowMaximized
                                                    : Qt::WindowNoState;
  // Bounds and state in the order that keeps a maximised window's normal bounds.
  const QRect bounds(WindowLeft, WindowTop, WindowWidth, WindowHeight);
  if (WindowState != 0) {
    SetBounds(bounds, FrameMargins());
    setWindowState(state);
  } else {
    setWindowState(state);
    move(bounds.topLeft());
    resize(bounds.size());
  }
}

void TFormMain::Resetposition1Click() {
  move(0, 0);
  resize(width(), height());
  show();
}

QMargins TFormMain::FrameMargins() const {
  const QRect frame = frameGeometry(), client = geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

void TFormMain::SetBounds(const QRect& bounds, const QMargins& frame) {
  QRect fitted = bounds;
  const QScreen* s = QGuiApplication::screenAt(bounds.center());
  if (!s) s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) {
    const QRect area = s->availableGeometry();
    QRect outer(bounds.topLeft(), bounds.size().grownBy(frame));
    outer.setWidth(std::min(outer.width(), area.width()));
    outer.setHeight(std::min(outer.height(), area.height()));
    if (outer.right() > area.right()) outer.moveRight(area.right());
    if (outer.bottom() > area.bottom()) outer.moveBottom(area.bottom());
    if (outer.left() < area.left()) outer.moveLeft(area.left());
    if (outer.top() < area.top()) outer.moveTop(area.top());
    fitted = QRect(outer.topLeft(), outer.size().shrunkBy(frame));
  }
  if (testAttribute(Qt::WA_WState_Created)) {
    // The client area goes where the frame's corner plus the frame puts it: a move
    // would add the frame that the window has at this moment, which is none just
    // after full screen.
    setGeometry(QRect(fitted.topLeft() + QPoint(frame.left(), frame.top()), fitted.size()));
  } else {
    // Not yet on screen: a move places the frame's corner, whatever the frame.
    move(fitted.topLeft());
    resize(fitted.size());
  }
}

void TFormMain::KeepInsideScreen() {
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  SetBounds(QRect(pos(), size()), FrameMargins());
}

void TFormMain::FormActivate() {
  // A box that an activation step opens lets the message loop run, and an
  // activation may come meanwhile: the one under way finishes the steps.
  if (fActivating) return;
  fActivating = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{fActivating};

  // 1, 2. The lists are loaded at the first activation only. A return from a
  // dialog keeps the show as it is: reloading would append the last folder once
  // more, jump back to the command-line picture, or overtake the folder that
  // Open Folder is scanning.
  if (!fLoadDone) {
    fLoadDone = true;
    // Only now does the window manager's frame count in what fits the screen.
    KeepInsideScreen();
    // A path on the command line takes the place of the folder opened last
    // time: adding that folder's pictures would show some of them twice.
    if (!LoadCommandLinePath()) LoadLastFolder();
  }
  // 3. A dialog may have chosen another language.
  ApplyLanguage(this);
  // 4, 5. The first activation shows the slide once more, now with its effect.
  // The show goes on where the load step put it: at the picture the command
  // line names, not back at the first entry.
  if (StartFullScreen && FirstActivation && !fFullScreenAtShow) ButtonFullscrClick();
  if (FirstActivation) {
    FirstActivation = false;
    const bool wasRunning = Timer1->isActive();
    Timer1->stop();
    PendingRotation.clear();
    // The picture the load step has shown does not change into itself.
    ShowSlide(OnScreenIndex() != CurrentIndex);
    if (wasRunning) Timer1->start();
  }
  PromptBar1->setVisible(ShowThePromptBar);
}

QString CommandLinePath(const QStringList& args) {
  if (args.isEmpty()) return QString();
  const QString first = args.first();
  // On Unix a switch is also a valid absolute path: it names a file or folder
  // only when one of that name is there.
  const QString lower = AsciiLowerCase(first);
  const bool switchLike = lower == QLatin1String("/exit") || lower == QLatin1String("/fullscr") ||
                          lower == QLatin1String("/start") || lower.startsWith(QLatin1String("/showdelay="));
  if (switchLike && !GetFileStatus(first).Exists) return QString();
  return first;
}

void TFormMain::StartLoadedShow(int32_t first, bool random) {
  if (PictureList.isEmpty()) {
    ShowNoPictures();
    StopIfLoadedEmpty();
    return;
  }
  if (random) {
    ShowRandomSlide();
  } else {
    CurrentIndex = std::max(first, 0);
    ShowSlide();
  }
  EnableSlideButtons();
  // The slide still being read ends with this caption when it comes.
  SetPendingCaption(OpenedPath);
  setWindowTitle(PositionCaption(CurrentIndex, PictureList.size(), OpenedPath));
}

void TFormMain::ShowNoPictures() {
  CurrentIndex = -1;
  CurrentFileName.clear();
  // The picture of the list before is no picture of this one: the view says
  // that the list is empty, in its place.
  DropPendingPicture();
  ImgIO1->ForgetLastLoaded();
  BlankView();
  // What was scanned or read: the folder of a picture named on the command
  // line, not the picture.
  QString path = QDir::toNativeSeparators(ListSource);
  while (path.size() > 1 && path.endsWith(QDir::separator())) path.chop(1);
  const QString name = QFileInfo(path).fileName();
  if (ImgView1)
    SayOnView([this, shown = DisplayFileName(name.isEmpty() ? path : name)] {
      return TranslateMessage(QStringLiteral("No pictures in")) + u' ' + shown;
    });
  EnableSlideButtons(false);
  setWindowTitle(PositionCaption(CurrentIndex, 0, DisplayFileName(path)));
  DecodeNextAhead();
}

QMargins TFormMain::NormalFrameNow() const {
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) return FrameMargins();
  return fNormalFrame.isNull() ? FrameMargins() : fNormalFrame;
}

void TFormMain::PlaceFrameCornerOnceFramed(const QPoint& corner) {
  fFrameCorner = corner;
  fFrameCornerTries = 0;
  // A maximised window waits for its restore before it has a corner to place.
  if (!isMaximized()) QTimer::singleShot(20, this, &TFormMain::CheckFrameCorner);
}

void TFormMain::CheckFrameCorner() {
  if (!fFrameCorner || isMaximized()) return;
  if (windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized)) {
    fFrameCorner.reset();
    return;
  }
  const QMargins frame = FrameMargins();
  if (!frame.isNull()) {
    setGeometry(QRect(*fFrameCorner + QPoint(frame.left(), frame.top()), size()));
    fFrameCorner.reset();
  } else if (++fFrameCornerTries < 50) {
    QTimer::singleShot(20, this, &TFormMain::CheckFrameCorner);
  } else {
    fFrameCorner.reset();
  }
}

void TFormMain::KeepWindowBounds() {
  // A maximised window keeps its normal bounds for the next start, not the screen's.
  const QRect bounds = RestoreBounds();
  WindowLeft = bounds.x();
  WindowTop = bounds.y();
  WindowWidth = bounds.width();
  WindowHeight = bounds.height();
  WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
}

QRect TFormMain::RestoreBounds() const {
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    // A frame corner still waiting for the window manager's frame is where the window is meant to be.
    return QRect(fFrameCorner ? *fFrameCorner : pos(), size());
  // The client area it comes back to, less the frame it had in its normal
  // state (or has now, when it has not been seen in that state).
  const QRect normal = normalGeometry();
  if (!normal.isValid()) return QRect(pos(), size());
  if (fFrameCorner) return QRect(*fFrameCorner, normal.size());
  const QMargins frame = NormalFrameNow();
  return QRect(normal.topLeft() - QPoint(frame.left(), frame.top()), normal.size());
}

void TFormMain::NoteNormalFrame() {
  if (!isVisible() || windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  // On its way between states the window may have no frame for a moment, or
  // the maximised or full-screen geometry before the window manager names the
  // state: neither is the frame of the normal window.
  const QMargins frame = FrameMargins();
  if (frame.isNull()) return;
  const QScreen* s = screen();
  const QSize outer = frameGeometry().size();
  if (s && outer.width() >= s->availableGeometry().width() && outer.height() >= s->availableGeometry().height())
    return;
  fNormalFrame = frame;
}

void TFormMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  NoteNormalFrame();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  NoteNormalFrame();
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A maximised window restored: the corner that waited for it is placed now.
  if (event->type() == QEvent::WindowStateChange && fFrameCorner && !isMaximized())
    PlaceFrameCornerOnceFramed(*fFrameCorner);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    // Only the first showing and a return from one of the program's own
    // windows count as an activation; coming back from another program does not.
    if (!fActivatedOnce || fLostToOwnWindow) {
      fActivatedOnce = true;
      fLostToOwnWindow = false;
      RunGuarded([this] { FormActivate(); });
    }
  } else {
    // The box that reports an error is no window of the program's own, so that
    // an activation that fails does not run again when the box closes.
    QWidget* now = QApplication::activeWindow();
    fLostToOwnWindow = now && now != this && !now->property("lnvExceptionBox").toBool();
  }
}

void TFormMain::FormCloseQuery(bool& canClose) {
  // A picture still being read is not waited for.
  DropPendingPicture();
  if (GetTransitionRunning()) {
    canClose = false;
    Timer1->stop();
    ClosePending = true;
    AbortTransition();
  }
}

void TFormMain::FormClose() {
  if (TBToolbar1->isHidden()) {
    // Closed in full screen: the bounds and state it was entered from, as
    // leaving it would have given them back.
    WindowLeft = NormalLeft;
    WindowTop = NormalTop;
    WindowWidth = NormalWidth;
    WindowHeight = NormalHeight;
    WindowState = NormalState;
  } else {
    KeepWindowBounds();
  }
  const int dock = ToolbarDock();
  if (dock >= 0) ToolbarPos = dock;
  SaveSettings();
  fListRead.Drop();
  // The program does not wait at its end for a long list to be freed.
  TakePictureList(QStringList());
  VersionText.clear();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  RunGuarded([&] { FormCloseQuery(canClose); });
  if (!canClose) {
    event->ignore();
    return;
  }
  RunGuarded([this] { FormClose(); });
  event->accept();
}

void TFormMain::ImgView1Stop() {
  // The stop is reported from inside the close request that aborted the
  // transition; the second close has to wait until that one has returned.
  if (ClosePending) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // A key travels up from the focused control; the window looks at it once,
    // at its first stop.
    if (w->window() == this && (w == focus || (!focus && w == this))) {
      const auto* ke = static_cast<QKeyEvent*>(event);
      const int key = ke->key();
      const Qt::KeyboardModifiers mods = ke->modifiers();
      fPreviewedKey = event;
      RunGuarded([&] { FormMainKeyDown(key, mods); });
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFormMain::ViewKey(QKeyEvent* event, void (TFormMain::*route)(int, Qt::KeyboardModifiers)) {
  // The same press reaches the view after the key preview has acted on it. The
  // repeat guard alone cannot tell: a question that the key opened may have stayed
  // open far longer than the guard runs.
  const int key = event->key();
  const Qt::KeyboardModifiers shift = event->modifiers();
  fKeyTaken = event == fPreviewedKey;
  RunGuarded([&] { (this->*route)(key, shift); });
  fKeyTaken = false;
}

bool TFormMain::GetTransitionRunning() { return ImgView1 && ImgView1->GetTransitionRunning(); }
void TFormMain::AbortTransition() {
  if (ImgView1) ImgView1->AbortTransition();
}
void TFormMain::PrepareTransition() {
  if (ImgView1) ImgView1->PrepareTransition();
}
void TFormMain::RunTransition(TPVTransitionType Effect, int Duration) {
  // No effect runs without one: the view shows the new picture at its next paint.
  if (ImgView1 && Effect != pvttNone) ImgView1->RunTransition(Effect, Duration);
}
void TFormMain::BlankView() {
  if (ImgView1) ImgView1->Blank();
}

}  // namespace lnv
