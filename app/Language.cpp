/*
 * Looks up message translations and builds file-dialog filter entries.
 */
#include "app/Language.h"

#include "app/FormMain.h"

namespace lnv {

QString TranslateMessage(const QString& text) { return FormMain ? FormMain->TranslateMessage(text) : text; }

QString FileTypeFilter(const QString& name, const QStringList& patterns) {
  // simplified() turns line breaks into blanks; the loop repeats because one pass leaves ";;;;" as
  // ";;".
  QString shown = name.simplified();
  while (shown.contains(QStringLiteral(";;"))) shown.replace(QStringLiteral(";;"), QStringLiteral(";"));
  return shown + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

}  // namespace lnv
