#pragma once
// The interface's language where no window of the language component holds the text: a
// message asked for by a dialog, and the file types that the file dialogs offer.
#include <QString>
#include <QStringList>

namespace lnv {

// A message in the interface's language: the main window's translation while there is a
// main window, else the message as written.
QString TranslateMessage(const QString& text);

// One file type of a file dialog's filter: its name (translated by the caller), then its
// patterns ("*.lnvp", "*.txt") in parentheses. Whatever the name holds, the patterns stay
// the file type's: a line break or ";;" would start another file type, so neither is kept.
QString FileTypeFilter(const QString& name, const QStringList& patterns);

}  // namespace lnv
