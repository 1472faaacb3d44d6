// The region type against a naive per-pixel mask: every shape and every combine
// mode is checked pixel by pixel over a window wider than the shapes' frame.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "imaging/Region.h"

using namespace lnv;

namespace {

// Window checked around the frame [0, 64)^2; shapes reach beyond it on every side.
constexpr int kLo = -24, kHi = 88;

using Mask = std::vector<std::vector<bool>>;

Mask maskOf(const std::function<bool(int, int)>& inside) {
  Mask m(kHi - kLo, std::vector<bool>(kHi - kLo));
  for (int y = kLo; y < kHi; ++y)
    for (int x = kLo; x < kHi; ++x) m[y - kLo][x - kLo] = inside(x, y);
  return m;
}

Mask maskOf(const TRegion& r) {
  return maskOf([&](int x, int y) { return r.Contains(x, y); });
}

::testing::AssertionResult sameMask(const Mask& want, const TRegion& r) {
  Mask got = maskOf(r);
  for (int y = 0; y < kHi - kLo; ++y)
    for (int x = 0; x < kHi - kLo; ++x)
      if (want[y][x] != got[y][x])
        return ::testing::AssertionFailure() << "pixel (" << x + kLo << ", " << y + kLo << ") expected "
                                             << want[y][x] << " got " << got[y][x];
  // The row view and the bounding box must agree with the pixel view.
  int64_t area = 0;
  for (int y = kLo; y < kHi; ++y)
    for (int x = kLo; x < kHi; ++x) area += got[y - kLo][x - kLo];
  TRect b = r.Bounds();
  if (b.Left < kLo || b.Top < kLo || b.Right > kHi || b.Bottom > kHi)
    return ::testing::AssertionSuccess();  // reaches beyond the window: area not comparable
  if (area != r.Area()) return ::testing::AssertionFailure() << "area " << r.Area() << " vs pixels " << area;
  return ::testing::AssertionSuccess();
}

bool inRect(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Winding number of the pixel centre by a ray to the right, decided on integers: an
// edge counts when it crosses the centre's row strictly right of the centre, so a
// centre on an edge goes to the shape on its right.
int windingAt(const std::vector<TPoint>& pts, int x, int y) {
  int wind = 0;
  const int64_t yc2 = 2 * int64_t(y) + 1, xc2 = 2 * int64_t(x) + 1;
  for (size_t i = 0; i < pts.size(); ++i) {
    TPoint a = pts[i], b = pts[(i + 1) % pts.size()];
    if (a.Y == b.Y) continue;
    int dir = b.Y > a.Y ? 1 : -1;
    if (dir < 0) std::swap(a, b);
    if (!(2 * int64_t(a.Y) <= yc2 && yc2 < 2 * int64_t(b.Y))) continue;
    // crossing x = a.X + (b.X - a.X) (yc - a.Y) / (b.Y - a.Y); compare with xc, doubled.
    int64_t lhs = (2 * int64_t(a.X)) * (b.Y - a.Y) + (int64_t(b.X) - a.X) * (yc2 - 2 * int64_t(a.Y));
    if (lhs > xc2 * (b.Y - a.Y)) wind += dir;
  }
  return wind;
}

// Pixel centre against the ellipse inscribed in (l, t, r, b), doubled coordinates.
bool inEllipse(int l, int t, int r, int b, int x, int y) {
  if (r <= l || b <= t) return false;
  int64_t X = 2 * int64_t(x) + 1 - (int64_t(l) + r), Y = 2 * int64_t(y) + 1 - (int64_t(t) + b);
  __int128 A = int64_t(r) - l, B = int64_t(b) - t;
  __int128 lhs = __int128(X) * X * B * B + __int128(Y) * Y * A * A, rhs = A * A * B * B;
  return lhs < rhs || (lhs == rhs && X < 0);
}

std::vector<TPoint> randomPolygon(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> c(-30, 94);
  std::vector<TPoint> pts;
  for (int i = 0; i < n; ++i) pts.push_back({c(rng), c(rng)});
  return pts;
}

std::vector<TRect> randomRects(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> c(-30, 94), len(-10, 40);
  std::vector<TRect> rs;
  for (int i = 0; i < n; ++i) {
    int l = c(rng), t = c(rng);
    rs.push_back({l, t, l + len(rng), t + len(rng)});  // some empty, some inverted
  }
  return rs;
}

}  // namespace

TEST(Region, RectanglesCoverLeftAndTopOnly) {
  const TRect cases[] = {{0, 0, 10, 10}, {-5, 3, 7, 4}, {5, 5, 5, 9}, {9, 9, 3, 3}, {-100, -100, 200, 200}};
  for (const TRect& c : cases) {
    TRegion r = CreateRectRgn(c.Left, c.Top, c.Right, c.Bottom);
    EXPECT_TRUE(sameMask(maskOf([&](int x, int y) { return inRect(c, x, y); }), r));
    EXPECT_EQ(r.IsEmpty(), c.IsEmpty());
    // The same rectangle as a polygon covers exactly the same pixels.
    const TPoint poly[] = {{c.Left, c.Top}, {c.Right, c.Top}, {c.Right, c.Bottom}, {c.Left, c.Bottom}};
    if (!c.IsEmpty()) {
      EXPECT_TRUE(CreatePolygonRgn(poly, ALTERNATE) == r);
    }
  }
}

TEST(Region, RectangleListsAreTheirUnion) {
  std::mt19937 rng(1);
  for (int round = 0; round < 60; ++round) {
    auto rects = randomRects(rng, round % 12);
    TRegion r = TRegion::FromRects(rects);
    EXPECT_TRUE(sameMask(maskOf([&](int x, int y) {
                           for (const TRect& q : rects)
                             if (inRect(q, x, y)) return true;
                           return false;
                         }),
                         r))
        << "round " << round;
    // Rows far apart take the sorting path instead of counting row by row.
    const std::vector<TRect> far = {{0, -3000, 5, -2990}, {3, 3000, 9, 3001}};
    std::vector<TRect> spread = rects;
    spread.insert(spread.begin() + spread.size() / 2, far.begin(), far.end());
    EXPECT_TRUE(TRegion::FromRects(spread) == TRegion::Combine(r, TRegion::FromRects(far), RGN_OR)) << "round " << round;
  }
  EXPECT_TRUE(TRegion::FromRects({}).IsEmpty());
}

TEST(Region, PolygonsFollowTheCentreRuleInBothFillModes) {
  std::mt19937 rng(2);
  for (int round = 0; round < 80; ++round) {
    auto pts = randomPolygon(rng, 3 + round % 9);
    for (TPolyFillMode mode : {ALTERNATE, WINDING}) {
      TRegion r = CreatePolygonRgn(pts, mode);
      EXPECT_TRUE(sameMask(maskOf([&](int x, int y) {
                             int w = windingAt(pts, x, y);
                             return mode == WINDING ? w != 0 : (w & 1) != 0;
                           }),
                           r))
          << "round " << round << " mode " << mode;
    }
  }
}

TEST(Region, TwoTrianglesSharingADiagonalTileTheSquare) {
  const int sizes[][2] = {{64, 64}, {63, 17}, {5, 40}, {1, 1}, {2, 3}};
  for (auto [w, h] : sizes) {
    const TPoint a[] = {{0, 0}, {w, 0}, {0, h}};
    const TPoint b[] = {{w, 0}, {w, h}, {0, h}};
    TRegion ra = CreatePolygonRgn(a, WINDING), rb = CreatePolygonRgn(b, WINDING);
    EXPECT_TRUE(TRegion::Combine(ra, rb, RGN_AND).IsEmpty()) << w << "x" << h;
    EXPECT_TRUE(TRegion::Combine(ra, rb, RGN_OR) == CreateRectRgn(0, 0, w, h)) << w << "x" << h;
  }
  // Any two triangles on either side of a shared edge: no pixel of the edge is lost
  // or counted twice, and together they are the quadrilateral they make.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> c(-20, 80);
  int tried = 0;
  while (tried < 60) {
    TPoint o{c(rng), c(rng)}, p{c(rng), c(rng)}, q{c(rng), c(rng)}, s{c(rng), c(rng)};
    auto side = [&](TPoint v) { return int64_t(q.X - o.X) * (v.Y - o.Y) - int64_t(q.Y - o.Y) * (v.X - o.X); };
    if (!((side(p) > 0 && side(s) < 0) || (side(p) < 0 && side(s) > 0))) continue;
    ++tried;
    const TPoint t1[] = {o, p, q}, t2[] = {o, q, s}, quad[] = {o, p, q, s};
    TRegion r1 = CreatePolygonRgn(t1, WINDING), r2 = CreatePolygonRgn(t2, WINDING);
    EXPECT_TRUE(TRegion::Combine(r1, r2, RGN_AND).IsEmpty());
    EXPECT_TRUE(TRegion::Combine(r1, r2, RGN_OR) == CreatePolygonRgn(quad, WINDING));
  }
}

TEST(Region, PentagramCentreIsFilledOnlyWithWinding) {
  const TPoint star[] = {{32, 2}, {50, 60}, {2, 24}, {62, 24}, {14, 60}};
  EXPECT_TRUE(CreatePolygonRgn(star, WINDING).Contains(32, 34));
  EXPECT_FALSE(CreatePolygonRgn(star, ALTERNATE).Contains(32, 34));
  EXPECT_TRUE(CreatePolygonRgn(star, ALTERNATE).Contains(32, 10));  // a point of the star
}

TEST(Region, EllipsesAndRoundedRectangles) {
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> c(-30, 94);
  for (int round = 0; round < 60; ++round) {
    int l = c(rng), t = c(rng), r = c(rng), b = c(rng);
    EXPECT_TRUE(sameMask(maskOf([&](int x, int y) { return inEllipse(l, t, r, b, x, y); }), CreateEllipticRgn(l, t, r, b)))
        << l << "," << t << "," << r << "," << b;
  }
  // A rounded rectangle is its two inner bands plus four corner ellipses.
  const int rr[][6] = {{0, 0, 64, 40, 20, 10}, {-10, 5, 70, 30, 200, 200}, {3, 3, 60, 61, 1, 60}, {0, 0, 9, 9, 0, 4},
                       {5, 7, 40, 50, 13, 7}};
  for (auto& v : rr) {
    int l = v[0], t = v[1], r = v[2], b = v[3];
    int cw = std::min(v[4], r - l), ch = std::min(v[5], b - t);
    auto inside = [&](int x, int y) {
      if (cw == 0 || ch == 0) return inRect({l, t, r, b}, x, y);
      int64_t X2 = 2 * int64_t(x) + 1, Y2 = 2 * int64_t(y) + 1;
      bool band = (X2 > 2 * l + cw && X2 < 2 * r - cw && Y2 > 2 * t && Y2 < 2 * b) ||
                  (Y2 > 2 * t + ch && Y2 < 2 * b - ch && X2 > 2 * l && X2 < 2 * r);
      return band || inEllipse(l, t, l + cw, t + ch, x, y) || inEllipse(r - cw, t, r, t + ch, x, y) ||
             inEllipse(l, b - ch, l + cw, b, x, y) || inEllipse(r - cw, b - ch, r, b, x, y);
    };
    EXPECT_TRUE(sameMask(maskOf(inside), CreateRoundRectRgn(l, t, r, b, v[4], v[5])))
        << l << "," << t << "," << r << "," << b << " corner " << v[4] << "x" << v[5];
  }
}

TEST(Region, CombineModesMatchTheMasks) {
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    TRegion a = round % 3 == 0 ? TRegion::FromRects(randomRects(rng, 6)) : CreatePolygonRgn(randomPolygon(rng, 6), WINDING);
    TRegion b = round % 4 == 0 ? TRegion() : CreatePolygonRgn(randomPolygon(rng, 5), ALTERNATE);
    Mask ma = maskOf(a), mb = maskOf(b);
    const std::pair<TCombineMode, std::function<bool(bool, bool)>> modes[] = {
        {RGN_AND, [](bool p, bool q) { return p && q; }},  {RGN_OR, [](bool p, bool q) { return p || q; }},
        {RGN_XOR, [](bool p, bool q) { return p != q; }},  {RGN_DIFF, [](bool p, bool q) { return p && !q; }},
        {RGN_COPY, [](bool p, bool) { return p; }}};
    for (auto& [mode, op] : modes) {
      TRegion r;
      CombineRgn(r, a, b, mode);
      EXPECT_TRUE(sameMask(maskOf([&](int x, int y) { return op(ma[y - kLo][x - kLo], mb[y - kLo][x - kLo]); }), r))
          << "round " << round << " mode " << mode;
    }
  }
}

