#include "app/FormOptions.h"

#include "app/Commands.h"
#include "app/FormMain.h"
#include "app/Language.h"
#include "app/Links.h"
#include "app/Settings.h"
#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "lang/LangLocale.h"
#include "platform/Background.h"
#include "platform/Dialogs.h"
#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "view/ImgView.h"
#include "platform/RadioGroup.h"
#include "platform/SysUtils.h"
#include "transitions/TransitionList.h"

#include "ui_FormOptions.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdlib>

// The pictures are compiled into the library; a static library has to ask for them.
static void InitPreviewPhotos() { Q_INIT_RESOURCE(photos); }

namespace lnv {

int PreviewPicture = 1;

namespace {

std::function<bool(TColor&)>& ColorHook() {
  static std::function<bool(TColor&)> hook;
  return hook;
}

std::function<bool(QString&, const QString&)>& OpenHook() {
  static std::function<bool(QString&, const QString&)> hook;
  return hook;
}

// Seconds with one decimal place as the spin edits hold them, to milliseconds. Counted in
// tenths, so that 2.3 seconds is 2300 ms and not one less.
int32_t Milliseconds(double seconds) { return int32_t(std::llround(seconds * 10.0) * 100); }

// A radio button that is unchecked by code really ends up unchecked, as the class library's
// do, even when it is the checked one of its group.
void SetChecked(QRadioButton* button, bool on) {
  if (on || !button->isChecked()) {
    button->setChecked(on);
    return;
  }
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

// The filter of every picture format that the program reads, from the loader's own
// table: all of them first, then one item per format.
QString PictureFilter() {
  QList<TPictureFormat> formats;
  QList<QStringList> patterns;
  QStringList all;
  for (const TFormatExtension& e : FormatExtensions()) {
    qsizetype i = formats.indexOf(e.Format);
    if (i < 0) {
      i = formats.size();
      formats << e.Format;
      patterns << QStringList();
    }
    patterns[i] << QStringLiteral("*.") + QString::fromLatin1(e.Extension);
    all << patterns[i].last();
  }
  QStringList items{FileTypeFilter(TranslateMessage(QStringLiteral("All")), all)};
  for (const QStringList& p : patterns)
    items << FileTypeFilter(QString(p.join(QStringLiteral(", "))).remove(QStringLiteral("*.")).toUpper(), p);
  return items.join(QStringLiteral(";;"));
}

// "language.htm" on the maker's site, telling which version sent the user there.
QUrl LanguagePageUrl(const QString& version) {
  return QUrl::fromEncoded(QByteArray(Links.WebSite) + "language.htm?clickfrom=" +
                               QUrl::toPercentEncoding(QStringLiteral("lanternova_") + version),
                           QUrl::StrictMode);
}

}  // namespace

// ---- the swatches and the two dialogs ------------------------------------------------------

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
  setAutoFillBackground(true);
  SetColor(fColor);
}

void TColorPanel::SetColor(TColor color) {
  fColor = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(ColorToRGB(color)));
  setPalette(pal);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

TColorDialog::TColorDialog(QWidget* owner) : QObject(owner), fOwner(owner) {}

void TColorDialog::SetExecuteHookForTesting(std::function<bool(TColor&)> hook) { ColorHook() = std::move(hook); }

bool TColorDialog::Execute() {
  if (ColorHook()) return ColorHook()(Color);
  // The full dialog, custom colours included, and any colour the user can mix.
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ColorToRGB(Color)), fOwner);
  if (!chosen.isValid()) return false;
  Color = RGBToColor(chosen.rgb());
  return true;
}

TOpenPictureDialog::TOpenPictureDialog(QWidget* owner) : QObject(owner), fOwner(owner) {}

void TOpenPictureDialog::SetExecuteHookForTesting(std::function<bool(QString&, const QString&)> hook) {
  OpenHook() = std::move(hook);
}

bool TOpenPictureDialog::Execute() {
  if (OpenHook()) return OpenHook()(FileName, Filter);
  const QString start = FileName.isEmpty() ? QString() : QFileInfo(FileName).absolutePath();
  const QString chosen = QFileDialog::getOpenFileName(fOwner, QString(), start, Filter);
  if (chosen.isEmpty()) return false;
  FileName = QDir::toNativeSeparators(chosen);
  return true;
}

QImage LoadBitmapResource(const QString& name) {
  InitPreviewPhotos();
  return QImage(QStringLiteral(":/bitmaps/") + name);
}

