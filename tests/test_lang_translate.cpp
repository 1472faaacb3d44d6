// Translation of windows and messages, and the property access it goes through, on two
// small windows built like the program's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "lang/LangChanger.h"
#include "platform/Properties.h"
#include "platform/RadioGroup.h"
#include "tests/support/LangSupport.h"
#include "tests/support/TestSupport.h"

using namespace lnv;
using lnvtest::Make;
using lnvtest::MakeAction;

// Builds the window the language tests work on, with one control of each kind that can carry a
// text. The order of creation below matters: ComponentsAreListedInCreationOrderWithoutQtInternals
// compares the whole list of names, so a control added, moved or renamed here has to change there
// too.
class TFormTest : public QMainWindow {
  Q_OBJECT
 public:
  TFormTest() {
    setObjectName("FormTest");
    setWindowTitle("Test window");
    // The second line of this hint is made of equals signs, the character that parts key and value
    // in a language file. The caption test uses that to show that such a text stays as it is.
    ButtonOpen = MakeAction(this, "ButtonOpen", "Open Folder", "Open Folder\n==========\nAllows to view all images from the folder.");
    // Caption and hint are the same word on purpose. GettersReturnWhatWasSet needs an action whose
    // own tooltip equals its caption, to set against NextImage, which gets no tooltip at all.
    ButtonStart = MakeAction(this, "ButtonStart", "Start", "Start");
    // Carries an & like NextImage but goes on the toolbar only. The two together show that the &
    // is ignored in the lookup for menu items and counts for other actions.
    ButtonExit = MakeAction(this, "ButtonExit", "E&xit");
    NextImage = MakeAction(this, "NextImage", "&Next Image");
    TBToolbar1 = Make<QToolBar>(this, "TBToolbar1");
    TBToolbar1->setWindowTitle("Toolbar");
    TBToolbar1->addActions({ButtonOpen, ButtonStart, ButtonExit});
    addToolBar(TBToolbar1);
    PopupMenu2 = Make<QMenu>(this, "PopupMenu2");
    PopupMenu2->addAction(NextImage);

    auto* central = Make<QWidget>(this, "Panel1");
    setCentralWidget(central);
    auto* box = new QVBoxLayout(central);
    // The layout has a name and still must not turn up among the components: the expected list
    // goes from "Panel1" straight to "Label1".
    box->setObjectName("verticalLayout");
    Label1 = Make<QLabel>(central, "Label1");
    // One blank on either side. Translation and ChangeProperty() both keep these blanks, which is
    // why later tests expect " Gepolstert " and " Neu " from this label.
    Label1->setText(" Padded ");
    BtnOk = Make<QPushButton>(central, "BtnOk");
    BtnOk->setText("OK");
    Sequence = Make<QGroupBox>(central, "Sequence");
    Sequence->setTitle("Sequence");
    Repeat = Make<QCheckBox>(Sequence, "Repeat");
    Repeat->setText("Repeat");
    Effect = Make<QComboBox>(central, "Effect");
    Effect->addItems({"0 - RANDOM", "1 - Cross Fade"});
    Effect->setEditable(true);  // makes an internal line edit that must never be listed
    GroupChange = Make<TRadioGroup>(central, "GroupChange");
    GroupChange->setTitle(" Slide change ");
    GroupChange->SetItems({"Manually (control with keyboard or mouse)", "Automatically after"});
    Edit1 = Make<QDoubleSpinBox>(central, "Edit1");
    SpinInt = Make<QSpinBox>(central, "SpinInt");
    // A spin box clamps what it is given, so with this range a number such as 99999999999 that got
    // through would show as 1000. The property table can then tell a refused value, which leaves
    // 16 standing, from a clamped one.
    SpinInt->setRange(-1000, 1000);
    Edit2 = Make<QLineEdit>(central, "Edit2");
    Edit2->setText("second(s)");
    Memo1 = Make<QPlainTextEdit>(central, "Memo1");
    PageControl1 = Make<QTabWidget>(central, "PageControl1");
    // Made without a parent, because addTab() hands the page to the tab widget, which owns it from
    // then on. The caption of the page is the text of its tab, not a property of the page itself.
    TabSlideShow = Make<QWidget>(static_cast<QWidget*>(nullptr), "TabSlideShow");
    PageControl1->addTab(TabSlideShow, "Slide Show");
    Scroll = Make<QScrollArea>(central, "Scroll");
    auto* inner = Make<QLabel>(static_cast<QWidget*>(nullptr), "InScroll");
    inner->setText("Inside");
    // The scroll area takes ownership of the label here. No field keeps it, so the caption test
    // reaches it through Scroll->widget().
    Scroll->setWidget(inner);
    Tool = Make<QToolButton>(central, "Tool");
    // Ties the tool button to ButtonStart, so that the path "Tool.Action.Caption" in the property
    // table leads through the button to the action and changes the action's text.
    Tool->setDefaultAction(ButtonStart);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, BtnOk, Sequence, Effect, GroupChange, Edit1, SpinInt,
                                                      Edit2, Memo1, PageControl1, Scroll, Tool})
      box->addWidget(w);
    Timer1 = Make<QTimer>(this, "Timer1");
    LangChanger1 = Make<TLangChanger>(this, "LangChanger1");
  }

  // Plain pointers into the window's own tree of objects, valid only as long as the window lives.
  QAction *ButtonOpen, *ButtonStart, *ButtonExit, *NextImage;
  QToolBar* TBToolbar1;
  QMenu* PopupMenu2;
  QLabel* Label1;
  QPushButton* BtnOk;
  QGroupBox* Sequence;
  QCheckBox* Repeat;
  QComboBox* Effect;
  TRadioGroup* GroupChange;
  QDoubleSpinBox* Edit1;
  QSpinBox* SpinInt;
  QLineEdit* Edit2;
  QPlainTextEdit* Memo1;
  QTabWidget* PageControl1;
  QWidget* TabSlideShow;
  QScrollArea* Scroll;
  QToolButton* Tool;
  QTimer* Timer1;
  TLangChanger* LangChanger1;
};

