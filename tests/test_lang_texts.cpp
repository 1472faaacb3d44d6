// The two language files we ship against what the program shows: every text of every
// window (the main window with its toolbar, popup menu and status bar, the Options, About,
// donation and folder dialogs) and every message the program translates has its entry in
// both files. German leaves no English text on screen, and English gives back the
// program's own texts. The language reaches Qt's own dialogs, the file types and the
// seconds too, and a change of language reaches what the view and the caption say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <optional>

#include "app/Commands.h"
#include "app/FormBrowseFolder.h"
#include "app/FormMain.h"
#include "app/FormOptions.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "imaging/Decoders.h"
#include "lang/LangChanger.h"
#include "lang/LngFile.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Properties.h"
#include "tests/support/LangSupport.h"
#include "tests/support/ModalSupport.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

using namespace lnv;

namespace {

// What the windows show, by "Window.Component.Property" (a list's items one a line). A
// text shown in a second state of its window has that state after the property.
using TTexts = QMap<QString, QString>;

void Collect(QWidget* window, TTexts& texts) {
  QList<QObject*> objects{window};
  objects += FormComponents(window);
  for (QObject* c : objects) {
    const QString at = window->objectName() + u'.' + (c == window ? QString() : c->objectName() + u'.');
    for (const TPropInfo& p : GetPropList(c)) {
      if (IsTextKind(p.Kind) && p.Name != QLatin1String("Name"))
        texts[at + p.Name] = GetStrProp(c, p.Name);
      else if (p.Name == QLatin1String("Items"))
        texts[at + p.Name] = GetStrings(GetObjectProp(c, p.Name)).join(u'\n');
    }
  }
}

// Texts that are no words of a language: names, addresses, numbers and paths.
bool NoWords(const QString& where, const QString& text) {
  static const QStringList names{
      "FormMain.Caption",               // product, version, position in the list, path
      "FormAbout.Label2.Caption",       // product name
      "FormAbout.Label5.Caption",       // maker and years
      "FormAbout.Label7.Caption",       // web address
      "FormAbout.Label9.Caption",       // mail address
      "FormOptions.BoxLang.Items",      // language file names
      "FormOptions.BoxLang.Text",
      "FormOptions.FilenameEdit1.Text", // a picture's path
      "FormBrowseFolder.JvDriveCombo1.Items",
      "FormBrowseFolder.JvDriveCombo1.Text",
  };
  static const QRegularExpression letter(QStringLiteral("\\p{L}"));
  return names.contains(where) || !text.contains(letter);
}

// The translation that File gives the text at Where, when File has an entry for it: a
// window entry, a component entry, or a caption entry for the text itself. A combo box
// shows the item chosen, so its items' entry covers its text.
std::optional<QString> Entry(const TLngIniFile& file, const QString& where, const QString& text) {
  const auto value = [&](const QString& section, const QString& key) {
    QString v = RestoreEnter(file.ReadString(section, key, QString()));
    if (key.endsWith(QLatin1String(".Items"))) {
      QStringList items = v.split(u',');
      for (QString& item : items) item = TrimBlanks(item);
      v = items.join(u'\n');
    }
    return v;
  };
  for (const QString& section : {QStringLiteral("Translations"), QStringLiteral("LngControls")}) {
    const QString key = section == QLatin1String("Translations") ? where : TextAfterDot(where);
    if (file.ValueExists(section, key)) return value(section, key);
  }
  if (where.endsWith(QLatin1String(".Text")) &&
      file.ValueExists(QStringLiteral("Translations"), where.chopped(4) + QStringLiteral("Items")))
    return text;
  QString noAmpersand = text;
  noAmpersand.remove(u'&');
  for (const QString& key : {text, TrimBlanks(text), noAmpersand})
    if (!key.isEmpty() && file.ValueExists(QStringLiteral("LngCaptions"), key))
      return value(QStringLiteral("LngCaptions"), key);
  return std::nullopt;
}

// A text as a C++ literal writes it, its escaped quotes and backslashes as themselves.
QString Unescaped(QString literal) {
  static const QRegularExpression escape(QStringLiteral("\\\\(.)"));
  return literal.replace(escape, QStringLiteral("\\1"));
}

// The texts that the program's code hands to TranslateMessage: a text written at the call,
// or a variable that the same file sets to a written text. A call that forwards the text
// its own function was given stands on one line with that parameter. Any other call is
// listed in Unreadable.
QStringList TranslatedMessages(QStringList& unreadable) {
  const QString written = QStringLiteral("QStringLiteral\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)");
  const QRegularExpression call(QStringLiteral("TranslateMessage\\(\\s*(?:") + written +
                                QStringLiteral("|const QString& \\w+|(\\w+))\\s*\\)"));
  QStringList messages;
  const QDir app(lnvtest::dataDir() + QStringLiteral("/../../app"));
  for (const QString& name : app.entryList({QStringLiteral("*.cpp")}, QDir::Files, QDir::Name)) {
    QFile f(app.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString source = QString::fromUtf8(f.readAll());
    for (qsizetype at = source.indexOf(QLatin1String("TranslateMessage(")); at >= 0;
         at = source.indexOf(QLatin1String("TranslateMessage("), at + 1)) {
      const qsizetype lineStart = source.lastIndexOf(u'\n', at) + 1;
      const QString line = source.mid(lineStart, source.indexOf(u'\n', at) - lineStart);
      const auto m = call.match(source, at, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
      const QString arg = m.captured(2);
      QRegularExpressionMatch set;
      if (m.hasMatch() && !m.captured(1).isNull())
        messages << Unescaped(m.captured(1));
      else if (m.hasMatch() && (arg.isNull() || line.contains(QStringLiteral("QString& ") + arg)))
        continue;  // the head of a function of that name, or one that forwards its parameter
      else if (m.hasMatch() && (set = QRegularExpression(QStringLiteral("QString ") + arg + QStringLiteral(" = ") +
                                                         written).match(source)).hasMatch())
        messages << Unescaped(set.captured(1));
      else
        unreadable << name + u':' + QString::number(source.left(at).count(u'\n') + 1) + QStringLiteral(": ") +
                          line.trimmed();
    }
  }
  messages.removeDuplicates();
  return messages;
}

class LangTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(program));
    ProgramFileOverride = program + "/lanternova";
    lnvtest::StartWindowTest(dir, boxes);
    for (const char* name : {"English.lng", "German.lng"}) {
      const QString to = program + u'/' + QString::fromLatin1(name);
      ASSERT_TRUE(QFile::copy(lnvtest::resourceFile(name), to)) << name;
      QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    picture = dir.filePath("pics/a.png");
    QDir().mkpath(dir.filePath("pics"));
    ASSERT_TRUE(lnvtest::Flat(16, 12, qRgb(0, 200, 0)).save(picture, "PNG"));
  }
  void TearDown() override {
    PictureList.clear();
    SetModalHookForTesting({});
    SetSettingsFileForTesting(QString());
    SetDialogHookForTesting({});
    ProgramFileOverride.clear();
  }

  // Every window as the program shows it with the setting Language (empty: no file, the
  // program's own texts), each dialog opened through its command.
  TTexts Shown(const QString& language) {
    QFile settings(dir.filePath("Lanternova.reg"));
    EXPECT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova\\Options]\r\n\"Language\"=\"" +
                   language.toUtf8() + "\"\r\n");
    settings.close();
    TTexts texts;
    TFormMain form;
    EXPECT_EQ(form.LangChanger1->LangFile().isEmpty(), language.isEmpty());
    EnableTransition = true;
    lnv::Effect = 5;
    Timed = false;
    form.show();
    QApplication::setActiveWindow(&form);
    PictureList = QStringList{picture};
    CurrentIndex = 0;
    ShowSlide();
    EXPECT_TRUE(lnvtest::WaitForShow());
    Collect(&form, texts);
    form.ButtonStartClick();
    EXPECT_TRUE(Timed) << language.toStdString();
    texts[QStringLiteral("FormMain.ButtonStart.Caption while the show runs")] = form.ButtonStart->text();
    form.ButtonStartClick();
    EXPECT_FALSE(Timed) << language.toStdString() << ": the item toggles whatever its caption reads";

