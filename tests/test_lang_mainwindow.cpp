// The main window in another language: the language file that the Language setting names,
// applied at creation and at every activation, and the two language files we ship.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/FormBrowseFolder.h"
#include "app/FormMain.h"
#include "app/FormOptions.h"
#include "app/Settings.h"
#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "lang/LngFile.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/LangSupport.h"
#include "tests/support/TestSupport.h"

using namespace lnv;

namespace {

// Gives null when there is no panel of that number; the callers use the result unchecked, so the
// panels must exist by then.
QLabel* Panel(TFormMain& form, int n) {
  return form.findChild<QLabel*>(QStringLiteral("PromptBar1Panel%1").arg(n));
}

// Every text of the main window that a language file reaches, by component.
QMap<QString, QString> Texts(TFormMain& form) {
  // Keys look like "ButtonOpen.Caption". Sizes, fonts and other properties that are not text are
  // left out, so two of these maps can be compared to see exactly which texts a language change
  // touched.
  QMap<QString, QString> texts;
  for (QObject* c : FormComponents(&form))
    for (const TPropInfo& p : GetPropList(c))
      if (IsTextKind(p.Kind)) texts[c->objectName() + u'.' + p.Name] = GetStrProp(c, p.Name);
  return texts;
}

// Gives each test its own program folder and settings file in a temporary directory. The order in
// a test is: put the language files in place, call StoreLanguage, then create the form, which
// reads the setting while it is being built.
class LangMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(program));
    lnvtest::StartWindowTest(dir, boxes);
    // Language files are looked for in the folder of this path, so the tests put theirs in "prog".
    // No file called lanternova needs to exist there.
    ProgramFileOverride = program + "/lanternova";
  }
  void TearDown() override {
    // These settings outlive the fixture, so they are put back here; otherwise the next test would
    // work with a temporary folder that is already deleted.
    SetSettingsFileForTesting(QString());
    SetDialogHookForTesting({});
    ProgramFileOverride.clear();
  }
  // Replaces the whole settings file, so nothing from an earlier call remains. Lines in more land
  // in the same Options key and must bring their own line ends.
  void StoreLanguage(const QString& language, const QByteArray& more = {}) {
    QString escaped = language;
    // A .reg string escapes backslashes: "..\Up.lng" has to be stored as "..\\Up.lng" to be read
    // back as it was meant.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    QFile f(dir.filePath("Lanternova.reg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n\"Language\"=\"" +
            escaped.toUtf8() + "\"\r\n" + more);
  }
  void Copy(const QString& from, const QString& to) {
    // QFile::copy does not overwrite, so an older copy has to go first. It also carries over the
    // permissions, and a read-only source would leave a copy that cannot be written; hence the
    // line after it.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  }

  QTemporaryDir dir;
  QString program;
  QStringList boxes;
};

