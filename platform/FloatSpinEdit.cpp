/*
 * Turns "." and "," into the locale's one-character decimal sign before the base class validates
 * or converts the text.
 */
#include "platform/FloatSpinEdit.h"

namespace lnv {

QString TFloatSpinEdit::WithOwnDecimalSign(QString text) const {
  const QString sign = locale().decimalPoint();
  if (sign.size() != 1) return text;
  for (QChar& c : text)
    if (c == u'.' || c == u',') c = sign.front();
  return text;
}

QValidator::State TFloatSpinEdit::validate(QString& text, int& pos) const {
  // Each character is replaced by one, so pos still fits: with a decimal comma "1.5" becomes
  // "1,5".
  text = WithOwnDecimalSign(text);
  return QDoubleSpinBox::validate(text, pos);
}

double TFloatSpinEdit::valueFromText(const QString& text) const {
  return QDoubleSpinBox::valueFromText(WithOwnDecimalSign(text));
}

}  // namespace lnv