// A second window with a button of the same name as one in TFormTest. It shows whether a lookup or
// a translation stays within the window it was asked for.
class TFormOther : public QDialog {
  Q_OBJECT
 public:
  // The owner makes this window a child of the first one, so it is itself listed as the component
  // "FormOther" there, while its own BtnOk is not.
  explicit TFormOther(QWidget* owner) : QDialog(owner) {
    setObjectName("FormOther");
    setWindowTitle("Other");
    BtnOk = Make<QPushButton>(this, "BtnOk");
    BtnOk->setText("OK");
  }
  QPushButton* BtnOk;
};

class LangTranslate : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TFormTest>();
    // Created after the form has finished its constructor, which puts "FormOther" last in the
    // component list. The form owns it, so nothing deletes it here.
    other = new TFormOther(form.get());
  }
  // Writes a UTF-16 language file and makes it the form's active one.
  void Use(const QString& text) {
    // The counter goes up before it is used, so the first file of a test is t1.lng and the next
    // t2.lng. Each call thus names a new path and never writes over the file in use.
    const QString path = dir.filePath(QStringLiteral("t%1.lng").arg(++files));
    lnvtest::WriteBytes(path, lnvtest::Utf16LE(text));
    form->LangChanger1->SetLangFile(path);
  }
  // Declared before the form: members are destroyed in reverse order, so the window goes first and
  // the folder with its language file afterwards.
  QTemporaryDir dir;
  int files = 0;
  std::unique_ptr<TFormTest> form;
  TFormOther* other = nullptr;
};