// ---- the dialog --------------------------------------------------------------------------

TFormOptions::TFormOptions(QWidget* owner) : QDialog(owner), ui(new Ui::FormOptions) {
  ui->setupUi(this);
  // A dialog frame with the system menu only, in the middle of the screen.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  PageControl1 = ui->PageControl1;
  TabSlideShow = ui->TabSlideShow;
  TabAppear = ui->TabAppear;
  GroupChange = ui->GroupChange;
  Edit1 = ui->Edit1;
  Edit2 = ui->Edit2;
  Forward = ui->Forward;
  Reverse = ui->Reverse;
  Random = ui->Random;
  Repeat = ui->Repeat;
  CheckTrans = ui->CheckTrans;
  EditDuration = ui->EditDuration;
  Effect = ui->Effect;
  Preview1 = ui->Preview1;
  ImgView1 = ui->ImgView1;
  Reduce = ui->Reduce;
  Enlarge = ui->Enlarge;
  RadioButtonColor = ui->RadioButtonColor;
  RadioButtonImage = ui->RadioButtonImage;
  PanelColor = ui->PanelColor;
  PanelColor2 = ui->PanelColor2;
  ButtonColor = ui->ButtonColor;
  ButtonColor2 = ui->ButtonColor2;
  FilenameEdit1 = ui->FilenameEdit1;
  LabelImageNote = ui->LabelImageNote;
  RadioGroupMode = ui->RadioGroupMode;
  Label6 = ui->Label6;
  BoxLang = ui->BoxLang;
  CheckBoxPrompt = ui->CheckBoxPrompt;
  ComboWindowState = ui->ComboWindowState;
  BtnOk = ui->BtnOk;
  BtnCancel = ui->BtnCancel;
  BtnHelp = ui->BtnHelp;

  GroupChange->SetItems({QStringLiteral("Manually (control with keyboard or mouse)"),
                         QStringLiteral("Automatically after")});
  RadioGroupMode->SetColumns(3);
  RadioGroupMode->SetItems({QStringLiteral("Tiled"), QStringLiteral("Stretched"), QStringLiteral("Normal")});
  // The drop-down lists show no choice until the show handler makes one.
  BoxLang->setCurrentIndex(-1);
  ComboWindowState->setCurrentIndex(-1);

  // Seconds with the decimal sign of the interface's language.
  Edit1->setLocale(InterfaceLocale());
  EditDuration->setLocale(InterfaceLocale());
  // The unit after the delay reads as text, not as a field to type in.
  QPalette plain = Edit2->palette();
  plain.setColor(QPalette::Base, Qt::transparent);
  Edit2->setPalette(plain);

  ImgView1->SetBackground(clBtnFace);
  ImgView1->SetBorderStyle(bsNone);
  ImgView1->SetZoomFilter(rfFastLinear);

  QFont link = Label6->font();
  link.setBold(true);
  link.setUnderline(true);
  Label6->setFont(link);
  QPalette blue = Label6->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label6->setPalette(blue);
  Label6->setCursor(Qt::PointingHandCursor);
  Label6->installEventFilter(this);

  // The browse button sits inside the edit, as a part of it rather than a component.
  FilenameEdit1Dialog = new TOpenPictureDialog(this);
  QAction* browse = FilenameEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  connect(browse, &QAction::triggered, this, [this] { RunGuarded([this] { FilenameEdit1ButtonClick(); }); });

  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(1000);

  connect(BtnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOkClick(); }); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnHelp, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnHelpClick(); }); });
  connect(ButtonColor, &QPushButton::clicked, this, [this] { RunGuarded([this] { ButtonColorClick(); }); });
  connect(PanelColor, &TColorPanel::Click, this, [this] { RunGuarded([this] { ButtonColorClick(); }); });
  connect(ButtonColor2, &QPushButton::clicked, this, [this] { RunGuarded([this] { ButtonColor2Click(); }); });
  connect(PanelColor2, &TColorPanel::Click, this, [this] { RunGuarded([this] { ButtonColor2Click(); }); });
  // Only a choice of the user's runs the preview, not one made by code.
  connect(Effect, &QComboBox::activated, this, [this] { RunGuarded([this] { EffectChange(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(); }); });
  // Also when the state is set by code, as long as it changes.
  connect(CheckTrans, &QCheckBox::toggled, this, [this] { RunGuarded([this] { CheckTransClick(); }); });
  connect(FilenameEdit1, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { FilenameEdit1Change(); }); });
  connect(RadioButtonImage, &QRadioButton::toggled, this, [this] { ShowImageNote(); });

  PageControl1->setCurrentWidget(TabSlideShow);

  // The language files of the language folders; "English.lng" is the list's own first item.
  for (const QString& folder : LanguageFolders()) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.lng")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
      if (name == QLatin1String("English.lng")) continue;
      bool listed = false;
      for (int i = 0; i < BoxLang->count() && !listed; ++i) listed = BoxLang->itemText(i) == name;
      if (!listed) BoxLang->addItem(name);
    }
  }
  BoxLang->setCurrentIndex(-1);

  adjustSize();
  if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());

  Timer1->start();
  FormCreate();
}

