// The drawing surface: copies through regions, the HALFTONE stretch, the
// parallelogram and perspective samplers, fills, blends, lines and text.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QSet>
#include <array>
#include <climits>

#include "imaging/Canvas.h"

using namespace lnv;

namespace {

// Neighbouring pixels differ, since red moves by 37 modulo 256 per column and green by 53 per row,
// so a copy that is off by one column or row shows up. For example (0, 0) is (0, 0, 0), (1, 0) is
// (37, 1, 0) and (0, 1) is (3, 53, 0).
QImage patterned(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 37 + y * 3) & 255, (y * 53 + x) & 255, (x * y * 7) & 255));
  return img;
}

QImage flat(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// The comparison takes in all 32 bits, and pixel() on a Format_RGB32 image reports alpha as 0xFF.
// The colour passed in must therefore be opaque, as qRgb() and constants like 0xFF000000 are; with
// a zero alpha byte the count would be 0.
int countPixels(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
  return n;
}

}  // namespace

TEST(Canvas, BitBltCopiesThroughTheClipAndStaysInsideBothImages) {
  const QImage src = patterned(50, 40);
  const QRgb bg = qRgb(1, 2, 3);
  const TPoint tri[] = {{-10, -5}, {70, 10}, {20, 60}};
  const TRegion clip = CreatePolygonRgn(tri, WINDING);
  struct Case { int x, y, w, h, sx, sy; };
  // In order: a target larger than both images; a source that starts above its image, so rows 5 to
  // 8 keep the background (sy = y - 9); a source that ends at x = 30 and y = 25; a source wholly
  // outside; a target whose right edge does not fit an int; and a source offset so negative that
  // no column is reached.
  const Case cases[] = {{0, 0, 60, 60, 0, 0}, {-7, 5, 30, 30, 3, -4}, {20, 20, 100, 100, 40, 35},
                        {5, 5, 10, 10, 100, 100}, {INT_MAX - 5, 0, 10, 10, 0, 0}, {0, 0, INT_MAX, INT_MAX, -INT_MAX, 0}};
  for (const Case& c : cases) {
    for (bool clipped : {false, true}) {
      QImage dst = flat(40, 30, bg);
      TCanvas canvas(dst);
      if (clipped) canvas.SelectClipRgn(clip);
      canvas.BitBlt(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
      for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
          // The expected pixel is worked out in 64 bits because c.x + c.w overflows int in the
          // fifth case: INT_MAX - 5 + 10.
          int64_t sx = int64_t(x) - c.x + c.sx, sy = int64_t(y) - c.y + c.sy;
          bool hit = x >= c.x && int64_t(x) < int64_t(c.x) + c.w && y >= c.y && int64_t(y) < int64_t(c.y) + c.h &&
                     sx >= 0 && sy >= 0 && sx < src.width() && sy < src.height() && (!clipped || clip.Contains(x, y));
          QRgb want = hit ? src.pixel(int(sx), int(sy)) : bg;
          ASSERT_EQ(dst.pixel(x, y), want) << "case " << c.x << "," << c.y << " clip " << clipped << " at " << x << "," << y;
        }
    }
  }
}

// Source and target overlap in the same image. Pixel (6, 4) must receive the old (3, 2), which the
// same call replaces with the old (0, 0), so a plain forward copy in place would smear the
// picture. The separate copy keeps the old values for comparison.
TEST(Canvas, BitBltWithinOneImageCopiesTheOldPixels) {
  QImage img = patterned(30, 20);
  const QImage before = img.copy();
  TCanvas canvas(img);
  canvas.BitBlt(3, 2, 30, 20, img, 0, 0);
  for (int y = 2; y < 20; ++y)
    for (int x = 3; x < 30; ++x) ASSERT_EQ(img.pixel(x, y), before.pixel(x - 3, y - 2));
}

