// The language a language file is in, and what follows from it beyond the file: Qt's own
// translations, installed and replaced as the language file in use changes, and the locale
// numbers are shown in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>

#include "lang/LangLocale.h"
#include "tests/support/LangSupport.h"

using namespace lnv;

namespace {

TEST(LanguageOfFile, TheNameSaysItElseTheLanguageLineAboveTheSections) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString german = "; Language = Deutsch (German)\r\n[Messages]\r\nOK=OK\r\n";
  const struct {
    QString name;
    QString text;
    const char* locale;  // nullptr: no language
  } cases[] = {
      {"German.lng", "", "de_DE"},
      {"deutsch.LNG", "", "de_DE"},
      {u"Français.lng"_qs, "", "fr_FR"},
      {u"Русский.lng"_qs, "", "ru_RU"},
      {"Deutsch (Sie).lng", "", "de_DE"},
      {"Swiss German.lng", "", "gsw_CH"},
      {"British English.lng", "", "en_GB"},
      {u"繁體中文.lng"_qs, "", "zh_TW"},
      {"Mine.lng", german, "de_DE"},
      {"Mine.lng", "; translated by hand\r\n;language=English, the program's own texts\r\n[Messages]\r\n", "en_US"},
      // A line left over from the file that was copied does not outvote the name.
      {"French.lng", german, "fr_FR"},
      {"Mine.lng", "[Messages]\r\n; Language = Deutsch\r\nOK=OK\r\n", nullptr},
      {"Mine.lng", "; Language = Elbisch\r\n", nullptr},
      {"Mine.lng", "", nullptr},
      {"Native.lng", "", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString folder = dir.filePath(QString::number(n++));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u'/' + c.name;
    lnvtest::WriteBytes(path, lnvtest::Utf16LE(c.text));
    const std::optional<QLocale> language = LanguageOfFile(path);
    EXPECT_EQ(language ? language->name() : QStringLiteral("none"),
              c.locale ? QString::fromLatin1(c.locale) : QStringLiteral("none"));
  }
  // A UTF-8 file says it as well.
  const QString utf8 = dir.filePath("Eigene.lng");
  lnvtest::WriteBytes(utf8, lnvtest::Utf8(german));
  ASSERT_TRUE(LanguageOfFile(utf8));
  EXPECT_EQ(LanguageOfFile(utf8)->language(), QLocale::German);
}

TEST(QtTranslations, FollowTheLanguageFileInUse) {
  QTranslator reference;
  if (const std::string why = lnvtest::LoadQtGerman(reference); !why.empty()) GTEST_SKIP() << why;
  const QString selectColor = reference.translate("QColorDialog", "Select Color");
  ASSERT_FALSE(selectColor.isEmpty());
  const auto shown = [] { return QCoreApplication::translate("QColorDialog", "Select Color"); };

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"German.lng", "Cymraeg.lng", "Mine.lng"})
    lnvtest::WriteBytes(dir.filePath(QString::fromLatin1(name)), lnvtest::Utf16LE("[Messages]\r\n"));

  UseLanguageOf(dir.filePath("German.lng"));
  EXPECT_TRUE(QtTranslationFile().endsWith("/qtbase_de.qm")) << QtTranslationFile().toStdString();
  EXPECT_EQ(shown(), selectColor);
  EXPECT_EQ(InterfaceLocale().decimalPoint(), ",");

  // Welsh, for which Qt has no translations: none in place of the German ones.
  UseLanguageOf(dir.filePath("Cymraeg.lng"));
  EXPECT_EQ(QtTranslationFile(), "");
  EXPECT_EQ(shown(), "Select Color");
  EXPECT_EQ(InterfaceLocale().language(), QLocale::Welsh);

  const struct {
    const char* what;
    QString path;
  } none[] = {
      {"a file that names no language", dir.filePath("Mine.lng")},
      {"a file that is not there", dir.filePath("gone/German.lng")},
      {"no language file", QString()},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.what);
    UseLanguageOf(dir.filePath("German.lng"));
    ASSERT_EQ(shown(), selectColor);
    UseLanguageOf(c.path);
    EXPECT_EQ(QtTranslationFile(), "");
    EXPECT_EQ(shown(), "Select Color");
    EXPECT_EQ(InterfaceLocale(), QLocale());
  }
}

}  // namespace
