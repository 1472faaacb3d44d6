#pragma once
// The About dialog: product name, version, notice, and the web and mail links.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace Ui {
class FormAbout;
}

namespace lnv {

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* owner = nullptr);
  ~TFormAbout() override;

  QLabel* Image1 = nullptr;
  QLabel* Label2 = nullptr;  // product name
  QLabel* Label4 = nullptr;  // version
  QLabel* Label5 = nullptr;  // notice, ending with this year
  QLabel* Label6 = nullptr;  // second notice line
  QLabel* Label7 = nullptr;  // web link
  QLabel* Label9 = nullptr;  // mail link
  QPushButton* BitBtnOk = nullptr;

 public slots:
  void Label7Click();
  void Label9Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ui::FormAbout* ui;
};

// The About picture, drawn at the given size.
QImage AboutPicture(int width = 300, int height = 200);

}  // namespace lnv
