// The image view: zoom and fit arithmetic, backgrounds, the one renderer behind
// the screen and PaintToEx, its messages, the paint lock, scrolling, keys and the
// popup menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cstring>

#include "app/FormMain.h"
#include "app/Settings.h"
#include "platform/Dialogs.h"
#include "view/ImgView.h"
#include "tests/support/Pictures.h"

#include <QTemporaryDir>

using namespace lnv;

namespace {

QImage Solid(int w, int h, QRgb c) {
  QImage im(w, h, QImage::Format_RGB32);
  im.fill(c);
  return im;
}

// TColor keeps red in the low byte and blue in the high one, the reverse of qRgb. RGBColor(155,
// 205, 255) gives 255 * 65536 + 205 * 256 + 155 = 16764315, the number the main window test
// expects as its background.
constexpr TColor RGBColor(int r, int g, int b) { return TColor(b << 16 | g << 8 | r); }

// Goes through Qt's own widget painting, so the paint lock shows its effect here. The conversion
// is needed because QImage's == treats images of different formats as unequal.
QImage Grab(TImgView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct FitCase {
  int pw, ph;  // picture
  bool shrink, stretch;
  // Right and bottom lie one past the last pixel: {0, 25, 200, 75} is 200 wide and 50 high.
  TRect shown;  // in a 200 x 100 view
  double zoom;
};

class ViewFit : public ::testing::TestWithParam<FitCase> {};

// The view is neither shown nor updated, so the rectangle and the zoom must be right as soon as
// the bitmap is set.
TEST_P(ViewFit, AutomaticShrinkAndEnlarge) {
  const FitCase& c = GetParam();
  TImgView view;
  view.resize(200, 100);
  view.SetAutoShrink(c.shrink);
  view.SetAutoStretch(c.stretch);
  view.SetBitmap(Solid(c.pw, c.ph, qRgb(1, 2, 3)));
  EXPECT_EQ(view.ImageRect(), c.shown);
  EXPECT_NEAR(view.ZoomX(), c.zoom, 1e-9);
}

// The smaller of the two ratios of view to picture wins. 400 x 100 gives 0.5 and 1, so 200 x 50
// with (100 - 50) / 2 = 25 rows above. 50 x 20 gives 4 and 5, so 200 x 80 with 10 rows above. 100
// x 300 gives 1/3, so 33 wide, starting at (200 - 33) / 2 = 83.
INSTANTIATE_TEST_SUITE_P(
    View, ViewFit,
    ::testing::Values(FitCase{400, 100, true, false, {0, 25, 200, 75}, 50},      // wide: shrunk to the width
                      FitCase{100, 300, true, false, {83, 0, 116, 100}, 100.0 / 3},  // tall: 33.33 wide, rounded
                      FitCase{400, 100, false, true, {0, 0, 400, 100}, 100},     // too large but no shrink: centre kept
                      FitCase{50, 20, false, true, {0, 10, 200, 90}, 400},       // small: enlarged
                      FitCase{50, 20, true, false, {75, 40, 125, 60}, 100},      // small, no enlarge
                      FitCase{200, 100, true, true, {0, 0, 200, 100}, 100},      // exactly the view
                      FitCase{300, 50, false, false, {0, 25, 300, 75}, 100}));   // wider than the view, scrolled to 0

TEST(View, ZoomFitAndScroll) {
  TImgView view;
  view.resize(200, 100);
  view.SetBitmap(Solid(400, 300, qRgb(1, 2, 3)));
  view.SetViewXY(100, 100);  // the picture's centre in the view's centre
  // Two steps of root two make a factor of 2. The second starts from the zoom the first one left,
  // so a zoom rounded on the way would miss the 1e-9 tolerance.
  view.SetZoom(100 * 1.4142135623730951);
  view.SetZoom(view.ZoomX() * 1.4142135623730951);
  EXPECT_NEAR(view.ZoomX(), 200, 1e-9);
  EXPECT_EQ(view.ImageRect().Width(), 800);
  // The zoom keeps the centre of the picture in the centre of the view.
  EXPECT_EQ(view.ViewX(), 300);
  // At 200 % the picture's centre lies at 400, 300. Less half the view, 100 and 50, that leaves
  // 300, 250.
  EXPECT_EQ(view.ViewY(), 250);
  view.SetViewXY(100000, -5);  // kept inside the picture
  // The limit is the zoomed size less the view: 800 - 200 = 600.
  EXPECT_EQ(view.ViewX(), 600);
  EXPECT_EQ(view.ViewY(), 0);
  view.Fit();
  EXPECT_NEAR(view.ZoomX(), 100.0 / 3, 1e-9);
  // The height decides with 100 / 300, so the width is 133 and the left edge (200 - 133) / 2 = 33.
  EXPECT_EQ(view.ImageRect(), Rect(33, 0, 166, 100));
  view.SetBitmap(Solid(20, 10, qRgb(1, 2, 3)));
  // The argument decides whether a picture smaller than the view is enlarged: 20 x 10 grows
  // tenfold with true and keeps its size, centred, with false.
  view.Fit(true);
  EXPECT_EQ(view.ImageRect(), Rect(0, 0, 200, 100));
  view.Fit(false);
  EXPECT_EQ(view.ImageRect(), Rect(90, 45, 110, 55));
}

TEST(View, ZoomFromTheFitKeepsThePictureCentre) {
  TImgView view;
  view.resize(200, 100);
  view.SetAutoShrink(true);
  view.SetBitmap(Solid(400, 300, qRgb(1, 2, 3)));
  view.Update();  // on screen: fitted, 133 x 100, centred
  const double zoom = view.ZoomX();
  view.SetAutoShrink(false);
  // The fit is 100 / 3 percent, so six times that is 200. Half a pixel of rounding in the fitted
  // position grows to three pixels here, hence the tolerance of 4 below.
  view.SetZoom(zoom * 6);  // 200 %
  EXPECT_NEAR(view.ZoomX(), 200, 1e-9);
  // The fitted picture sat on whole pixels, so its centre is a pixel or two off.
  EXPECT_NEAR(view.ViewX(), 300, 4);
  EXPECT_NEAR(view.ViewY(), 250, 4);
}

TEST(View, VisibleRectAndAspect) {
  TImgView view;
  view.resize(200, 100);
  view.SetBitmap(Solid(1000, 1000, qRgb(1, 2, 3)));
  view.SetAutoShrink(true);
  view.SetVisibleBitmapRect(Rect(100, 200, 300, 300));  // 200 x 100 of the picture fills the view
  // Automatic shrinking has to go off with the call, or the 1000 x 1000 picture would be fitted to
  // the view again and the chosen rectangle lost.
  EXPECT_FALSE(view.AutoShrink());
  EXPECT_NEAR(view.ZoomX(), 100, 1e-9);
  EXPECT_EQ(view.ViewX(), 100);
  EXPECT_EQ(view.ViewY(), 200);
  // The view is 2:1, so the rectangle grows about its centre along the side that is too short and
  // may leave the picture. 100 x 100 around x = 50 becomes -50 to 150, and 400 x 100 around y = 60
  // becomes -40 to 160.
  EXPECT_EQ(view.AdjustRectToAspectRatio(Rect(0, 0, 100, 100)), Rect(-50, 0, 150, 100));
  EXPECT_EQ(view.AdjustRectToAspectRatio(Rect(10, 10, 410, 110)), Rect(10, -40, 410, 160));
}

TEST(View, GradientAndWallpapers) {
  TImgView view;
  // Eleven rows make gradient steps of a tenth, with the first colour in row 0 and the end colour
  // in row 10. Row 5 is halfway: red 0 to 100 gives 50, green 100 to 0 gives 50, blue 200 to 250
  // gives 225.
  view.resize(40, 11);
  view.SetBackgroundStyle(pvbsGradient);
  view.SetBackground(RGBColor(0, 100, 200));
  view.SetGradientEndColor(RGBColor(100, 0, 250));
  QImage shot(40, 11, QImage::Format_RGB32);
  view.PaintToEx(shot);
  EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 100, 200));
  EXPECT_EQ(shot.pixel(39, 5), qRgb(50, 50, 225));
  EXPECT_EQ(shot.pixel(7, 10), qRgb(100, 0, 250));

