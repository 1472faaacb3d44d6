// The show while a picture is read on the worker: the window answers, a move
// passes the pending picture by, Escape closes at once, a picture that cannot
// be read says why in its place and the show goes on after it, and a file is
// read no further than it needs to be.
#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/PictureLoader.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/LangSupport.h"
#include "tests/support/ModalSupport.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <sys/stat.h>

using namespace lnv;

namespace {

const QString kTitle = QStringLiteral("Lanternova " LNV_VERSION_TEXT);

// Holds the worker's read of one file until it is let go.
class TGate {
 public:
  // A decode that cannot be stopped ignores the worker's stop flag, as some libraries do.
  void Hold(const QString& file, bool stoppable = true) {
    const std::lock_guard lock(fMutex);
    fHeld = file;
    fStoppable = stoppable;
    fReached = false;
  }
  void Release() {
    {
      const std::lock_guard lock(fMutex);
      fHeld.clear();
    }
    fWake.notify_all();
  }
  bool Reached() {
    const std::lock_guard lock(fMutex);
    return fReached;
  }
  // Held as a decode is: until let go, or until the worker is told the
  // picture is no longer wanted.
  void Pass(const TLoadRequest& request) {
    std::unique_lock lock(fMutex);
    if (request.File != fHeld) return;
    fReached = true;
    while (fHeld == request.File && !(fStoppable && DecodeCancelled()))
      fWake.wait_for(lock, std::chrono::milliseconds(5));
  }

 private:
  std::mutex fMutex;
  std::condition_variable fWake;
  QString fHeld;
  bool fStoppable = true;
  bool fReached = false;
};

class PendingShow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    lnvtest::StartWindowTest(dir, boxes);
    SetLoadHookForTesting([this](const TLoadRequest& r) { gate.Pass(r); });
    form = std::make_unique<TFormMain>();
    Repeat = false;
    Forward = true;
    Revers = false;
    Random = false;
    EnableTransition = false;
    Timed = false;
    ShowDelay = 60000;
    AutoOpenFolder = false;
  }
  void TearDown() override {
    gate.Release();
    form.reset();
    PictureLoader().WaitIdle();
    SetLoadHookForTesting({});
    PictureList.clear();
    SetDialogHookForTesting({});
    SetSettingsFileForTesting(QString());
  }

  QString Picture(const char* name, QColor color) {
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(color);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // The window up, the list's first entry shown.
  void Start(const QStringList& list) {
    form->show();
    QApplication::setActiveWindow(form.get());
    PictureList = list;
    CurrentIndex = 0;
    ShowSlide();
    ASSERT_TRUE(lnvtest::WaitForShow());
    form->EnableSlideButtons();
    form->ImgView1->setFocus();
  }
  void Key(Qt::Key key) {
    form->TimerKeyTimer();  // past the repeat guard of the key before
    QTest::keyClick(QApplication::focusWidget(), key);
  }
  // The event loop runs a posted call: the window answers.
  static bool Answers() {
    bool ran = false;
    QObject context;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    for (int i = 0; i < 100 && !ran; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ran;
  }
  static void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 24000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  // The view shows the picture of this colour under this caption.
  void ExpectShown(QColor color, const QString& caption) {
    EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), color.rgb());
    EXPECT_EQ(form->windowTitle(), kTitle + caption);
  }
  // A key that moves the show onto the picture held back, until its read is held.
  bool MoveOntoHeld(Qt::Key key) {
    Key(key);
    WaitUntil([&] { return gate.Reached(); });
    return gate.Reached();
  }
  // The read held back goes on, and the workers have nothing left to do.
  void LetGo() {
    gate.Release();
    PictureLoader().WaitIdle();
    EXPECT_TRUE(Answers());
  }

  QTemporaryDir dir;
  TGate gate;
  std::unique_ptr<TFormMain> form;
  QStringList boxes;
};

TEST_F(PendingShow, AMoveDuringAPendingPicturePassesItBy) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green),
                blue = Picture("p2.png", Qt::blue);
  // Held before the show starts, so that neither the screen nor the decode ahead has it.
  gate.Hold(green);
  Start({red, green, blue});
  ASSERT_TRUE(MoveOntoHeld(Qt::Key_Right));
  EXPECT_TRUE(ShowPending());
  EXPECT_TRUE(Answers()) << "the window answers while the picture is read";
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::red).rgb()) << "the picture before stays meanwhile";
  EXPECT_EQ(form->windowTitle(), kTitle + "[1/3] " + red);

  Key(Qt::Key_Right);
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(CurrentIndex, 2);
  ExpectShown(Qt::blue, "[3/3] " + blue);

  // The picture passed by, let go now, does not come onto the screen.
  LetGo();
  ExpectShown(Qt::blue, "[3/3] " + blue);
  Key(Qt::Key_Left);
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::green).rgb());
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