TFormOptions::~TFormOptions() { delete ui; }

int TFormOptions::EffectNumber(const QString& item) {
  const qsizetype dash = item.indexOf(QStringLiteral(" -"));
  return StrToIntDef(dash >= 0 ? item.left(dash) : item, 0);
}

void TFormOptions::FormCreate() {
  if (Effect->count() == 0) {
    Effect->addItems(PVTransitionListItems(100));
    Effect->setCurrentIndex(-1);
  }
  PreviewPicture = 1;
  FilenameEdit1Dialog->Filter = PictureFilter();
}

void TFormOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) RunGuarded([this] { FormShow(); });
}

void TFormOptions::FormShow() {
  Repeat->setChecked(lnv::Repeat);
  SetChecked(Forward, lnv::Forward);
  SetChecked(Reverse, lnv::Revers);
  SetChecked(Random, lnv::Random);

  int chosen = 0;
  for (int i = 0; i < Effect->count(); ++i)
    if (EffectNumber(Effect->itemText(i)) == lnv::Effect) {
      chosen = i;
      break;
    }
  Effect->setCurrentIndex(chosen);

  CheckTrans->setChecked(EnableTransition);
  GroupChange->SetItemIndex(Timed ? 1 : 0);
  Edit1->setValue(ShowDelay * 0.001);
  Edit1->setSingleStep(0.1);
  EditDuration->setValue(Duration * 0.001);
  EditDuration->setSingleStep(0.1);
  Effect->setEnabled(EnableTransition);
  Reduce->setChecked(lnv::Reduce);
  Enlarge->setChecked(lnv::Enlarge);
  // Fires the change handler, which checks the picture button; the next step sets the
  // buttons as the setting says.
  FilenameEdit1->setText(BackgroundImageFile);
  PanelColor->SetColor(BackgroundColor);
  PanelColor2->SetColor(BackgroundColor2);
  SetChecked(RadioButtonImage, BackgroundImage);
  SetChecked(RadioButtonColor, !BackgroundImage);
  RadioGroupMode->SetItemIndex(BackgroundImageMode);
  BoxLang->setCurrentIndex(BoxLang->findText(Language, Qt::MatchFixedString));
  CheckBoxPrompt->setChecked(ShowThePromptBar);
  ComboWindowState->setCurrentIndex(WindowState >= 0 && WindowState < ComboWindowState->count() ? WindowState : -1);
  NextSlide();
}

void TFormOptions::BtnOkClick() {
  lnv::Repeat = Repeat->isChecked();
  lnv::Forward = Forward->isChecked();
  Revers = Reverse->isChecked();
  lnv::Random = Random->isChecked();
  lnv::Effect = EffectNumber(Effect->currentText());
  Timed = GroupChange->ItemIndex() != 0;
  ShowDelay = Milliseconds(Edit1->value());
  Duration = Milliseconds(EditDuration->value());
  if (Duration == 0) Duration = 1;
  EnableTransition = CheckTrans->isChecked();
  lnv::Reduce = Reduce->isChecked();
  lnv::Enlarge = Enlarge->isChecked();
  BackgroundColor = PanelColor->Color();
  BackgroundColor2 = PanelColor2->Color();
  if (FormMain && FormMain->ImgView1) {
    FormMain->ImgView1->SetBackground(BackgroundColor);
    FormMain->ImgView1->SetGradientEndColor(BackgroundColor2);
    // Nothing shown yet: clear the view so that the new background shows at once.
    if (FormMain->ButtonRight && !FormMain->ButtonRight->isEnabled()) FormMain->BlankView();
  }
  BackgroundImage = RadioButtonImage->isChecked();
  BackgroundImageMode = RadioGroupMode->ItemIndex();
  BackgroundImageFile = FilenameEdit1->text();
  Language = BoxLang->currentIndex() >= 0 ? BoxLang->currentText() : QString();
  ShowThePromptBar = CheckBoxPrompt->isChecked();
  WindowState = ComboWindowState->currentIndex();
  accept();
}