  QImage paper(4, 3, QImage::Format_RGB32);
  paper.fill(qRgb(9, 9, 9));
  paper.setPixel(0, 0, qRgb(255, 0, 0));
  view.SetWallpaper(paper);
  view.SetWallpaperStyle(pvwoTile);
  view.PaintToEx(shot);
  // The tiles start at the top-left corner and repeat every 4 columns and 3 rows, so the red pixel
  // returns at 8, 6 and at 36, 9, while column 9 is one further into the tile.
  EXPECT_EQ(shot.pixel(8, 6), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(36, 9), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(9, 6), qRgb(9, 9, 9));

  view.SetWallpaperStyle(pvwoNormal);  // once, at the top-left corner, gradient around it
  view.PaintToEx(shot);
  EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(3, 2), qRgb(9, 9, 9));
  // Row 6 is six tenths of the way: 60, 100 - 60 = 40 and 200 + 30 = 230.
  EXPECT_EQ(shot.pixel(8, 6), qRgb(60, 40, 230));
  EXPECT_EQ(shot.pixel(39, 10), qRgb(100, 0, 250));

  // One flat colour keeps the result the same whatever filter does the stretching.
  view.SetWallpaper(Solid(2, 2, qRgb(7, 77, 177)));
  view.SetWallpaperStyle(pvwoStretch);
  view.PaintToEx(shot);
  EXPECT_EQ(shot.pixel(0, 0), qRgb(7, 77, 177));
  EXPECT_EQ(shot.pixel(39, 10), qRgb(7, 77, 177));

  // The background alone, into a canvas of its own.
  view.SetWallpaper(QImage());
  QImage other(40, 11, QImage::Format_RGB32);
  other.fill(0);
  TCanvas canvas(other);
  view.DrawBackgroundToCanvas(canvas);
  EXPECT_EQ(other.pixel(20, 10), qRgb(100, 0, 250));
}