TEST(Canvas, HalftoneStretchIsExactAtOneToOneAndKeepsFlatPicturesFlat) {
  const QImage src = patterned(64, 48);
  QImage dst = flat(64, 48, 0xFF000000);
  TCanvas canvas(dst);
  canvas.SetStretchBltMode(smHalftone);
  canvas.StretchBlt(0, 0, 64, 48, src, 0, 0, 64, 48);
  EXPECT_EQ(dst, src);

  const QRgb c = qRgb(201, 7, 99);
  const QImage flatSrc = flat(57, 33, c);
  // Against the 57 x 33 source these shrink both ways, enlarge both ways, keep the width, collapse
  // to one pixel, widen while shortening, and miss the source size by one pixel each way.
  const int sizes[][2] = {{10, 7}, {200, 150}, {57, 200}, {1, 1}, {113, 17}, {56, 34}};
  for (auto [w, h] : sizes) {
    QImage out = flat(220, 220, 0xFF000000);
    TCanvas cv(out);
    cv.SetStretchBltMode(smHalftone);
    cv.StretchBlt(3, 4, w, h, flatSrc, 0, 0, 57, 33);
    // The whole 220 x 220 picture is counted, so a pixel off by one level or a missing row lowers
    // the total, and paint outside the target raises it. The filter weights have to add up exactly
    // for each size.
    EXPECT_EQ(countPixels(out, c), w * h) << w << "x" << h;
  }
}

TEST(Canvas, HalftoneShrinkAveragesAndEnlargeInterpolates) {
  // Halving averages each 2 x 2 block, rounded.
  QImage src(4, 2, QImage::Format_RGB32);
  // The left block is 0 + 10 + 20 + 31 = 61 and the right one 100 + 101 + 255 + 254 = 710. One
  // average rounds down and the other is a tie that must round up.
  const int vals[2][4] = {{0, 10, 100, 101}, {20, 31, 255, 254}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.setPixel(x, y, qRgb(vals[y][x], 0, 0));
  QImage half = flat(2, 1, 0xFF000000);
  TCanvas canvas(half);
  canvas.SetStretchBltMode(smHalftone);
  canvas.StretchBlt(0, 0, 2, 1, src, 0, 0, 4, 2);
  EXPECT_EQ(qRed(half.pixel(0, 0)), 15);   // 61 / 4 = 15.25
  EXPECT_EQ(qRed(half.pixel(1, 0)), 178);  // 710 / 4 = 177.5

  // Doubling a two-pixel ramp: the outer pixels keep the ends, the inner ones blend.
  QImage ramp(2, 1, QImage::Format_RGB32);
  ramp.setPixel(0, 0, qRgb(0, 0, 0));
  ramp.setPixel(1, 0, qRgb(200, 0, 0));
  QImage wide = flat(4, 1, 0xFF000000);
  TCanvas cw(wide);
  cw.SetStretchBltMode(smHalftone);
  cw.StretchBlt(0, 0, 4, 1, ramp, 0, 0, 2, 1);
  // Target centres map to source position (x + 0.5) / 2 - 0.5, giving -0.25, 0.25, 0.75 and 1.25.
  // The two outer ones are held to the end pixels, and the inner ones take 25% and 75% of 200.
  EXPECT_EQ(qRed(wide.pixel(0, 0)), 0);
  EXPECT_EQ(qRed(wide.pixel(1, 0)), 50);
  EXPECT_EQ(qRed(wide.pixel(2, 0)), 150);
  EXPECT_EQ(qRed(wide.pixel(3, 0)), 200);
}

TEST(Canvas, NegativeExtentsMirror) {
  const QImage src = patterned(40, 30);
  for (TStretchMode mode : {smHalftone, smColorOnColor}) {
    // The first size is one to one; the second shrinks the width and enlarges the height in one
    // call, so both filter directions are mirrored.
    for (auto [w, h] : {std::pair{40, 30}, std::pair{23, 41}}) {
      QImage plain = flat(60, 60, 0xFF000000), mirrored = plain.copy();
      TCanvas a(plain), b(mirrored);
      a.SetStretchBltMode(mode);
      b.SetStretchBltMode(mode);
      a.StretchBlt(5, 6, w, h, src, 0, 0, 40, 30);
      // Origin at the last pixel and a negative extent covers the same rectangle.
      b.StretchBlt(5 + w - 1, 6 + h - 1, -w, -h, src, 0, 0, 40, 30);
      // Starting from a copy of the plain result keeps its black surroundings in the comparison,
      // so a mirrored stretch that lands one pixel off fails too. With w = 40 the origin is 44 and
      // the extent -40, which covers columns 5 to 44.
      QImage want = plain.copy();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) want.setPixel(5 + x, 6 + y, plain.pixel(5 + w - 1 - x, 6 + h - 1 - y));
      EXPECT_EQ(mirrored, want)
          << "mode " << mode << " size " << w << "x" << h;
    }
  }
}