// Nested controls stand in one flat list with the window's own. Repeat, which lies inside
// Sequence, comes right after it, and TabSlideShow and InScroll follow their containers. Objects
// that are not visible, such as Timer1 and LangChanger1, count as well.
TEST_F(LangTranslate, ComponentsAreListedInCreationOrderWithoutQtInternals) {
  QStringList names;
  for (QObject* c : FormComponents(form.get())) names.append(c->objectName());
  EXPECT_EQ(names, QStringList({"ButtonOpen", "ButtonStart", "ButtonExit", "NextImage", "TBToolbar1", "PopupMenu2",
                                "Panel1", "Label1", "BtnOk", "Sequence", "Repeat", "Effect", "GroupChange", "Edit1",
                                "SpinInt", "Edit2", "Memo1", "PageControl1", "TabSlideShow", "Scroll", "InScroll",
                                "Tool", "Timer1", "LangChanger1", "FormOther"}));
  // Names are found in any letter case. The tab bar that Qt makes inside the tab widget has a name
  // too, and the lookup must pass over it.
  EXPECT_EQ(FindComponent(form.get(), "buttonSTART"), form->ButtonStart);
  EXPECT_EQ(FindComponent(form.get(), "qt_tabwidget_tabbar"), nullptr);
  EXPECT_EQ(FindComponent(other, "BtnOk"), other->BtnOk);
  EXPECT_EQ(ObjectClassName(form.get()), "TFormTest");
  EXPECT_TRUE(IsMenuItem(form->NextImage));
  EXPECT_FALSE(IsMenuItem(form->ButtonExit));
}

TEST_F(LangTranslate, CaptionPassTranslatesEveryTextPropertyByItsText) {
  // The line break in this text is a bare newline, while the file has to spell it {\n}. The lookup
  // must bring both to one form, and the translation is expected back with a plain newline.
  form->Label1->setToolTip("Two\nlines");
  // Keys in this section are texts as they appear on screen, not names of components: "BtnOk =
  // Umbenannt" therefore matches nothing. "PADDED" finds "Padded" because letter case is ignored,
  // whereas "exit" does not find "E&xit", whose & is part of the text.
  Use(u"[LngCaptions]\r\n"
      u"Open Folder = Ordner öffnen\r\n"
      u"Two{\\n}lines = Zwei{\\n}Zeilen\r\n"
      u"#Start = Los\r\n"
      u"Next Image = Nächstes Bild\r\n"
      u"exit = Beenden\r\n"
      u"PADDED = Gepolstert\r\n"
      u"Slide change = Bildwechsel\r\n"
      u"Slide Show = Diashow\r\n"
      u"Toolbar = Werkzeugleiste\r\n"
      u"Inside = Drinnen\r\n"
      u"second(s) = Sekunde(n)\r\n"
      u"Repeat = Wiederholen\r\n"
      u"Repeat = Wiederholung\r\n"
      u"BtnOk = Umbenannt\r\n"_qs);
  form->LangChanger1->TranslateForm(form.get());
  EXPECT_EQ(form->ButtonOpen->text(), u"Ordner öffnen"_qs);
  EXPECT_EQ(form->Label1->toolTip(), "Zwei\nZeilen");
  EXPECT_EQ(form->ButtonOpen->toolTip(), "Open Folder\n==========\nAllows to view all images from the folder.")
      << "a text holding \"=\" cannot be a key";
  EXPECT_EQ(form->ButtonStart->text(), "Start") << "a key switched off with #";
  EXPECT_EQ(form->NextImage->text(), u"Nächstes Bild"_qs) << "a menu item is found without its &";
  EXPECT_EQ(form->ButtonExit->text(), "E&xit") << "the & rule is for menu items only";
  // The lookup goes by the text without its outer blanks: " Padded " is found as "Padded", gives
  // "Gepolstert", and that goes back between the two blanks.
  EXPECT_EQ(form->Label1->text(), " Gepolstert ") << "blanks around the text are kept";
  EXPECT_EQ(form->GroupChange->title(), " Bildwechsel ");
  EXPECT_EQ(form->PageControl1->tabText(0), "Diashow");
  EXPECT_EQ(form->TBToolbar1->windowTitle(), "Werkzeugleiste");
  EXPECT_EQ(form->Edit2->text(), "Sekunde(n)");
  EXPECT_EQ(qobject_cast<QLabel*>(form->Scroll->widget())->text(), "Drinnen");
  EXPECT_EQ(form->Repeat->text(), "Wiederholung") << "the later of two keys";
  EXPECT_EQ(form->BtnOk->objectName(), "BtnOk") << "a name is never translated";
  EXPECT_EQ(other->BtnOk->text(), "OK") << "another window is not this window's component";
}