// The help page at its part on this dialog; without a help page nothing opens, silently.
void TFormOptions::BtnHelpClick() { OpenLink(HelpUrl(QStringLiteral("options"))); }

void TFormOptions::PickColor(TColorPanel* panel) {
  ColorDialog1->Color = panel->Color();
  if (!ColorDialog1->Execute()) return;
  panel->SetColor(ColorDialog1->Color);
  SetChecked(RadioButtonColor, true);
  SetChecked(RadioButtonImage, false);
}

void TFormOptions::ButtonColorClick() { PickColor(PanelColor); }
void TFormOptions::ButtonColor2Click() { PickColor(PanelColor2); }

void TFormOptions::EffectChange() { NextSlide(); }

void TFormOptions::NextSlide() {
  uint8_t effect = 0;
  if (EnableTransition) {
    if (Effect->currentIndex() == 0) effect = uint8_t(std::rand() % 100);
    else effect = uint8_t(EffectNumber(Effect->currentText()));
  }
  ImgView1->PrepareTransition();
  if (PreviewPicture == 1) {
    ImgView1->SetBitmap(LoadBitmapResource(QStringLiteral("PHOTO_2")));
    PreviewPicture = 2;
  } else {
    ImgView1->SetBitmap(LoadBitmapResource(QStringLiteral("PHOTO_1")));
    PreviewPicture = 1;
  }
  TImgProc(ImgView1).Resample(ImgView1->ClientWidth(), -1, ImgView1->ZoomFilter());
  if (EnableTransition)
    Preview1->setTitle(TranslateMessage(QStringLiteral("Preview: ")) + QString::number(effect));
  else
    Preview1->setTitle(TranslateMessage(QStringLiteral("Preview: None")));
  ImgView1->RunTransition(TPVTransitionType(effect), Milliseconds(EditDuration->value()));
}

void TFormOptions::Timer1Timer() {
  // A delay typed as 0 would stop the replay for good (or, with Qt's timers, run it without
  // pause); the replay keeps the show's floor while the setting keeps what was typed.
  Timer1->setInterval(std::max(kMinShowDelay, Milliseconds(Edit1->value())));
  NextSlide();
}

void TFormOptions::CheckTransClick() {
  EnableTransition = CheckTrans->isChecked();
  Effect->setEnabled(EnableTransition);
}

void TFormOptions::FilenameEdit1ButtonClick() {
  BackgroundImage = true;
  FilenameEdit1Dialog->FileName = FilenameEdit1->text();
  if (FilenameEdit1Dialog->Execute()) FilenameEdit1->setText(FilenameEdit1Dialog->FileName);
}

void TFormOptions::FilenameEdit1Change() {
  BackgroundImageFile = FilenameEdit1->text();
  SetChecked(RadioButtonColor, false);
  SetChecked(RadioButtonImage, true);
  CheckBackgroundPicture();
}

void TFormOptions::CheckBackgroundPicture() {
  // A picture chosen before this one is no longer asked about.
  fPictureRead.Run<QString>(
      this,
      [file = FilenameEdit1->text()] {
        QString why;
        return LoadPicture(file, true, false, &why).isNull() ? why : QString();
      },
      [this](QString why) {
        fPictureProblem = why;
        ShowImageNote();
      });
}

void TFormOptions::ShowImageNote() {
  // Only a picture background has anything to say about its picture.
  const bool say = RadioButtonImage->isChecked() && !fPictureProblem.isEmpty();
  const QString note = QStringLiteral("The picture cannot be read (%1): the background keeps its colors.");
  const QString why = FormMain ? FormMain->TranslateReason(fPictureProblem) : fPictureProblem;
  LabelImageNote->setText(say ? FillIn(TranslateMessage(note), why) : QString());
  LabelImageNote->setVisible(say);
}

void TFormOptions::Label6Click() { OpenLink(LanguagePageUrl(VersionText)); }

bool TFormOptions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label6 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    RunGuarded([this] { Label6Click(); });
  return QDialog::eventFilter(watched, event);
}

}  // namespace lnv
