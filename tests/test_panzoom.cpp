// The pan-zoom effect (250): the rectangles of its 46 layouts, its frames, and the
// view's pan-zoom runs.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Arith.h"
#include "platform/Clock.h"
#include "imaging/Canvas.h"
#include "view/ImgView.h"
#include "transitions/GlobalSettings.h"
#include "transitions/PixelRows.h"
#include "transitions/TransitionEffects.h"
#include "tests/support/Pictures.h"

namespace lnv {
struct TPVTransitionEffectsProbe {
  static const TBitmap& PanZoomBuffer(const TPVTransitionEffects& e) { return e.fPanZoomBuffer; }
};
struct TImgViewTransitionProbe {
  static TPVTransitionEffects* Engine(TImgView& v) { return v.fTransition.get(); }
};
}  // namespace lnv

using namespace lnv;

namespace {

QImage Coded(int w, int h) { return lnvtest::Coordinates(w, h, 77); }
using lnvtest::SamePixels;

// ---- layouts ---------------------------------------------------------------------

struct Rects {
  TRect start, end;
};

Rects Layout(int vw, int vh, int iw, int ih, int layout, int zoom) {
  Rects r{Rect(-1, -1, -1, -1), Rect(-1, -1, -1, -1)};
  GetPanZoomEffectStartEndRects(vw, vh, iw, ih, TPVPanZoomType(layout), zoom, r.start, r.end);
  return r;
}

// The second member of each pair of layouts.
int Partner(int layout) {
  static const int pairs[][2] = {{0, 3}, {1, 2}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {12, 15}, {13, 16}, {14, 17}};
  for (const auto& p : pairs) {
    if (p[0] == layout) return p[1];
    if (p[1] == layout) return p[0];
  }
  if (layout >= 18 && layout <= 27) return layout < 23 ? layout + 5 : layout - 5;
  return layout < 37 ? layout + 9 : layout - 9;
}

TEST(PanZoomLayouts, EveryLayoutPairsStaysInsideAndKeepsTheViewsShape) {
  struct Case {
    int vw, vh, iw, ih, zoom;
  };
  const Case cases[] = {{800, 600, 1606, 1206, 20}, {800, 600, 1606, 906, 20}, {600, 800, 606, 806, 35},
                        {640, 480, 300, 700, 0},     {1920, 1080, 4000, 3000, 50}, {100, 100, 7, 7, 99},
                        {300, 200, 31, 250, 150}};
  for (const Case& c : cases) {
    for (int layout = 0; layout < 46; ++layout) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << ", view " << c.vw << "x" << c.vh << ", image " << c.iw
                                      << "x" << c.ih << ", zoom " << c.zoom);
      const Rects r = Layout(c.vw, c.vh, c.iw, c.ih, layout, c.zoom);
      const Rects partner = Layout(c.vw, c.vh, c.iw, c.ih, Partner(layout), c.zoom);
      EXPECT_EQ(r.start, partner.end);
      EXPECT_EQ(r.end, partner.start);
      for (const TRect& rect : {r.start, r.end}) {
        EXPECT_GE(rect.Left, 2);
        EXPECT_GE(rect.Top, 2);
        EXPECT_LE(rect.Right, c.iw - 4);
        EXPECT_LE(rect.Bottom, c.ih - 4);
        EXPECT_GE(rect.Width(), 0);
        EXPECT_GE(rect.Height(), 0);
        // Layouts below 28 show rectangles fitted to the view.
        if (layout < 28 && rect.Width() > 0) {
          const double h = double(rect.Width()) * c.vh / c.vw, w = double(rect.Height()) * c.vw / c.vh;
          EXPECT_TRUE(std::abs(h - rect.Height()) <= 1 || std::abs(w - rect.Width()) <= 1)
              << rect.Width() << "x" << rect.Height();
        }
      }
    }
  }
}