TEST(Canvas, StretchDrawsOnlyWhereSourceAndClipAllow) {
  const QImage src = flat(20, 20, qRgb(9, 9, 9));
  QImage dst = flat(50, 50, 0xFF000000);
  TCanvas canvas(dst);
  canvas.SetStretchBltMode(smHalftone);
  const TRegion clip = CreateEllipticRgn(0, 0, 50, 50);
  canvas.SelectClipRgn(clip);
  // The source rectangle reaches past the bitmap on the right: only its left half exists.
  canvas.StretchBlt(-10, 0, 80, 40, src, 0, 0, 40, 20);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      // The source is one flat colour, so a pixel blended with anything from beyond the bitmap's
      // edge would come out different and count as not drawn.
      bool drawn = dst.pixel(x, y) == qRgb(9, 9, 9);
      bool want = clip.Contains(x, y) && y < 40 && x < 30;  // source x = (x + 10) / 2 < 20
      ASSERT_EQ(drawn, want) << x << "," << y;
    }
  // Far-out and zero extents draw nothing and do not fault.
  canvas.StretchBlt(INT_MAX - 1, 0, INT_MAX, 10, src, 0, 0, 20, 20);
  // A source width of zero leaves no scale to compute, and in the next call INT_MIN has no
  // positive counterpart in int, so its magnitude needs a wider type.
  canvas.StretchBlt(0, 0, 10, 10, src, 0, 0, 0, 20);
  canvas.StretchBlt(0, 0, INT_MIN, INT_MIN, src, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
}