TEST(Region, DegenerateAndFarAwayInputsAreEmptyOrCut) {
  const TPoint line[] = {{0, 0}, {50, 50}};
  const TPoint flat[] = {{0, 5}, {50, 5}, {20, 5}};
  EXPECT_TRUE(CreatePolygonRgn(line, WINDING).IsEmpty());
  EXPECT_TRUE(CreatePolygonRgn(flat, WINDING).IsEmpty());
  EXPECT_TRUE(CreatePolygonRgn({}, WINDING).IsEmpty());
  EXPECT_TRUE(CreateEllipticRgn(10, 10, 10, 50).IsEmpty());
  EXPECT_TRUE(CreateRoundRectRgn(10, 10, 5, 50, 4, 4).IsEmpty());
  EXPECT_TRUE(CreateRectRgn(2000000000, 0, 2100000000, 10).IsEmpty());

  // Extreme coordinates are held to the working area and stay exact inside it.
  TRegion huge = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_TRUE(huge.Contains(0, 0));
  EXPECT_TRUE(huge.Contains(-kRegionLimit, kRegionLimit - 1));
  const TPoint wide[] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {INT_MIN, INT_MAX}};
  EXPECT_TRUE(CreatePolygonRgn(wide, WINDING).Contains(0, 0));
  TRegion bigEllipse = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_TRUE(bigEllipse.Contains(0, 0));
  EXPECT_TRUE(TRegion::Combine(bigEllipse, huge, RGN_XOR).IsEmpty());
}