TEST(View, PaintToExEqualsTheScreen) {
  TImgView view;
  view.resize(160, 90);
  view.SetBackgroundStyle(pvbsGradient);
  view.SetBackground(RGBColor(155, 205, 255));
  view.SetGradientEndColor(clWhite);
  view.SetZoomFilter(rfFastLinear);
  // Fitted, the 300 x 100 picture is 160 wide and about 53 high. Gradient shows above and below
  // it, so the comparison covers background, picture and the seams between them.
  view.SetAutoShrink(true);
  QImage picture(300, 100, QImage::Format_RGB32);
  // The colours change from pixel to pixel, so a picture shifted by one pixel or scaled by another
  // filter would not compare equal.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) picture.setPixel(x, y, qRgb(x % 256, y * 2, (x * y) % 256));
  view.SetBitmap(picture);
  view.show();
  QImage shot(160, 90, QImage::Format_RGB32);
  view.PaintToEx(shot);
  EXPECT_EQ(Grab(view), shot);
  view.SetAutoShrink(false);
  view.SetZoom(250);  // enlarged, through the filter
  view.PaintToEx(shot);
  EXPECT_EQ(Grab(view), shot);
  // Only the asked rectangle is painted.
  QImage part(160, 90, QImage::Format_RGB32);
  part.fill(qRgb(1, 1, 1));
  const TRect r = Rect(10, 20, 30, 40);
  view.PaintToEx(part, &r);
  EXPECT_EQ(part.pixel(10, 20), shot.pixel(10, 20));
  // The right and bottom edges are outside the rectangle, so this pixel keeps its fill.
  EXPECT_EQ(part.pixel(30, 40), qRgb(1, 1, 1));
}