TEST_F(LangTranslate, ControlsApplyToEveryWindowTranslationsOnlyToTheirOwn) {
  // Lines in [LngControls] start at the window being translated: "BtnOk.Caption" is a control in
  // it and a bare "Caption" the window itself. Lines in [Translations] name the window first and
  // are passed over for another one. Lines with # in front, without an equals sign or without a
  // path have no effect in either section.
  Use("[LngControls]\r\n"
      "BtnOk.Caption = Okay\r\n"
      "Caption = Every window\r\n"
      "FormOther.BtnOk.Caption = not a component of this window\r\n"
      "ButtonOpen.Hint = Open{\\n}a folder\r\n"
      "#Repeat.Caption = off\r\n"
      "free line without equals\r\n"
      "[Translations]\r\n"
      "formtest.Repeat.Caption = Again\r\n"
      "FormTest.Caption = Test-Fenster\r\n"
      "FormOther.BtnOk.Hint = Only the other\r\n"
      "#FormTest.BtnOk.Caption = off\r\n"
      "FormTest = no path\r\n");
  form->LangChanger1->TranslateForm(form.get());
  EXPECT_EQ(form->BtnOk->text(), "Okay");
  // Two lines set this title in turn: "Caption" makes it "Every window", then "FormTest.Caption"
  // makes it "Test-Fenster". The later one stays.
  EXPECT_EQ(form->windowTitle(), "Test-Fenster") << "Translations come after LngControls";
  EXPECT_EQ(form->ButtonOpen->toolTip(), "Open\na folder");
  EXPECT_EQ(form->Repeat->text(), "Again") << "the form name matches in any letter case";
  // The other window is still untouched here, although it is a child of the form and the file has
  // lines for it. It changes only when it is passed in itself, below.
  EXPECT_EQ(other->BtnOk->toolTip(), "");
  EXPECT_EQ(other->BtnOk->text(), "OK");

  form->LangChanger1->TranslateForm(other);
  EXPECT_EQ(other->BtnOk->text(), "Okay");
  EXPECT_EQ(other->BtnOk->toolTip(), "Only the other");
  EXPECT_EQ(other->windowTitle(), "Every window");
}

TEST_F(LangTranslate, WithoutAWindowEveryOpenWindowIsTranslated) {
  Use("[LngControls]\r\nBtnOk.Caption=Okay\r\n[Translations]\r\nFormOther.Caption=Andere\r\n");
  // A null window stands for all open ones. The lines under [Translations] still reach only the
  // window they name, so the first window keeps its title while both get the new button text.
  form->LangChanger1->TranslateForm(nullptr);
  EXPECT_EQ(form->BtnOk->text(), "Okay");
  EXPECT_EQ(other->BtnOk->text(), "Okay");
  EXPECT_EQ(other->windowTitle(), "Andere");
  EXPECT_EQ(form->windowTitle(), "Test window");
}

