// The template export: which texts of a window land in "Native.lng", in which section and
// under which key, the byte layout of the file, and that a translator's copy of it brings
// the texts back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/FormMain.h"
#include "app/Settings.h"
#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "lang/LngFile.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Properties.h"
#include "tests/support/LangSupport.h"
#include "tests/support/TestSupport.h"

using namespace lnv;
using lnvtest::Make;
using lnvtest::MakeAction;

// Another window whose item a button of the exported window stands for.
class TFormElse : public QDialog {
  Q_OBJECT
 public:
  TFormElse() {
    // The name does not turn up in the exported keys: the item is reached through the button Far,
    // so its entries start with FormExport.Far.Action.
    setObjectName("FormElse");
    Foreign = MakeAction(this, "Foreign", "Far away", "From elsewhere");
  }
  QAction* Foreign;
};

// Each control stands for one rule of the export, and the table in the first test names the entry
// it must or must not produce. The foreign item is only borrowed, so its window has to outlive
// this one.
class TFormExport : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormExport(QAction* foreign) {
    setObjectName("FormExport");
    setWindowTitle("Export window");
    ButtonOpen = MakeAction(this, "ButtonOpen", "Open Folder", "Open Folder\n==========\nAllows to view all images.");
    // Caption and hint are equal on purpose of the check: the hint must still get an entry of its
    // own.
    ButtonStart = MakeAction(this, "ButtonStart", "Start", "Start");
    auto* central = Make<QWidget>(this, "Panel1");
    setCentralWidget(central);
    auto* box = new QVBoxLayout(central);
    Linked = Make<QToolButton>(central, "Linked");
    // The button shows the texts of an item in the same window. They are exported once, under
    // ButtonStart, and not again under Linked.
    Linked->setDefaultAction(ButtonStart);
    Plain = Make<QToolButton>(central, "Plain");
    Plain->setText("Plain");
    Plain->setToolTip("Plain hint");
    Far = Make<QToolButton>(central, "Far");
    Far->setDefaultAction(foreign);
    Label1 = Make<QLabel>(central, "Label1");
    // Blanks and tabs around a text are cut off, so the file gets "Padded".
    Label1->setText("  Padded \t");
    Title_lng = Make<QLabel>(central, "Title_lng");
    // The ending _lng sends a control to the LngControls section, where its key drops the window's
    // name: Title_lng.Caption.
    Title_lng->setText("Lanternova");
    Known = Make<QLabel>(central, "Known");
    // This text and the next control's are the same. A caption table that already holds "Sequence"
    // suppresses the entry for Known, but not the one for Known_lng.
    Known->setText("Sequence");
    Known_lng = Make<QLabel>(central, "Known_lng");
    Known_lng->setText("Sequence");
    Blank = Make<QLabel>(central, "Blank");
    // A text of blanks alone gives no entry.
    Blank->setText("   ");
    Lines = Make<QPushButton>(central, "Lines");
    Lines->setText("One\nTwo");
    Edit2 = Make<QLineEdit>(central, "Edit2");
    Edit2->setText("second(s)");
    Edit1 = Make<QDoubleSpinBox>(central, "Edit1");
    Edit1->setDecimals(1);
    // The value is a floating point property, so it stays out of both the text export and the
    // integer export.
    Edit1->setValue(2.5);
    SpinInt = Make<QSpinBox>(central, "SpinInt");
    for (QWidget* w : std::initializer_list<QWidget*>{Linked, Plain, Far, Label1, Title_lng, Known, Known_lng, Blank,
                                                      Lines, Edit2, Edit1, SpinInt})
      box->addWidget(w);
    LangChanger1 = new TLangChanger(this);
    LangChanger1->setObjectName("LangChanger1");
  }
  QAction *ButtonOpen, *ButtonStart;
  QToolButton *Linked, *Plain, *Far;
  QLabel *Label1, *Title_lng, *Known, *Known_lng, *Blank;
  QPushButton* Lines;
  QLineEdit* Edit2;
  QDoubleSpinBox* Edit1;
  QSpinBox* SpinInt;
  TLangChanger* LangChanger1;
};

// Small enough for the whole template to be compared byte for byte. It has no language changer of
// its own; the tests export and translate it through the one of TFormExport.
class TFormTiny : public QDialog {
  Q_OBJECT
 public:
  TFormTiny() {
    setObjectName("FormTiny");
    setWindowTitle("Tiny");
    BtnOk = Make<QPushButton>(this, "BtnOk");
    BtnOk->setText("OK");
    Note_lng = Make<QLabel>(this, "Note_lng");
    Note_lng->setText("Note");
  }
  QPushButton* BtnOk;
  QLabel* Note_lng;
};

class LangExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(program));
    // No such program file is created. Its folder is what decides where the template goes.
    ProgramFileOverride = program + "/lanternova";
    native = program + "/Native.lng";
    // Message boxes are recorded in boxes instead of waiting for a click, so the tests can check
    // both their texts and their number.
    lnvtest::RecordBoxes(boxes);
    form = std::make_unique<TFormExport>(other.Foreign);
    lang = form->LangChanger1;
  }
  void TearDown() override {
    SetDialogHookForTesting({});
    ProgramFileOverride.clear();
    // The number test switches the default locale to German. The locale, the dialog hook and the
    // program path are global, so they are put back here even after a failed test.
    QLocale::setDefault(QLocale::c());
  }
  TLngIniFile Template() const {
    TLngIniFile ini;
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed load is therefore
    // only recorded, and the checks that follow run on what was read.
    EXPECT_TRUE(ini.LoadFromFile(native));
    return ini;
  }

  QTemporaryDir dir;
  QString program, native;
  QStringList boxes;
  // Declared before form and so destroyed after it, because a button of form uses the item
  // Foreign.
  TFormElse other;
  std::unique_ptr<TFormExport> form;
  // Borrowed from form and usable only while form lives.
  TLangChanger* lang = nullptr;
};

TEST_F(LangExport, TextsLandInTheirSectionsUnderTheirKeys) {
  // Everything below reads native, so the export must really choose that path.
  ASSERT_EQ(TemplateFileName(), native);
  // The table spells "sequence" in lower case while the controls say "Sequence", so the lookup has
  // to ignore case for Known to be left out.
  lnvtest::WriteBytes(native, lnvtest::Utf16LE("[LngCaptions]\r\nsequence=Abfolge\r\n"));
  // SaveKind turns one kind of property into a set of kinds. A plain 0, used further down, is the
  // empty set.
  lang->SaveProperties(form.get(), SaveKind(skStringProperties));
  EXPECT_EQ(lang->SavedForm, form.get());
  const TLngIniFile ini = Template();

  const struct {
    const char* section;
    const char* key;
    const char* value;  // nullptr: no such entry
  } cases[] = {
      {"Translations", "FormExport.Caption", "Export window"},
      {"Translations", "FormExport.ButtonOpen.Caption", "Open Folder"},
      {"Translations", "FormExport.ButtonOpen.Hint", "Open Folder{\\n}=========={\\n}Allows to view all images."},
      {"Translations", "FormExport.ButtonStart.Hint", "Start"},
      // a button that stands for an item leaves its texts to the item
      {"Translations", "FormExport.Linked.Caption", nullptr},
      {"Translations", "FormExport.Linked.Hint", nullptr},
      {"Translations", "FormExport.Linked.Action.Caption", nullptr},  // the item is the window's own
      {"Translations", "FormExport.Plain.Caption", "Plain"},
      {"Translations", "FormExport.Plain.Hint", "Plain hint"},
      // an item of another window is visited through the button
      {"Translations", "FormExport.Far.Caption", nullptr},
      {"Translations", "FormExport.Far.Action.Caption", "Far away"},
      {"Translations", "FormExport.Far.Action.Hint", "From elsewhere"},
      {"Translations", "FormExport.Label1.Caption", "Padded"},
      {"Translations", "FormExport.Lines.Caption", "One{\\n}Two"},
      {"Translations", "FormExport.Edit2.Text", "second(s)"},
      {"Translations", "FormExport.Blank.Caption", nullptr},
      {"Translations", "FormExport.Known.Caption", nullptr},  // the caption table has it
      {"Translations", "FormExport.Plain.Font.Name", nullptr},
      {"Translations", "FormExport.Title_lng.Caption", nullptr},
      {"LngControls", "Title_lng.Caption", "Lanternova"},
      {"LngControls", "Known_lng.Caption", "Sequence"},
      {"Translations", "FormExport.Edit1.Value", nullptr},
      {"Translations", "FormExport.SpinInt.Value", nullptr},
      {"Translations", "FormExport.Plain.Left", nullptr},
  };
  // The marker cannot be mistaken for a real text, so a missing entry is told apart from one with
  // an empty value.
  const QString missing = "<missing>";
  for (const auto& c : cases) {
    const QString got = ini.ReadString(c.section, c.key, missing);
    EXPECT_EQ(got, c.value ? QString::fromUtf8(c.value) : missing) << c.section << " " << c.key;
  }
  // The section that was already there stays first, and the two new ones are added after it.
  EXPECT_EQ(ini.ReadSections(), QStringList({"LngCaptions", "Translations", "LngControls"}));
  // Entries follow the component order, and within a component the property names.
  const QStringList keys = ini.ReadSection("Translations");
  ASSERT_GE(keys.size(), 4);
  // The window's own caption comes first, then its components, each with Caption before Hint.
  EXPECT_EQ(keys.mid(0, 4), QStringList({"FormExport.Caption", "FormExport.ButtonOpen.Caption",
                                          "FormExport.ButtonOpen.Hint", "FormExport.ButtonStart.Caption"}));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(LangExport, ExcludedNamesAndAnEmptyKindSetWriteNothing) {
  // The lower-case "hint" must also keep out keys ending in .Hint, so excluded names are matched
  // without regard to case.
  lang->SetExcludeProperties({"hint", "Text"});
  lang->SaveProperties(form.get(), SaveKind(skStringProperties));
  for (const QString& key : Template().ReadSection("Translations")) {
    EXPECT_FALSE(key.endsWith(".Hint")) << key.toStdString();
    EXPECT_FALSE(key.endsWith(".Text")) << key.toStdString();
  }
  // The removal succeeds only if the first export wrote a file. With that file gone, the last
  // check proves that the two calls with an empty set create none.
  EXPECT_TRUE(QFile::remove(native));

  lang->SaveProperties(form.get(), 0);
  EXPECT_EQ(boxes, QStringList({"Filter is not defined"}));
  lang->SaveObject(form.get(), "FormExport", 0);
  // SaveObject reports an empty set with a box of its own, which brings the count to two.
  EXPECT_EQ(boxes.size(), 2);
  EXPECT_FALSE(QFile::exists(native));
}

TEST_F(LangExport, NumbersAreWrittenOnlyWhenAskedFor) {
  form->resize(300, 200);
  lang->SaveProperties(form.get(), SaveKind(skIntegerProperties));
  TLngIniFile ini = Template();
  EXPECT_EQ(ini.ReadString("Translations", "FormExport.Width", ""), "300");
  EXPECT_EQ(ini.ReadString("Translations", "FormExport.Tag", ""), "0");
  EXPECT_EQ(ini.ReadString("Translations", "FormExport.SpinInt.Value", ""), "0");
  EXPECT_EQ(ini.ReadString("Translations", "FormExport.SpinInt.Left", "<missing>"),
            QString::number(form->SpinInt->x()));
  // Nested objects are followed too: the font's height appears under the control's key with Font
  // in between.
  EXPECT_TRUE(ini.ValueExists("Translations", "FormExport.Plain.Font.Height"));  // through the font
  EXPECT_TRUE(ini.ValueExists("LngControls", "Title_lng.Top"));
  EXPECT_FALSE(ini.ValueExists("Translations", "FormExport.Caption"));
  // Edit1 is a QDoubleSpinBox, so its value does not count as an integer, while SpinInt's does.
  EXPECT_FALSE(ini.ValueExists("Translations", "FormExport.Edit1.Value"));
  // Exports merge into an existing file. Without the removal the integer entries would still be
  // there and the single-key check below would fail.
  QFile::remove(native);

  // Floating point in the user's way of writing numbers.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // A QDoubleSpinBox ends at 99.99 by default and would cut 12345.5 down to that.
  form->Edit1->setRange(0, 100000);
  form->Edit1->setValue(12345.5);
  lang->SaveProperties(form.get(), SaveKind(skFloatProperties));
  ini = Template();
  // German writes a decimal comma. The thousands separator is left out, so the text is 12345,5 and
  // not 12.345,5.
  EXPECT_EQ(ini.ReadString("Translations", "FormExport.Edit1.Value", ""), "12345,5");
  EXPECT_EQ(ini.ReadSection("Translations"), QStringList({"FormExport.Edit1.Value"}));
}

TEST_F(LangExport, ExportingAgainUpdatesInPlaceAndKeepsOtherSections) {
  // The old file holds a foreign section, two keys the form does not own, one outdated key between
  // them and two comment lines, so each kind of content can be followed through the export.
  lnvtest::WriteBytes(native, lnvtest::Utf16LE(
                                  "; translator's note\r\n"
                                  "[Messages]\r\n"
                                  "Error saving INI data = Fehler\r\n"
                                  "[Translations]\r\n"
                                  "Other.Caption=stays\r\n"
                                  "FormExport.Plain.Caption=old\r\n"
                                  "; inside\r\n"
                                  "\r\n"
                                  "Zed.Caption=last\r\n"));
  lang->SaveProperties(form.get(), SaveKind(skStringProperties));
  const QByteArray first = lnvtest::ReadBytes(native);
  const TLngIniFile ini = Template();
  EXPECT_EQ(ini.ReadSections(), QStringList({"Messages", "Translations", "LngControls"}));
  EXPECT_EQ(ini.ReadString("Messages", "Error saving INI data", ""), "Fehler");
  const QStringList keys = ini.ReadSection("Translations");
  ASSERT_GE(keys.size(), 4);
  // Plain.Caption keeps its second place and gets the new value. Keys the file did not have follow
  // after Zed.Caption, the last old one.
  EXPECT_EQ(keys.mid(0, 4), QStringList({"Other.Caption", "FormExport.Plain.Caption", "Zed.Caption",
                                          "FormExport.Caption"}));
  EXPECT_EQ(ini.ReadString("Translations", "FormExport.Plain.Caption", ""), "Plain");
  // Comment lines do not survive the rewriting. The false leaves out the byte order mark, which
  // stands only at the start of a file and would prevent a match inside it.
  EXPECT_FALSE(first.contains(lnvtest::Utf16LE("note", false)));
  EXPECT_FALSE(first.contains(lnvtest::Utf16LE("inside", false)));

  form->Plain->setText("Changed");
  lang->SaveProperties(form.get(), SaveKind(skStringProperties));
  const QByteArray second = lnvtest::ReadBytes(native);
  // A UTF-16 character here takes two bytes and "Changed" is two letters longer than "Plain", so
  // the file may grow by exactly 4 bytes. More would mean that a repeated export adds something.
  EXPECT_EQ(second.size(), first.size() + 2 * (QString("Changed").size() - QString("Plain").size()));
  EXPECT_EQ(Template().ReadSection("Translations"), keys);
}

TEST_F(LangExport, ExactByteLayout) {
  TFormTiny tiny;
  lang->SaveProperties(&tiny, SaveKind(skStringProperties));
  // The expected bytes begin with the byte order mark. Lines end in CR LF, and a blank line
  // follows each section, the last one included.
  EXPECT_EQ(lnvtest::ReadBytes(native), lnvtest::Utf16LE(
                                            "[Translations]\r\n"
                                            "FormTiny.Caption=Tiny\r\n"
                                            "FormTiny.BtnOk.Caption=OK\r\n"
                                            "\r\n"
                                            "[LngControls]\r\n"
                                            "Note_lng.Caption=Note\r\n"
                                            "\r\n"));
}

TEST_F(LangExport, ATranslatorsCopyBringsTheTextsBack) {
  TFormTiny tiny;
  lang->SaveProperties(form.get(), SaveKind(skStringProperties));
  // The second export adds its window to the same file, so one copy can translate both.
  lang->SaveProperties(&tiny, SaveKind(skStringProperties));
  // Collects the texts of the window and its components under "component.property", so that two
  // states of a window can be compared as whole maps.
  auto texts = [](QWidget* w) {
    QMap<QString, QString> t;
    for (QObject* c : QList<QObject*>{w} + FormComponents(w))
      for (const TPropInfo& p : GetPropList(c))
        if (IsTextKind(p.Kind)) t[c->objectName() + u'.' + p.Name] = GetStrProp(c, p.Name);
    return t;
  };
  const auto before = texts(form.get());
  const auto tinyBefore = texts(&tiny);

  // Name is spared because the keys are built from it, and a renamed component would no longer
  // find its entries. Blank texts are spared because they were not exported and could not come
  // back.
  for (QWidget* w : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&tiny)})
    for (QObject* c : QList<QObject*>{w} + FormComponents(w))
      for (const TPropInfo& p : GetPropList(c))
        if (IsTextKind(p.Kind) && p.Name != "Name" && !GetStrProp(c, p.Name).trimmed().isEmpty())
          SetStrProp(c, p.Name, "changed");
  // The item belongs to another window, so the loop over the two forms' components does not visit
  // it.
  other.Foreign->setText("changed");
  // Guards against an empty success: if the texts had not changed, the comparison after the
  // translation would prove nothing.
  ASSERT_NE(texts(form.get()), before);

  const QString copy = dir.filePath("prog/Copy.lng");
  ASSERT_TRUE(QFile::copy(native, copy));
  lang->SetLangFile(copy);
  lang->TranslateForm(form.get());
  lang->TranslateForm(&tiny);
  auto after = texts(form.get());
  // The blanks around a text are the window's own: the file holds the text alone.
  EXPECT_EQ(before.value("Label1.Caption"), "  Padded \t");
  // take also removes the entry, so the one text that rightly differs is out of the way when the
  // maps are compared.
  EXPECT_EQ(after.take("Label1.Caption"), "Padded");
  auto want = before;
  want.remove("Label1.Caption");
  EXPECT_EQ(after, want);
  EXPECT_EQ(texts(&tiny), tinyBefore);
  // The text returns through the button's entry, FormExport.Far.Action.Caption, although its own
  // window was not translated.
  EXPECT_EQ(other.Foreign->text(), "Far away");
}