TEST_F(LangMainWindow, TranslatesTheRealMainWindowFromAUtf16File) {
  Copy(lnvtest::dataDir() + "/lang/MainWindow.lng", program + "/Test.lng");
  StoreLanguage("Test.lng");
  TFormMain form;
  // The setting holds a bare name; the form has completed it with the program folder.
  EXPECT_EQ(form.LangChanger1->LangFile(), program + "/Test.lng");
  EXPECT_EQ(form.LangChanger1->Separator(), ",");
  EXPECT_EQ(form.LangChanger1->LngPostfix(), "_lng");
  EXPECT_EQ(form.LangChanger1->ExcludeProperties(), QStringList({"Category", "DefaultExt"}));

  // At creation.
  EXPECT_EQ(form.windowTitle(), ApplicationTitle);
  EXPECT_EQ(form.ButtonOpen->text(), u"Ordner öffnen"_qs);
  EXPECT_EQ(form.ButtonOpen->toolTip(), u"Ordner öffnen\n==========\nZeigt alle Bilder des Ordners."_qs);
  EXPECT_EQ(form.TBToolbar1->windowTitle(), "Werkzeugleiste");
  EXPECT_EQ(form.Rotate90ccw->toolTip(), u"Links drehen\num 90°"_qs);
  EXPECT_EQ(form.Rotate180->toolTip(), "Rotate 180 CCW");
  EXPECT_EQ(form.Rotate180_1->text(), "Halbe Drehung");
  EXPECT_EQ(form.ButtonHelp->toolTip(), u"Hilfe-Menü"_qs);
  EXPECT_EQ(form.ButtonExit->text(), "Schluss") << "Translations come after LngControls";
  EXPECT_EQ(form.ButtonOptions->text(), "Options") << "a key switched off with #";
  EXPECT_EQ(form.Compare1->text(), "Compare");

  // The show sets the status texts and the show steps change the Start/Stop item; the
  // activation that the first showing is translates them.
  form.NextImage->setText("&Next Image");
  form.ButtonStart->setText("Stop");
  form.show();
  EXPECT_EQ(Panel(form, 0)->text(), "Diashow anhalten: Pfeil nach unten.");
  EXPECT_EQ(Panel(form, 1)->text(), "ESC beendet den Vollbildmodus");
  EXPECT_EQ(form.NextImage->text(), u"Nächstes Bild"_qs) << "a popup item without its &";
  EXPECT_EQ(form.ButtonStart->text(), "Halt");
  EXPECT_EQ(form.ButtonStart->toolTip(), "Start");

  EXPECT_EQ(form.TranslateMessage("Are you sure you want to delete"), u"Wirklich löschen"_qs);
  EXPECT_EQ(form.TranslateMessage("the file"), "die Datei") << "from LngCaptions when Messages lacks it";
  EXPECT_EQ(form.TranslateMessage(" Error saving INI data "), " Fehler beim Speichern ");
  // A message found nowhere comes back unchanged.
  EXPECT_EQ(form.TranslateMessage("Unknown"), "Unknown");
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
  form.close();
}

TEST_F(LangMainWindow, LanguageSettingNamesAFileInTheLanguageFoldersOnly) {
  const QByteArray german = lnvtest::Utf16LE("[Translations]\r\nFormMain.ButtonOpen.Caption=Offen\r\n");
  lnvtest::WriteBytes(program + "/Test.lng", german);
  // The same valid translation waits at the places the refused names point to, so an untranslated
  // button shows that the name was refused and not merely that no file was there.
  lnvtest::WriteBytes(dir.filePath("Up.lng"), german);
  ASSERT_TRUE(QDir().mkpath(program + "/sub"));
  lnvtest::WriteBytes(program + "/sub/Test.lng", german);
  struct Case {
    QString language;
    bool used;
  };
  const Case cases[] = {
      {"Test.lng", true},
      {"../Up.lng", false},
      {"..\\Up.lng", false},
      {"sub/Test.lng", false},
      {"sub\\Test.lng", false},
      {program + "/Test.lng", false},
      {"", false},
      {"..", false},
      {"Missing.lng", false},
  };
  for (const Case& c : cases) {
    StoreLanguage(c.language);
    // A new form per case, because the setting is applied at creation.
    TFormMain form;
    EXPECT_EQ(form.ButtonOpen->text(), c.used ? "Offen" : "Open Folder") << c.language.toStdString();
    // Missing.lng is left out because its name is acceptable: the path is stored although there is
    // no file. For the other unused names no path may be stored at all.
    if (c.language != "Missing.lng" && !c.used)
      EXPECT_TRUE(form.LangChanger1->LangFile().isEmpty()) << c.language.toStdString();
  }
}