// The rows run in order on one window, and what a row sets stays for the next. "12abc" expects 16
// because "$10" was accepted just before, and the rows with dead paths expect " Neu " from the
// caption row. Moving a row can therefore break others.
TEST_F(LangTranslate, ChangePropertyTable) {
  TLangChanger& lang = *form->LangChanger1;
  struct Case {
    const char* path;
    const char* value;
    // Called after the change, not when the table is built, so it reads the value as the row left
    // it.
    std::function<QVariant()> read;
    QVariant want;
  };
  // Returns a reader for the font family of a widget. The pointer is copied into the inner lambda,
  // so the reader stays valid after this call has returned.
  auto font = [](QWidget* w) { return [w] { return w->font().family(); }; };
  // "$10" is hexadecimal and gives 16. The item list "a, b ,, c," gives a, b, an empty entry and
  // c: each entry is trimmed, an empty one in the middle counts, and the last comma opens no
  // further entry. "  Neu  " becomes " Neu " since the label's own single blanks replace those of
  // the value.
  const Case cases[] = {
      {"Tag", "12", [this] { return GetOrdProp(form.get(), "Tag"); }, 12},
      {"Label1.Tag", "-7", [this] { return GetOrdProp(form->Label1, "Tag"); }, -7},
      {"SpinInt.Value", "$10", [this] { return form->SpinInt->value(); }, 16},
      {"SpinInt.Value", "12abc", [this] { return form->SpinInt->value(); }, 16},
      {"SpinInt.Value", "99999999999", [this] { return form->SpinInt->value(); }, 16},
      {"Edit1.Value", "2.5", [this] { return form->Edit1->value(); }, 2.5},
      {"Edit1.Value", "3,25", [this] { return form->Edit1->value(); }, 3.25},
      {"Edit1.Value", "x", [this] { return form->Edit1->value(); }, 3.25},
      {"Label1.Caption", "  Neu  ", [this] { return form->Label1->text(); }, " Neu "},
      {"Effect.Items", "a, b ,, c,", [this] { return GetStrings(TPropObject(form->Effect, TPropObject::TPart::Strings, "Items")); },
       QStringList({"a", "b", "", "c"})},
      {"GroupChange.Items", "Manuell,Automatisch nach", [this] { return form->GroupChange->Items(); },
       QStringList({"Manuell", "Automatisch nach"})},
      {"Label1.Font.Name", "Liberation Serif", font(form->Label1), "Liberation Serif"},
      {"Font.Name", "Liberation Mono", font(form.get()), "Liberation Mono"},
      {"BtnOk.Font.Size", "14", [this] { return form->BtnOk->font().pointSize(); }, 14},
      {"Label1.Font.Height", "-20", [this] { return form->Label1->font().pixelSize(); }, 20},
      {"Memo1.Text", "Line one\r\nLine, two", [this] { return form->Memo1->toPlainText(); }, "Line one\nLine, two"},
      {"Edit2.Left", "33", [this] { return form->Edit2->x(); }, 33},
      {"Edit2.Width", "77", [this] { return form->Edit2->width(); }, 77},
      // Paths that lead nowhere change nothing.
      {"Nope.Caption", "x", [this] { return form->windowTitle(); }, "Test window"},
      {"Label1.Nope", "x", [this] { return form->Label1->text(); }, " Neu "},
      {"Label1.Caption.Deeper", "x", [this] { return form->Label1->text(); }, " Neu "},
      {"Label1.Font.Name.Deeper", "x", font(form->Label1), "Liberation Serif"},
      {"Label1.Font", "x", font(form->Label1), "Liberation Serif"},
      {"Repeat.Items", "x,y", [this] { return form->Repeat->text(); }, "Repeat"},
      {"Tool.Action.Caption", "Los", [this] { return form->ButtonStart->text(); }, "Los"},
  };
  for (const Case& c : cases) {
    lang.ChangeProperty(form.get(), c.path, QString::fromUtf8(c.value));
    EXPECT_EQ(c.read(), c.want) << c.path << " = " << c.value;
  }
}

TEST_F(LangTranslate, ListSeparatorIsTheExactText) {
  form->LangChanger1->SetSeparator(" ; ");
  // Only the full separator of blank, semicolon, blank splits. "a ; b;c ; d" has it twice and
  // gives three entries, and the bare semicolon inside "b;c" stays.
  form->LangChanger1->ChangeProperty(form.get(), "Effect.Items", "a ; b;c ; d");
  EXPECT_EQ(GetStrings(TPropObject(form->Effect, TPropObject::TPart::Strings, "Items")), QStringList({"a", "b;c", "d"}));
}

