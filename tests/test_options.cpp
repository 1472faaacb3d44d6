// The Options dialog: what it shows of the settings, what OK, Cancel and the handlers that
// write at once leave in them, the language list, the preview and its timer, and that the
// shipped language files reach the dialog's texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <memory>

#include "app/Commands.h"
#include "app/FormMain.h"
#include "app/FormOptions.h"
#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "app/Links.h"
#include "app/Settings.h"
#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "lang/LngFile.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "view/ImgView.h"
#include "platform/Properties.h"
#include "platform/RadioGroup.h"
#include "tests/support/LangSupport.h"
#include "tests/support/TestSupport.h"

using namespace lnv;

namespace {

// Every settings variable that the dialog shows or changes.
struct TSettings {
  // The order of the fields is a contract: Current() and the brace lists of kDefaults, flipped and
  // reverse fill them by position. Swapping two fields of the same type still compiles and
  // silently exchanges their values.
  bool Repeat, Forward, Revers, Random;
  // Duration, like ShowDelay below, is in milliseconds, while the dialog's spin boxes show
  // seconds: 4.5 in the box is 4500 here.
  int32_t Effect, Duration;
  bool Timed;
  int32_t ShowDelay;
  bool Reduce, Enlarge;
  int32_t BackgroundColor, BackgroundColor2;
  bool BackgroundImage;
  int32_t BackgroundImageMode;
  QString BackgroundImageFile, Language;
  bool EnableTransition, ShowThePromptBar;
  int32_t WindowState;

  // Takes a snapshot of the globals. The lnv:: prefix is needed because the members have the same
  // names and would hide them.
  static TSettings Current() {
    return {lnv::Repeat,          lnv::Forward,          lnv::Revers,          lnv::Random,
            lnv::Effect,          lnv::Duration,         lnv::Timed,           lnv::ShowDelay,
            lnv::Reduce,          lnv::Enlarge,          lnv::BackgroundColor, lnv::BackgroundColor2,
            lnv::BackgroundImage, lnv::BackgroundImageMode, lnv::BackgroundImageFile, lnv::Language,
            lnv::EnableTransition, lnv::ShowThePromptBar, lnv::WindowState};
  }
  // Writes all the fields back to the globals, the reverse of Current(). A new field must be added
  // in both, or a value changed by one test would leak into the next.
  void Store() const {
    lnv::Repeat = Repeat;
    lnv::Forward = Forward;
    lnv::Revers = Revers;
    lnv::Random = Random;
    lnv::Effect = Effect;
    lnv::Duration = Duration;
    lnv::Timed = Timed;
    lnv::ShowDelay = ShowDelay;
    lnv::Reduce = Reduce;
    lnv::Enlarge = Enlarge;
    lnv::BackgroundColor = BackgroundColor;
    lnv::BackgroundColor2 = BackgroundColor2;
    lnv::BackgroundImage = BackgroundImage;
    lnv::BackgroundImageMode = BackgroundImageMode;
    lnv::BackgroundImageFile = BackgroundImageFile;
    lnv::Language = Language;
    lnv::EnableTransition = EnableTransition;
    lnv::ShowThePromptBar = ShowThePromptBar;
    lnv::WindowState = WindowState;
  }
  // The defaulted comparison takes in a new field by itself, so one EXPECT_EQ also proves that the
  // settings a test did not touch have kept their values.
  bool operator==(const TSettings&) const = default;
};

// GoogleTest finds this by argument lookup and uses it when a comparison of two TSettings fails.
// std::hex stays in force on the stream, so std::dec has to follow the colors or the numbers after
// them would print in hexadecimal.
void PrintTo(const TSettings& s, std::ostream* os) {
  *os << "{Repeat " << s.Repeat << ", Forward " << s.Forward << ", Revers " << s.Revers << ", Random " << s.Random
      << ", Effect " << s.Effect << ", Duration " << s.Duration << ", Timed " << s.Timed << ", ShowDelay "
      << s.ShowDelay << ", Reduce " << s.Reduce << ", Enlarge " << s.Enlarge << ", Colors " << std::hex
      << s.BackgroundColor << "/" << s.BackgroundColor2 << std::dec << ", Image " << s.BackgroundImage << ", Mode "
      << s.BackgroundImageMode << ", File " << s.BackgroundImageFile.toStdString() << ", Language "
      << s.Language.toStdString() << ", Enable " << s.EnableTransition << ", Prompt " << s.ShowThePromptBar
      << ", WindowState " << s.WindowState << "}";
}

// The state that SetUp stores before each test, and the base from which tests build what they
// expect. Exactly one of Forward, Revers and Random is true, as the three stand for one choice of
// radio buttons.
const TSettings kDefaults{true,  true,  false, false, 0,  1000,   false, 3000, true, false,
                          0xFFDFBF, 0xFF8000, false, 0, "/pictures/back4.jpg", "English.lng", true, true, 0};

// Gives each test a program folder of its own, known settings and hooks in place of the real
// dialogs and the browser, and puts the process-wide state back afterwards.
class OptionsTest : public ::testing::Test {
 protected:
  // The program file is only named, not created. What counts is its folder: the dialog lists the
  // .lng files found there, so a test decides the language list by writing files into it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = dir.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(program));
    ProgramFileOverride = program + "/lanternova";
    // Tests close dialogs again and again. Without this, closing the last window would ask the
    // application to quit and could end an event loop that a test is running.
    QApplication::setQuitOnLastWindowClosed(false);
    lnvtest::RecordBoxes(boxes);
    SetLinkOpenerForTesting([this](const QUrl& url) { opened << url; });
    // By default an opened color or file dialog is a failure. A test that expects one sets its own
    // hook over this, and returning false stands for a cancelled dialog.
    TColorDialog::SetExecuteHookForTesting([](TColor&) -> bool { ADD_FAILURE() << "colour dialog opened"; return false; });
    TOpenPictureDialog::SetExecuteHookForTesting([](QString&, const QString&) -> bool {
      ADD_FAILURE() << "file dialog opened";
      return false;
    });
    // The snapshot has to come before the defaults are stored, otherwise TearDown would restore
    // the defaults instead of what was there before.
    saved = TSettings::Current();
    kDefaults.Store();
  }
  // The hooks must go here because they capture the fixture or local variables of the test by
  // reference, and those do not outlive it.
  void TearDown() override {
    saved.Store();
    SetDialogHookForTesting({});
    SetLinkOpenerForTesting({});
    TColorDialog::SetExecuteHookForTesting({});
    TOpenPictureDialog::SetExecuteHookForTesting({});
    ProgramFileOverride.clear();
  }
  // Opens the dialog as the Options command does, without a modal loop.
  std::unique_ptr<TFormOptions> Open() {
    // The dialog reads the settings when it is shown, not when it is built, so a test must set its
    // variables before calling this. The caller owns the dialog, and show() returns at once, which
    // leaves the test free to work the controls.
    auto dlg = std::make_unique<TFormOptions>();
    dlg->show();
    return dlg;
  }
  // Sends a set of settings through the dialog and returns what OK left in the globals. It uses
  // EXPECT and not ASSERT because the fatal macros only work in functions that return void.
  TSettings ShowAndOk(const TSettings& s) {
    s.Store();
    auto dlg = Open();
    dlg->BtnOk->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    return TSettings::Current();
  }