// A picture still being read is not on screen: Delete and the turns act on the
// one the user sees, and the caption keeps naming it.
TEST_F(PendingShow, CommandsDuringAPendingPictureActOnThePictureOnScreen) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green),
                blue = Picture("p2.png", Qt::blue);
  QStringList questions;
  SetDialogHookForTesting([&](TDialogKind kind, const QString& text) {
    boxes << text;
    if (kind == TDialogKind::Question) questions << text;
    return int(mrYes);
  });
  gate.Hold(green);
  Start({red, green, blue});
  ASSERT_TRUE(MoveOntoHeld(Qt::Key_Right));

  // A turn goes into the entry on screen and turns what is there; the show
  // comes back to it, and the picture being read is no longer wanted.
  form->Rotate90cw_1->trigger();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(GetListField(PictureList[0], 1), "m90");
  EXPECT_EQ(GetListField(PictureList[1], 1), "");
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(20, 30)) << "turned on screen";

  // Delete while the next picture is read asks about, and deletes, the one on screen.
  Key(Qt::Key_Right);
  WaitUntil([&] { return gate.Reached(); });
  ASSERT_TRUE(ShowPending());
  EXPECT_EQ(form->windowTitle(), kTitle + "[1/3] " + red);
  Key(Qt::Key_Delete);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].endsWith(red + " ?")) << questions[0].toStdString();
  EXPECT_FALSE(QFile::exists(red));
  EXPECT_TRUE(QFile::exists(green));
  EXPECT_EQ(PictureList, (QStringList{green, blue}));
  // The picture on its way comes, named and counted as the list is now.
  gate.Release();
  ASSERT_TRUE(lnvtest::WaitForShow());
  ExpectShown(Qt::green, "[1/2] " + green);
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(CurrentFileName, green);
}

// The screen does not change behind a question about what it shows: a picture
// that comes while the question is open shows once it is answered.
TEST_F(PendingShow, APictureThatComesWhileTheQuestionIsOpenWaitsForTheAnswer) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green);
  gate.Hold(green);
  Start({red, green});
  ASSERT_TRUE(MoveOntoHeld(Qt::Key_Right));
  SetDialogHookForTesting({});  // a real box, which blocks the window
  bool stoodStill = false;
  lnvtest::WhenModal([&](QWidget* box) {
    gate.Release();
    PictureLoader().WaitIdle();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stoodStill = form->ImgView1->Bitmap().pixel(0, 0) == QColor(Qt::red).rgb() && ShowPending() &&
                 form->windowTitle() == kTitle + "[1/2] " + red;
    qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
  });
  Key(Qt::Key_Delete);
  EXPECT_TRUE(stoodStill) << "the picture changed behind the question";
  ASSERT_TRUE(lnvtest::WaitForShow());
  ExpectShown(Qt::green, "[2/2] " + green);
  EXPECT_TRUE(QFile::exists(red));
}

// A move that comes to nothing to show gives up on the picture asked for
// before it: that picture never comes under another entry's caption.
TEST_F(PendingShow, AChainThatEndsWithNothingDropsThePictureAskedForBefore) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green);
  const QString fifo = dir.filePath("p2.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  gate.Hold(green);
  Start({red, green, fifo});
  ASSERT_TRUE(MoveOntoHeld(Qt::Key_Right));
  // On to the FIFO, which cannot be read, at the end of the list without Repeat.
  Key(Qt::Key_Right);
  EXPECT_FALSE(ShowPending()) << "the picture asked for before is dropped";
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(CurrentFileName, red);
  EXPECT_EQ(form->windowTitle(), kTitle + "[1/3] " + red);
  LetGo();
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::red).rgb()) << "nothing arrives after";
  EXPECT_EQ(form->windowTitle(), kTitle + "[1/3] " + red);
  Key(Qt::Key_Delete);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].endsWith(red + " ?")) << boxes[0].toStdString();
}