TEST(PanZoomLayouts, WorkedCases) {
  // The working area leaves 2 pixels at the left and top and 4 at the right and bottom.
  EXPECT_EQ(Layout(800, 600, 806, 606, pvpzFullZoomInToCenter, 20).start, Rect(2, 2, 802, 602));
  // Matching ratios: layout 12 pans the zoomed fitted rectangle, 1280 x 960.
  EXPECT_EQ(Layout(800, 600, 1606, 1206, 12, 20).start, Rect(2, 122, 1282, 1082));
  EXPECT_EQ(Layout(800, 600, 1606, 1206, 12, 20).end, Rect(322, 122, 1602, 1082));
  // Other ratios: the 1200 x 900 fitted rectangle from the left to the right.
  EXPECT_EQ(Layout(800, 600, 1606, 906, 12, 20).start, Rect(2, 2, 1202, 902));
  EXPECT_EQ(Layout(800, 600, 1606, 906, 12, 20).end, Rect(402, 2, 1602, 902));
  // A portrait image of the view's ratio pans from the top to the bottom, and 15 back.
  EXPECT_EQ(Layout(600, 800, 606, 806, 12, 20).start, Rect(62, 2, 542, 642));
  EXPECT_EQ(Layout(600, 800, 606, 806, 12, 20).end, Rect(62, 162, 542, 802));
  EXPECT_EQ(Layout(600, 800, 606, 806, 15, 20).start, Rect(62, 162, 542, 802));
  // A zoom of 0 or 1 works as 20: 80 % of the fitted 800 x 600; above 99 it is 99.
  for (const int zoom : {0, 1, 20})
    EXPECT_EQ(Layout(800, 600, 806, 606, pvpzZoomInToTopLeft, zoom).end, Rect(2, 2, 642, 482)) << zoom;
  EXPECT_EQ(Layout(800, 600, 806, 606, pvpzZoomInToTopLeft, 1000).end, Rect(2, 2, 10, 8));
}

TEST(PanZoomLayouts, SizesWithoutAnAreaLeaveTheRectanglesAlone) {
  const TRect untouched = Rect(-1, -1, -1, -1);
  for (const auto& [vw, vh, iw, ih] : std::vector<std::array<int, 4>>{
           {800, 600, 6, 600}, {800, 600, 600, 6}, {0, 600, 800, 600}, {800, 0, 800, 600}, {-5, 600, 800, 600}}) {
    const Rects r = Layout(vw, vh, iw, ih, pvpzPanTopLeftToBottomRight, 20);
    EXPECT_EQ(r.start, untouched);
    EXPECT_EQ(r.end, untouched);
  }
  EXPECT_EQ(Layout(800, 600, 806, 606, 46, 20).start, untouched);
  EXPECT_EQ(Layout(800, 600, 806, 606, 255, 20).end, untouched);
}

// ---- frames ---------------------------------------------------------------------------

struct PanZoomRun {
  TPVTransitionEffects engine{nullptr};
  QImage image;
  QImage frame;
  PanZoomRun(const QImage& full, int vw, int vh, const TRect& start, const TRect& end, int smoothing = 0)
      : image(full) {
    engine.SetTransition(pvttPanZoom);
    engine.SetBackground(QColor(9, 8, 7));
    engine.SetFullImage(&image);
    engine.SetStartRect(start);
    engine.SetEndRect(end);
    engine.SetSmoothing(smoothing);
    const QImage blank(vw, vh, QImage::Format_RGB32);
    engine.PrepareBitmap(blank, blank);
  }
  const QImage& At(float percent) {
    engine.CreateBitmap(percent, frame);
    return frame;
  }
};