  QTemporaryDir dir;
  QString program;
  QStringList boxes;
  // The addresses that the dialog asked to open, in order. The hook only collects them, so no
  // browser starts.
  QList<QUrl> opened;
  TSettings saved{};
};

// ---- layout ---------------------------------------------------------------------------------

TEST_F(OptionsTest, LayoutListsAndFirstTab) {
  auto dlg = Open();
  EXPECT_EQ(dlg->windowTitle(), "Options");
  EXPECT_EQ(dlg->PageControl1->currentWidget(), dlg->TabSlideShow);
  EXPECT_EQ(dlg->PageControl1->tabText(0), "Slide Show");
  EXPECT_EQ(dlg->PageControl1->tabText(1), "Appearance");
  // One RANDOM item and effects 1 to 100. The number in each text equals its index, which is why
  // the index can be stored as the setting directly.
  ASSERT_EQ(dlg->Effect->count(), 101);
  EXPECT_EQ(dlg->Effect->itemText(0), "0 - RANDOM");
  EXPECT_EQ(dlg->Effect->itemText(1), "1 - Cross Fade");
  EXPECT_EQ(dlg->Effect->itemText(100), "100 - Shredded from Top and Right");
  EXPECT_EQ(dlg->GroupChange->Items(), QStringList({"Manually (control with keyboard or mouse)", "Automatically after"}));
  EXPECT_EQ(dlg->RadioGroupMode->Items(), QStringList({"Tiled", "Stretched", "Normal"}));
  EXPECT_EQ(dlg->RadioGroupMode->Columns(), 3);
  EXPECT_TRUE(dlg->Edit2->isReadOnly());
  for (QDoubleSpinBox* spin : {dlg->Edit1, dlg->EditDuration}) {
    // One decimal and a step of 0.1 mean that the dialog can express times only in steps of 100
    // ms.
    EXPECT_EQ(spin->decimals(), 1);
    EXPECT_EQ(spin->minimum(), 0.0);
    EXPECT_EQ(spin->maximum(), 1000.0);
    EXPECT_DOUBLE_EQ(spin->singleStep(), 0.1);
  }
  EXPECT_TRUE(dlg->BtnOk->isDefault());
  EXPECT_TRUE(dlg->Timer1->isActive());
  // The first interval is 1000 although ShowDelay is 3000: the delay in the edit field takes
  // effect only at a tick.
  EXPECT_EQ(dlg->Timer1->interval(), 1000);
  // The built-in pictures.
  EXPECT_EQ(LoadBitmapResource("PHOTO_1").size(), QSize(185, 209));
  // Being square is what sets this picture apart from PHOTO_1; the preview tests tell the two by
  // it.
  EXPECT_EQ(LoadBitmapResource("PHOTO_2").size(), QSize(228, 228));
  EXPECT_TRUE(LoadBitmapResource("PHOTO_3").isNull());
}

