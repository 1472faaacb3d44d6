// Slide sequencing: showing an entry, the moves, the slide timer, the end of
// the list, missing and unreadable files, the effect choice and the rotation
// commands.
#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/SlideShowFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/PictureLoader.h"
#include "tests/support/ShowSupport.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace lnv;
using namespace lnvtest;

namespace {

TEST_F(SlideShow, FirstSlideWithoutEffectThenEveryChangeWithOne) {
  ThreePictures();
  EXPECT_EQ(form->prepared, 0);
  EXPECT_TRUE(form->effects.isEmpty());
  EXPECT_FALSE(FirstSlide);
  EXPECT_EQ(form->windowTitle(), Caption(1, 3, PictureList[0]));
  EXPECT_EQ(CurrentFileName, PictureList[0]);
  EXPECT_EQ(AutoFolder, PictureList[0]);
  EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(40, 20));

  Next();
  EXPECT_EQ(CurrentIndex, 1);
  EXPECT_EQ(form->prepared, 1);
  EXPECT_EQ(form->effects, QList<int>{5});
  EXPECT_EQ(form->durations, QList<int>{700});
  EXPECT_EQ(form->windowTitle(), Caption(2, 3, PictureList[1]));
  EXPECT_FALSE(FirstActivation);

  EnableTransition = false;
  Prev();
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(form->effects, (QList<int>{5, 0})) << "Enable Transition off: painted without an effect";
}

TEST_F(SlideShow, ForwardStopsAtTheEndWithoutRepeat) {
  Timed = true;
  ThreePictures();
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->Timer1->interval(), 3000);
  EXPECT_EQ(form->ButtonStart->text(), "Stop");
  EXPECT_EQ(TFormMain::ImageIndex(form->ButtonStart), 9);
  Tick();
  Tick();
  EXPECT_EQ(CurrentIndex, 2);
  Tick();
  EXPECT_EQ(CurrentIndex, 2);
  EXPECT_FALSE(Timed);
  EXPECT_FALSE(form->Timer1->isActive());
  EXPECT_EQ(form->ButtonStart->text(), "Start");
  EXPECT_EQ(TFormMain::ImageIndex(form->ButtonStart), 10);
  // Next on the last picture with the timed show off leaves it off.
  Next();
  EXPECT_FALSE(Timed);
  EXPECT_EQ(CurrentIndex, 2);
  EXPECT_EQ(form->effects.size(), 2);
  // Previous at the first picture stops the same way.
  CurrentIndex = 0;
  Prev();
  EXPECT_EQ(CurrentIndex, 0);
}

TEST_F(SlideShow, ExitAtTheEndClosesTheWindow) {
  form->show();
  ExitAtEnd = true;
  Timed = true;
  ThreePictures();
  CurrentIndex = 2;
  Tick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(Timed);
}

TEST_F(SlideShow, RepeatWrapsBothWays) {
  Repeat = true;
  ThreePictures();
  for (int i = 0; i < 3; ++i) Next();
  EXPECT_EQ(CurrentIndex, 0) << "the fourth picture is the first";
  Prev();
  EXPECT_EQ(CurrentIndex, 2) << "Previous on the first shows the last";
  EXPECT_EQ(form->windowTitle(), Caption(3, 3, PictureList[2]));
}

TEST_F(SlideShow, ReverseAndRandomTimedMoves) {
  Repeat = true;
  Forward = false;
  Revers = true;
  ThreePictures();
  Tick();
  EXPECT_EQ(CurrentIndex, 2);
  Tick();
  EXPECT_EQ(CurrentIndex, 1);

  Revers = false;
  Random = true;
  Repeat = false;
  QSet<int> seen;
  for (int i = 0; i < 60; ++i) {
    Tick();
    ASSERT_GE(CurrentIndex, 0);
    ASSERT_LT(CurrentIndex, 3);
    seen << CurrentIndex;
  }
  EXPECT_EQ(seen.size(), 3) << "random order has no end";
  EXPECT_EQ(form->effects.size(), 62);

  // A list of one shows that one again at every tick.
  PictureList = QStringList{PictureList[0]};
  const qsizetype before = form->effects.size();
  Tick();
  Tick();
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(form->effects.size(), before + 2);
}

TEST_F(SlideShow, TickIsSkippedWhileATransitionRuns) {
  Timed = true;
  ThreePictures();
  form->running = true;
  SlideDelay = 1200;
  Tick();
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(form->Timer1->interval(), 1200);
  form->running = false;
  Tick();
  EXPECT_EQ(CurrentIndex, 1);
}

