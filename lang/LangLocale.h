#pragma once
// The language a language file is written in, for what no language file holds: the texts of
// Qt's own dialogs (its translations, qtbase_XX.qm) and the way numbers are written.
#include <QLocale>
#include <QString>
#include <optional>

namespace lnv {

// The language that a text names, in English or in the language itself ("German",
// "Deutsch", "Français (French)"): the whole text, else the first of its parts (split at
// punctuation), else the first of its words that is a language's name. A name that only
// one country's variant carries ("British English", "繁體中文") gives that variant.
std::optional<QLocale> LanguageOfName(const QString& text);
// The language of a language file: its name without ".lng" ("German.lng"); when that names
// no language, the comment line "; Language = ..." above the file's first section.
std::optional<QLocale> LanguageOfFile(const QString& path);

// Takes the language of this language file (empty: none) into use: Qt's own translations
// for it are installed on the application in place of those of the language before,
// and none when Qt has none for it or the file names no language. Looked at again only
// when the path or the file changes.
void UseLanguageOf(const QString& langFile);
// The locale of the language in use, as numbers are shown in it; the user's own locale
// when the language file names no language.
QLocale InterfaceLocale();
// The file of Qt's translations in use; empty when there is none.
QString QtTranslationFile();

}  // namespace lnv