TEST_F(LangMainWindow, NoTranslationTakesAWindowPastTheScreen) {
  // Well above the 2000 characters that a text may keep, so every use of it has to be cut.
  const QString huge(5000, u'W');
  const struct {
    const char* what;
    QString text;
    bool keepsBounds;  // the window keeps the bounds it was stored with: its contents are cut
  } files[] = {
      {"sizes and places",
       "[LngControls]\r\nWidth=100000\r\nHeight=100000\r\nLeft=100000\r\nTop=-100000\r\n"
       "[Translations]\r\nFormMain.Width=100000\r\nFormMain.Height=100000\r\n",
       false},
      {"long texts",
       "[LngCaptions]\r\nOK=" + huge + "\r\n[Translations]\r\nFormMain.Caption=" + huge +
           "\r\nFormMain.ButtonOpen.Caption=" + huge + "\r\nFormMain.PromptBar1Panel0.Caption=" + huge +
           "\r\nFormOptions.Effect.Items=" + huge + ",1 - Fade\r\n",
       true},
      {"fonts",
       "[LngControls]\r\nFont.Size=4096\r\n[Translations]\r\nFormMain.Font.Size=4096\r\n"
       "FormMain.ButtonOpen.Font.Height=-4096\r\n",
       false},
  };
  // Written below as eight hex digits each, as a dword needs: 60 becomes 0000003c, 50 becomes
  // 00000032, 420 becomes 000001a4 and 300 becomes 0000012c.
  const QRect stored(60, 50, 420, 300);
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    lnvtest::WriteBytes(program + "/Test.lng", lnvtest::Utf16LE(file.text));
    StoreLanguage("Test.lng", QStringLiteral("\"WindowLeft\"=dword:%1\r\n\"WindowTop\"=dword:%2\r\n"
                                             "\"WindowWidth\"=dword:%3\r\n\"WindowHeight\"=dword:%4\r\n")
                                  .arg(stored.x(), 8, 16, QChar(u'0'))
                                  .arg(stored.y(), 8, 16, QChar(u'0'))
                                  .arg(stored.width(), 8, 16, QChar(u'0'))
                                  .arg(stored.height(), 8, 16, QChar(u'0'))
                                  .toLatin1());
    // Declared outside the block because the saved bounds are compared with it after the form is
    // gone.
    QRect area;
    {
      TFormMain form;
      form.show();
      // Lets the window system settle the geometry before it is measured.
      QApplication::processEvents();
      area = form.screen()->availableGeometry();
      // A precondition of the test: the stored window must fit the screen, or the check after it
      // would say nothing about the translation.
      ASSERT_TRUE(area.contains(stored));
      EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().width() << "x" << form.frameGeometry().height();
      EXPECT_LE(form.windowTitle().size(), 2000);
      EXPECT_LE(form.ButtonOpen->text().size(), 2000);
      // QFontInfo reports the font really in use, in points, so it also covers the button whose
      // Font.Height was given instead of a size.
      for (const QFont& font : {form.font(), form.ButtonOpen->font()}) EXPECT_LE(QFontInfo(font).pointSizeF(), 72.5);
      // The dialogs too.
      TFormOptions options(&form);
      // The dialogs are translated through the main form, which holds the language in use.
      form.ApplyLanguage(&options);
      // A list keeps its items, each cut.
      if (file.text.contains(QStringLiteral("Effect.Items"))) {
        // The value is the long text, a comma and "1 - Fade". Splitting has to come before
        // cutting, or the second item would be lost with the tail of the first.
        EXPECT_EQ(options.Effect->count(), 2);
      }
      for (int i = 0; i < options.Effect->count(); ++i) EXPECT_LE(options.Effect->itemText(i).size(), 2000);
      TFormBrowseFolder folders(&form);
      form.ApplyLanguage(&folders);
      for (QWidget* dialog : {static_cast<QWidget*>(&options), static_cast<QWidget*>(&folders)}) {
        dialog->show();
        QApplication::processEvents();
        // Placed before the window system adds its frame, a dialog may stand over the edge
        // by that frame; it is never larger than the screen.
        EXPECT_TRUE(area.intersects(dialog->frameGeometry())) << dialog->objectName().toStdString();
        EXPECT_LE(dialog->frameGeometry().width(), area.width()) << dialog->objectName().toStdString();
        EXPECT_LE(dialog->frameGeometry().height(), area.height()) << dialog->objectName().toStdString();
        dialog->hide();
      }
      form.close();
    }
    // Read only after the form has been closed and destroyed, so these are the bounds that the
    // next start would use.
    const QRect saved(WindowLeft, WindowTop, WindowWidth, WindowHeight);
    EXPECT_TRUE(area.contains(saved));
    // Long texts must leave the stored bounds exactly as they were. With sizes or fonts from the
    // file the window may change, but it has to stay on the screen.
    if (file.keepsBounds) {
      EXPECT_EQ(saved, stored);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
  }
}