TEST_F(SlideShow, MissingEntriesAreRemovedAndTheFollowingOneShown) {
  const struct {
    int count;        // pictures in the list
    int missing;      // index of the one that is gone
    int from;         // index shown before Next
    int shownIndex;   // where the show lands
    int shownPicture; // which of the original pictures that is
  } cases[] = {
      {3, 1, 0, 1, 2},  // 2 of 3 gone: 3 shown as 2 of 2
      {3, 2, 1, 0, 0},  // the last gone: the first shown
      {4, 2, 1, 2, 3},  // the next-to-last gone, the last there: the last shown
  };
  for (const auto& c : cases) {
    QStringList originals;
    for (int i = 0; i < c.count; ++i) originals << Picture(QStringLiteral("m%1.png").arg(i));
    PictureList = originals;
    CurrentIndex = c.from;
    Show();
    QFile::remove(originals[c.missing]);
    Next();
    EXPECT_EQ(PictureList.size(), c.count - 1) << c.missing;
    EXPECT_EQ(CurrentIndex, c.shownIndex) << c.missing;
    EXPECT_EQ(CurrentFileName, originals[c.shownPicture]) << c.missing;
    EXPECT_EQ(form->windowTitle(), Caption(c.shownIndex + 1, c.count - 1, originals[c.shownPicture]));
  }

  // Entries of no known picture format go the same way.
  PictureList = QStringList{dir.filePath("notes.doc"), Picture("ok.png")};
  CurrentIndex = 0;
  Show();
  EXPECT_EQ(PictureList, QStringList{dir.filePath("ok.png")});

  // A list that empties itself says so in place of a picture that is in no entry.
  form->ListSource = dir.path();
  PictureList = QStringList{dir.filePath("gone1.png"), dir.filePath("gone2.png")};
  CurrentIndex = 1;
  Show();
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_EQ(CurrentIndex, -1);
  EXPECT_EQ(form->windowTitle(), kTitle + "[0/0] " + dir.path());
  EXPECT_FALSE(form->ImgView1->HasPicture());
  EXPECT_EQ(form->ImgView1->Message(), "No pictures in " + QDir(dir.path()).dirName());
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SlideShow, IndexPastTheEndShowsTheFirstEntry) {
  ThreePictures();
  CurrentIndex = 3;  // as after Delete removed the last entry
  Show();
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(form->windowTitle(), Caption(1, 3, PictureList[0]));
  EXPECT_TRUE(boxes.isEmpty());
}

#ifdef Q_OS_UNIX
TEST_F(SlideShow, FilesThatFailTheProbeAreSkippedEachOnce) {
  Repeat = true;
  const QString good = Picture("good.png");
  // One unreadable entry is skipped in the show's order; its entry stays.
  PictureList = QStringList{Unopenable("s0.png"), good};
  CurrentIndex = 0;
  Show();
  EXPECT_EQ(CurrentIndex, 1);
  EXPECT_EQ(PictureList.size(), 2);
  EXPECT_EQ(form->windowTitle(), Caption(2, 2, good));

  // Every entry unreadable: one move tries each once, then the picture and
  // the caption on screen stay, and the program goes on.
  form->setWindowTitle("on screen");
  PictureList = QStringList{Unopenable("s1.png"), Unopenable("s2.png"), Unopenable("s3.png")};
  CurrentIndex = 2;
  Timed = true;
  Next();
  EXPECT_EQ(form->windowTitle(), "on screen");
  EXPECT_EQ(PictureList.size(), 3);
  EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(40, 20));
  Tick();  // and again at the next tick
  EXPECT_EQ(form->windowTitle(), "on screen");

  // Without Repeat the chain runs into the end of the list, where the show stops.
  Repeat = false;
  Timed = true;
  CurrentIndex = 0;
  Next();
  EXPECT_FALSE(Timed);
  EXPECT_EQ(CurrentIndex, -1) << "the picture on screen is in no entry";

  // A read-only picture is shown.
  const QString readOnly = Picture("ro.png", 30, 30);
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  PictureList = QStringList{readOnly};
  CurrentIndex = 0;
  Show();
  EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(30, 30));
  for (int fd : sockets) ::close(fd);
}

