#pragma once
// The donation dialog: a short text and three buttons that open the checkout
// page of a donation in the web browser.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace Ui {
class FormDonate;
}

namespace lnv {

class TFormDonate : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDonate(QWidget* owner = nullptr);
  ~TFormDonate() override;

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button10 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // Close

 public slots:
  void Button3Click();
  void Button5Click();
  void Button10Click();

 private:
  Ui::FormDonate* ui;
};

}  // namespace lnv
