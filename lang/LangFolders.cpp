/*
 * Builds an ordered folder list, program folder first, that lookup and export share: the lookup
 * takes the first folder holding the file, while the template goes to the last.
 */
#include "lang/LangFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Application.h"

namespace lnv {

namespace {
QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }
}  // namespace

QStringList LanguageFolders() {
  const QString program = WithSlash(QDir::fromNativeSeparators(ProgramFolder()));
  QStringList folders{program};
  if (!QFileInfo(program).isWritable()) {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Qt returns an empty path when it cannot determine the location; the program folder then
    // stays the only entry, so last() in TemplateFileName still has one to take.
    if (!user.isEmpty()) folders.append(WithSlash(user));
  }
  return folders;
}

bool IsPlainLanguageName(const QString& language) {
  if (language.isEmpty() || language.contains(u'/') || language.contains(u'\\')) return false;
  // Two dots are refused anywhere in the name, so "a..b.lng" is not plain either.
  if (language.contains(QStringLiteral(".."))) return false;
  return !QDir::isAbsolutePath(language);
}

QString LanguageFilePath(const QString& language, const QStringList& folders) {
  if (!IsPlainLanguageName(language) || folders.isEmpty()) return {};
  for (const QString& folder : folders) {
    const QString path = WithSlash(folder) + language;
    if (QFileInfo(path).isFile()) return path;
  }
  return WithSlash(folders.first()) + language;
}

QString TemplateFileName() { return LanguageFolders().last() + QStringLiteral("Native.lng"); }

}  // namespace lnv