TEST_F(OptionsTest, LanguageListHoldsEnglishOnceAndFirst) {
  // English.lng is on disk as well as being offered without a file, yet must be listed once. The
  // file english.lng is another name and keeps its own item; it sorts after Zeta.lng because the
  // order is by character code, with capitals first.
  for (const char* name : {"German.lng", "English.lng", "english.lng", "Zeta.lng", "notes.txt"})
    lnvtest::WriteBytes(program + '/' + name, lnvtest::Utf16LE("[Messages]\r\n"));
  QDir().mkpath(program + "/Folder.lng");  // a folder is no language file
  auto dlg = Open();
  QStringList items;
  for (int i = 0; i < dlg->BoxLang->count(); ++i) items << dlg->BoxLang->itemText(i);
  EXPECT_EQ(items, QStringList({"English.lng", "German.lng", "Zeta.lng", "english.lng"}));
}

TEST_F(OptionsTest, LanguageIsChosenWithoutRegardToCaseAndNoneWhenNotListed) {
  lnvtest::WriteBytes(program + "/German.lng", lnvtest::Utf16LE("[Messages]\r\n"));
  // Only German.lng is written, so index 0 is the English item that needs no file. OK stores the
  // text of the chosen item: GERMAN.LNG finds item 1 and comes back as German.lng, and with no
  // item chosen (-1) the setting becomes empty.
  const struct {
    const char* language;
    int index;
    const char* stored;
  } cases[] = {
      {"German.lng", 1, "German.lng"},
      {"GERMAN.LNG", 1, "German.lng"},
      {"English.lng", 0, "English.lng"},
      {"Klingon.lng", -1, ""},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    Language = c.language;
    auto dlg = Open();
    EXPECT_EQ(dlg->BoxLang->currentIndex(), c.index) << c.language;
    dlg->BtnOk->click();
    EXPECT_EQ(Language, c.stored) << c.language;
  }
}

// ---- show and OK ----------------------------------------------------------------------------

TEST_F(OptionsTest, ShowThenOkKeepsEverySetting) {
  // Differs from kDefaults in each field but Revers, since only one direction can be chosen. The
  // set after it covers Revers.
  const TSettings flipped{false, false, false, true, 100, 2300, true, 100, false, true, 0x123456, 0x00FF00,
                          true, 2, "/pictures/other.png", "German.lng", false, false, 2};
  // Values at the edges. A Duration of 1 ms is 0.001 s, which the box rounds to 0.0; OK turns that
  // 0 into the minimum of 1, so the value survives. A ShowDelay of 1000000 is 1000.0 s, the top of
  // the box.
  const TSettings reverse{true, false, true, false, 57, 1, false, 1000000, true, true, 0, 0xFFFFFF,
                          false, 1, "", "English.lng", true, true, 1};
  // The file must exist before the loop, because a language that is not listed would come back as
  // an empty string.
  lnvtest::WriteBytes(program + "/German.lng", lnvtest::Utf16LE("[Messages]\r\n"));
  for (const TSettings& s : {kDefaults, flipped, reverse}) EXPECT_EQ(ShowAndOk(s), s);
}

TEST_F(OptionsTest, OkCopiesEachControlIntoItsSetting) {
  lnvtest::WriteBytes(program + "/German.lng", lnvtest::Utf16LE("[Messages]\r\n"));
  const struct {
    const char* what;
    // The edit works one control, and expect then makes the matching change to a copy of the
    // defaults. Some edits reach further than their own setting: choosing Reverse or Random also
    // clears Forward, and entering a file name also switches to the picture background.
    std::function<void(TFormOptions&)> edit;
    std::function<void(TSettings&)> expect;
  } cases[] = {
      {"automatic change", [](TFormOptions& d) { d.GroupChange->SetItemIndex(1); }, [](TSettings& s) { s.Timed = true; }},
      {"delay", [](TFormOptions& d) { d.Edit1->setValue(4.5); }, [](TSettings& s) { s.ShowDelay = 4500; }},
      {"reverse", [](TFormOptions& d) { d.Reverse->setChecked(true); },
       [](TSettings& s) { s.Forward = false, s.Revers = true; }},
      {"random", [](TFormOptions& d) { d.Random->setChecked(true); },
       [](TSettings& s) { s.Forward = false, s.Random = true; }},
      {"repeat", [](TFormOptions& d) { d.Repeat->setChecked(false); }, [](TSettings& s) { s.Repeat = false; }},
      {"effect", [](TFormOptions& d) { d.Effect->setCurrentIndex(7); }, [](TSettings& s) { s.Effect = 7; }},
      {"duration", [](TFormOptions& d) { d.EditDuration->setValue(0.1); }, [](TSettings& s) { s.Duration = 100; }},
      {"reduce", [](TFormOptions& d) { d.Reduce->setChecked(false); }, [](TSettings& s) { s.Reduce = false; }},
      {"enlarge", [](TFormOptions& d) { d.Enlarge->setChecked(true); }, [](TSettings& s) { s.Enlarge = true; }},
      {"picture background", [](TFormOptions& d) { d.RadioButtonImage->setChecked(true); },
       [](TSettings& s) { s.BackgroundImage = true; }},
      {"mode", [](TFormOptions& d) { d.RadioGroupMode->SetItemIndex(2); },
       [](TSettings& s) { s.BackgroundImageMode = 2; }},
      {"file", [](TFormOptions& d) { d.FilenameEdit1->setText("/p/x.png"); },
       [](TSettings& s) { s.BackgroundImageFile = "/p/x.png", s.BackgroundImage = true; }},
      {"language", [](TFormOptions& d) { d.BoxLang->setCurrentIndex(1); }, [](TSettings& s) { s.Language = "German.lng"; }},
      {"status bar", [](TFormOptions& d) { d.CheckBoxPrompt->setChecked(false); },
       [](TSettings& s) { s.ShowThePromptBar = false; }},
      {"window state", [](TFormOptions& d) { d.ComboWindowState->setCurrentIndex(2); },
       [](TSettings& s) { s.WindowState = 2; }},
      {"transitions off", [](TFormOptions& d) { d.CheckTrans->setChecked(false); },
       [](TSettings& s) { s.EnableTransition = false; }},
  };
  for (const auto& c : cases) {
    // OK in the previous round has changed the globals, so each case starts again from the
    // defaults.
    kDefaults.Store();
    auto dlg = Open();
    c.edit(*dlg);
    dlg->BtnOk->click();
    TSettings want = kDefaults;
    c.expect(want);
    EXPECT_EQ(TSettings::Current(), want) << c.what;
  }
}