// Where a message changes what the view shows: the panel it stands on.
QRect MessageArea(TImgView& view, const QString& message) {
  QImage without(view.size(), QImage::Format_RGB32), with(view.size(), QImage::Format_RGB32);
  // A message left by an earlier call must not get into the base picture. The new message stays
  // set on return, and the test of all sizes relies on that when it paints the view again.
  view.SetMessage(QString());
  view.PaintToEx(without);
  view.SetMessage(message);
  view.PaintToEx(with);
  QRect area;
  for (int y = 0; y < with.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(without.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(with.constScanLine(y));
    if (std::memcmp(a, b, size_t(with.width()) * 4) == 0) continue;
    int left = 0, right = with.width();
    while (left < right && a[left] == b[left]) ++left;
    while (right > left && a[right - 1] == b[right - 1]) --right;
    // The changed spans of the rows are united. If no pixel differs the rectangle stays empty,
    // which the caller can test for.
    if (left < right) area |= QRect(left, y, right - left, 1);
  }
  return area;
}

TEST(View, MessagesReadOverAnyBackgroundAtAnySize) {
  const QString message = QStringLiteral("Cannot show p3.jpg: damaged JPEG data");
  struct Background {
    const char* what;
    TColor colour;
    QImage wallpaper;
  };
  const std::vector<Background> backgrounds = {
      {"dark", RGBColor(12, 12, 16), {}},
      {"light", clWhite, {}},
      {"busy", clBlack, lnvtest::Noise(241, 157, 5)},
  };
  for (const QSize size : {QSize(480, 300), QSize(1600, 1000), QSize(3840, 2160)}) {
    for (const Background& b : backgrounds) {
      SCOPED_TRACE(testing::Message() << b.what << " at " << size.width() << "x" << size.height());
      TImgView view;
      view.resize(size);
      view.SetBackground(b.colour);
      view.SetWallpaper(b.wallpaper);
      view.SetWallpaperStyle(pvwoTile);
      const QRect area = MessageArea(view, message);
      ASSERT_FALSE(area.isEmpty());
      // In the middle, clear of the edges, and large enough to read across a room.
      EXPECT_LE(std::abs(area.left() - (size.width() - 1 - area.right())), 1);
      // QRect's bottom is the last row inside, hence the - 1. An odd remainder cannot be halved,
      // so the two margins may differ by one.
      EXPECT_LE(std::abs(area.top() - (size.height() - 1 - area.bottom())), 1);
      EXPECT_GT(area.left(), 0);
      // The panel has to grow with the view: at least 10 pixels in a height of 300 and 72 in 2160.
      EXPECT_GE(area.height(), size.height() / 30);
      // Light letters on a dark panel, whatever lies behind.
      QImage shot(size, QImage::Format_RGB32);
      view.PaintToEx(shot);
      // The sample is taken on the middle row, a quarter of the panel's height in from its left
      // edge, where bare panel is expected and not a letter.
      EXPECT_LT(qGray(shot.pixel(area.left() + area.height() / 4, area.center().y())), 80) << "the panel";
      int brightest = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) brightest = std::max(brightest, qGray(shot.pixel(x, y)));
      EXPECT_GT(brightest, 200) << "the letters";
    }
  }
}

TEST(View, ALongMessageStaysOnOneLineWithinTheView) {
  TImgView view;
  view.resize(300, 200);
  const QRect shortArea = MessageArea(view, QStringLiteral("No pictures in x"));
  // Over 300 letters cannot fit at a readable size in 300 pixels, so the view has to give way
  // somewhere. The equal heights checked next rule out wrapping.
  const QRect longArea = MessageArea(view, QStringLiteral("No pictures in ") + QString(300, u'n'));
  EXPECT_EQ(longArea.height(), shortArea.height()) << "one line";
  EXPECT_GT(longArea.width(), shortArea.width());
  EXPECT_GT(longArea.left(), 0);
  EXPECT_LT(longArea.right(), 299);
}

TEST(View, PaintLockHoldsTheViewsOwnPaintingOff) {
  TImgView view;
  view.resize(50, 40);
  view.SetBackground(clBlack);
  view.SetBitmap(Solid(50, 40, qRgb(255, 0, 0)));
  view.show();
  ASSERT_EQ(Grab(view).pixel(25, 20), qRgb(255, 0, 0));

  view.LockPaint();
  // Locks are counted, so two of them need two unlocks before the view paints itself again.
  view.LockPaint();
  // The new picture is taken in at once, but the screen keeps showing red while the lock holds.
  view.SetBitmap(Solid(50, 40, qRgb(0, 255, 0)));
  view.Update();
  EXPECT_EQ(Grab(view).pixel(25, 20), qRgb(255, 0, 0));
  // What is drawn into the canvas is what the screen shows.
  TCanvas& canvas = view.GetCanvas();
  ASSERT_EQ(canvas.Image().size(), QSize(50, 40));
  ASSERT_EQ(canvas.Image().format(), QImage::Format_RGB32);
  canvas.Image().fill(qRgb(0, 0, 255));
  view.ShowCanvas();
  EXPECT_EQ(Grab(view).pixel(25, 20), qRgb(0, 0, 255));
  // PaintToEx paints the view's own picture, never the engine's frame.
  QImage shot(50, 40, QImage::Format_RGB32);
  view.PaintToEx(shot);
  EXPECT_EQ(shot.pixel(25, 20), qRgb(0, 255, 0));

  view.NPUnlockPaint();
  EXPECT_EQ(view.PaintLockCount(), 1);
  EXPECT_EQ(Grab(view).pixel(25, 20), qRgb(0, 0, 255));
  // The count reaches 0 here, and the green picture set during the lock must appear without
  // another call to Update.
  view.NPUnlockPaint();
  // The count has to stop at 0. At -1 the next LockPaint would only bring it back to 0 and hold
  // nothing off.
  view.NPUnlockPaint();  // one too many does no harm
  EXPECT_EQ(view.PaintLockCount(), 0);
  EXPECT_EQ(Grab(view).pixel(25, 20), qRgb(0, 255, 0));

  view.LockPaint();
  view.Blank();
  view.UnlockPaint();
  // Black is the background set above, so Blank has covered the place where the green picture lay.
  EXPECT_EQ(view.GetCanvas().Image().pixel(25, 20), qRgb(0, 0, 0));
}