    SetModalHookForTesting([&](QDialog& d) {
      d.show();
      Collect(&d, texts);
      if (auto* options = qobject_cast<TFormOptions*>(&d)) {
        options->CheckTrans->click();
        options->NextSlide();
        texts[QStringLiteral("FormOptions.Preview1.Caption without an effect")] = options->Preview1->title();
        options->CheckTrans->click();
      }
      d.hide();
      return int(QDialog::Rejected);
    });
    form.ButtonOptionsClick();
    form.About1Click();
    form.Donate1Click();
    lnvtest::WhenModal([&](QWidget* w) {
      Collect(w, texts);
      qobject_cast<QDialog*>(w)->reject();
    });
    form.ButtonOpenClick();
    form.close();
    return texts;
  }

  QTemporaryDir dir;
  QString program;
  QString picture;
  QStringList boxes;
};

TEST_F(LangTexts, BothFilesHoldEveryTextTheProgramShows) {
  const TTexts native = Shown(QString());
  const TTexts english = Shown(QStringLiteral("English.lng"));
  const TTexts german = Shown(QStringLiteral("German.lng"));
  ASSERT_TRUE(native.contains("FormOptions.Preview1.Caption")) << "the Options dialog was not seen";
  ASSERT_TRUE(native.contains("FormBrowseFolder.Caption")) << "the folder dialog was not seen";
  TLngIniFile en, de;
  ASSERT_TRUE(en.LoadFromFile(program + "/English.lng"));
  ASSERT_TRUE(de.LoadFromFile(program + "/German.lng"));

  QStringList lacking;
  for (auto it = native.begin(); it != native.end(); ++it) {
    const QString& where = it.key();
    const QString& text = it.value();
    if (NoWords(where, text)) continue;
    const QString key = where.section(u' ', 0, 0);
    if (english.value(where) != text)
      lacking << "English.lng changes " + where + ": \"" + text + "\" -> \"" + english.value(where) + '"';
    if (german.value(where) != text) continue;
    const std::optional<QString> entry = Entry(de, key, text);
    if (!entry)
      lacking << "German.lng lacks " + where + ": \"" + text + '"';
    else if (TrimBlanks(*entry) != TrimBlanks(text))
      lacking << "German.lng translates " + where + " as \"" + *entry + "\", but it still reads \"" + text + '"';
  }
  // A list replaced by a file keeps its number of items: the program goes by their places.
  for (auto it = native.begin(); it != native.end(); ++it)
    if (it.key().endsWith(".Items") && german.value(it.key()).count(u'\n') != it.value().count(u'\n'))
      lacking << "German.lng gives " + it.key() + " another number of items";

  QStringList unreadable;
  const QStringList messages = TranslatedMessages(unreadable);
  EXPECT_TRUE(unreadable.isEmpty()) << "messages the test cannot read:\n" << unreadable.join(u'\n').toStdString();
  EXPECT_TRUE(messages.contains("Stop") && messages.contains("Are you sure you want to delete") &&
              messages.contains("Cannot open file \"%1\"."))
      << messages.join(u'|').toStdString();
  // The message boxes' own titles and buttons are messages too.
  ASSERT_TRUE(DialogTexts().contains("Confirm") && DialogTexts().contains("&No"));
  // And so are the reasons the loader gives for a picture it cannot show.
  QStringList reasons;
  for (const char* why : LoaderReasons()) reasons << QString::fromLatin1(why);
  for (const QString& m : messages + DialogTexts() + reasons)
    for (const auto& [name, file] : {std::pair{"English.lng", &en}, std::pair{"German.lng", &de}})
      if (!file->ValueExists("Messages", TrimBlanks(m)) && !file->ValueExists("LngCaptions", TrimBlanks(m)))
        lacking << QString::fromLatin1(name) + " lacks the message \"" + m + '"';

  // Each file is a template for the other: the same entries in both.
  for (const QString section : {"Translations", "LngControls", "LngCaptions", "Messages"}) {
    const QStringList enKeys = en.ReadSection(section), deKeys = de.ReadSection(section);
    for (const QString& key : deKeys)
      if (!enKeys.contains(key, Qt::CaseInsensitive)) lacking << "English.lng lacks [" + section + "] " + key;
    for (const QString& key : enKeys)
      if (!deKeys.contains(key, Qt::CaseInsensitive)) lacking << "German.lng lacks [" + section + "] " + key;
  }
  EXPECT_TRUE(lacking.isEmpty()) << lacking.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// The Delete question as it opens on the screen, in each language file: its title, its
// buttons and its text. A file made before the question had a text of its own still
// translates the question from its two parts.
TEST_F(LangTexts, TheDeleteQuestionSpeaksTheLanguageOfItsFile) {
  lnvtest::WriteBytes(program + "/Older.lng",
                      lnvtest::Utf16LE("[Messages]\r\nAre you sure you want to delete=Supprimer vraiment\r\n"
                                       "the file=le fichier\r\n"));
  SetDialogHookForTesting({});  // the boxes as they open
  TFormMain form;
  form.show();
  QApplication::setActiveWindow(&form);
  form.ImgView1->setFocus();
  const struct {
    const char* language;
    QString title, yes, no, question;
  } cases[] = {
      {"", "Confirm", "&Yes", "&No", "Are you sure you want to delete the file, " + picture + " ?"},
      {"English.lng", "Confirm", "&Yes", "&No", "Are you sure you want to delete the file, " + picture + " ?"},
      {"German.lng", u"Bestätigen"_qs, "&Ja", "&Nein", u"Soll die Datei "_qs + picture + u" wirklich gelöscht werden?"_qs},
      {"Older.lng", "Confirm", "&Yes", "&No", "Supprimer vraiment le fichier, " + picture + " ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Language = QString::fromLatin1(c.language);
    form.ApplyLanguage(&form);
    PictureList = QStringList{picture};
    CurrentIndex = 0;
    ShowSlide();
    ASSERT_TRUE(lnvtest::WaitForShow());
    QString title, text, yes, no;
    lnvtest::WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_TRUE(box);
      title = box->windowTitle();
      text = box->text();
      yes = box->button(QMessageBox::Yes)->text();
      no = box->button(QMessageBox::No)->text();
      box->button(QMessageBox::No)->click();
    });
    form.TimerKeyTimer();
    QTest::keyClick(form.ImgView1, Qt::Key_Delete);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, c.question);
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(no, c.no);
    EXPECT_TRUE(QFile::exists(picture));
  }
}

}  // namespace

