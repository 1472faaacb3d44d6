#pragma once
// The Options dialog: the show, effect, scaling, background, language, status-bar and
// window settings, edited in place on the settings variables, with a small preview in
// which the two built-in pictures take turns through the chosen effect.
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QString>
#include <functional>

#include "imaging/Color.h"
#include "platform/Background.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace Ui {
class FormOptions;
}

namespace lnv {

class TImgView;
class TRadioGroup;

// A colour swatch: a sunken panel filled with its colour; a click on it is a click on the
// button beside it.
class TColorPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TColorPanel(QWidget* parent = nullptr);
  TColor Color() const { return fColor; }
  void SetColor(TColor color);

 signals:
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor fColor = clBtnFace;
};

// The class library's colour dialog: preset Color, Execute, and read Color back when the
// user confirmed.
class TColorDialog : public QObject {
  Q_OBJECT
 public:
  explicit TColorDialog(QWidget* owner);
  TColor Color = clBlack;
  bool Execute();
  // With a hook installed no dialog is shown: the hook gets the preset colour, may change
  // it, and answers whether the user confirmed. An empty function removes it.
  static void SetExecuteHookForTesting(std::function<bool(TColor& color)> hook);

 private:
  QWidget* fOwner;
};

// The picture-open dialog behind the file-name edit's browse button.
class TOpenPictureDialog : public QObject {
  Q_OBJECT
 public:
  explicit TOpenPictureDialog(QWidget* owner);
  QString FileName;  // preset and result
  QString Filter;    // Qt's form: "All (*.jpg *.png);;JPEG (*.jpg)"
  bool Execute();
  // As for the colour dialog: the hook sees the preset name and the filter.
  static void SetExecuteHookForTesting(std::function<bool(QString& fileName, const QString& filter)> hook);

 private:
  QWidget* fOwner;
};

// Which built-in picture the next preview shows: 1 "PHOTO_2", 2 "PHOTO_1".
extern int PreviewPicture;

// A built-in picture of the program's resources ("PHOTO_1", "PHOTO_2"); a null image for a
// name it does not hold.
QImage LoadBitmapResource(const QString& name);

class TFormOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TFormOptions(QWidget* owner = nullptr);
  ~TFormOptions() override;

  // Components, named as in the layout.
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSlideShow = nullptr;
  QWidget* TabAppear = nullptr;
  TRadioGroup* GroupChange = nullptr;
  QDoubleSpinBox* Edit1 = nullptr;  // show delay, seconds
  QLineEdit* Edit2 = nullptr;
  QRadioButton* Forward = nullptr;
  QRadioButton* Reverse = nullptr;
  QRadioButton* Random = nullptr;
  QCheckBox* Repeat = nullptr;
  QCheckBox* CheckTrans = nullptr;
  QDoubleSpinBox* EditDuration = nullptr;  // seconds
  QComboBox* Effect = nullptr;
  QGroupBox* Preview1 = nullptr;
  TImgView* ImgView1 = nullptr;
  QCheckBox* Reduce = nullptr;
  QCheckBox* Enlarge = nullptr;
  QRadioButton* RadioButtonColor = nullptr;
  QRadioButton* RadioButtonImage = nullptr;
  TColorPanel* PanelColor = nullptr;
  TColorPanel* PanelColor2 = nullptr;
  QPushButton* ButtonColor = nullptr;
  QPushButton* ButtonColor2 = nullptr;
  QLineEdit* FilenameEdit1 = nullptr;
  TOpenPictureDialog* FilenameEdit1Dialog = nullptr;  // opened by the edit's browse button
  QLabel* LabelImageNote = nullptr;  // why the chosen picture cannot be the background
  TRadioGroup* RadioGroupMode = nullptr;
  QLabel* Label6 = nullptr;  // the language link
  QComboBox* BoxLang = nullptr;
  QCheckBox* CheckBoxPrompt = nullptr;
  QComboBox* ComboWindowState = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnHelp = nullptr;
  TColorDialog* ColorDialog1 = nullptr;
  QTimer* Timer1 = nullptr;  // the preview's replay

  // The number of an effect-list item: the text before its first " -".
  static int EffectNumber(const QString& item);

  void FormCreate();
  void FormShow();
  void NextSlide();

 public slots:
  void BtnOkClick();
  void BtnHelpClick();
  void ButtonColorClick();
  void ButtonColor2Click();
  void EffectChange();
  void Timer1Timer();
  void CheckTransClick();
  void FilenameEdit1ButtonClick();
  void FilenameEdit1Change();
  void Label6Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PickColor(TColorPanel* panel);
  // Reads the chosen picture on a thread of its own; the note says when it cannot be read.
  void CheckBackgroundPicture();
  void ShowImageNote();
  Ui::FormOptions* ui;
  TLatestTask fPictureRead;
  QString fPictureProblem;  // why the picture last read cannot be read; empty when it can
};

}  // namespace lnv
