#pragma once
// The Options dialog. For now an empty dialog with OK and Cancel, so that the
// Options command runs its steps around it.
#include <QDialog>

class QPushButton;

namespace lnv {

class TFormOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TFormOptions(QWidget* owner = nullptr);

  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
};

}  // namespace lnv