namespace {

TEST_F(LangTexts, APictureThatCannotBeShownSaysWhyInTheLanguageOfItsFile) {
  const QString broken = dir.filePath("pics/x.jpg");
  lnvtest::WriteBytes(broken, "no picture at all, only words");
  TFormMain form;
  form.show();
  for (const auto& [language, says] : {std::pair{"", "Cannot show x.jpg: not a picture file"},
                                       std::pair{"German.lng", "Kein Bild aus x.jpg: keine Bilddatei"}}) {
    Language = QString::fromLatin1(language);
    form.ApplyLanguage(&form);
    PictureList = QStringList{broken};
    CurrentIndex = 0;
    ShowSlide();
    ASSERT_TRUE(lnvtest::WaitForShow());
    EXPECT_EQ(form.ImgView1->Message(), QString::fromUtf8(says)) << language;
  }
}

}  // namespace

namespace {

// Every text a dialog shows of itself: its title, labels, buttons and the items of its lists.
QStringList ShownInDialog(QWidget* dialog) {
  QStringList texts{dialog->windowTitle()};
  for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) texts << b->text();
  for (QComboBox* c : dialog->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  return texts;
}

// Opens a dialog through Open and gives back what it shows; the dialog is cancelled.
QStringList OpenedTexts(const std::function<void()>& open) {
  QStringList texts;
  lnvtest::WhenModal([&texts](QWidget* w) {
    texts = ShownInDialog(w);
    qobject_cast<QDialog*>(w)->reject();
  });
  open();
  return texts;
}

TEST_F(LangTexts, QtsOwnDialogsSpeakTheLanguageOfTheFile) {
  QTranslator de;
  if (const std::string why = lnvtest::LoadQtGerman(de); !why.empty()) GTEST_SKIP() << why;
  const auto german = [&de](const char* context, const char* text) {
    const QString t = de.translate(context, text);
    EXPECT_FALSE(t.isEmpty()) << context << ": " << text;
    return t;
  };
  TFormMain form;
  Language = QStringLiteral("German.lng");
  form.ApplyLanguage(&form);
  TFormOptions options(&form);
  form.ApplyLanguage(&options);
  TFormBrowseFolder folders(&form);
  form.ApplyLanguage(&folders);

  const QStringList colour = OpenedTexts([&] { options.ButtonColorClick(); });
  for (const QString& text : {german("QColorDialog", "Select Color"), german("QColorDialog", "&Basic colors"),
                              german("QColorDialog", "&Pick Screen Color"), german("QPlatformTheme", "Cancel")})
    EXPECT_TRUE(colour.contains(text)) << text.toStdString() << " not in " << colour.join(u'|').toStdString();

  const struct {
    const char* what;
    QStringList texts;
    QString fileType;
  } files[] = {
      {"the background picture's", OpenedTexts([&] { options.FilenameEdit1ButtonClick(); }), u"Alle (*."_qs},
      {"the slide list's", OpenedTexts([&] { folders.ButtonSlideListClick(); }), u"Lanternova-Projekt (LNVP;TXT)"_qs},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    for (const QString& text : {german("QFileDialog", "Look in:"), german("QFileDialog", "File &name:"),
                                german("QFileDialog", "Files of type:"), german("QFileDialog", "&Open"),
                                german("QPlatformTheme", "Cancel")})
      EXPECT_TRUE(f.texts.contains(text)) << text.toStdString() << " not in " << f.texts.join(u'|').toStdString();
    EXPECT_EQ(f.texts.filter(f.fileType).size(), 1) << f.texts.join(u'|').toStdString();
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(LangTexts, FileTypeNamesComeFromTheLanguageFileAndTheirPatternsStay) {
  lnvtest::WriteBytes(program + "/Mine.lng",
                      lnvtest::Utf16LE("[Messages]\r\nAll=Tout;;les images{\\n}(*.exe)\r\n"
                                       "Lanternova Project (LNVP;TXT)=Projet{\\n}(*.exe);;Autre (*)\r\n"));
  TFormMain form;
  const auto filters = [&](const char* language) {
    Language = QString::fromLatin1(language);
    form.ApplyLanguage(&form);
    TFormOptions options(&form);
    TFormBrowseFolder folders(&form);
    QStringList slideList;
    lnvtest::WhenModal([&slideList](QWidget* w) {
      slideList = qobject_cast<QFileDialog*>(w)->nameFilters();
      qobject_cast<QDialog*>(w)->reject();
    });
    folders.ButtonSlideListClick();
    return std::pair{options.FilenameEdit1Dialog->Filter.split(QStringLiteral(";;")), slideList};
  };
  const auto [english, englishList] = filters("English.lng");
  EXPECT_EQ(englishList, QStringList{"Lanternova Project (LNVP;TXT) (*.lnvp *.txt)"});
  ASSERT_TRUE(english[0].startsWith("All (*.")) << english[0].toStdString();
  const auto [german, germanList] = filters("German.lng");
  EXPECT_EQ(germanList, QStringList{"Lanternova-Projekt (LNVP;TXT) (*.lnvp *.txt)"});
  ASSERT_EQ(german.size(), english.size());
  EXPECT_EQ(german[0], "Alle" + english[0].mid(3));
  EXPECT_EQ(german.mid(1), english.mid(1)) << "named by their extensions";
  // A translation can neither split a file type in two nor give it other patterns.
  const auto [mine, mineList] = filters("Mine.lng");
  EXPECT_EQ(mineList, QStringList{"Projet (*.exe);Autre (*) (*.lnvp *.txt)"});
  ASSERT_EQ(mine.size(), english.size());
  EXPECT_EQ(mine[0], "Tout;les images (*.exe)" + english[0].mid(3));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(LangTexts, ASwitchOfLanguageSaysTheViewsLineAndTheCaptionAgain) {
  const QString broken = dir.filePath("pics/x.jpg");
  lnvtest::WriteBytes(broken, "no picture at all, only words");
  Language = QStringLiteral("English.lng");
  TFormMain form;
  form.show();
  // Through the Options dialog, as the user changes the language.
  const auto switchTo = [&form](const char* language) {
    SetModalHookForTesting([language](QDialog& d) {
      auto* options = qobject_cast<TFormOptions*>(&d);
      d.show();
      options->BoxLang->setCurrentIndex(options->BoxLang->findText(QString::fromLatin1(language)));
      options->BtnOk->click();
      return d.result();
    });
    form.ButtonOptionsClick();
    ASSERT_EQ(Language, QString::fromLatin1(language));
    // Qt's own texts change with the language through events: they leave ours alone.
    QApplication::processEvents();
  };

  PictureList = QStringList{broken, picture};
  form.StartLoadedShow(0, false);
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(form.ImgView1->Message(), "Cannot show x.jpg: not a picture file");
  EXPECT_EQ(form.windowTitle(), ApplicationTitle + "[1/2] Cannot show " + broken);
  switchTo("German.lng");
  EXPECT_EQ(form.ImgView1->Message(), "Kein Bild aus x.jpg: keine Bilddatei");
  EXPECT_EQ(form.windowTitle(), ApplicationTitle + "[1/2] Kein Bild aus " + broken);
  EXPECT_EQ(form.ButtonOpen->text(), u"Ordner öffnen"_qs);

  // A caption set since by something else stays.
  form.setWindowTitle(QStringLiteral("elsewhere"));
  switchTo("English.lng");
  EXPECT_EQ(form.ImgView1->Message(), "Cannot show x.jpg: not a picture file");
  EXPECT_EQ(form.windowTitle(), "elsewhere");
  EXPECT_EQ(form.ButtonOpen->text(), "Open Folder");

  // A picture takes the line's place: a switch does not bring the line back.
  form.ButtonRightClick();
  ASSERT_TRUE(lnvtest::WaitForShow());
  ASSERT_TRUE(form.ImgView1->Message().isEmpty());
  switchTo("German.lng");
  EXPECT_TRUE(form.ImgView1->Message().isEmpty());
  EXPECT_EQ(form.windowTitle(), ApplicationTitle + "[2/2] " + picture);

  // The Start/Stop item says how the show stands, in the new language.
  form.ButtonStartClick();
  ASSERT_TRUE(Timed);
  EXPECT_EQ(form.ButtonStart->text(), "Stopp");
  switchTo("English.lng");
  EXPECT_EQ(form.ButtonStart->text(), "Stop");
  form.ButtonStartClick();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
  form.close();
}

TEST_F(LangTexts, SecondsShowWithTheLanguagesDecimalSignAndReadBackWithEither) {
  const struct {
    const char* language;
    const char* shown;          // 3000 ms
    const char* typedDelay;     // read as 2.3 seconds
    const char* typedDuration;  // read as 0.1 seconds
    const char* delayAfter;     // what the delay's box reads once typed
  } cases[] = {
      {"German.lng", "3,0", "2.3", "0,1", "2,3"},
      {"English.lng", "3.0", "2,3", "0.1", "2.3"},
  };
  TFormMain form;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Language = QString::fromLatin1(c.language);
    form.ApplyLanguage(&form);
    ShowDelay = 3000;
    lnv::Duration = 3000;
    QString shownDelay, shownDuration, delayAfter;
    SetModalHookForTesting([&](QDialog& d) {
      auto* options = qobject_cast<TFormOptions*>(&d);
      d.show();
      shownDelay = options->Edit1->text();
      shownDuration = options->EditDuration->text();
      for (const auto& [edit, typed] : {std::pair{options->Edit1, c.typedDelay}, {options->EditDuration, c.typedDuration}}) {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(typed));
      }
      delayAfter = options->Edit1->text();
      options->BtnOk->click();
      return d.result();
    });
    form.ButtonOptionsClick();
    EXPECT_EQ(shownDelay, c.shown);
    EXPECT_EQ(shownDuration, c.shown);
    EXPECT_EQ(delayAfter, c.delayAfter);
    EXPECT_EQ(ShowDelay, 2300);
    EXPECT_EQ(lnv::Duration, 100);
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

}  // namespace