TEST_F(LangTranslate, FloatsReadWithPointOrCommaWhateverTheLocale) {
  // Holds the default locale from before the test. The default belongs to the whole process, so
  // leaving German set would reach the tests that run later.
  const QLocale saved;
  for (const char* locale : {"en_US", "de_DE"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    // Starts each locale from zero, so a value accepted under the first locale cannot pass for one
    // read under the second.
    form->Edit1->setValue(0);
    form->LangChanger1->ChangeProperty(form.get(), "Edit1.Value", "1.5");
    EXPECT_DOUBLE_EQ(form->Edit1->value(), 1.5) << locale;
    form->LangChanger1->ChangeProperty(form.get(), "Edit1.Value", "2,5");
    EXPECT_DOUBLE_EQ(form->Edit1->value(), 2.5) << locale;
  }
  QLocale::setDefault(saved);
}

TEST_F(LangTranslate, LanguageFileCannotReachBeyondTexts) {
  const QString before = form->LangChanger1->LangFile();
  // The first six lines aim at settings, names, timing, state and style, none of which a language
  // file may change. The last two do set texts, with markup in them that must be shown as it is
  // written.
  Use("[LngControls]\r\n"
      "LangChanger1.LangFile = /etc/passwd\r\n"
      "LangChanger1.Separator = ;\r\n"
      "BtnOk.Name = Renamed\r\n"
      "Timer1.Interval = 1\r\n"
      "BtnOk.Enabled = False\r\n"
      "BtnOk.StyleSheet = color: red\r\n"
      "Label1.Caption = <b>bold</b> <a href=\"x\">link</a>\r\n"
      "BtnOk.Hint = <b>not bold</b>\r\n");
  // Read after Use(), which has itself just set a new path. The comparison below is to show that
  // translating did not change it again.
  const QString file = form->LangChanger1->LangFile();
  form->LangChanger1->TranslateForm(form.get());
  EXPECT_EQ(form->LangChanger1->LangFile(), file);
  EXPECT_EQ(form->LangChanger1->Separator(), ",");
  EXPECT_EQ(form->BtnOk->objectName(), "BtnOk");
  EXPECT_EQ(form->Timer1->interval(), 0);
  EXPECT_TRUE(form->BtnOk->isEnabled());
  EXPECT_TRUE(form->BtnOk->styleSheet().isEmpty());
  // In this format the label shows the tags as characters. With automatic detection Qt would take
  // the text for rich text and draw a link.
  EXPECT_EQ(form->Label1->textFormat(), Qt::PlainText);
  EXPECT_EQ(form->Label1->text(), " <b>bold</b> <a href=\"x\">link</a> ");
  // The tooltip shows the markup as text, and the hint reads back as it was written.
  EXPECT_FALSE(form->BtnOk->toolTip().contains("<b>"));
  EXPECT_EQ(GetStrProp(form->BtnOk, "Hint"), "<b>not bold</b>");
}

TEST_F(LangTranslate, GettersReturnWhatWasSet) {
  // An action's own tooltip counts even when it repeats the caption; Qt's stand-in does not.
  EXPECT_EQ(GetStrProp(form->ButtonStart, "Hint"), "Start");
  // QAction::toolTip() makes up a text from the caption when none was set, here "Next Image". The
  // getter has to tell that apart from a real hint and give an empty string.
  EXPECT_EQ(GetStrProp(form->NextImage, "Hint"), "");
  EXPECT_EQ(form->NextImage->text(), "&Next Image");
  struct Case {
    QObject* obj;
    const char* prop;
    QString text;
  };
  // The values hold what could be lost on the way: an &, angle brackets, line breaks and an empty
  // hint that has to clear the earlier "Start". The memo keeps its lines with a bare newline
  // inside, yet has to give "\r\n" back.
  const Case texts[] = {
      {form.get(), "Caption", "Fenster"},
      {form->ButtonOpen, "Caption", "&Öffnen"},
      {form->ButtonOpen, "Hint", "Zwei\r\nZeilen"},
      {form->ButtonStart, "Hint", ""},
      {form->ButtonExit, "Hint", "Beenden"},
      {form->PopupMenu2, "Caption", "Menü"},
      {form->Label1, "Caption", "a < b"},
      {form->Label1, "Hint", "<i>x</i>"},
      {form->BtnOk, "Caption", "O&K"},
      {form->Sequence, "Caption", "Folge"},
      {form->TabSlideShow, "Caption", "Seite"},
      {form->TabSlideShow, "Hint", "Seitenhinweis"},
      {form->TBToolbar1, "Caption", "Leiste"},
      {form->Edit2, "Text", "Sekunde(n)"},
      {form->Memo1, "Text", "eins\r\nzwei"},
  };
  for (const Case& c : texts) {
    SetStrProp(c.obj, c.prop, c.text);
    EXPECT_EQ(GetStrProp(c.obj, c.prop), c.text) << c.obj->objectName().toStdString() << "." << c.prop;
  }
  const std::pair<const char*, qint64> ints[] = {{"Tag", 5}, {"Left", 10}, {"Top", 20}, {"Width", 300}, {"Height", 200}};
  for (auto [prop, v] : ints) {
    SetOrdProp(form->Sequence, prop, v);
    EXPECT_EQ(GetOrdProp(form->Sequence, prop), v) << prop;
  }
  // A handle on the label's font that is kept for the calls below; each write through it is read
  // back through it.
  const TPropObject font = GetObjectProp(form->Label1, "font");
  // Heights of either sign must come back as they were set. A negative one is a size in pixels, as
  // the property table shows with -20 giving a pixel size of 20, so the sign has to be kept beside
  // the number.
  for (qint64 h : {-13, -20, 16, 30}) {
    SetOrdProp(font, "Height", h);
    EXPECT_EQ(GetOrdProp(font, "Height"), h);
  }
  SetOrdProp(font, "Size", 11);
  EXPECT_EQ(GetOrdProp(font, "Size"), 11);
  SetStrProp(font, "Name", "Arial");
  EXPECT_EQ(GetStrProp(font, "name"), "Arial");
  // These three exist as members or Qt properties but are not offered by the property access. That
  // is what keeps the lines of LanguageFileCannotReachBeyondTexts without effect.
  EXPECT_FALSE(GetPropInfo(form->Timer1, "Interval"));
  EXPECT_FALSE(GetPropInfo(form->LangChanger1, "LangFile"));
  EXPECT_FALSE(GetPropInfo(form->BtnOk, "Name"));
}

TEST_F(LangTranslate, MessagesComeFromMessagesThenCaptions) {
  Use("[Messages]\r\n"
      "Are you sure you want to delete = Wirklich löschen\r\n"
      "Line{\\n}break = Zeilen{\\n}umbruch\r\n"
      "[LngCaptions]\r\n"
      "the file = die Datei\r\n"
      "Are you sure you want to delete = nicht diese\r\n");
  const TLangChanger& lang = *form->LangChanger1;
  // The key stands in both sections and the one in [Messages] wins. The blank at the end of the
  // message is not part of the key and comes back after the translation.
  EXPECT_EQ(lang.TranslateMessage("Are you sure you want to delete "), "Wirklich löschen ");
  EXPECT_EQ(lang.TranslateMessage("  the file"), "  die Datei");
  EXPECT_EQ(lang.TranslateMessage("Line\r\nbreak"), "Zeilen\r\numbruch");
  // A text that is not found is returned as it came, except that {\n} still turns into a line
  // break. The last check shows the same with no language file at all.
  EXPECT_EQ(lang.TranslateMessage("Not listed {\\n} "), "Not listed \r\n ");
  EXPECT_EQ(lang.TranslateMessage("   "), "   ");
  EXPECT_EQ(LngTranslateMessage(lang.LangFile(), "the file"), "die Datei");
  EXPECT_EQ(LngTranslateMessage(QString(), "a{\\n}b"), "a\r\nb");
}

TEST_F(LangTranslate, TheFileIsParsedOnceUntilItChangesOnDisk) {
  // The counter runs for the whole process and other tests have added to it, so only the
  // difference from here is compared.
  const int parses = LngFileParseCount();
  Use("[Messages]\r\nthe file=die Datei\r\n[LngCaptions]\r\nOK=Gut\r\n");
  const TLangChanger& lang = *form->LangChanger1;
  // A hundred lookups through two entry points, then three passes over the window, must all share
  // one parsed copy.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(lang.TranslateMessage("the file"), "die Datei");
    ASSERT_EQ(LngTranslateMessage(lang.LangFile(), "the file"), "die Datei");
  }
  for (int i = 0; i < 3; ++i) form->LangChanger1->TranslateForm(form.get());
  EXPECT_EQ(form->BtnOk->text(), "Gut");
  EXPECT_EQ(LngFileParseCount() - parses, 1);

  // Written again while the program runs, in place and to the same size, as an editor
  // saves a moment later: the next message reads it.
  QFile f(lang.LangFile());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Kept to set a time one second later by hand. The rewrite may come so soon after the first
  // write that the file system gives both the same time.
  const QDateTime written = f.fileTime(QFileDevice::FileModificationTime);
  // ReadWrite does not cut the file short, so the new bytes go over the old ones. "die Datei" and
  // "die Akte!" both have nine characters, which leaves the size unchanged and only the time to
  // tell the two apart.
  ASSERT_TRUE(f.write(lnvtest::Utf16LE("[Messages]\r\nthe file=die Akte!\r\n[LngCaptions]\r\nOK=Gut\r\n")));
  f.close();
  // Opened a second time because setFileTime() needs an open file. Closing first gets the new text
  // written out, so that no later write moves the time again.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(written.addSecs(1), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_EQ(lang.TranslateMessage("the file"), "die Akte!");
  EXPECT_EQ(LngFileParseCount() - parses, 2);
  EXPECT_EQ(lang.TranslateMessage("the file"), "die Akte!");
  EXPECT_EQ(LngFileParseCount() - parses, 2);
}