TEST_F(LangExport, EveryKindOfLineBreakStaysInsideItsEntry) {
  // LF, CR and CR LF in a window's caption, a button's caption and hint and a
  // label: each is written as the file's line-break mark, so no text spills
  // onto a line of its own and turns into a stray key.
  TFormTiny tiny;
  // CR LF counts as one break and must give one mark, not two.
  tiny.setWindowTitle("Both\r\nbreaks");
  tiny.BtnOk->setText("Line\nfeed");
  SetStrProp(TPropObject(tiny.BtnOk), "Hint", "Hint with\na lone LF");
  tiny.Note_lng->setText("Carriage\rreturn");
  lang->SaveProperties(&tiny, SaveKind(skStringProperties));

  QFile f(native);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  // Skips the two bytes of the byte order mark and halves the rest, since fromUtf16 counts 16-bit
  // units and not bytes.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  // After splitting at CR LF no single CR or LF may be left, and each line must be blank, a
  // section heading or a key of this window.
  for (const QString& line : text.split("\r\n")) {
    EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n')) << line.toStdString();
    EXPECT_TRUE(line.isEmpty() || line.startsWith(u'[') || line.startsWith("FormTiny.") || line.startsWith("Note_lng."))
        << line.toStdString();
  }
  const TLngIniFile ini = Template();
  EXPECT_EQ(ini.ReadString("Translations", "FormTiny.Caption", ""), "Both{\\n}breaks");
  EXPECT_EQ(ini.ReadString("Translations", "FormTiny.BtnOk.Caption", ""), "Line{\\n}feed");
  EXPECT_EQ(ini.ReadString("Translations", "FormTiny.BtnOk.Hint", ""), "Hint with{\\n}a lone LF");
  EXPECT_EQ(ini.ReadString("LngControls", "Note_lng.Caption", ""), "Carriage{\\n}return");

  // Translated from the file, each text comes back whole, with the line
  // break where it was.
  tiny.setWindowTitle("x");
  tiny.BtnOk->setText("x");
  SetStrProp(TPropObject(tiny.BtnOk), "Hint", "x");
  tiny.Note_lng->setText("x");
  lang->SetLangFile(native);
  lang->TranslateForm(&tiny);
  // The mark does not record which kind of break it replaced, so CR LF and a lone CR both come
  // back as LF.
  EXPECT_EQ(tiny.windowTitle(), "Both\nbreaks");
  EXPECT_EQ(tiny.BtnOk->text(), "Line\nfeed");
  EXPECT_EQ(tiny.BtnOk->toolTip(), "Hint with\na lone LF");
  EXPECT_EQ(tiny.Note_lng->text(), "Carriage\nreturn");
}

