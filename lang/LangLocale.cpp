#include "lang/LangLocale.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <memory>

#include "lang/LngFile.h"
#include "platform/FileStamp.h"
#include "platform/SysUtils.h"

namespace lnv {

namespace {

// Every language's name in English and in the language itself, case folded, with the
// locale it stands for. The English names and the name in the language's main locale
// come first, so that "Deutsch" is Germany's German rather than Austria's; a name that
// only one country's variant carries ("British English") stands for that variant.
const QHash<QString, QLocale>& LanguageNames() {
  static const QHash<QString, QLocale> names = [] {
    QHash<QString, QLocale> n;
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    auto add = [&n](const QString& name, const QLocale& locale) {
      const QString key = name.simplified().toCaseFolded();
      if (!key.isEmpty() && !n.contains(key)) n.insert(key, locale);
    };
    for (const QLocale& l : all)
      if (l.language() != QLocale::C) add(QLocale::languageToString(l.language()), QLocale(l.language()));
    for (const QLocale& l : all)
      if (l.language() != QLocale::C) add(QLocale(l.language()).nativeLanguageName(), QLocale(l.language()));
    // A name that several countries' locales share ("繁體中文") is that of the country
    // where the language is written so by most.
    for (const QLocale& l : all) {
      const QLocale byScript(l.language(), l.script());
      if (l.language() != QLocale::C && byScript.nativeLanguageName() == l.nativeLanguageName())
        add(l.nativeLanguageName(), byScript);
    }
    for (const QLocale& l : all)
      if (l.language() != QLocale::C) add(l.nativeLanguageName(), l);
    return n;
  }();
  return names;
}

std::optional<QLocale> Named(const QString& candidate) {
  const auto it = LanguageNames().constFind(candidate.simplified().toCaseFolded());
  if (it == LanguageNames().constEnd()) return std::nullopt;
  return *it;
}

// The pieces of Text between the characters that keep is false for, in order.
template <typename Keep>
QStringList Pieces(const QString& text, Keep keep) {
  QStringList pieces;
  QString piece;
  for (QChar c : text) {
    if (keep(c)) {
      piece += c;
      continue;
    }
    if (!piece.trimmed().isEmpty()) pieces << piece;
    piece.clear();
  }
  if (!piece.trimmed().isEmpty()) pieces << piece;
  return pieces;
}

bool OfAWord(QChar c) { return c.isLetter() || c.isMark(); }

// Comments are read only up to the first section, which a header of any sensible length
// reaches well within this.
constexpr qint64 kHeaderBytes = 16 * 1024;

// The text of the comment "; Language = ..." above the first section; empty without one.
QString LanguageComment(const QString& path) {
  QFile f;
  if (!OpenRegularFile(f, path)) return {};
  for (const QString& raw : DecodeLngBytes(f.read(kHeaderBytes)).Lines) {
    const QString line = TrimBlanks(raw);
    if (line.startsWith(u'[')) break;
    if (!line.startsWith(u';')) continue;
    const QString comment = line.mid(1);
    const qsizetype eq = comment.indexOf(u'=');
    if (eq >= 0 && TrimBlanks(comment.left(eq)).compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0)
      return TrimBlanks(comment.mid(eq + 1));
  }
  return {};
}

// The language file in use and what was made of it.
struct TLanguageInUse {
  bool Known = false;  // UseLanguageOf has been called
  QString Path;
  TFileStamp Stamp;
  std::optional<QLocale> Language;
  QPointer<QTranslator> Qt;
};
TLanguageInUse gInUse;

// Qt's own translations for Language; null when Qt has none for it.
std::unique_ptr<QTranslator> QtTranslations(const std::optional<QLocale>& language) {
  if (!language || !QCoreApplication::instance()) return nullptr;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(*language, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  return translator;
}

}  // namespace

std::optional<QLocale> LanguageOfName(const QString& text) {
  if (auto whole = Named(text)) return whole;
  const QStringList parts = Pieces(text, [](QChar c) { return OfAWord(c) || c == u' ' || c == u'-'; });
  for (const QString& part : parts)
    if (auto l = Named(part)) return l;
  for (const QString& word : Pieces(text, OfAWord))
    if (auto l = Named(word)) return l;
  return std::nullopt;
}

std::optional<QLocale> LanguageOfFile(const QString& path) {
  QString name = QFileInfo(path).fileName();
  if (name.endsWith(QLatin1String(".lng"), Qt::CaseInsensitive)) name.chop(4);
  if (auto l = LanguageOfName(name)) return l;
  const QString said = LanguageComment(path);
  return said.isEmpty() ? std::nullopt : LanguageOfName(said);
}

void UseLanguageOf(const QString& langFile) {
  const TFileStamp stamp = langFile.isEmpty() ? TFileStamp{} : FileStamp(langFile);
  if (gInUse.Known && gInUse.Path == langFile && gInUse.Stamp == stamp) return;
  gInUse.Known = true;
  gInUse.Path = langFile;
  gInUse.Stamp = stamp;
  // A file that is not there translates nothing: the program speaks its own language.
  gInUse.Language = stamp.Valid() ? LanguageOfFile(langFile) : std::nullopt;

  std::unique_ptr<QTranslator> next = QtTranslations(gInUse.Language);
  // Every installation makes each window retranslate itself; the same file need not.
  if (next && gInUse.Qt && next->filePath() == gInUse.Qt->filePath()) return;
  if (gInUse.Qt) {
    QCoreApplication::removeTranslator(gInUse.Qt);
    delete gInUse.Qt;
  }
  if (next) {
    next->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(next.get());
    gInUse.Qt = next.release();
  }
}

QLocale InterfaceLocale() { return gInUse.Language.value_or(QLocale()); }

QString QtTranslationFile() { return gInUse.Qt ? gInUse.Qt->filePath() : QString(); }

}  // namespace lnv