TEST_F(OptionsTest, SecondsBecomeMillisecondsWithTheirGuards) {
  // Neither 2.3 nor 0.1 has an exact binary form, so these cases would catch a conversion that
  // cuts 2299.99 down to 2299. The defaults are not restored between rounds, as each round sets
  // both boxes itself.
  const struct {
    double delay, duration;
    int32_t showDelay, storedDuration;
  } cases[] = {
      {0.0, 0.0, 0, 1},  // a duration is never 0; a delay may be
      {2.3, 2.3, 2300, 2300},
      {0.1, 0.1, 100, 100},
      {1000.0, 999.9, 1000000, 999900},
  };
  for (const auto& c : cases) {
    auto dlg = Open();
    dlg->Edit1->setValue(c.delay);
    dlg->EditDuration->setValue(c.duration);
    dlg->BtnOk->click();
    EXPECT_EQ(ShowDelay, c.showDelay) << c.delay;
    EXPECT_EQ(Duration, c.storedDuration) << c.duration;
  }
}

TEST_F(OptionsTest, EffectThatNoItemCarriesShowsRandom) {
  // One value far above the list, one below it, and 101, the first past the last index of 100. OK
  // then writes the 0 on show over the stored number.
  for (int32_t stored : {150, -3, 101}) {
    Effect = stored;
    auto dlg = Open();
    EXPECT_EQ(dlg->Effect->currentIndex(), 0) << stored;
    EXPECT_EQ(dlg->Effect->currentText(), "0 - RANDOM");
    dlg->BtnOk->click();
    EXPECT_EQ(Effect, 0);
  }
  // The highest valid effect must not be caught by the same guard. The temporary dialog lives
  // until the end of the statement below.
  Effect = 100;
  EXPECT_EQ(Open()->Effect->currentIndex(), 100);
}

TEST_F(OptionsTest, CancelKeepsOnlyTheImmediateWrites) {
  TColor offered = 0;
  // Keeps the color that the dialog passes in, then answers with another one as if the user had
  // confirmed it.
  TColorDialog::SetExecuteHookForTesting([&](TColor& c) {
    offered = c;
    c = 0x0000FF;
    return true;
  });
  QString presetName, filter;
  TOpenPictureDialog::SetExecuteHookForTesting([&](QString& name, const QString& f) {
    presetName = name;
    filter = f;
    return false;  // the user cancels the file dialog
  });
  auto dlg = Open();
  // These three edits wait for OK, so Cancel must drop them.
  dlg->Repeat->setChecked(false);
  dlg->Edit1->setValue(9);
  dlg->Effect->setCurrentIndex(3);
  dlg->ButtonColorClick();
  EXPECT_EQ(offered, TColor(0xFFDFBF));
  // The new color reaches the panel only. The final comparison shows that BackgroundColor itself
  // has kept its old value.
  EXPECT_EQ(dlg->PanelColor->Color(), 0x0000FF);
  EXPECT_TRUE(dlg->RadioButtonColor->isChecked());
  // This handler writes EnableTransition at once, and Cancel does not take it back.
  dlg->CheckTrans->setChecked(false);
  EXPECT_FALSE(dlg->Effect->isEnabled());
  dlg->FilenameEdit1ButtonClick();
  EXPECT_EQ(presetName, "/pictures/back4.jpg");
  EXPECT_TRUE(filter.startsWith("All (")) << filter.toStdString();
  EXPECT_TRUE(filter.contains("*.jpg")) << filter.toStdString();
  // Typing a name writes the file name and turns the picture background on at once, undoing the
  // choice of the color background made above.
  dlg->FilenameEdit1->setText("/typed/by/hand.jpg");
  EXPECT_TRUE(dlg->RadioButtonImage->isChecked());
  dlg->BtnCancel->click();
  EXPECT_EQ(dlg->result(), QDialog::Rejected);

  // Three settings were written by handlers before Cancel. All the others must still equal the
  // defaults, including the repeat, delay, effect and color that were edited.
  TSettings want = kDefaults;
  want.EnableTransition = false;
  want.BackgroundImage = true;
  want.BackgroundImageFile = "/typed/by/hand.jpg";
  EXPECT_EQ(TSettings::Current(), want);
}