TEST_F(LangExport, TemplateGoesWhereTheProgramMayWrite) {
  // A program folder that cannot take the file sends it to the user's data folder.
  ProgramFileOverride = dir.filePath("missing/prog/lanternova");
  const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  ASSERT_FALSE(user.isEmpty());
  const QString expected = QDir(user).filePath("Native.lng");
  // A template left by an earlier run would satisfy the existence check below.
  QFile::remove(expected);
  EXPECT_EQ(TemplateFileName(), expected);
  TFormTiny tiny;
  lang->SaveProperties(&tiny, SaveKind(skStringProperties));
  EXPECT_TRUE(QFile::exists(expected));
  // The user's folder is a language folder too, so the template can be chosen as a language.
  EXPECT_EQ(LanguageFilePath("Native.lng"), expected);
  QFile::remove(expected);
}

TEST_F(LangExport, ATemplateThatCannotBeWrittenIsReportedAndLeftAlone) {
  // A folder in the template's place: neither readable as a file nor replaceable.
  ASSERT_TRUE(QDir().mkpath(native));
  TFormTiny tiny;
  // A plain try is used because the message matters too: it has to name the file that could not be
  // written.
  try {
    lang->SaveProperties(&tiny, SaveKind(skStringProperties));
    FAIL() << "no failure reported";
  } catch (const std::exception& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Native.lng"), -1) << e.what();
  }
  EXPECT_TRUE(QFileInfo(native).isDir());
  // Nothing stays half written beside it.
  EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden), QStringList());

  // A template marked read-only stays as it is.
  ASSERT_TRUE(QDir(native).removeRecursively());
  const QByteArray before = lnvtest::Utf16LE("[Translations]\r\nFormTiny.Caption=Klein\r\n");
  lnvtest::WriteBytes(native, before);
  // On Unix, replacing a file by renaming needs only a writable folder, so the export has to
  // respect the read-only mark of the file itself.
  QFile::setPermissions(native, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  EXPECT_THROW(lang->SaveProperties(&tiny, SaveKind(skStringProperties)), std::exception);
  EXPECT_EQ(lnvtest::ReadBytes(native), before);
  EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden), QStringList({"Native.lng"}));
}

