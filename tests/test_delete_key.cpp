// The Delete key: it asks about the picture on screen, deletes it from the disk
// and the list, and the show goes on; the show stands still while it asks.
#include "app/FormMain.h"
#include "app/SlideShow.h"
#include "platform/Dialogs.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/ModalSupport.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace lnv;
using namespace lnvtest;

namespace {

class DeleteKey : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    // The window starts with an empty list; the show then fills it.
    form = std::make_unique<TFormMain>();
    for (const char* n : {"a b.png", "b.png", "c.png"}) files << File(n);
    PictureList = files;
    CurrentIndex = 1;
  }
  void TearDown() override {
    form.reset();
    Commands::TearDown();
  }
  void Delete() {
    form->TimerKeyTimer();
    form->FormMainKeyDown(Qt::Key_Delete, {});
  }
  std::unique_ptr<TFormMain> form;
  QStringList files;
};

TEST_F(DeleteKey, AsksThenDeletesTheShownPictureAndShowsTheNext) {
  const QString title = QStringLiteral("Lanternova " LNV_VERSION_TEXT);
  form->show();
  form->EnableSlideButtons();
  ShowSlide();
  ASSERT_TRUE(lnvtest::WaitForShow());
  answer = mrNo;
  Delete();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QStringLiteral("Are you sure you want to delete the file, ") + files[1] + QStringLiteral(" ?"));
  EXPECT_TRUE(QFile::exists(files[1]));
  EXPECT_EQ(PictureList, files);

  // Yes: the picture that followed shows.
  answer = mrYes;
  Delete();
  EXPECT_FALSE(QFile::exists(files[1]));
  EXPECT_EQ(PictureList, (QStringList{files[0], files[2]}));
  EXPECT_EQ(CurrentIndex, 1);
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(CurrentFileName, files[2]);
  EXPECT_EQ(form->windowTitle(), title + QStringLiteral("[2/2] ") + files[2]);
  EXPECT_TRUE(QFile::exists(files[0]));

  // The last entry gone: the one before it shows.
  Delete();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(boxes.size(), 3);
  EXPECT_FALSE(QFile::exists(files[2]));
  EXPECT_EQ(PictureList, QStringList{files[0]});
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(CurrentFileName, files[0]);
  EXPECT_TRUE(form->ImgView1->HasPicture());
  EXPECT_TRUE(form->ButtonRight->isEnabled());

  // The list empty: nothing shows, and the slide items are off.
  Delete();
  EXPECT_FALSE(QFile::exists(files[0]));
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_FALSE(form->ImgView1->HasPicture());
  EXPECT_FALSE(form->ButtonRight->isEnabled());
  EXPECT_FALSE(form->ButtonFullscr->isEnabled());
  EXPECT_FALSE(ShowPending());
  // and a Delete then has nothing to act on.
  Delete();
  EXPECT_EQ(boxes.size(), 4);
}

TEST_F(DeleteKey, AFileThatStaysIsReportedAndKeepsItsEntry) {
  UseLanguage(*form, "German.lng");
  form->show();
  ShowSlide();
  ASSERT_TRUE(lnvtest::WaitForShow());
  // The picture on screen becomes a folder of its name, which cannot be removed
  // as a file, whoever runs the test.
  const QString shown = files[1];
  ASSERT_TRUE(QFile::remove(shown));
  ASSERT_TRUE(QDir().mkpath(shown + QStringLiteral("/inner")));
  answer = mrYes;
  Delete();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0], u"Soll die Datei "_qs + shown + u" wirklich gelöscht werden?"_qs);
  EXPECT_TRUE(boxes[1].startsWith(u"Die Datei konnte nicht gelöscht werden: "_qs + shown)) << boxes[1].toStdString();
  EXPECT_TRUE(QFileInfo(shown).isDir());
  EXPECT_EQ(PictureList.size(), 3);
  EXPECT_EQ(CurrentFileName, shown);

  // A list that emptied itself of missing files: the picture left on screen is
  // in no entry, and nothing is asked or touched.
  boxes.clear();
  PictureList.clear();
  CurrentIndex = 0;
  Delete();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
  EXPECT_TRUE(QFileInfo(shown).isDir());
  EXPECT_EQ(CurrentIndex, 0);
}

TEST_F(DeleteKey, APictureThatComesBehindTheQuestionWaitsAndYesRemovesOnlyTheAskedEntry) {
  form->show();
  ShowSlide();
  ASSERT_TRUE(lnvtest::WaitForShow());
  bool stoodStill = false;
  SetDialogHookForTesting([&](TDialogKind kind, const QString& text) {
    boxes << text;
    if (kind == TDialogKind::Question) {
      // The show moves on while the question is open: the picture is read, and waits.
      CurrentIndex = 2;
      ShowSlide();
      EXPECT_TRUE(lnvtest::WaitFor([&] { return !form->ImgIO1->Loading(); }));
      QCoreApplication::processEvents();
      stoodStill = CurrentFileName == files[1] && ShowPending();
    }
    return int(mrYes);
  });
  Delete();
  EXPECT_TRUE(stoodStill) << "the picture changed behind the question";
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(files[1])) << boxes[0].toStdString();
  EXPECT_FALSE(QFile::exists(files[1]));
  EXPECT_EQ(PictureList, (QStringList{files[0], files[2]}));
  EXPECT_FALSE(form->ImgIO1->Loading()) << "the picture that waited is not read again";
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(CurrentIndex, 1);
  EXPECT_EQ(CurrentFileName, files[2]);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Lanternova " LNV_VERSION_TEXT "[2/2] ") + files[2]);
}