TEST_F(OptionsTest, ColourDialogAndBrowseButton) {
  bool confirm = false;
  // The color is written even when the answer is false. That proves that the dialog looks at the
  // answer and ignores the value after a cancel. The flag is captured by reference, so the test
  // can switch the answer later.
  TColorDialog::SetExecuteHookForTesting([&](TColor& c) {
    c = 0x112233;
    return confirm;
  });
  BackgroundImage = true;
  auto dlg = Open();
  ASSERT_TRUE(dlg->RadioButtonImage->isChecked());
  dlg->ButtonColor2Click();  // cancelled: nothing changes
  EXPECT_EQ(dlg->PanelColor2->Color(), TColor(0xFF8000));
  EXPECT_TRUE(dlg->RadioButtonImage->isChecked());
  confirm = true;
  emit dlg->PanelColor2->Click();  // the swatch is a second way to the same dialog
  EXPECT_EQ(dlg->PanelColor2->Color(), 0x112233);
  EXPECT_TRUE(dlg->RadioButtonColor->isChecked());
  EXPECT_FALSE(dlg->RadioButtonImage->isChecked());
  EXPECT_EQ(BackgroundColor2, TColor(0xFF8000)) << "colours change only at OK";

  TOpenPictureDialog::SetExecuteHookForTesting([](QString& name, const QString&) {
    name = "/chosen/picture.png";
    return true;
  });
  // Cleared by hand so that the true checked below can only come from the browse handler.
  BackgroundImage = false;
  dlg->FilenameEdit1ButtonClick();
  EXPECT_TRUE(BackgroundImage);
  EXPECT_EQ(BackgroundImageFile, "/chosen/picture.png");
  EXPECT_EQ(dlg->FilenameEdit1->text(), "/chosen/picture.png");
  dlg->BtnOk->click();
  EXPECT_EQ(BackgroundColor2, 0x112233);
  EXPECT_TRUE(BackgroundImage) << "the file chosen after the colour wins";
}

TEST_F(OptionsTest, BackgroundFilterOffersWhatTheLoaderReads) {
  auto dlg = Open();
  // The filter is a list of items separated by two semicolons. The first joins all the extensions,
  // and each of the others stands for one format.
  const QStringList items = dlg->FilenameEdit1Dialog->Filter.split(";;");
  ASSERT_GT(items.size(), 1);
  ASSERT_TRUE(items[0].startsWith("All ("));
  // The extensions of one item: what stands in its parentheses.
  auto extensions = [](const QString& item) {
    // Takes what follows the last opening parenthesis and drops the closing one: from "X (*.a
    // *.b)" it leaves "*.a *.b", which gives the list a, b.
    const QString inside = item.mid(item.lastIndexOf('(') + 1).chopped(1);
    QStringList exts;
    for (const QString& p : inside.split(' ')) {
      EXPECT_TRUE(p.startsWith("*.")) << p.toStdString();
      exts << p.mid(2);
    }
    return exts;
  };
  const QStringList all = extensions(items[0]);
  QStringList each;
  for (qsizetype i = 1; i < items.size(); ++i) {
    const QStringList exts = extensions(items[i]);
    // One item a format.
    for (const QString& e : exts)
      EXPECT_EQ(FormatFromExtension("a." + e), FormatFromExtension("a." + exts[0])) << items[i].toStdString();
    each << exts;
  }
  // Lists compare in order, so the first item must be the others strung together, with nothing
  // missing, added or doubled.
  EXPECT_EQ(each, all);
  // Checked both ways: what the filter offers is a known format, and each extension in the table
  // of formats is offered.
  for (const QString& e : all) EXPECT_TRUE(IsKnownFormat("a." + e)) << e.toStdString();
  for (const TFormatExtension& e : FormatExtensions()) EXPECT_TRUE(all.contains(e.Extension)) << e.Extension;
  for (const char* e : {"webp", "xpm", "icns", "svg", "wbmp"}) EXPECT_FALSE(all.contains(e)) << e;
}