TEST(LangFolders, TheFirstFolderHoldingTheFileWins) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a"), b = dir.filePath("b");
  QDir().mkpath(a);
  QDir().mkpath(b);
  lnvtest::WriteBytes(b + "/Only.lng", "x");
  lnvtest::WriteBytes(a + "/Both.lng", "x");
  lnvtest::WriteBytes(b + "/Both.lng", "x");
  EXPECT_EQ(LanguageFilePath("Only.lng", {a, b}), b + "/Only.lng");
  EXPECT_EQ(LanguageFilePath("Both.lng", {a, b}), a + "/Both.lng");
  // When no folder has the file the answer is still a path, in the first folder. An empty result
  // is kept for names that are refused.
  EXPECT_EQ(LanguageFilePath("None.lng", {a, b}), a + "/None.lng");
  EXPECT_EQ(LanguageFilePath("a", {dir.path()}), dir.path() + "/a") << "a folder is no file, but the name is plain";
  // "a..b.lng" is refused although it leads nowhere else: two dots in a row are enough, wherever
  // they stand in the name.
  for (const char* bad : {"", "x/y.lng", "x\\y.lng", "..", "a..b.lng", "/etc/passwd"})
    EXPECT_TRUE(LanguageFilePath(QString::fromLatin1(bad), {a, b}).isEmpty()) << bad;
}

TEST_F(LangMainWindow, ShippedFilesTranslateEverythingAndSwitchBack) {
  for (const char* name : {"English.lng", "German.lng"}) {
    const QByteArray bytes = lnvtest::ReadBytes(lnvtest::resourceFile(name));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << name << ": UTF-16 LE with byte-order mark";
    Copy(lnvtest::resourceFile(name), program + '/' + name);
  }
  StoreLanguage("English.lng");
  TFormMain form;
  // Both files name the same texts, and every main-window key names a text of the window.
  TLngIniFile en, de;
  ASSERT_TRUE(en.LoadFromFile(lnvtest::resourceFile("English.lng")));
  ASSERT_TRUE(de.LoadFromFile(lnvtest::resourceFile("German.lng")));
  // Compares order and repeats as well as names, and so does the key comparison below. As
  // ReadSection goes by name, a repeated section is compared by its last occurrence.
  EXPECT_EQ(en.ReadSections(), de.ReadSections());
  for (const QString& section : en.ReadSections()) {
    QStringList enKeys = en.ReadSection(section), deKeys = de.ReadSection(section);
    // This key is taken out of both lists, so the files may hold it a different number of times.
    enKeys.removeAll("FormDonate.Memo1.Text");
    deKeys.removeAll("FormDonate.Memo1.Text");
    EXPECT_EQ(enKeys, deKeys) << section.toStdString();
  }
  for (const QString& key : de.ReadSection("Translations")) {
    if (!key.startsWith("FormMain.")) continue;
    // For "FormMain.ButtonOpen.Caption" this leaves "ButtonOpen.Caption"; the part before the dot
    // must be a component of the form and the part after it one of its properties.
    const QString path = TextAfterDot(key);
    QObject* c = FindComponent(&form, TextBeforeDot(path));
    ASSERT_NE(c, nullptr) << key.toStdString();
    EXPECT_TRUE(GetPropInfo(c, TextAfterDot(path))) << key.toStdString();
  }
  form.show();
  form.FormActivate();
  // Taken after the window has been shown and activated, so texts set during the showing are
  // already in their translated state.
  const QMap<QString, QString> english = Texts(form);

  // Changes the setting in memory and applies it to the living form, without the settings file or
  // a new window.
  Language = "German.lng";
  form.ApplyLanguage(&form);
  const QMap<QString, QString> german = Texts(form);
  for (auto it = english.begin(); it != english.end(); ++it) {
    // An empty text has nothing to translate, and the Start/Stop caption is exempt from having to
    // differ.
    if (it.value().isEmpty() || it.key() == "ButtonStart.Caption") continue;
    EXPECT_NE(german.value(it.key()), it.value()) << it.key().toStdString() << " stays " << it.value().toStdString();
  }
  EXPECT_EQ(form.ButtonOpen->text(), u"Ordner öffnen"_qs);
  EXPECT_EQ(form.TranslateMessage("Error saving INI data"), "Fehler beim Speichern der Einstellungen");

  Language = "English.lng";
  form.ApplyLanguage(&form);
  // The whole map must match, so no German text may be left over after switching there and back.
  EXPECT_EQ(Texts(form), english);
  // Nothing in them needed repairing, so taking them into use left them as they are.
  for (const char* name : {"English.lng", "German.lng"})
    EXPECT_EQ(lnvtest::ReadBytes(program + '/' + name), lnvtest::ReadBytes(lnvtest::resourceFile(name))) << name;
  EXPECT_TRUE(boxes.isEmpty());
  form.close();
}

}  // namespace