TEST_F(SlideShow, AChainThatShowsNothingLeavesTheStateOnThePictureOnScreen) {
  const QString good = Picture("good.png");
  const struct {
    const char* what;
    QStringList list;  // good.png is shown from it first
    bool repeat;
    bool entryGone;    // then good.png's entry names an unreadable file instead
    int index;         // CurrentIndex after the chain
  } cases[] = {
      {"into the end of the list", {good, Unopenable("u1.png"), Unopenable("u2.png")}, false, false, 0},
      {"into the end, the entry gone", {good, Unopenable("u3.png"), Unopenable("u4.png")}, false, true, -1},
      {"round the list, the entry gone", {Unopenable("v1.png"), good, Unopenable("v2.png")}, true, true, -1},
  };
  form->show();
  for (const auto& c : cases) {
    Repeat = c.repeat;
    PictureList = c.list;
    CurrentIndex = int(c.list.indexOf(good));
    Show();
    ASSERT_EQ(CurrentFileName, good) << c.what;
    if (c.entryGone) PictureList[CurrentIndex] = Unopenable(QStringLiteral("gone%1.png").arg(CurrentIndex));
    const QStringList list = PictureList;
    boxes.clear();
    Next();
    EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(40, 20)) << c.what << ": the picture stays";
    EXPECT_EQ(CurrentIndex, c.index) << c.what;
    EXPECT_EQ(CurrentFileName, good) << c.what << ": the picture on screen";

    // Delete asks about the picture on screen, or about nothing.
    QApplication::setActiveWindow(form.get());
    form->ImgView1->setFocus();
    form->TimerKeyTimer();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    if (c.entryGone) {
      EXPECT_TRUE(boxes.isEmpty()) << c.what << ": " << boxes.join(u'|').toStdString();
    } else {
      ASSERT_EQ(boxes.size(), 1) << c.what;
      EXPECT_TRUE(boxes[0].endsWith(good + QStringLiteral(" ?"))) << c.what << ": " << boxes[0].toStdString();
    }
    // A turn goes into the entry on screen, or nowhere.
    form->Rotate90cw_1->trigger();
    Wait();
    QStringList turned = list;
    if (c.index >= 0) turned[c.index] = SetListField(turned[c.index], 1, QStringLiteral("m90"));
    EXPECT_EQ(PictureList, turned) << c.what;
  }
  EXPECT_TRUE(QFile::exists(good));
  for (int fd : sockets) ::close(fd);
}
#endif

#ifdef Q_OS_UNIX
// Ends the test program with a message when a check has not finished in
// time: a freeze fails at once and says where, instead of holding the suite.
class TWatchdog {
 public:
  explicit TWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
      : fThread([this, what = std::move(what), limit] {
          std::unique_lock<std::mutex> lock(fMutex);
          if (!fDone.wait_for(lock, limit, [this] { return fFinished; })) {
            std::fprintf(stderr, "hung: %s\n", what.c_str());
            std::_Exit(1);
          }
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fFinished = true;
    }
    fDone.notify_all();
    fThread.join();
  }

 private:
  std::mutex fMutex;
  std::condition_variable fDone;
  bool fFinished = false;
  std::thread fThread;
};

TEST_F(SlideShow, SpecialFilesNamedLikePicturesAreSkippedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<bool(const QByteArray&)> make;
  };
  const Case cases[] = {
      {"x.jpg", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; }},
      {"z.jpg", [](const QByteArray& p) { return ::symlink("/dev/zero", p.constData()) == 0; }},
      {"s.jpg", [this](const QByteArray& p) {
         Unopenable(QDir(dir.path()).relativeFilePath(QFile::decodeName(p)));
         return ::access(p.constData(), F_OK) == 0;
       }},
      {"d.jpg", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; }},
  };
  Repeat = true;
  auto key = [this](int k) {
    form->TimerKeyTimer();  // the repeat guard of the key before is over
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form.get(), Qt::Key(k));
    Wait();
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = dir.filePath(QStringLiteral("case%1").arg(n++));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString first = Picture(QStringLiteral("case%1/a.png").arg(n - 1), 40, 20);
    const QString last = Picture(QStringLiteral("case%1/zz.png").arg(n - 1), 30, 10);
    const QString special = folder + QStringLiteral("/") + QLatin1String(c.name);
    ASSERT_TRUE(c.make(QFile::encodeName(special)));
    TWatchdog watchdog(c.name);

    // Named in the list, as a slide list can name it: the move onto it goes
    // on past it, and the next key is handled as ever.
    PictureList = QStringList{first, last, special};
    CurrentIndex = 0;
    Show();
    key(Qt::Key_Right);
    EXPECT_EQ(CurrentFileName, last);
    EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(30, 10));
    key(Qt::Key_Right);
    EXPECT_EQ(CurrentFileName, first);
    EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(40, 20));
    key(Qt::Key_Right);
    EXPECT_EQ(CurrentFileName, last);

    // The scan leaves it out, and the loader refuses it.
    PictureList.clear();
    ScanFolder(folder, PictureList);
    EXPECT_EQ(PictureList, (QStringList{first, last}));
    QString why;
    EXPECT_TRUE(LoadPicture(special, true, false, &why).isNull());
    EXPECT_FALSE(why.isEmpty());

    // Named on the command line: the show opens its folder without it.
    if (QLatin1String(c.name) == QLatin1String("x.jpg")) {
      ParamList = QStringList{special};
      form->FormActivate();
      Wait();
      ParamList.clear();
      EXPECT_EQ(PictureList, (QStringList{first, last}));
      EXPECT_EQ(CurrentFileName, first);
      key(Qt::Key_Right);
      EXPECT_EQ(CurrentFileName, last);
    }
  }
  for (int fd : sockets) ::close(fd);
}
#endif