// The hidden Get Language command: all windows into one template, the main window's
// caption without the picture on show, the dialogs with their layout texts.
TEST_F(LangExport, GetLanguageWritesEveryWindowWithoutTheUsersPaths) {
  QTemporaryDir store;
  SetSettingsFileForTesting(store.filePath("Lanternova.reg"));
  // The main window goes away inside the test, and that must not end the application for the tests
  // after it.
  QApplication::setQuitOnLastWindowClosed(false);
  // Arguments given to the test program must not reach the main window as if they were its own.
  ParamList.clear();
  {
    TFormMain main;
    // This path and the one in the caption below share the folder name "secret", so one search of
    // the bytes shows whether either got into the template.
    BackgroundImageFile = "/home/someone/secret/wall.jpg";
    const QString caption = PositionCaption(2, 7, "/home/someone/secret/holiday.jpg");
    main.setWindowTitle(caption);
    main.ButtonGetLanguage->trigger();
    // The template gets the plain program title as the window's caption, yet the title on screen
    // must still name the picture after the command.
    EXPECT_EQ(main.windowTitle(), caption);
    // Exactly one box also means that creating the main window raised none.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "The translation template was written to " + QDir::toNativeSeparators(native));
  }
  SetSettingsFileForTesting(QString());

  const QByteArray bytes = lnvtest::ReadBytes(native);
  // The search runs over the raw UTF-16 bytes, so it covers keys, values and sections alike.
  EXPECT_FALSE(bytes.contains(lnvtest::Utf16LE("secret", false)));
  const TLngIniFile ini = Template();
  EXPECT_EQ(ini.ReadString("Translations", "FormMain.Caption", ""), ApplicationTitle);
  EXPECT_EQ(ini.ReadString("Translations", "FormMain.ButtonOpen.Caption", ""), "Open Folder");
  EXPECT_EQ(ini.ReadString("Translations", "FormAbout.Caption", ""), "About");
  EXPECT_EQ(ini.ReadString("Translations", "FormDonate.Caption", ""), "Make a Donation");
  EXPECT_EQ(ini.ReadString("Translations", "FormBrowseFolder.Caption", ""), "Browse for Folder");
  // The texts we ship for the dialogs are the ones the template gathers, under the same keys.
  TLngIniFile english;
  ASSERT_TRUE(english.LoadFromFile(lnvtest::resourceFile("English.lng")));
  int compared = 0;
  for (const QString& key : english.ReadSection("Translations")) {
    // Item lists and the texts of other windows are passed over; just the options and folder
    // dialogs are compared.
    if (key.endsWith(".Items") || !(key.startsWith("FormOptions.") || key.startsWith("FormBrowseFolder."))) continue;
    EXPECT_EQ(ini.ReadString("Translations", key, "<missing>"), english.ReadString("Translations", key, ""))
        << key.toStdString();
    ++compared;
  }
  // If the section or the dialogs were renamed, the loop would compare nothing and pass. The count
  // prevents that.
  EXPECT_GT(compared, 20);
}

#include "test_lang_export.moc"