TEST_F(OptionsTest, OkGivesTheMainViewItsColours) {
  QTemporaryDir store;
  // Redirected before the main form exists and reset only after its block has ended, so that
  // whatever the form reads or writes as it is built and destroyed stays in the temporary folder.
  SetSettingsFileForTesting(store.filePath("Lanternova.reg"));
  ParamList.clear();
  {
    TFormMain main;
    TColorDialog::SetExecuteHookForTesting([](TColor& c) {
      c = 0x00FF00;
      return true;
    });
    // Stored again because building the main form may have changed the settings.
    kDefaults.Store();
    // A picture is on view while the disabled button shows that there is no list. In this state OK
    // clears the view.
    main.ImgView1->SetBitmap(LoadBitmapResource("PHOTO_1"));
    ASSERT_FALSE(main.ButtonRight->isEnabled());
    auto dlg = Open();
    dlg->ButtonColorClick();
    dlg->BtnOk->click();
    EXPECT_EQ(main.ImgView1->Background(), 0x00FF00);
    EXPECT_EQ(main.ImgView1->GradientEndColor(), TColor(0xFF8000));
    EXPECT_FALSE(main.ImgView1->HasPicture()) << "no list yet: the view is cleared to show the background";

    // With the slide buttons enabled the same OK must leave the picture alone.
    main.EnableSlideButtons();
    main.ImgView1->SetBitmap(LoadBitmapResource("PHOTO_1"));
    Open()->BtnOk->click();
    EXPECT_TRUE(main.ImgView1->HasPicture());
  }
  SetSettingsFileForTesting(QString());
}

TEST_F(OptionsTest, HelpAndLanguageLink) {
  auto dlg = Open();
  // The program folder is an empty temporary one here, so there is no page to find.
  dlg->BtnHelp->click();
  EXPECT_TRUE(opened.isEmpty()) << "no help page, nothing opened";
  // The page that the build puts beside the program, at its part on this dialog.
  ProgramFileOverride = lnvtest::programDir() + "/lanternova";
  dlg->BtnHelp->click();
  dlg->Label6Click();
  ASSERT_EQ(opened.size(), 2);
  QUrl help = QUrl::fromLocalFile(lnvtest::programDir() + "/lanternova.html");
  help.setFragment("options");
  EXPECT_EQ(opened[0], help);
  // toLocalFile() gives the path without the fragment, so the page itself is read and searched for
  // the anchor that the link names.
  EXPECT_TRUE(lnvtest::ReadBytes(help.toLocalFile()).contains("id=\"options\"")) << "the page has that part";
  EXPECT_TRUE(opened[1].toString().endsWith("/language.htm?clickfrom=lanternova_" + VersionText))
      << opened[1].toString().toStdString();
  EXPECT_EQ(opened[1].scheme(), "https");
}