TEST_F(SlideShow, EffectFieldChoosesTheEffect) {
  Effect = 12;
  const struct {
    const char* field;
    int effect;  // -1: random, 1..99
  } cases[] = {
      {"", 12}, {"0", -1}, {"77", 77}, {"249", 249}, {"$10", 16},
      // No effect number: the Options effect, never a number cut to a byte.
      {"300", 12}, {"256", 12}, {"250", 12}, {"-1", 12}, {"x", 12}, {"text", 12},
  };
  const QString a = Picture("a.png"), b = Picture("b.png");
  for (const auto& c : cases) {
    PictureList = QStringList{a, QStringLiteral("\"%1\",,%2").arg(b, QString::fromLatin1(c.field))};
    CurrentIndex = 0;
    Show();
    form->effects.clear();
    Next();
    ASSERT_EQ(form->effects.size(), 1) << c.field;
    if (c.effect < 0) {
      EXPECT_GE(form->effects[0], 1) << c.field;
      EXPECT_LE(form->effects[0], 99) << c.field;
    } else {
      EXPECT_EQ(form->effects[0], c.effect) << c.field;
    }
    EXPECT_EQ(CurrentEffect, form->effects[0]);
  }
  EXPECT_TRUE(boxes.isEmpty()) << "a field that is no number does not stop the show";

  Effect = 0;
  for (int i = 0; i < 200; ++i) {
    const int e = ChooseEffect(QString());
    ASSERT_GE(e, 1);
    ASSERT_LE(e, 99);
  }
}

TEST_F(SlideShow, EntryDelayRulesTheTimer) {
  Timed = true;
  const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
  PictureList = QStringList{"\"" + a + "\",,,5000", "\"" + b + "\",,,0", "\"" + c + "\",,,soon"};
  CurrentIndex = 0;
  Show();
  EXPECT_EQ(SlideDelay, 5000);
  EXPECT_EQ(form->Timer1->interval(), 5000);
  EXPECT_TRUE(form->Timer1->isActive());
  Tick();
  EXPECT_EQ(CurrentIndex, 1);
  EXPECT_EQ(form->Timer1->interval(), 3000);
  Tick();
  EXPECT_EQ(form->Timer1->interval(), 3000);

  // A timer keeps its countdown when its interval stays as it was.
  QTimer t;
  SetTimerInterval(&t, 400);
  EnableTimer(&t);
  const int id = t.timerId();
  SetTimerInterval(&t, 400);
  EnableTimer(&t);
  EXPECT_EQ(t.timerId(), id);
  // A delay of 0 or less runs at the floor instead of stopping the show.
  for (int delay : {0, -500, 40}) {
    SetTimerInterval(&t, delay);
    EnableTimer(&t);
    EXPECT_TRUE(t.isActive()) << delay;
    EXPECT_EQ(t.interval(), kMinShowDelay) << delay;
  }
}

