#pragma once
// A main window for the slide tests: it records what the slide code asks of
// the view's transitions, on a plain forward show in a folder of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "app/FormMain.h"
#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

namespace lnvtest {

using namespace lnv;

const QString kTitle = QStringLiteral("Lanternova " LNV_VERSION_TEXT);

// A main window that records what the slide code asks of the view's
// transitions, and can claim that one runs.
class SpyForm : public TFormMain {
 public:
  int prepared = 0;
  QList<int> effects;      // one per RunTransition
  QList<int> durations;
  bool running = false;
  void PrepareTransition() override { ++prepared; }
  void RunTransition(TPVTransitionType effect, int duration) override {
    effects << int(effect);
    durations << duration;
  }
  bool GetTransitionRunning() override { return running; }
};

class SlideShow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    lnvtest::StartWindowTest(dir, boxes);
    form = std::make_unique<SpyForm>();
    // Settings of a plain forward show.
    Repeat = false;
    Forward = true;
    Revers = false;
    Random = false;
    Effect = 5;
    Duration = 700;
    Timed = false;
    ShowDelay = 3000;
    EnableTransition = true;
    ExitAtEnd = false;
    std::srand(1);
  }
  void TearDown() override {
    form.reset();
    PictureList.clear();
    SetDialogHookForTesting({});
    SetSettingsFileForTesting(QString());
  }

  // A picture w x h in one colour.
  QString Picture(const QString& name, int w = 40, int h = 20, QColor color = Qt::red) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // The show's own steps, each waiting for the picture it asked for, as a
  // user does before looking.
  static void Wait() { ASSERT_TRUE(lnvtest::WaitForShow()) << "the picture never came"; }
  void Show(bool withEffect = true) {
    ShowSlide(withEffect);
    Wait();
  }
  void Next() {
    form->ButtonRightClick();
    Wait();
  }
  void Prev() {
    form->ButtonLeftClick();
    Wait();
  }
  void Tick() {
    form->Timer1Timer();
    Wait();
  }
  // Three pictures p1..p3 as the list, the first shown.
  void ThreePictures() {
    PictureList = {Picture("p1.png"), Picture("p2.png"), Picture("p3.png")};
    CurrentIndex = 0;
    Show();
  }
  QString Caption(int index, int count, const QString& file) {
    return kTitle + QStringLiteral("[%1/%2] ").arg(index).arg(count) + file;
  }
  // A file that exists but cannot be opened, whoever runs the test.
  QString Unopenable(const QString& name) {
    const QString path = dir.filePath(name);
#ifdef Q_OS_UNIX
    const int fd = lnvtest::MakeSocketFile(path);
    EXPECT_GE(fd, 0) << name.toStdString();
    sockets << fd;
#endif
    return path;
  }

  QTemporaryDir dir;
  std::unique_ptr<SpyForm> form;
  QStringList boxes;
  QList<int> sockets;
};

}  // namespace lnvtest