// A background picture that cannot be read is said under its name while the picture
// background is chosen; the colour background has nothing to say about it.
TEST_F(OptionsTest, APictureThatCannotBeReadIsSaidUnderItsName) {
  const QString good = dir.filePath("good.png");
  ASSERT_TRUE(lnvtest::Flat(8, 6, qRgb(0, 0, 255)).save(good));
  BackgroundImage = true;
  BackgroundImageFile = lnvtest::dataDir() + "/broken/garbage.png";
  auto dlg = Open();
  QLabel* note = dlg->LabelImageNote;
  // Waits until the note is shown or hidden as asked, running the event loop meanwhile, for at
  // most 60 seconds. isHidden() looks at the label's own flag, so it also works while the label's
  // tab is not in front, where isVisible() would be false.
  const auto said = [&](bool shown) {
    return QTest::qWaitFor([&] { return note->isHidden() != shown; }, 60000);
  };
  ASSERT_TRUE(said(true));
  // Only the start and the end are fixed; the reason between the parentheses is left open.
  EXPECT_TRUE(note->text().startsWith("The picture cannot be read (")) << note->text().toStdString();
  EXPECT_TRUE(note->text().endsWith("): the background keeps its colors.")) << note->text().toStdString();

  // No waiting here: the note must go, and with the picture background come back, within the click
  // itself.
  dlg->RadioButtonColor->click();
  EXPECT_TRUE(note->isHidden());
  EXPECT_TRUE(note->text().isEmpty());
  dlg->RadioButtonImage->click();
  EXPECT_FALSE(note->isHidden());

  dlg->FilenameEdit1->setText(good);
  ASSERT_TRUE(said(false));
  // A file that does not exist gets the same note as one that cannot be decoded, and neither
  // brings up a message box.
  dlg->FilenameEdit1->setText(dir.filePath("gone.png"));
  ASSERT_TRUE(said(true));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// ---- preview --------------------------------------------------------------------------------

TEST_F(OptionsTest, PreviewAlternatesThePicturesThroughTheChosenEffect) {
  Effect = 5;
  auto dlg = Open();
  TImgView* view = dlg->ImgView1;
  ASSERT_GT(view->ClientWidth(), 0);
  // PHOTO_2 is square, PHOTO_1 taller than wide; both come at the view's width.
  auto showsPhoto2 = [&] { return view->Bitmap().width() == view->Bitmap().height(); };
  EXPECT_TRUE(showsPhoto2()) << "the first preview shows PHOTO_2";
  EXPECT_EQ(view->Bitmap().width(), view->ClientWidth());
  EXPECT_EQ(dlg->Preview1->title(), "Preview: 5");
  EXPECT_TRUE(view->TransitionRunning());
  // Called directly, so that the test steps through the pictures without depending on the timer.
  dlg->NextSlide();
  EXPECT_FALSE(showsPhoto2());
  EXPECT_EQ(view->Bitmap().width(), view->ClientWidth());
  // The height in proportion, rounded to the nearest pixel by adding 92, half of 185, before the
  // division. At a width of 100 it is (20900 + 92) / 185 = 113, where plain integer division would
  // give 112.
  EXPECT_EQ(view->Bitmap().height(), (209 * view->ClientWidth() + 92) / 185);
  // Changing the effect also moves on to the next picture.
  dlg->EffectChange();
  EXPECT_TRUE(showsPhoto2());

  // A new dialog starts with PHOTO_2 again.
  dlg.reset();
  dlg = Open();
  EXPECT_TRUE(dlg->ImgView1->Bitmap().width() == dlg->ImgView1->Bitmap().height());
}

TEST_F(OptionsTest, PreviewWithEffectsOffShowsNone) {
  EnableTransition = false;
  auto dlg = Open();
  EXPECT_EQ(dlg->Preview1->title(), "Preview: None");
  EXPECT_FALSE(dlg->Effect->isEnabled());
  EXPECT_FALSE(dlg->ImgView1->TransitionRunning());
  const int firstHeight = dlg->ImgView1->Bitmap().height();
  dlg->NextSlide();
  // Both pictures have the width of the view, so a different height means a different picture.
  EXPECT_NE(dlg->ImgView1->Bitmap().height(), firstHeight) << "the pictures still alternate";
  EXPECT_FALSE(dlg->ImgView1->TransitionRunning());
  dlg->CheckTrans->setChecked(true);
  EXPECT_TRUE(EnableTransition);
  dlg->NextSlide();
  EXPECT_NE(dlg->Preview1->title(), "Preview: None");
}

TEST_F(OptionsTest, RandomPreviewDrawsFromZeroToNinetyNine) {
  // A fixed seed makes the draws repeatable, so the spread checked at the end does not vary from
  // run to run.
  std::srand(7);
  auto dlg = Open();
  ASSERT_EQ(dlg->Effect->currentIndex(), 0);
  // Both start outside the possible range, so the first draw replaces them.
  int low = 1000, high = -1;
  for (int i = 0; i < 300; ++i) {
    dlg->NextSlide();
    const QString title = dlg->Preview1->title();
    ASSERT_TRUE(title.startsWith("Preview: ")) << title.toStdString();
    bool ok = false;
    // "Preview: " is 9 characters long; what follows must be the number alone.
    const int n = title.mid(9).toInt(&ok);
    ASSERT_TRUE(ok) << title.toStdString();
    ASSERT_GE(n, 0);
    // The upper end is 99 and not 100, although the list goes to 100.
    ASSERT_LE(n, 99);
    EXPECT_EQ(dlg->ImgView1->TransitionRunning(), n != 0) << "0 draws no effect";
    low = std::min(low, n);
    high = std::max(high, n);
  }
  // Shows that the draws reach both ends of the range. With even draws, the chance that 300 of
  // them all miss the lowest five numbers is about 0.95 to the power of 300, or 2 in ten million.
  EXPECT_LT(low, 5);
  EXPECT_GT(high, 94);
}

TEST_F(OptionsTest, PreviewTimerReplaysAtTheTypedDelayWithAFloor) {
  auto dlg = Open();
  EXPECT_EQ(dlg->Timer1->interval(), 1000);
  dlg->Edit1->setValue(2.5);
  // The tick carries the typed delay into the timer, 2.5 s becoming 2500, and shows the next
  // picture.
  dlg->Timer1Timer();
  EXPECT_EQ(dlg->Timer1->interval(), 2500);
  EXPECT_TRUE(dlg->ImgView1->Bitmap().width() != dlg->ImgView1->Bitmap().height()) << "the tick showed PHOTO_1";
  // Without a floor, an interval of 0 would make the timer fire whenever the event loop is idle.
  // The floor is for the preview only and does not touch the setting.
  dlg->Edit1->setValue(0);
  dlg->Timer1Timer();
  EXPECT_EQ(dlg->Timer1->interval(), kMinShowDelay);
  EXPECT_TRUE(dlg->Timer1->isActive());
  dlg->BtnOk->click();
  EXPECT_EQ(ShowDelay, 0) << "the setting keeps what was typed";
}

TEST_F(OptionsTest, PreviewTimerFiresInTheEventLoop) {
  auto dlg = Open();
  dlg->Edit1->setValue(0.2);
  dlg->Effect->setCurrentIndex(1);
  QEventLoop loop;
  int ticks = 0;
  // The loop is the context object, so the connection ends with it and the lambda cannot run once
  // the variables it refers to are gone.
  QObject::connect(dlg->Timer1, &QTimer::timeout, &loop, [&] {
    // Two ticks are needed: the first still comes after the initial 1000 ms and sets the interval
    // to 200, the second comes at the new pace.
    if (++ticks == 2) loop.quit();
  });
  // Ends the wait if the timer does not fire, so that the test fails on the count instead of
  // hanging.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(dlg->Timer1->interval(), 200);
  EXPECT_EQ(dlg->Preview1->title(), "Preview: 1");
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// ---- languages ------------------------------------------------------------------------------

TEST_F(OptionsTest, ShippedLanguageFilesReachTheDialog) {
  TLngIniFile en;
  ASSERT_TRUE(en.LoadFromFile(lnvtest::resourceFile("English.lng")));
  auto dlg = std::make_unique<TFormOptions>();
  for (const QString& key : en.ReadSection("Translations")) {
    if (!key.startsWith("FormOptions.")) continue;
    // "FormOptions.Caption" leaves "Caption", which has no dot and is a property of the dialog
    // itself. "FormOptions.TabAppear.Caption" leaves "TabAppear.Caption", a component and its
    // property. A key that names something the dialog does not have fails here.
    const QString path = TextAfterDot(key);
    QObject* c = path.count('.') ? FindComponent(dlg.get(), TextBeforeDot(path)) : dlg.get();
    ASSERT_NE(c, nullptr) << key.toStdString();
    EXPECT_TRUE(GetPropInfo(c, path.count('.') ? TextAfterDot(path) : path)) << key.toStdString();
  }

  ASSERT_TRUE(QFile::copy(lnvtest::resourceFile("German.lng"), program + "/German.lng"));
  // A copied file takes over the permissions of its source, which may be read-only.
  QFile::setPermissions(program + "/German.lng", QFile::ReadOwner | QFile::WriteOwner);
  TLangChanger lang;
  lang.SetLangFile(program + "/German.lng");
  // Set after the dialog was built and before it is shown, which is early enough for the controls
  // to pick them up.
  Timed = true;
  WindowState = 2;
  // Translating replaces the texts of the items before the settings are shown, so the choices
  // checked below must land on the translated items.
  lang.TranslateForm(dlg.get());
  dlg->show();
  EXPECT_EQ(dlg->windowTitle(), "Optionen");
  EXPECT_EQ(dlg->BtnCancel->text(), "Abbrechen");
  EXPECT_EQ(dlg->GroupChange->Items().value(1), "Automatisch nach");
  EXPECT_EQ(dlg->GroupChange->ItemIndex(), 1);
  EXPECT_EQ(dlg->ComboWindowState->currentText(), "Maximiert");
  EXPECT_EQ(dlg->findChild<QGroupBox*>("GroupBoxSequence")->title(), u"Reihenfolge"_qs);
  EXPECT_EQ(dlg->Edit2->text(), "Sekunde(n)");
}

TEST_F(OptionsTest, ExportWritesTheLayoutTextsNotTheUsersPaths) {
  // Words that are easy to find, and that must not end up in the template for translators.
  BackgroundImageFile = "/home/someone/secret/holiday.jpg";
  Language = "Private.lng";
  TLangChanger lang;
  {
    // As the Get Language command does: created, exported, freed, never shown.
    TFormOptions dlg;
    lang.SaveProperties(&dlg, SaveKind(skStringProperties));
  }
  TLngIniFile ini;
  ASSERT_TRUE(ini.LoadFromFile(TemplateFileName()));
  const QByteArray bytes = lnvtest::ReadBytes(TemplateFileName());
  // The raw bytes are searched, so the words would be found under whatever key they stood. They
  // must be encoded like the file to match.
  EXPECT_FALSE(bytes.contains(lnvtest::Utf16LE("secret", false)));
  EXPECT_FALSE(bytes.contains(lnvtest::Utf16LE("Private", false)));
  EXPECT_EQ(ini.ReadString("Translations", "FormOptions.Caption", ""), "Options");
  EXPECT_EQ(ini.ReadString("Translations", "FormOptions.TabAppear.Caption", ""), "Appearance");
  EXPECT_EQ(ini.ReadString("Translations", "FormOptions.GroupChange.Caption", ""), "Slide change");
  EXPECT_EQ(ini.ReadString("Translations", "FormOptions.Edit2.Text", ""), "second(s)");
  // The text from the layout, not the path set above, because the dialog was never shown and so
  // never took over the settings.
  EXPECT_EQ(ini.ReadString("Translations", "FormOptions.FilenameEdit1.Text", ""), "None");
  EXPECT_EQ(ini.ReadString("Translations", "FormOptions.Preview1.Caption", ""), "Preview:");
  // The current text of these two lists is a choice of the user and not a text to translate, so it
  // gets no key at all.
  EXPECT_FALSE(ini.ValueExists("Translations", "FormOptions.Effect.Text"));
  EXPECT_FALSE(ini.ValueExists("Translations", "FormOptions.BoxLang.Text"));
}

}  // namespace
