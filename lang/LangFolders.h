#pragma once
// Where language files live: the program folder (the executable's folder) and, when the
// program cannot write there (an installed program), the user's own data folder as well.
#include <QString>
#include <QStringList>

namespace lnv {

// The folders searched for language files, the program folder first; each ends in "/".
QStringList LanguageFolders();
// A Language setting names a file inside the language folders: not empty, no path
// separator, no "..", not absolute.
bool IsPlainLanguageName(const QString& language);
// The full path of the language file that the setting names: the first folder that holds
// it, else the program folder; empty (no file) for a name that is not plain.
QString LanguageFilePath(const QString& language, const QStringList& folders = LanguageFolders());

// Where the template export writes "Native.lng": the program folder when the program may
// write there, else the user's own data folder (a language folder then too).
QString TemplateFileName();

}  // namespace lnv
