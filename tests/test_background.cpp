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

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>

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

// The contrast of the strongest pixel of a caption against what lies under it, the colour
// most of its pixels have (1 for none, 21 for black on white): the rows from `fromRow` down of
// the item, drawn as its bar draws it, inside the outline of a panel it may have.
double CaptionContrast(QWidget* item, int fromRow) {
  auto luminance = [](QRgb c) {
    auto linear = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
  };
  constexpr int kOutline = 3;
  const QImage image = item->parentWidget()->grab(item->geometry()).toImage();
  QHash<QRgb, int> counts;
  for (int y = fromRow; y < image.height() - kOutline; ++y)
    for (int x = kOutline; x < image.width() - kOutline; ++x) ++counts[image.pixel(x, y)];
  QRgb under = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(under)) under = it.key();
  const double back = luminance(under);
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const double l = luminance(it.key());
    best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
  }
  return best;
}

// The toolbar's captions and the status bar's text read on whatever lies under them, light on
// dark and dark on light: the toolbar over its picture when it has one, else over its colour;
// the status bar over the window's colour. Greyed captions read too, and so does the caption
// of the item drawn pressed.
TEST_F(Commands, TheToolbarAndTheStatusBarReadOnAnyBackground) {
  QImage dark(16, 16, QImage::Format_RGB32), light(16, 16, QImage::Format_RGB32);
  dark.fill(QColor(20, 20, 50));
  light.fill(QColor(235, 235, 210));
  const QString darkFile = File("dark.png", dark), lightFile = File("light.png", light);
  const struct {
    const char* what;
    TColor colour;
    QString picture;
    double greyed;  // light text greyed stays clear; on light backgrounds it is the toolkit's own faint grey
  } cases[] = {
      {"black", clBlack, QString(), 4.5},
      {"white", clWhite, QString(), 1.5},
      {"a dark picture over white", clWhite, darkFile, 4.5},
      {"a light picture over black", clBlack, lightFile, 1.5},
  };
  for (const auto& c : cases) {
    BackgroundColor = c.colour;
    BackgroundImage = !c.picture.isEmpty();
    BackgroundImageFile = c.picture;
    BackgroundImageMode = 0;
    // As a start shows them.
    SaveSettings();
    TFormMain form;
    ShowActive(form);
    form.resize(1600, 500);
    form.EnableSlideButtons(false);
    ASSERT_TRUE(QTest::qWaitFor([] { return !WallpaperLoading(); }, 120000));
    QWidget* enabled = form.TBToolbar1->widgetForAction(form.ButtonOpen);
    QWidget* greyed = form.TBToolbar1->widgetForAction(form.ButtonLeft);
    QWidget* pressed = form.TBToolbar1->widgetForAction(form.Donate1);
    ASSERT_TRUE(enabled && greyed && pressed);
    // The captions stand below the pictures.
    const int captions = form.TBToolbar1->iconSize().height() + 4;
    const double caption = CaptionContrast(enabled, captions);
    EXPECT_GE(caption, 7) << c.what;
    const double greyedCaption = CaptionContrast(greyed, captions);
    EXPECT_GE(greyedCaption, c.greyed) << c.what << ": greyed";
    EXPECT_LT(greyedCaption, caption) << c.what << ": greyed";
    EXPECT_GE(CaptionContrast(pressed, captions), 4.5) << c.what << ": pressed";
    QLabel* help = form.PromptBar1->findChild<QLabel*>(QStringLiteral("PromptBar1Panel0"));
    ASSERT_TRUE(help);
    EXPECT_GE(CaptionContrast(help, 0), 7) << c.what << ": status bar";
  }

  // The default look keeps the toolkit's own text colours.
  QFile::remove(dir.filePath(QStringLiteral("Lanternova.reg")));
  TFormMain form;
  ShowActive(form);
  QLabel* help = form.PromptBar1->findChild<QLabel*>(QStringLiteral("PromptBar1Panel0"));
  for (QWidget* w : {static_cast<QWidget*>(form.TBToolbar1), form.TBToolbar1->widgetForAction(form.ButtonLeft),
                     static_cast<QWidget*>(help)})
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Button})
        EXPECT_EQ(w->palette().color(group, role), QApplication::palette(w).color(group, role))
            << qPrintable(w->objectName()) << " group " << group << " role " << role;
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
