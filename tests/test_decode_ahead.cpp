// Decoding ahead: Next and Previous show their own pictures, whatever Delete,
// the turns, new lists and changed files do between the decode on the worker
// and the next change.
#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/SlideShow.h"
#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "imaging/PictureLoader.h"
#include "tests/support/SlideShowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace lnv;
using namespace lnvtest;

namespace {

// Decoding ahead: whatever happens between the decode on the worker and the
// next change, the picture shown is the one its entry names, as its file holds
// it at that moment.
class DecodeAhead : public SlideShow {
 protected:
  void SetUp() override {
    SlideShow::SetUp();
    SetDialogHookForTesting([this](TDialogKind, const QString& text) {
      boxes << text;
      return int(mrYes);
    });
    EnableTransition = false;
    Repeat = true;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) pictures << Picture(QStringLiteral("p%1.png").arg(i), 30, 20, colors[i]);
    PictureList = pictures;
    CurrentIndex = 0;
    // The worker's counts are the process's: an earlier test in this process
    // has moved them.
    Mark();
    // The first showing activates the window and shows the first entry.
    form->show();
    QApplication::setActiveWindow(form.get());
    form->ImgView1->setFocus();
    Wait();
  }

  // A key as the window gets it, past the repeat guard of the key before.
  void Key(Qt::Key key) {
    form->TimerKey->stop();
    QTest::keyClick(form->ImgView1, key);
    Wait();
  }
  // The worker has done what it was asked.
  static void Settle() { PictureLoader().WaitIdle(); }

  // The picture that the entry at `index` names, decoded now and turned as its entry says.
  static QImage Expected(int index) {
    const QString entry = PictureList.at(index);
    const QImage decoded = LoadPicture(GetListField(entry, 0), true, true);
    return RotateQuarterTurns(decoded, RotationAngle(GetListField(entry, 1)));
  }
  // The show displays the entry at `index`; `fromWorker` tells whether its
  // picture came from the worker without a decode on this thread.
  void ExpectShown(int index, bool fromWorker, const char* what) {
    if (fromWorker) {
      EXPECT_EQ(PictureDecodeCount(), decodes) << what << ": no decode on the interface thread";
    }
    EXPECT_EQ(PictureLoader().Served() - served, fromWorker ? 1 : 0) << what;
    ASSERT_EQ(CurrentIndex, index) << what;
    EXPECT_EQ(CurrentFileName, GetListField(PictureList.at(index), 0)) << what;
    EXPECT_EQ(form->ImgView1->Bitmap(), Expected(index)) << what;
  }
  // Counts from here on.
  void Mark() {
    Settle();
    served = PictureLoader().Served();
    decodes = PictureDecodeCount();
  }

  QStringList pictures;
  int served = 0, decodes = 0;
};

TEST_F(DecodeAhead, NextAndPreviousShowTheirOwnPictures) {
  ExpectShown(0, false, "the first picture");
  const struct {
    Qt::Key key;
    int shown;
    bool fromWorker;
    const char* what;
  } steps[] = {
      {Qt::Key_Right, 1, true, "Next"},
      {Qt::Key_Right, 2, true, "Next again"},
      // The worker has the fourth picture; the way back shows the second.
      {Qt::Key_Left, 1, false, "reversal"},
      {Qt::Key_Left, 0, true, "Previous after the reversal"},
      {Qt::Key_Left, 3, true, "Previous wraps to the last"},
  };
  for (const auto& s : steps) {
    Mark();
    Key(s.key);
    ExpectShown(s.shown, s.fromWorker, s.what);
  }
}

TEST_F(DecodeAhead, DeleteTurnsNewListsAndChangedFilesShowWhatTheEntryNames) {
  Key(Qt::Key_Right);
  // Delete: the entry that followed takes the index, and Next goes past it.
  Mark();
  Key(Qt::Key_Delete);
  ASSERT_EQ(PictureList.size(), 3) << boxes.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(pictures[1]));
  Mark();
  Key(Qt::Key_Right);
  ExpectShown(2, true, "Next after Delete");

  // A turn of the picture on screen, and one stored for the entry decoded ahead.
  form->Rotate90cw->trigger();
  PictureList[0] = SetListField(PictureList[0], 1, QStringLiteral("p90"));
  DecodeNextAhead();
  Mark();
  Key(Qt::Key_Right);
  ExpectShown(0, true, "an entry with its own turn");
  EXPECT_EQ(form->ImgView1->Bitmap().size(), QSize(20, 30));

  // The file of the entry decoded ahead is written anew, to the same size.
  Mark();
  const QString next = GetListField(PictureList[1], 0);
  QImage other(30, 20, QImage::Format_RGB32);
  other.fill(Qt::magenta);
  ASSERT_TRUE(other.save(next, "PNG"));
  Key(Qt::Key_Right);
  ExpectShown(1, false, "a file changed since");
  EXPECT_EQ(form->ImgView1->Bitmap().pixel(0, 0), QColor(Qt::magenta).rgb());

  // A new folder in place of the list, as Open Folder loads one.
  const QString folder = dir.filePath(QStringLiteral("other"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* n : {"q0.png", "q1.png"}) {
    QImage q(12, 34, QImage::Format_RGB32);
    q.fill(n[1] == '0' ? Qt::darkRed : Qt::darkBlue);
    ASSERT_TRUE(q.save(folder + u'/' + QString::fromLatin1(n), "PNG"));
  }
  Mark();
  PictureList.clear();
  ScanFolder(folder, PictureList);
  form->StartLoadedShow(0, false);
  Wait();
  ExpectShown(0, false, "a new folder");
  Mark();
  Key(Qt::Key_Right);
  ExpectShown(1, true, "Next in the new folder");
}

TEST_F(DecodeAhead, APictureBeyondTheBudgetIsLeftForItsTurn) {
  // Bigger than the picture on screen and than twice the screen.
  const QSize screen = form->screen()->geometry().size() * form->screen()->devicePixelRatio();
  QImage big(screen.width() + 1, screen.height() * 2, QImage::Format_RGB32);
  big.fill(Qt::cyan);
  ASSERT_TRUE(big.save(pictures[1], "PNG"));
  PictureLoader().CancelAhead();
  DecodeNextAhead();
  Mark();
  Key(Qt::Key_Right);
  EXPECT_EQ(PictureDecodeCount(), decodes) << "decoded on the worker, in its turn";
  ExpectShown(1, false, "the large picture");
}

}  // namespace