TEST_F(LangTranslate, NoFileTranslatesNothing) {
  // An empty path and a path to a file that does not exist both leave the texts alone.
  form->LangChanger1->SetLangFile("");
  form->LangChanger1->TranslateForm(form.get());
  EXPECT_EQ(form->BtnOk->text(), "OK");
  form->LangChanger1->SetLangFile(dir.filePath("missing.lng"));
  form->LangChanger1->TranslateForm(form.get());
  EXPECT_EQ(form->BtnOk->text(), "OK");
  QStringList lines{"kept"};
  // Without a readable file the list keeps its lines. A file that lacks the section empties it
  // instead, as the next test shows.
  form->LangChanger1->TranslateStrings(lines, "Any");
  EXPECT_EQ(lines, QStringList({"kept"}));
}

TEST_F(LangTranslate, TranslateStringsGivesTheSectionsLines) {
  // Here lines are content, not keys. "{enter}" stands for an empty line, # has no special
  // meaning, and a line that occurs twice is given twice.
  Use("[Tips]\r\nFirst tip\r\n{enter}\r\nSecond{\\n}tip\r\n#not special\r\nFirst tip\r\n");
  QStringList lines;
  form->LangChanger1->TranslateStrings(lines, "tips");
  EXPECT_EQ(lines, QStringList({"First tip", "", "Second\r\ntip", "#not special", "First tip"}));
  form->LangChanger1->TranslateStrings(lines, "missing");
  EXPECT_TRUE(lines.isEmpty());
}