// The many-region union against uniting the same regions one at a time: copies of a
// few shapes on a grid (one shape at one height many times, as the effects' cells
// are) and scattered, with absent and empty regions, repeats, and copies moved to
// the edge of the working area and beyond it.
TEST(Region, ManyRegionUnionIsUnitingOneAtATime) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    // Each shape is made again at every offset for the one-at-a-time result, so the
    // moved copies are checked against the rasteriser too.
    const std::vector<TPoint> polygon = randomPolygon(rng, 3 + round % 5);
    const std::vector<TRect> rects = randomRects(rng, 5);
    const int el = int(rng() % 20), et = int(rng() % 20), ew = int(rng() % 40), eh = int(rng() % 30);
    auto make = [&](int kind, int dx, int dy) {
      switch (kind) {
        case 0: {
          std::vector<TPoint> moved = polygon;
          for (TPoint& p : moved) p = {p.X + dx, p.Y + dy};
          return CreatePolygonRgn(moved, round % 2 ? WINDING : ALTERNATE);
        }
        case 1: {
          std::vector<TRect> moved = rects;
          for (TRect& r : moved) OffsetRect(r, dx, dy);
          return TRegion::FromRects(moved);
        }
        case 2: return CreateEllipticRgn(el + dx, et + dy, el + ew + dx, et + eh + dy);
        default: return TRegion();
      }
    };
    const TRegion shapes[] = {make(0, 0, 0), make(1, 0, 0), make(2, 0, 0), make(3, 0, 0)};
    std::vector<TRegion::TCopy> copies;
    TRegion expected;
    const int n = int(rng() % 40);
    for (int k = 0; k < n; ++k) {
      const int kind = int(rng() % 5);  // 4: no region at all
      int dx, dy;
      switch (rng() % 4) {
        case 0: dx = 7 * int(rng() % 9), dy = 5 * int(rng() % 3); break;  // a grid
        case 1: dx = int(rng() % 200) - 100, dy = int(rng() % 200) - 100; break;
        case 2: dx = kRegionLimit - 40 + int(rng() % 80), dy = int(rng() % 9); break;  // at and past the edge
        default: dx = int(rng() % 9), dy = -kRegionLimit - 40 + int(rng() % 80); break;
      }
      copies.push_back({kind < 4 ? &shapes[kind] : nullptr, {dx, dy}});
      if (kind < 4) expected.CombineWith(make(kind, dx, dy), RGN_OR);
    }
    EXPECT_TRUE(TRegion::UnionOf(copies) == expected) << "round " << round;
    const int cl = int(rng() % 60) - 30, ct = int(rng() % 60) - 30;
    const TRect clip{cl, ct, cl + int(rng() % 90), ct + int(rng() % 90)};
    EXPECT_TRUE(TRegion::UnionOf(copies, &clip) == expected.Clipped(clip)) << "round " << round << " clipped";
  }

  std::vector<TRegion> parts;
  TRegion expected;
  for (int k = 0; k < 30; ++k) {
    parts.push_back(CreatePolygonRgn(randomPolygon(rng, 5), WINDING));
    expected.CombineWith(parts.back(), RGN_OR);
  }
  EXPECT_TRUE(TRegion::UnionOf(parts) == expected);
  EXPECT_TRUE(TRegion::UnionOf(std::span<const TRegion>()).IsEmpty());
}