// Answers every message box that opens, by `answer`, once it has been open
// longer than the key guard runs; counts the boxes.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::function<void(QMessageBox*)> answer) : fAnswer(std::move(answer)) {
    QObject::connect(&fPoll, &QTimer::timeout, [this] { Poll(); });
    fPoll.start(10);
  }
  QStringList texts;  // one per box, in order

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (box != fBox) {
      fBox = box;
      texts << box->text();
      fOpen.start();
    } else if (fOpen.elapsed() > 250) {
      fBox = nullptr;
      fAnswer(box);
    }
  }
  std::function<void(QMessageBox*)> fAnswer;
  QTimer fPoll;
  QPointer<QMessageBox> fBox;
  QElapsedTimer fOpen;
};

TEST_F(DeleteKey, TheTimedShowStandsStillWhileTheQuestionIsOpen) {
  SetDialogHookForTesting({});  // a real box, which blocks the window
  Repeat = true;
  Forward = true;
  Revers = false;
  Random = false;
  Timed = true;
  ShowDelay = 100;
  ShowActive(*form);
  ShowSlide();
  ASSERT_TRUE(lnvtest::WaitForShow());
  ASSERT_TRUE(form->Timer1->isActive());
  const QString title = form->windowTitle();
  const QString shown = CurrentFileName;
  bool stoodStill = false;
  BoxAnswerer boxes([&](QMessageBox* box) {
    // Many slide delays pass while the question is open.
    QTest::qWait(1000);
    stoodStill = !form->Timer1->isActive() && form->windowTitle() == title && CurrentFileName == shown;
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
  });
  form->TimerKeyTimer();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  ASSERT_TRUE(lnvtest::WaitFor([&] { return boxes.texts.size() == 1 && !QApplication::activeModalWidget(); }));
  EXPECT_TRUE(stoodStill) << "the show went on behind the question";
  EXPECT_TRUE(boxes.texts[0].contains(shown)) << boxes.texts[0].toStdString();
  EXPECT_TRUE(form->Timer1->isActive()) << "and goes on once it is answered";
  EXPECT_TRUE(lnvtest::WaitFor([&] { return CurrentFileName != shown; }));
}

// Only the Delete question holds the show: behind About and the donation dialog the
// timed show goes on, and each picture shows as it comes.
TEST_F(DeleteKey, TheTimedShowGoesOnBehindTheOtherDialogs) {
  SetModalHookForTesting({});  // real dialogs, which block the window
  Repeat = true;
  Forward = true;
  Revers = false;
  Random = false;
  Timed = true;
  ShowDelay = 100;
  ShowActive(*form);
  ShowSlide();
  ASSERT_TRUE(lnvtest::WaitForShow());
  for (QAction* item : {form->About1, form->Donate1}) {
    const QString what = item->objectName();
    const QString shown = CurrentFileName;
    bool movedOn = false, running = false;
    QString title, onScreen;
    WhenModal([&](QWidget* w) {
      movedOn = lnvtest::WaitFor([&] { return CurrentFileName != shown; });
      running = form->Timer1->isActive();
      title = form->windowTitle();
      onScreen = CurrentFileName;
      qobject_cast<QDialog*>(w)->reject();
    });
    item->trigger();
    EXPECT_TRUE(movedOn) << qPrintable(what) << ": the show stood still behind the dialog";
    EXPECT_TRUE(running) << qPrintable(what);
    EXPECT_TRUE(title.endsWith(onScreen)) << qPrintable(what) << ": " << qPrintable(title);
  }
}

TEST_F(DeleteKey, OnePressAsksOnceHoweverLongTheBoxesStayOpen) {
  SetDialogHookForTesting({});  // real boxes, open far longer than the key guard runs
  // The button on the question; the report has only its OK.
  auto click = [](QMessageBox::StandardButton b) {
    return [b](QMessageBox* box) {
      QAbstractButton* button = box->button(b) ? box->button(b) : box->button(QMessageBox::Ok);
      QTest::mouseClick(button, Qt::LeftButton);
    };
  };
  const struct {
    const char* what;
    bool stays;  // the picture becomes a folder of its name, which cannot be removed as a file
    std::function<void(QMessageBox*)> answer;
    int boxes;   // the question, and the report of a file that stays
  } cases[] = {
      {"No button", false, click(QMessageBox::No), 1},
      {"Esc", false, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 1},
      // The file goes for good: the keys that press the default button keep it.
      {"Enter", false, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 1},
      {"Space", false, [](QMessageBox*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }, 1},
      {"Yes, the file stays", true, click(QMessageBox::Yes), 2},
  };
  for (const auto& c : cases) {
    PictureList = files;
    CurrentIndex = 1;
    ShowSlide();
    ASSERT_TRUE(lnvtest::WaitForShow()) << c.what;
    if (c.stays) {
      ASSERT_TRUE(QFile::remove(files[1]));
      ASSERT_TRUE(QDir().mkpath(files[1] + QStringLiteral("/inner")));
    }
    const QString& file = files[1];
    BoxAnswerer boxes([&](QMessageBox* box) {
      // The box stays open until the key guard has run out, however slowly a loaded machine runs its timers.
      QElapsedTimer open;
      open.start();
      while (form->TimerKey->isActive() && open.elapsed() < 10000) QTest::qWait(10);
      EXPECT_FALSE(form->TimerKey->isActive()) << c.what << ": the guard has run out meanwhile";
      c.answer(box);
    });
    ShowActive(*form);
    form->TimerKeyTimer();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::qWait(400);  // another box would be open by now
    EXPECT_EQ(boxes.texts.size(), c.boxes) << c.what << ": " << boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(file)) << c.what;
    EXPECT_EQ(PictureList.size(), 3) << c.what;
  }
}

}  // namespace