TEST(PanZoomFrames, FirstAndLastFramesShowTheirRectangles) {
  const QImage image = Coded(120, 90);
  PanZoomRun run(image, 40, 30, Rect(10, 10, 50, 40), Rect(70, 50, 110, 80));
  EXPECT_TRUE(SamePixels(run.At(0), image.copy(10, 10, 40, 30)));
  EXPECT_TRUE(SamePixels(run.At(100), image.copy(70, 50, 40, 30)));
  // Through the resampling filter a 1:1 rectangle is the same copy.
  PVGlobalSettings().PanZoomQualityFilter = rfFastLinear;
  PanZoomRun filtered(image, 40, 30, Rect(10, 10, 50, 40), Rect(70, 50, 110, 80));
  EXPECT_TRUE(SamePixels(filtered.At(0), image.copy(10, 10, 40, 30)));
  EXPECT_TRUE(SamePixels(filtered.At(100), image.copy(70, 50, 40, 30)));
  PVGlobalSettings().PanZoomQualityFilter = rfNone;
  // Scaled: the source pixel under each frame pixel's centre.
  PanZoomRun wide(image, 40, 30, Rect(0, 0, 100, 75), Rect(70, 50, 110, 80));
  const QImage& frame = wide.At(0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(frame.pixel(x, y), image.pixel((2 * x + 1) * 100 / 80, (2 * y + 1) * 75 / 60)) << x << ", " << y;
}

// The first frame column shows the drawn rectangle's left edge and the last its
// right edge minus one, the view being larger than the rectangle.
TRect Drawn(const QImage& frame) {
  const QRgb first = frame.pixel(0, 0), last = frame.pixel(frame.width() - 1, frame.height() - 1);
  return Rect(qRed(first), qGreen(first), qRed(last) + 1, qGreen(last) + 1);
}

TEST(PanZoomFrames, EdgesNeverMoveBackUnderJitter) {
  const QImage image = Coded(200, 150);
  struct Case {
    TRect start, end;
  };
  // A pan to the top left, and a zoom in whose edges close in.
  for (const Case& c : {Case{Rect(60, 40, 100, 70), Rect(10, 5, 50, 35)},
                        Case{Rect(10, 10, 190, 145), Rect(70, 50, 130, 95)}}) {
    PanZoomRun run(image, 240, 180, c.start, c.end);
    TRect before = Drawn(run.At(0));
    EXPECT_EQ(before, c.start);
    for (const float percent : {20.f, 15.f, 40.f, 35.f, 36.f, 60.f, 50.f, 80.f, 79.f, 100.f}) {
      const TRect now = Drawn(run.At(percent));
      auto oneWay = [](int was, int is, int from, int to) { return from > to ? is <= was : is >= was; };
      EXPECT_TRUE(oneWay(before.Left, now.Left, c.start.Left, c.end.Left)) << percent;
      EXPECT_TRUE(oneWay(before.Top, now.Top, c.start.Top, c.end.Top)) << percent;
      EXPECT_TRUE(oneWay(before.Right, now.Right, c.start.Right, c.end.Right)) << percent;
      EXPECT_TRUE(oneWay(before.Bottom, now.Bottom, c.start.Bottom, c.end.Bottom)) << percent;
      before = now;
    }
    EXPECT_EQ(before, c.end);
  }
}

TEST(PanZoomFrames, SmoothingBlendsEachRenderingOverTheLastFrame) {
  const QImage image = Coded(160, 120);
  const std::vector<float> percents = {0, 10, 20, 35, 50, 100};
  struct Case {
    TRect start, end;
  };
  // Inside the image, and wider than it (fitted over the background).
  for (const Case& c : {Case{Rect(0, 0, 80, 60), Rect(80, 60, 160, 120)}, Case{Rect(-40, 0, 200, 120),
                                                                                  Rect(-10, 0, 170, 90)}}) {
    PanZoomRun plain(image, 80, 60, c.start, c.end, 0), opaque(image, 80, 60, c.start, c.end, 255);
    PanZoomRun smooth(image, 80, 60, c.start, c.end, 128);
    QImage last;
    const uchar* buffer = nullptr;
    for (const float p : percents) {
      const QImage rendered = plain.At(p).copy();
      EXPECT_TRUE(SamePixels(opaque.At(p), rendered)) << p;
      const QImage blended = smooth.At(p).copy();
      if (p == 0) {
        EXPECT_TRUE(SamePixels(blended, rendered)) << "the first frame is not blended";
      } else {
        for (int y = 0; y < 60; ++y)
          for (int x = 0; x < 80; ++x)
            for (int ch = 0; ch < 24; ch += 8) {
              const uint32_t d = (rendered.pixel(x, y) >> ch) & 255, f = (last.pixel(x, y) >> ch) & 255;
              ASSERT_EQ((blended.pixel(x, y) >> ch) & 255, (d * 128 + f * 127 + 127) / 255) << p << " at " << x;
            }
        // No frame-sized picture is made afresh for a frame.
        const uchar* bits = TPVTransitionEffectsProbe::PanZoomBuffer(smooth.engine).constBits();
        if (buffer) {
          EXPECT_EQ(bits, buffer);
        }
        buffer = bits;
      }
      last = blended;
    }
  }
}

TEST(PanZoomFrames, RectanglesOutsideTheImageAreFittedOverTheBackground) {
  const QImage image = Coded(120, 60);
  const QRgb background = qRgb(9, 8, 7);
  // Wider than the image: the whole width, fitted into 80 x 40 and centred.
  PanZoomRun wide(image, 80, 60, Rect(-20, 0, 160, 60), Rect(0, 0, 60, 30));
  const QImage& frame = wide.At(0);
  for (const int y : {0, 9, 50, 59}) EXPECT_EQ(frame.pixel(40, y), background) << y;
  EXPECT_EQ(frame.pixel(0, 10), image.pixel(0, 0));
  EXPECT_EQ(frame.pixel(79, 49), image.pixel(119, 59));
  // Taller than the image: cut to its height from the top, 60 x 60 centred in 80 x 60.
  PanZoomRun tall(image, 80, 60, Rect(30, -10, 90, 100), Rect(0, 0, 60, 30));
  const QImage& cut = tall.At(0);
  EXPECT_EQ(cut.pixel(5, 30), background);
  EXPECT_EQ(cut.pixel(10, 0), image.pixel(30, 0));
  EXPECT_EQ(cut.pixel(69, 59), image.pixel(89, 59));
  EXPECT_EQ(cut.pixel(75, 30), background);
}

TEST(PanZoomFrames, NothingToShowDrawsTheBackground) {
  const QImage image = Coded(120, 90), none;
  const QImage background = [] {
    QImage b(40, 30, QImage::Format_RGB32);
    b.fill(qRgb(9, 8, 7));
    return b;
  }();
  struct Case {
    QImage full;
    TRect start, end;
  };
  for (const Case& c : {Case{none, Rect(0, 0, 40, 30), Rect(10, 10, 50, 40)},
                        Case{image, Rect(50, 10, 40, 30), Rect(60, 20, 50, 40)},
                        Case{image, Rect(10, 30, 50, 30), Rect(10, 30, 50, 30)},
                        Case{image, Rect(INT_MIN, INT_MIN, INT_MIN, INT_MIN), Rect(INT_MAX, 0, INT_MAX, 0)}}) {
    PanZoomRun run(c.full, 40, 30, c.start, c.end, 100);
    for (const float p : {0.f, 50.f, 100.f}) EXPECT_TRUE(SamePixels(run.At(p), background)) << p;
  }
  // Rectangles far outside both ways still show only the image, clamped.
  PanZoomRun huge(image, 40, 30, Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Rect(INT_MAX - 5, 0, INT_MAX, 5));
  for (const float p : {0.f, 33.f, 100.f}) huge.At(p);
}

// Every layout over tiny views and pictures, smoothed or not, with jumps: under the
// sanitizers nothing is read or written outside a picture.
TEST(PanZoomFrames, TinyViewsAndPicturesDrawSafely) {
  for (const QSize view : {QSize(2, 1), QSize(1, 2), QSize(3, 3), QSize(9, 4)})
    for (const QSize picture : {QSize(1, 1), QSize(7, 7), QSize(3, 50), QSize(50, 8)})
      for (int layout = 0; layout < 46; layout += 5)
        for (const int smoothing : {0, 128}) {
          TRect start = Rect(-3, -3, 9, 9), end = Rect(1, 1, 2, 2);
          GetPanZoomEffectStartEndRects(view.width(), view.height(), picture.width(), picture.height(),
                                        TPVPanZoomType(layout), 20, start, end);
          PanZoomRun run(Coded(picture.width(), picture.height()), view.width(), view.height(), start, end, smoothing);
          for (const float p : {0.f, 50.f, 100.f, 30.f, 99.f}) ASSERT_EQ(run.At(p).size(), view);
        }
}

// ---- the view's pan-zoom runs ---------------------------------------------------------

TEST(PanZoomView, LayoutRunFitsTheRectanglesAndEndsOnTheEndRectangle) {
  uint32_t now = 1000;
  SetTickSourceForTesting([&now] { return now; });
  TImgView view;
  view.resize(64, 48);
  view.SetBitmap(Coded(200, 120));
  view.show();
  view.PrepareTransition();
  view.RunTransition(pvttPanZoom, 500, pvpzZoomInToCenter, 30, 100);
  TPVTransitionEffects* engine = TImgViewTransitionProbe::Engine(view);
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(view.TransitionRunning());
  const Rects r = Layout(64, 48, 200, 120, pvpzZoomInToCenter, 30);
  EXPECT_EQ(engine->StartRect(), view.AdjustRectToAspectRatio(r.start));
  EXPECT_EQ(engine->EndRect(), view.AdjustRectToAspectRatio(r.end));
  EXPECT_EQ(engine->Smoothing(), 100);
  // The view already shows the end rectangle, for when the run is over.
  const TRect end = engine->EndRect();
  const double zoom = std::min(6400.0 / end.Width(), 4800.0 / end.Height());
  EXPECT_NEAR(view.ZoomX(), zoom, 1e-9);
  EXPECT_NEAR(view.ViewX(), end.Left * zoom / 100, 1);
  EXPECT_NEAR(view.ViewY(), end.Top * zoom / 100, 1);
  now += 1000;
  engine->TimerEvent();
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(view.PaintLockCount(), 0);
  SetTickSourceForTesting({});
}

TEST(PanZoomView, ClampedFramesShowTheViewsOwnBackground) {
  TImgView view;
  view.resize(80, 60);
  view.SetBackgroundStyle(pvbsGradient);
  view.SetBackground(RGBColor(200, 10, 10));
  view.SetGradientEndColor(RGBColor(10, 10, 200));
  const QImage image = Coded(120, 60);
  view.PrepareTransitionBitmaps(image, image, pvttPanZoom, Rect(-20, 0, 160, 60), Rect(0, 0, 60, 45), false, 80, 60);
  QImage frame;
  view.CreateTransitionBitmap(0, frame);
  QImage background(80, 60, QImage::Format_RGB32);
  TCanvas canvas(background);
  view.DrawBackgroundToCanvas(canvas);
  EXPECT_TRUE(SamePixels(frame.copy(0, 0, 80, 10), background.copy(0, 0, 80, 10)));
  EXPECT_TRUE(SamePixels(frame.copy(0, 50, 80, 10), background.copy(0, 50, 80, 10)));
  EXPECT_EQ(frame.pixel(0, 10), image.pixel(0, 0));
}

// ---- the row helpers the frames are made with ---------------------------------------

// Runs of neighbours, repeats, jumps past a group's reach, indices going back, and
// groups reaching the last pixels of the source: each pixel is the indexed one,
// opaque, whichever way the helper takes it.
TEST(PanZoomRows, GatheredPixelsAreTheIndexedOnes) {
  const int sourcePixels = 40;
  std::vector<uint32_t> source(sourcePixels);
  for (int i = 0; i < sourcePixels; ++i) source[size_t(i)] = 0x00010203u * uint32_t(i + 1);
  const std::vector<std::vector<int32_t>> cases = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
      {0, 0, 1, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 7, 7, 8},
      {0, 2, 4, 6, 8, 10, 12, 14, 16, 18},
      {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30},
      {5, 4, 3, 2, 1, 0, 1, 2, 3},
      {32, 33, 34, 35, 36, 37, 38, 39, 39, 39, 39, 39, 39, 39, 39, 39},
      {39, 0, 39, 0, 20, 20, 20, 20, 31, 32, 33, 34, 35, 36, 37, 38},
      {7},
  };
  for (const auto& index : cases) {
    std::vector<uint32_t> out(index.size(), 0);
    GatherPixels(out.data(), source.data(), sourcePixels, index.data(), int(index.size()));
    for (size_t i = 0; i < index.size(); ++i)
      ASSERT_EQ(out[i], source[size_t(index[i])] | 0xFF000000u) << "pixel " << i << " of a case of " << index.size();
  }
}