TEST_F(SlideShow, StartStopTogglesByCaptionOrPicture) {
  ThreePictures();
  form->ButtonStartClick();
  EXPECT_TRUE(Timed);
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->ButtonStart->text(), "Stop");
  form->ButtonStart->setText("Anhalten");  // translated
  form->ButtonStartClick();
  EXPECT_FALSE(Timed);
  EXPECT_FALSE(form->Timer1->isActive());
  form->ButtonStart->setText("Beginnen");
  form->ButtonStartClick();
  EXPECT_TRUE(Timed);

  form->StartStopSlideShowClick();
  EXPECT_FALSE(Timed);
  EXPECT_FALSE(form->Timer1->isActive());
  EXPECT_EQ(TFormMain::ImageIndex(form->ButtonStart), 10);
  form->StartStopSlideShowClick();
  EXPECT_TRUE(Timed);
  EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(SlideShow, RotationIsWrittenIntoTheEntryAndAppliedOnTheNextShow) {
  // Red on the left, blue on the right: a clockwise turn puts red on top.
  QImage wide(40, 20, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) wide.setPixel(x, y, qRgb(255, 0, 0));
  const QString a = dir.filePath("wide.png"), b = Picture("b.png", 10, 10);
  ASSERT_TRUE(wide.save(a));
  PictureList = QStringList{a, b};
  CurrentIndex = 0;
  Show();
  form->Rotate90cwClick();
  Wait();
  EXPECT_EQ(PictureList[0], "\"" + a + "\",m90");
  ASSERT_EQ(form->ImgView1->Bitmap().size(), QSize(20, 40));
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(10, 2), qRgb(255, 0, 0));
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(10, 37), qRgb(0, 0, 255));
  EXPECT_TRUE(form->effects.isEmpty()) << "a turn is shown without an effect";
  EXPECT_FALSE(RotateOnly);
  EXPECT_TRUE(PendingRotation.isEmpty());
  // Turns add up, on screen and in the entry alike.
  form->Rotate90cwClick();
  Wait();
  EXPECT_EQ(PictureList[0], "\"" + a + "\",p180");
  ASSERT_EQ(form->ImgView1->Bitmap().size(), QSize(40, 20));
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(2, 10), qRgb(0, 0, 255)) << "a half turn puts blue on the left";
  // "Rotate 0" gives back the picture as it was read.
  form->Rotate0Click();
  Wait();
  ASSERT_EQ(form->ImgView1->Bitmap().size(), QSize(40, 20));
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(2, 10), qRgb(255, 0, 0));
  EXPECT_EQ(PictureList[0], "\"" + a + "\",");
  form->Rotate90ccwClick();
  Wait();
  EXPECT_EQ(PictureList[0], "\"" + a + "\",p90");
  EXPECT_EQ(GetListField(PictureList[0], 0), a);

  // Shown again from the file, the stored turn is applied.
  Repeat = true;
  Next();
  Next();
  EXPECT_EQ(CurrentIndex, 0);
  ASSERT_EQ(form->ImgView1->Bitmap().size(), QSize(20, 40));
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(10, 37), qRgb(255, 0, 0)) << "p90 turns counter-clockwise";

  form->Rotate180Click();
  Wait();
  EXPECT_EQ(PictureList[0], "\"" + a + "\",m90") << "a quarter turn one way and a half turn: a quarter turn the other";

  // A turn asked for after the picture's file has gone shows the next entry
  // from its own file, not the old picture under the new name.
  QFile::remove(a);
  form->Rotate90cwClick();
  Wait();
  EXPECT_EQ(PictureList, QStringList{b});
  EXPECT_EQ(CurrentFileName, b);
  EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(10, 10));
  EXPECT_EQ(form->windowTitle(), Caption(1, 1, b));

  // Nothing to turn without an entry.
  PictureList.clear();
  CurrentIndex = -1;
  form->Rotate90cwClick();
  Wait();
  EXPECT_FALSE(RotateOnly);
  EXPECT_EQ(RotationAngle("m90"), -90);
  EXPECT_EQ(RotationAngle("p90"), 90);
  EXPECT_EQ(RotationAngle("p180"), 180);
  EXPECT_EQ(RotationAngle("P90"), 0);
}

TEST_F(SlideShow, EmptyListMovesAndShowsNothing) {
  PictureList.clear();
  CurrentIndex = -1;
  Repeat = true;
  Next();
  EXPECT_EQ(CurrentIndex, 0);
  Show();
  EXPECT_EQ(SlideDelay, 0);
  EXPECT_TRUE(FirstSlide) << "nothing was shown";
  Repeat = false;
  Timed = true;
  Prev();
  EXPECT_FALSE(Timed);
  ShowRandomSlide();
  EXPECT_EQ(CurrentIndex, 0);
}

}  // namespace