TEST_F(PendingShow, ADecodeThatCannotStopHoldsUpNoOtherPicture) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green),
                blue = Picture("p2.png", Qt::blue), stuck = Picture("p3.png", Qt::yellow);
  Repeat = true;
  gate.Hold(stuck, false);
  // The decode ahead goes forward, to green; the moves go back, to what it has not read.
  Start({red, green, blue, stuck});
  ASSERT_TRUE(MoveOntoHeld(Qt::Key_Left));
  Key(Qt::Key_Left);
  ASSERT_TRUE(lnvtest::WaitForShow()) << "the next picture waited for a decode that cannot stop";
  ExpectShown(Qt::blue, "[3/4] " + blue);
  // The decode left behind ends in its own time, and its picture never shows.
  LetGo();
  ExpectShown(Qt::blue, "[3/4] " + blue);
}

// A picture that cannot be shown is found so once: the screen takes the decode
// ahead's failure, whether it had ended or was still under way.
TEST_F(PendingShow, AFailedDecodeAheadIsNotDoneAgain) {
  std::mutex mutex;
  QMap<QString, int> reads;
  SetLoadHookForTesting([&](const TLoadRequest& r) {
    {
      const std::lock_guard lock(mutex);
      ++reads[r.File];
    }
    gate.Pass(r);
  });
  auto readsOf = [&](const QString& file) {
    const std::lock_guard lock(mutex);
    return reads.value(file);
  };
  const QString red = Picture("p0.png", Qt::red), blue = Picture("p3.png", Qt::blue);
  const QString ended = dir.filePath("p1.jpg"), underWay = dir.filePath("p2.jpg");
  lnvtest::WriteBytes(ended, QByteArray("no picture at all, only words"));
  lnvtest::WriteBytes(underWay, QByteArray("no picture either"));
  gate.Hold(underWay);
  Start({red, ended, underWay, blue});
  PictureLoader().WaitIdle();
  ASSERT_EQ(readsOf(ended), 1) << "read ahead";
  Key(Qt::Key_Right);
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(form->ImgView1->Message(), "Cannot show p1.jpg: not a picture file");
  EXPECT_EQ(readsOf(ended), 1) << "the failure ahead stood for the screen's read";

  // The next one is still being read ahead when the screen asks for it.
  WaitUntil([&] { return gate.Reached(); });
  ASSERT_TRUE(gate.Reached());
  Key(Qt::Key_Right);
  gate.Release();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(form->ImgView1->Message(), "Cannot show p2.jpg: not a picture file");
  EXPECT_EQ(readsOf(underWay), 1);
  SetLoadHookForTesting([this](const TLoadRequest& r) { gate.Pass(r); });
}

// Counts the changes of a window's caption.
class TTitleChanges : public QObject {
 public:
  explicit TTitleChanges(QWidget* window) { window->installEventFilter(this); }
  QStringList titles;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) titles << static_cast<QWidget*>(watched)->windowTitle();
    return false;
  }
};

// A move past many files that are missing or cannot be read is walked on a
// worker: the entries of missing files go, the caption changes once on the
// way, and what the walk comes to shows; a list left empty says so.
TEST_F(PendingShow, AMovePastManyFilesThatCannotBeShownChangesTheCaptionOnce) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green);
  QStringList missing, fifos;
  for (int i = 0; i < 3000; ++i) missing << dir.filePath(QStringLiteral("gone%1.png").arg(i));
  for (int i = 0; i < 100; ++i) {
    fifos << dir.filePath(QStringLiteral("pipe%1.png").arg(i));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifos.back()).constData(), 0600), 0);
  }
  Start(QStringList{red} + missing + fifos + QStringList{green});
  TTitleChanges changes(form.get());
  Key(Qt::Key_Right);
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::green).rgb());
  EXPECT_EQ(PictureList, QStringList{red} + fifos + QStringList{green}) << "the FIFOs' entries stay";
  EXPECT_EQ(changes.titles,
            (QStringList{" File " + missing.back() + " is NOT FOUND", kTitle + "[102/102] " + green}));

  // Nothing but missing files left.
  form->ListSource = dir.path();
  PictureList = missing;
  CurrentIndex = 0;
  changes.titles.clear();
  ShowSlide();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_TRUE(PictureList.isEmpty());
  EXPECT_FALSE(form->ImgView1->HasPicture());
  EXPECT_EQ(form->ImgView1->Message(), "No pictures in " + QDir(dir.path()).dirName());
  EXPECT_EQ(changes.titles.size(), 2) << changes.titles.join(u'|').toStdString();
  EXPECT_EQ(form->windowTitle(), kTitle + "[0/0] " + dir.path());
  EXPECT_FALSE(form->ButtonRight->isEnabled());
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(PendingShow, EscapeDuringAPendingPictureClosesAtOnce) {
  const QString red = Picture("p0.png", Qt::red), green = Picture("p1.png", Qt::green);
  gate.Hold(green);
  Start({red, green});
  ASSERT_TRUE(MoveOntoHeld(Qt::Key_Right));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible()) << "closed while the worker still reads";
  EXPECT_FALSE(ShowPending());
  LetGo();
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::red).rgb()) << "nothing arrives after the close";
}

