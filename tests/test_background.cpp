// The background of the main window: the colours, the background picture in its modes, on
// the view and under the toolbar, and the picture that the setting names by default.
#include "app/Commands.h"
#include "app/FormMain.h"
#include "app/Settings.h"
#include "imaging/Color.h"
#include "platform/Application.h"
#include "tests/support/CommandsFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QToolBar>

using namespace lnv;
using namespace lnvtest;

namespace {

TEST_F(Commands, TheDocksShowTheBackgroundPicture) {
  TFormMain form;
  ShowActive(form);
  form.resize(1600, 500);  // room beyond the last item
  QImage magenta(8, 6, QImage::Format_RGB32);
  magenta.fill(Qt::magenta);
  const QString png = dir.filePath(QStringLiteral("back.png")), bmp = dir.filePath(QStringLiteral("back.bmp"));
  ASSERT_TRUE(magenta.save(png) && magenta.save(bmp));
  // Under the toolbar, right of its last item: the picture, tiled from the dock's corner.
  const QPoint at(form.TBToolbar1->width() - 5, form.TBToolbar1->height() / 2);
  auto dock = [&] { return form.TBToolbar1->grab().toImage().pixelColor(at); };
  BackgroundImage = true;
  for (const QString& file : {png, bmp, lnvtest::dataDir() + QStringLiteral("/pictures/quad.gif")}) {
    BackgroundImageFile = file;
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    for (int mode : {0, 1, 2}) {
      BackgroundImageMode = mode;
      ApplyBackgroundAndWait();
      EXPECT_EQ(dock(), picture.pixelColor(at.x() % picture.width(), at.y() % picture.height()))
          << qPrintable(file) << " mode " << mode;
    }
  }
  // Back to the colour when the picture is switched off.
  BackgroundImage = false;
  BackgroundColor = RGBColor(10, 200, 30);
  ApplyBackgroundAndWait();
  const QColor off = dock();
  EXPECT_LT(std::abs(off.green() - 200) + std::abs(off.red() - 10) + std::abs(off.blue() - 30), 40)
      << qPrintable(off.name());
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(Commands, BackgroundColoursPictureModesAndAMissingFile) {
  TFormMain form;
  TImgView* view = form.ImgView1;
  BackgroundColor = RGBColor(10, 20, 30);
  BackgroundColor2 = RGBColor(200, 100, 50);
  BackgroundImage = false;
  ApplyBackgroundAndWait();
  EXPECT_EQ(view->Background(), BackgroundColor);
  EXPECT_EQ(view->GradientEndColor(), BackgroundColor2);
  EXPECT_TRUE(view->Wallpaper().isNull());
  EXPECT_TRUE(form.TBBackground1.isNull());
  EXPECT_EQ(form.palette().color(QPalette::Window), Qc(BackgroundColor));
  EXPECT_EQ(form.TBToolbar1->palette().color(QPalette::Window), Qc(BackgroundColor));

  QImage red(8, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  BackgroundImage = true;
  BackgroundImageFile = File("red.png", red);
  const struct {
    int mode;
    TPVWallpaperStyle style;
  } modes[] = {{0, pvwoTile}, {1, pvwoStretch}, {2, pvwoNormal}, {7, pvwoTile}, {-1, pvwoTile}};
  for (const auto& m : modes) {
    BackgroundImageMode = m.mode;
    view->SetWallpaper(QImage());
    ApplyBackgroundAndWait();
    EXPECT_EQ(view->WallpaperStyle(), m.style) << m.mode;
    EXPECT_EQ(view->Wallpaper().size(), QSize(8, 6)) << m.mode;
    EXPECT_EQ(view->Background(), clBtnFace) << m.mode;
    EXPECT_EQ(view->GradientEndColor(), BackgroundColor2) << m.mode;
    EXPECT_EQ(form.TBBackground1.size(), QSize(8, 6)) << m.mode;
    EXPECT_EQ(form.palette().color(QPalette::Window), Qc(BackgroundColor)) << m.mode;
  }

  // A picture that is missing or cannot be read leaves the picture shown before on the view
  // and under the toolbar, while the colours and the mode change. The Options dialog is where
  // that is said.
  const QString redFile = BackgroundImageFile;
  const QString unreadable[] = {dir.filePath(QStringLiteral("gone.png")),
                                lnvtest::dataDir() + QStringLiteral("/broken/garbage.png")};
  for (const QString& file : unreadable) {
    BackgroundImageFile = redFile;
    BackgroundImageMode = 0;
    BackgroundColor = RGBColor(10, 20, 30);
    ApplyBackgroundAndWait();
    BackgroundImageFile = file;
    BackgroundImageMode = 1;
    BackgroundColor = RGBColor(1, 2, 3);
    ApplyBackgroundAndWait();
    EXPECT_EQ(view->Wallpaper().pixel(0, 0), QColor(Qt::red).rgb()) << qPrintable(file);
    EXPECT_EQ(form.TBBackground1.size(), QSize(8, 6)) << qPrintable(file);
    EXPECT_EQ(view->WallpaperStyle(), pvwoStretch) << qPrintable(file);
    EXPECT_EQ(view->Background(), clBtnFace) << qPrintable(file);
    EXPECT_EQ(form.palette().color(QPalette::Window), Qc(RGBColor(1, 2, 3))) << qPrintable(file);
  }
  auto colourBackground = [&](const QString& what) {
    EXPECT_TRUE(view->Wallpaper().isNull()) << qPrintable(what);
    EXPECT_TRUE(form.TBBackground1.isNull()) << qPrintable(what);
    EXPECT_EQ(view->Background(), RGBColor(1, 2, 3)) << qPrintable(what);
    EXPECT_EQ(form.TBToolbar1->palette().color(QPalette::Window), Qc(RGBColor(1, 2, 3))) << qPrintable(what);
    EXPECT_EQ(form.palette().color(QPalette::Window), Qc(RGBColor(1, 2, 3))) << qPrintable(what);
  };
  // With no picture shown before, the colour background stays.
  BackgroundImage = false;
  ApplyBackgroundAndWait();
  BackgroundImage = true;
  for (const QString& file : unreadable) {
    BackgroundImageFile = file;
    ApplyBackgroundAndWait();
    colourBackground(file);
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

  // Picture off: no wallpaper, no dock picture, the toolbar in the background colour.
  BackgroundImageFile = redFile;
  ApplyBackgroundAndWait();
  BackgroundImage = false;
  ApplyBackgroundAndWait();
  colourBackground(QStringLiteral("picture off"));
}

// The build draws back4.jpg beside the program, and the setting names it by default: the
// picture background shows it as it comes.
TEST_F(Commands, TheDefaultBackgroundPictureIsShippedAndShows) {
  ProgramFileOverride = lnvtest::programDir() + QStringLiteral("/lanternova");
  TFormMain form;
  EXPECT_EQ(QFileInfo(BackgroundImageFile), QFileInfo(lnvtest::programDir() + QStringLiteral("/back4.jpg")));
  BackgroundImage = true;
  BackgroundImageMode = 0;
  ApplyBackgroundAndWait();
  EXPECT_FALSE(form.ImgView1->Wallpaper().isNull());
  EXPECT_FALSE(form.TBBackground1.isNull());
  EXPECT_EQ(form.ImgView1->Background(), clBtnFace);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

}  // namespace