TEST(Canvas, PlgBltCopiesExactlyAtTheIdentityAndTurns) {
  const QImage src = patterned(31, 17);
  QImage dst = flat(31, 17, 0xFF000000);
  TCanvas canvas(dst);
  // The three points receive the source's upper-left, upper-right and lower-left corners; the
  // fourth follows as p1 + p2 - p0. They are edges rather than pixels, hence 31 and 17 instead of
  // 30 and 16.
  const TPoint identity[] = {{0, 0}, {31, 0}, {0, 17}};
  canvas.PlgBlt(identity, src, 0, 0, 31, 17);
  EXPECT_EQ(dst, src);

  // A half turn maps the upper-left corner to the lower right.
  QImage turned = flat(31, 17, 0xFF000000);
  TCanvas ct(turned);
  const TPoint half[] = {{31, 17}, {0, 17}, {31, 0}};
  ct.PlgBlt(half, src, 0, 0, 31, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(turned.pixel(x, y), src.pixel(30 - x, 16 - y));

  // A parallelogram of no area draws nothing.
  QImage none = flat(31, 17, 0xFF000000);
  TCanvas cn(none);
  // Both edge vectors lie on one line (10 * 10 - 5 * 20 = 0), so the mapping has no inverse to
  // sample through.
  const TPoint line[] = {{0, 0}, {10, 5}, {20, 10}};
  cn.PlgBlt(line, src, 0, 0, 31, 17);
  EXPECT_EQ(countPixels(none, 0xFF000000), 31 * 17);
}

// The one-pass form must leave exactly what copying the backdrop's area and then
// warping over it leaves, also where the warp draws nothing, the source runs out,
// the area leaves the canvas or the backdrop, or a clip is set.
TEST(Canvas, PlgBltOverEqualsTheBackdropCopiedThenTheWarp) {
  const QImage src = patterned(31, 17);
  // Smaller than the 48 x 36 canvas, so an area reaching past column 40 or row 30 must leave the
  // canvas pixels there unchanged unless the warp covers them.
  const QImage backdrop = flat(40, 30, qRgb(200, 10, 90));
  struct Case {
    const char* name;
    std::array<TPoint, 3> p;
    int sx, sy, w, h;
    TRect area;
    bool clip;
  };
  const Case cases[] = {
      {"sheared inside the area", {{{5, 4}, {40, 0}, {0, 30}}}, 0, 0, 31, 17, {0, 0, 45, 35}, false},
      {"area smaller than the warp", {{{5, 4}, {40, 0}, {0, 30}}}, 0, 0, 31, 17, {10, 10, 25, 20}, false},
      {"area past canvas and backdrop", {{{5, 4}, {40, 0}, {0, 30}}}, 0, 0, 31, 17, {-5, -5, 60, 50}, false},
      {"no area", {{{0, 0}, {10, 5}, {20, 10}}}, 0, 0, 31, 17, {2, 3, 30, 20}, false},
      {"empty source rectangle", {{{5, 4}, {40, 0}, {0, 30}}}, 0, 0, 0, 17, {2, 3, 30, 20}, false},
      {"source running out", {{{5, 4}, {40, 0}, {0, 30}}}, 20, 10, 31, 17, {0, 0, 48, 36}, false},
      {"warp past the canvas", {{{-10, -5}, {60, 0}, {0, 50}}}, 0, 0, 31, 17, {3, 2, 20, 33}, false},
      {"turned, clipped", {{{31, 17}, {0, 17}, {31, 0}}}, 0, 0, 31, 17, {0, 0, 48, 36}, true},
      {"sheared, clipped", {{{5, 4}, {40, 0}, {0, 30}}}, 0, 0, 31, 17, {4, 1, 44, 33}, true},
  };
  const TRegion clip = CreateEllipticRgn(3, 2, 41, 33);
  for (const Case& c : cases) {
    // The canvas starts mirrored because the plain pattern has the same value at the same
    // coordinates in any size; untouched pixels could then pass for pixels copied from src.
    QImage want = patterned(48, 36).mirrored(true, false), got = want;
    TCanvas cw(want), cg(got);
    if (c.clip) {
      cw.SelectClipRgn(clip);
      cg.SelectClipRgn(clip);
    }
    // Source and target coordinates are the same, so the backdrop stays in register with the
    // canvas. It has to go first, since the warp is drawn on top and may extend beyond the area.
    cw.BitBlt(c.area.Left, c.area.Top, c.area.Width(), c.area.Height(), backdrop, c.area.Left, c.area.Top);
    cw.PlgBlt(c.p.data(), src, c.sx, c.sy, c.w, c.h);
    cg.PlgBltOver(c.p.data(), src, c.sx, c.sy, c.w, c.h, backdrop, c.area);
    EXPECT_EQ(got, want) << c.name;
  }

  // The canvas's own picture as the backdrop leaves the area as it is.
  QImage self = patterned(48, 36), warped = self;
  const TPoint p[] = {{5, 4}, {40, 0}, {0, 30}};
  TCanvas(warped).PlgBlt(p, src, 0, 0, 31, 17);
  TCanvas cs(self);
  cs.PlgBltOver(p, src, 0, 0, 31, 17, self, {0, 0, 48, 36});
  EXPECT_EQ(self, warped);
}

TEST(Canvas, PerspectiveTransformMapsCornersAndDrawsNothingWhenDegenerate) {
  const QImage src = patterned(40, 30);
  QImage dst = flat(40, 30, 0xFF000000);
  PVPerspectiveTransform(src, dst, 0, 0, 40, 0, 40, 30, 0, 30);
  EXPECT_EQ(dst, src);

  // A trapezoid: only pixels inside it are drawn, and its corners show the source corners.
  QImage trap = flat(60, 40, 0xFF000000);
  const QImage mono = flat(10, 10, qRgb(5, 200, 5));
  PVPerspectiveTransform(mono, trap, 10, 5, 50, 0, 50, 40, 10, 35);
  const TPoint quad[] = {{10, 5}, {50, 0}, {50, 40}, {10, 35}};
  const TRegion inside = CreatePolygonRgn(quad, WINDING);
  // No channel of the mono picture matches black, so a pixel that is not black was drawn. Coverage
  // must equal the polygon region's pixel for pixel, which ties the sampler to the region's centre
  // rule.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(trap.pixel(x, y) != 0xFF000000, inside.Contains(x, y)) << x << "," << y;
  QImage corners = flat(60, 40, 0xFF000000);
  PVPerspectiveTransform(src, corners, 10, 5, 50, 0, 50, 40, 10, 35);
  EXPECT_EQ(corners.pixel(10, 5), src.pixel(0, 0));
  // The right edge is at x = 50, so column 49 is the last one drawn and shows the source's last
  // column, 39.
  EXPECT_EQ(corners.pixel(49, 0), src.pixel(39, 0));
  EXPECT_EQ(corners.pixel(49, 39), src.pixel(39, 29));

  // The first quadrilateral is concave at (5, 5), the second has two corners in the same place and
  // so is a triangle, and the third is a single point.
  for (auto q : {std::array{5, 5, 5, 0, 40, 30, 0, 30}, std::array{0, 0, 40, 0, 40, 0, 0, 30},
                 std::array{0, 0, 0, 0, 0, 0, 0, 0}}) {
    QImage none = flat(40, 30, 0xFF000000);
    PVPerspectiveTransform(src, none, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    EXPECT_EQ(countPixels(none, 0xFF000000), 40 * 30);
  }
}

TEST(Canvas, FillBlendAndLines) {
  QImage img = flat(20, 10, qRgb(50, 100, 150));
  TCanvas canvas(img);
  canvas.Brush.Color = RGBColor(255, 0, 0);
  canvas.FillRect({-5, -5, 3, 2});
  // Cut to the picture, the rectangle leaves columns 0 to 2 and rows 0 to 1, which is 3 * 2 = 6
  // pixels.
  EXPECT_EQ(countPixels(img, qRgb(255, 0, 0)), 6);
  canvas.Brush.Style = bsClear;
  canvas.FillRect({0, 0, 20, 10});
  EXPECT_EQ(countPixels(img, qRgb(255, 0, 0)), 6);

  // (colour * alpha + pixel * (255 - alpha)) / 255, rounded, per byte.
  canvas.AlphaBlendRect({10, 0, 20, 10}, 0x00C8C8C8, 100);
  // The 127 rounds the division to nearest, giving 109, 139 and 170. The colour has 200 in each
  // channel, so its byte order has no effect on the result.
  const int want[] = {(200 * 100 + 50 * 155 + 127) / 255, (200 * 100 + 100 * 155 + 127) / 255,
                      (200 * 100 + 150 * 155 + 127) / 255};
  EXPECT_EQ(img.pixel(15, 5), qRgb(want[0], want[1], want[2]));
  canvas.AlphaBlendRect({10, 0, 20, 10}, clBlack, 0);
  EXPECT_EQ(img.pixel(15, 5), qRgb(want[0], want[1], want[2]));

  // A vertical line from (x, 0) to (x, H) paints every row; its end point is left out.
  QImage lines = flat(8, 8, 0xFFFFFFFF);
  TCanvas cl(lines);
  cl.MoveTo(3, 0);
  cl.LineTo(3, 5);
  EXPECT_EQ(countPixels(lines, 0xFF000000), 5);
  EXPECT_EQ(lines.pixel(3, 4), 0xFF000000);
  EXPECT_EQ(lines.pixel(3, 5), 0xFFFFFFFF);
  // A line from far away crosses the picture without walking all its steps.
  cl.MoveTo(INT_MIN, 6);
  // The distance is 2^32 - 1, more than an int holds, so the line must be cut to the picture using
  // wider arithmetic.
  cl.LineTo(INT_MAX, 6);
  EXPECT_EQ(lines.pixel(0, 6), 0xFF000000);
  EXPECT_EQ(lines.pixel(7, 6), 0xFF000000);
  // The pen ends at the requested point, not where the visible part of the line was cut; a
  // following LineTo would start from there.
  EXPECT_EQ(cl.PenPos(), (TPoint{INT_MAX, 6}));
}

TEST(Canvas, TextWithoutAntialiasingAndBothHeightConventions) {
  // Measuring text needs no pixels, so a null image is enough for the canvas here.
  QImage none;
  TCanvas canvas(none);
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -100;  // character height
  const QSize charHeight = canvas.TextExtent("A");
  canvas.Font.Height = 100;  // cell height
  const QSize cellHeight = canvas.TextExtent("A");
  EXPECT_NEAR(cellHeight.height(), 100, 1);
  EXPECT_GT(charHeight.height(), cellHeight.height());  // the cell adds the internal leading
  EXPECT_GT(cellHeight.width(), 0);

  QImage img(cellHeight, QImage::Format_RGB32);
  img.fill(0xFFFFFFFF);
  TCanvas tc(img);
  tc.Font = canvas.Font;
  tc.Font.Style = fsBold;
  tc.Brush.Style = bsClear;
  tc.TextOut(0, 0, "A");
  QSet<QRgb> colours;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) colours.insert(img.pixel(x, y));
  // Antialiased edges would add greys to the set, so exactly two colours means hard edges. The
  // clear brush leaves the white behind the letter alone.
  EXPECT_EQ(colours, (QSet<QRgb>{0xFFFFFFFF, 0xFF000000}));
  // At least an eighth of the cell must be ink, so a few stray black pixels do not pass for a bold
  // letter.
  EXPECT_GT(countPixels(img, 0xFF000000), img.width() * img.height() / 8);
}