TEST_F(PendingShow, APictureThatCannotBeShownSaysWhyAndTheShowGoesOn) {
  const QString red = Picture("p0.png", Qt::red), blue = Picture("p2.png", Qt::blue);
  const QString broken = dir.filePath("p1.jpg");
  lnvtest::WriteBytes(broken, QByteArray("no picture at all, only words"));
  Timed = true;
  Start({red, broken, blue});
  const QImage before = form->ImgView1->Bitmap();

  form->Timer1Timer();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(CurrentIndex, 1);
  EXPECT_FALSE(form->ImgView1->HasPicture()) << "the picture before does not stand for it";
  EXPECT_EQ(form->ImgView1->Message(), "Cannot show p1.jpg: not a picture file");
  EXPECT_EQ(form->windowTitle(), kTitle + "[2/3] Cannot show " + broken);
  EXPECT_EQ(PictureList.size(), 3) << "its entry stays";
  EXPECT_TRUE(form->Timer1->isActive()) << "the timed show goes on";
  EXPECT_TRUE(boxes.isEmpty()) << "no box in a timed show: " << boxes.join('|').toStdString();
  // The line is drawn over the background, where the picture would be.
  QImage withLine(form->ImgView1->size(), QImage::Format_RGB32), without = withLine;
  form->ImgView1->PaintToEx(withLine);
  const QString line = form->ImgView1->Message();
  form->ImgView1->SetMessage(QString());
  form->ImgView1->PaintToEx(without);
  EXPECT_NE(withLine, without);
  form->ImgView1->SetMessage(line);

  form->Timer1Timer();
  ASSERT_TRUE(lnvtest::WaitForShow());
  EXPECT_EQ(CurrentIndex, 2);
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::blue).rgb());
  EXPECT_TRUE(form->ImgView1->Message().isEmpty());
  EXPECT_EQ(form->windowTitle(), kTitle + "[3/3] " + blue);
}

TEST_F(PendingShow, AMetafileWithALargeFrameShowsAtTheScreensSize) {
  const QString wmf = dir.filePath("frame.wmf");
  ASSERT_TRUE(QFile::copy(lnvtest::dataDir() + "/bombs/frame-19000x10000.wmf", wmf));
  Start({Picture("p0.png", Qt::red), wmf});
  Key(Qt::Key_Right);
  ASSERT_TRUE(lnvtest::WaitForShow());
  const QSize screen = form->screen()->geometry().size() * form->screen()->devicePixelRatio();
  const QImage& shown = form->ImgView1->Bitmap();
  ASSERT_FALSE(shown.isNull()) << form->ImgView1->Message().toStdString();
  EXPECT_TRUE(shown.width() <= screen.width() && shown.height() <= screen.height())
      << shown.width() << "x" << shown.height();
  EXPECT_TRUE(shown.width() == screen.width() || shown.height() == screen.height()) << "as large as fits";
}

TEST(Loader, AFileThatCannotBeItsFormatIsReadNoFurtherThanItsStart) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray start;
    const char* error;  // nullptr: read whole (and then found wanting, or shown)
  } cases[] = {
      {"junk.jpg", QByteArray(64, 'x'), "not a picture file"},
      {"junk.png", QByteArray("GIF89a") + QByteArray(64, 0), nullptr},  // a GIF by content: read on
      {"junk.tga", QByteArray(64, 'x'), nullptr},                       // no signature to go by
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.start);
    ASSERT_TRUE(f.resize(qint64(64) << 20)) << "64 MB, holes after the start";
    f.close();
    const qint64 before = PictureBytesRead();
    TLoadRequest r;
    r.File = path;
    const TLoaded loaded = LoadNow(r);
    EXPECT_FALSE(loaded.ok()) << c.name;
    if (c.error) {
      EXPECT_EQ(loaded.Error, QString::fromLatin1(c.error)) << c.name;
      EXPECT_LE(PictureBytesRead() - before, 4096) << c.name;
    } else {
      EXPECT_EQ(PictureBytesRead() - before, qint64(64) << 20) << c.name << ": read once, whole";
    }
  }
}

}  // namespace
