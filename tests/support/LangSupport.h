#pragma once
// Helpers of the language-file tests: byte images of texts in the encodings a language file
// may come in, and writing them to a file.
#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <ostream>
#include <stdexcept>
#include <string>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace lnvtest {

inline QByteArray Utf16LE(const QString& text, bool bom = true) {
  QByteArray out;
  if (bom) out.append("\xFF\xFE", 2);
  for (QChar c : text) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

inline QByteArray Utf8(const QString& text, bool bom = false) {
  QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  return out + text.toUtf8();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
  f.write(bytes);
}

// Loads Qt's own German translations into Translator, as the program finds them; gives back
// why a test that needs them is skipped when they are not installed, else an empty text.
inline std::string LoadQtGerman(QTranslator& translator) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (translator.load(QStringLiteral("qtbase_de"), folder)) return {};
  return "Qt's German translations (qtbase_de.qm, Debian's qt6-translations-l10n) are not installed in " +
         folder.toStdString();
}

inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace lnvtest