TEST(LangText, SmallTextRoutines) {
  // One pass from the left, without looking at its own result again: the first "aa" becomes "a",
  // the last "a" is left over, and the outcome is "aa". Searching again would shrink it to "a".
  EXPECT_EQ(ReplaceAllOccurrences("aaa", "aa", "a"), "aa");
  EXPECT_EQ(ReplaceAllOccurrences("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllOccurrences("aBc", "b", "x"), "aBc");
  // Only the pair "\r\n" is turned into {\n}; a single "\r" or "\n" stays.
  EXPECT_EQ(RemoveEnter("a\r\nb\rc\nd"), "a{\\n}b\rc\nd");
  EXPECT_EQ(RestoreEnter("a{\\n}{\\n}b"), "a\r\n\r\nb");
  EXPECT_EQ(TextBeforeDot("a.b.c"), "a");
  EXPECT_EQ(TextAfterDot("a.b.c"), "b.c");
  // Without a dot both functions return the whole text, so a caller cannot tell from the result of
  // TextAfterDot() alone whether there was a dot.
  EXPECT_EQ(TextBeforeDot("abc"), "abc");
  EXPECT_EQ(TextAfterDot("abc"), "abc");
  // The value goes where the message says, as it is; a message that has lost its place
  // holder still names it, after its text.
  EXPECT_EQ(FillIn("Soll %1 weg?", "a%1.jpg"), "Soll a%1.jpg weg?");
  EXPECT_EQ(FillIn("%1 und %1, nicht %2", "x"), "x und x, nicht %2");
  EXPECT_EQ(FillIn("Löschen:", "a.jpg"), "Löschen: a.jpg");
}

#include "test_lang_translate.moc"
