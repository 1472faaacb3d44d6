#pragma once
// A spin edit of a number with decimals. It shows the number with the decimal sign of its
// locale and reads it back with either sign: the number shows no separator between its
// thousands, so a "." or a "," typed or pasted into it can only be the decimal sign.
#include <QDoubleSpinBox>

namespace lnv {

class TFloatSpinEdit : public QDoubleSpinBox {
  Q_OBJECT

 public:
  using QDoubleSpinBox::QDoubleSpinBox;

  QValidator::State validate(QString& text, int& pos) const override;
  double valueFromText(const QString& text) const override;

 private:
  QString WithOwnDecimalSign(QString text) const;
};

}  // namespace lnv