// The blend onto the frame and its copy is the canvas's, on rows of every length
// around the vector widths and at the extreme and middle opacities.
TEST(PanZoomRows, RowBlendIsTheCanvasBlendOnBothRows) {
  const QImage over = lnvtest::Noise(37, 1, 3), under = lnvtest::Noise(37, 1, 4);
  const auto* s = reinterpret_cast<const uint32_t*>(over.constBits());
  for (int pixels : {0, 1, 7, 8, 9, 17, 37})
    for (int alpha : {0, 1, 128, 254, 255}) {
      std::vector<uint32_t> expected(37), frame(37), copy(37, 0);
      std::memcpy(expected.data(), under.constBits(), 37 * 4);
      std::memcpy(frame.data(), under.constBits(), 37 * 4);
      AlphaBlendPixels(expected.data(), s, pixels, uint8_t(alpha));
      AlphaBlendRow(frame.data(), copy.data(), s, pixels, uint8_t(alpha));
      EXPECT_EQ(frame, expected) << pixels << " pixels at " << alpha;
      for (int x = 0; x < 37; ++x)
        ASSERT_EQ(copy[size_t(x)], x < pixels ? expected[size_t(x)] : 0u) << pixels << " pixels at " << alpha;
      std::memcpy(frame.data(), under.constBits(), 37 * 4);
      AlphaBlendRow(frame.data(), nullptr, s, pixels, uint8_t(alpha));
      EXPECT_EQ(frame, expected);
    }
}

}  // namespace