TEST(View, DragScrollKeysAndPopup) {
  TImgView view;
  view.resize(100, 100);
  view.SetBitmap(Solid(300, 300, qRgb(1, 2, 3)));
  view.show();
  // sendEvent delivers the event before it returns, so the scroll position can be checked right
  // after a drag.
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &e);
  };
  // Without the scroll interaction dragging does nothing.
  mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {20, 30}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {20, 30}, Qt::NoButton);
  EXPECT_EQ(view.ViewX(), 0);
  view.SetMouseInteractGeneral(miScroll);
  mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {20, 30}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {20, 30}, Qt::NoButton);
  // The picture follows the mouse: 30 to the left and 20 up raise the scroll position from 0, 0 to
  // 30, 20.
  EXPECT_EQ(view.ViewX(), 30);
  EXPECT_EQ(view.ViewY(), 20);

  std::vector<std::pair<char, int>> seen;
  view.SetOnKeyDown([&](TImgView* sender, QKeyEvent* e) {
    EXPECT_EQ(sender, &view);
    seen.emplace_back('k', e->key());
  });
  view.SetOnSpecialKey([&](TImgView*, QKeyEvent* e) { seen.emplace_back('s', e->key()); });
  for (int key : {int(Qt::Key_Right), int(Qt::Key_Space)}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &e);
  }
  // An arrow key reaches both handlers, the special one first. Space goes to the ordinary handler
  // alone.
  const std::vector<std::pair<char, int>> want = {{'s', Qt::Key_Right}, {'k', Qt::Key_Right}, {'k', Qt::Key_Space}};
  EXPECT_EQ(seen, want);

  QMenu menu;
  menu.addAction("Next Image");
  view.SetPopupMenu(&menu);
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&view, &e);
  // No event loop runs in between, so the menu must be opened without waiting for a choice.
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

TEST(View, MainWindowHoldsTheViewWithItsLayoutValues) {
  QTemporaryDir dir;
  SetSettingsFileForTesting(dir.filePath(QStringLiteral("Lanternova.reg")));
  // Any dialog is answered with OK at once, so the test cannot hang on a box.
  SetDialogHookForTesting([](TDialogKind, const QString&) { return int(mrOk); });
  {
    // The block ends the window's life while the temporary settings file and the dialog hook are
    // still in place.
    TFormMain form;
    ASSERT_NE(form.ImgView1, nullptr);
    EXPECT_EQ(form.centralWidget(), form.ImgView1);
    EXPECT_EQ(form.ImgView1->objectName(), QStringLiteral("ImgView1"));
    EXPECT_EQ(form.ImgView1->BackgroundStyle(), pvbsGradient);
    EXPECT_EQ(form.ImgView1->Background(), 16764315u);
    EXPECT_EQ(form.ImgView1->BorderStyle(), bsNone);
    EXPECT_EQ(form.ImgView1->ZoomFilter(), rfFastLinear);
    EXPECT_EQ(form.ImgView1->MouseInteractGeneral(), int(miScroll));
    ASSERT_NE(form.ImgIO1, nullptr);
    ASSERT_NE(form.ImgProc1, nullptr);
    // Both engine components must point at the same view that fills the window.
    EXPECT_EQ(form.ImgIO1->AttachedImgView(), form.ImgView1);
    EXPECT_EQ(form.ImgProc1->AttachedImgView(), form.ImgView1);
  }
  SetSettingsFileForTesting(QString());
  SetDialogHookForTesting({});
}

}  // namespace
