#include "imaging/Region.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <tuple>

namespace lnv {

namespace {

// Vertices and shape rectangles are held to this range before any arithmetic, so the
// 64- and 128-bit products below cannot overflow; it is far outside kRegionLimit.
constexpr int64_t kCoordLimit = int64_t(1) << 27;

int64_t clampCoord(int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
int clampToLimit(int64_t v) { return int(std::clamp<int64_t>(v, -kRegionLimit, kRegionLimit)); }

int64_t floorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t ceilDiv(int64_t n, int64_t d) { return -floorDiv(-n, d); }

// Appends s to out, joining it with the last span when they touch or overlap.
// Spans must arrive ordered by X0.
inline void appendSpan(std::vector<TSpan>& out, int x0, int x1) {
  if (x1 <= x0) return;
  if (!out.empty() && x0 <= out.back().X1) {
    if (x1 > out.back().X1) out.back().X1 = x1;
    return;
  }
  out.push_back({x0, x1});
}

}  // namespace

// Collects rows from the top down and shares span lists between equal rows.
class TRegionBuilder {
 public:
  // Rows must come in increasing order; rows left out are empty.
  void PushRows(int y0, int y1, const TSpan* spans, size_t n) {
    if (y1 <= y0 || n == 0) return;
    if (!fStarted) {
      fR.fTop = y0;
      fStarted = true;
    }
    while (fR.fTop + int(fR.fRows.size()) < y0) fR.fRows.push_back({});
    TRegion::TRowRef ref;
    if (fLastCount == n && fR.fTop + int(fR.fRows.size()) == y0 &&
        std::equal(spans, spans + n, fR.fSpans.begin() + fLastOffset)) {
      ref = {uint32_t(fLastOffset), uint32_t(n)};
    } else {
      ref = {uint32_t(fR.fSpans.size()), uint32_t(n)};
      fR.fSpans.insert(fR.fSpans.end(), spans, spans + n);
      fLastOffset = ref.Offset;
      fLastCount = n;
    }
    fR.fRows.insert(fR.fRows.end(), size_t(y1 - y0), ref);
    fMinX = std::min(fMinX, spans[0].X0);
    fMaxX = std::max(fMaxX, spans[n - 1].X1);
  }
  void PushRow(int y, const std::vector<TSpan>& spans) { PushRows(y, y + 1, spans.data(), spans.size()); }

  TRegion Finish() {
    if (!fStarted) return {};
    fR.fBounds = {fMinX, fR.fTop, fMaxX, fR.fTop + int(fR.fRows.size())};
    return std::move(fR);
  }

 private:
  TRegion fR;
  bool fStarted = false;
  size_t fLastOffset = 0;
  size_t fLastCount = 0;
  int fMinX = INT_MAX;
  int fMaxX = INT_MIN;
};

TRegion TRegion::FromRect(int left, int top, int right, int bottom) {
  int l = clampToLimit(left), t = clampToLimit(top), r = clampToLimit(right), b = clampToLimit(bottom);
  if (r <= l || b <= t) return {};
  TRegionBuilder builder;
  TSpan s{l, r};
  builder.PushRows(t, b, &s, 1);
  return builder.Finish();
}

TRegion TRegion::FromRects(std::span<const TRect> rects) {
  struct Item {
    int X0, X1, Top, Bottom;
  };
  std::vector<Item> items;
  items.reserve(rects.size());
  int minY = INT_MAX, maxY = INT_MIN;
  for (const TRect& r : rects) {
    Item it{clampToLimit(r.Left), clampToLimit(r.Right), clampToLimit(r.Top), clampToLimit(r.Bottom)};
    if (it.X1 <= it.X0 || it.Bottom <= it.Top) continue;
    items.push_back(it);
    minY = std::min(minY, it.Top);
    maxY = std::max(maxY, it.Bottom);
  }
  if (items.empty()) return {};
  // The rows where the set of rectangles changes, and the rectangles by their top.
  std::vector<int> ys;
  const size_t rows = size_t(int64_t(maxY) - minY + 1);
  if (rows <= 4 * items.size() + 4096) {
    // The effects hand over thousands of rectangles within a frame's few thousand
    // rows: counting them row by row is much cheaper than sorting, and keeps the
    // rectangles of one top in the order they came (often already left to right).
    std::vector<uint32_t> first(rows + 1, 0);
    std::vector<char> edge(rows, 0);
    for (const Item& it : items) {
      ++first[size_t(it.Top - minY) + 1];
      edge[size_t(it.Top - minY)] = 1;
      edge[size_t(it.Bottom - minY)] = 1;
    }
    for (size_t i = 1; i <= rows; ++i) first[i] += first[i - 1];
    std::vector<Item> byTop(items.size());
    for (const Item& it : items) byTop[first[size_t(it.Top - minY)]++] = it;
    items.swap(byTop);
    for (size_t i = 0; i < rows; ++i)
      if (edge[i]) ys.push_back(minY + int(i));
  } else {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.Top < b.Top; });
    ys.reserve(items.size() * 2);
    for (const Item& it : items) {
      ys.push_back(it.Top);
      ys.push_back(it.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  }

  // Sweep band by band: between two consecutive tops or bottoms the set of
  // rectangles crossing a row does not change, so neither do its spans.
  auto byX = [](const Item& a, const Item& b) { return a.X0 < b.X0; };
  std::vector<Item> active, incoming, merged;
  std::vector<TSpan> spans;
  TRegionBuilder builder;
  size_t next = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y0 = ys[i], y1 = ys[i + 1];
    std::erase_if(active, [y0](const Item& it) { return it.Bottom <= y0; });
    incoming.clear();
    while (next < items.size() && items[next].Top == y0) incoming.push_back(items[next++]);
    if (!incoming.empty()) {
      if (!std::is_sorted(incoming.begin(), incoming.end(), byX)) std::sort(incoming.begin(), incoming.end(), byX);
      merged.clear();
      std::merge(active.begin(), active.end(), incoming.begin(), incoming.end(), std::back_inserter(merged), byX);
      active.swap(merged);
    }
    spans.clear();
    for (const Item& it : active) appendSpan(spans, it.X0, it.X1);
    builder.PushRows(y0, y1, spans.data(), spans.size());
  }
  return builder.Finish();
}

TRegion TRegion::FromPolygon(std::span<const TPoint> points, TPolyFillMode mode) {
  struct Edge {
    int64_t X0, Y0, X1, Y1;  // Y0 < Y1
    int Dir;
    int RowStart, RowEnd;
  };
  const size_t n = points.size();
  if (n < 3) return {};
  std::vector<Edge> edges;
  edges.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TPoint& p = points[i];
    const TPoint& q = points[(i + 1) % n];
    int64_t px = clampCoord(p.X), py = clampCoord(p.Y), qx = clampCoord(q.X), qy = clampCoord(q.Y);
    if (py == qy) continue;  // a pixel centre never lies on a horizontal edge
    Edge e = py < qy ? Edge{px, py, qx, qy, 1, 0, 0} : Edge{qx, qy, px, py, -1, 0, 0};
    // Rows whose centre line y + 0.5 lies in [Y0, Y1).
    e.RowStart = clampToLimit(e.Y0);
    e.RowEnd = clampToLimit(e.Y1);
    if (e.RowEnd > e.RowStart) edges.push_back(e);
  }
  if (edges.empty()) return {};
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.RowStart < b.RowStart; });
  int rowEnd = INT_MIN;
  for (const Edge& e : edges) rowEnd = std::max(rowEnd, e.RowEnd);

  struct Crossing {
    int X;
    int Dir;
  };
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::vector<TSpan> spans;
  TRegionBuilder builder;
  size_t next = 0;
  for (int y = edges[0].RowStart; y < rowEnd; ++y) {
    std::erase_if(active, [y](const Edge* e) { return e->RowEnd <= y; });
    while (next < edges.size() && edges[next].RowStart == y) active.push_back(&edges[next++]);
    if (active.empty()) {
      if (next >= edges.size()) break;
      y = edges[next].RowStart - 1;
      continue;
    }
    crossings.clear();
    for (const Edge* e : active) {
      // First pixel whose centre is on or right of the edge at y + 0.5:
      // ceil(x(y + 0.5) - 0.5), worked out on integers.
      int64_t dy = e->Y1 - e->Y0;
      int64_t num = dy * (2 * e->X0 - 1) + (e->X1 - e->X0) * (2 * (int64_t(y) - e->Y0) + 1);
      crossings.push_back({clampToLimit(ceilDiv(num, 2 * dy)), e->Dir});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.X < b.X; });
    spans.clear();
    int wind = 0;
    int start = 0;
    for (const Crossing& c : crossings) {
      bool wasIn = mode == WINDING ? wind != 0 : (wind & 1) != 0;
      wind += c.Dir;
      bool isIn = mode == WINDING ? wind != 0 : (wind & 1) != 0;
      if (!wasIn && isIn) start = c.X;
      else if (wasIn && !isIn) appendSpan(spans, start, c.X);
    }
    builder.PushRow(y, spans);
  }
  return builder.Finish();
}

namespace {

// Largest d >= 0 with d * d * q <= k (q > 0, k >= 0).
int64_t isqrtRatio(__int128 k, __int128 q) {
  auto d = int64_t(std::sqrt(static_cast<long double>(k) / static_cast<long double>(q)));
  while (d > 0 && __int128(d) * d * q > k) --d;
  while (__int128(d + 1) * (d + 1) * q <= k) ++d;
  return d;
}

}  // namespace

// Worked in doubled coordinates, where pixel centres are odd numbers and the
// rectangle's edges even ones, so a centre never lies on its straight edges and the
// test against the corner ellipses is exact.
TRegion TRegion::FromRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  int64_t l = clampCoord(left), t = clampCoord(top), r = clampCoord(right), b = clampCoord(bottom);
  if (r <= l || b <= t) return {};
  int64_t cw = std::clamp<int64_t>(cornerWidth, 0, r - l);
  int64_t ch = std::clamp<int64_t>(cornerHeight, 0, b - t);
  if (cw == 0 || ch == 0) return FromRect(int(l), int(t), int(r), int(b));

  const int64_t innerL = 2 * l + cw, innerR = 2 * r - cw;  // straight part of the rows
  const int64_t innerT = 2 * t + ch, innerB = 2 * b - ch;
  const __int128 q = __int128(ch) * ch;
  TRegionBuilder builder;
  int y0 = clampToLimit(t), y1 = clampToLimit(b);
  for (int y = y0; y < y1; ++y) {
    int64_t y2 = 2 * int64_t(y) + 1;
    int64_t dY = std::max<int64_t>({0, innerT - y2, y2 - innerB});
    // Points of the corner ellipse satisfy dX^2 ch^2 + dY^2 cw^2 = cw^2 ch^2.
    __int128 k = __int128(cw) * cw * (q - __int128(dY) * dY);
    int64_t d = isqrtRatio(k, q);
    // A centre exactly on the curve counts on the left side only.
    int64_t dRight = (__int128(d) * d * q == k) ? d - 1 : d;
    int64_t xl = ceilDiv(innerL - d - 1, 2);
    int64_t xr = floorDiv(innerR + dRight - 1, 2) + 1;
    TSpan s{clampToLimit(xl), clampToLimit(xr)};
    if (s.X1 > s.X0) builder.PushRows(y, y + 1, &s, 1);
  }
  return builder.Finish();
}

TRegion TRegion::FromEllipse(int left, int top, int right, int bottom) {
  int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w <= 0 || h <= 0) return {};
  return FromRoundRect(left, top, right, bottom, int(std::min<int64_t>(w, INT_MAX)), int(std::min<int64_t>(h, INT_MAX)));
}

TRegion TRegion::Combine(const TRegion& a, const TRegion& b, TCombineMode mode) {
  switch (mode) {
    case RGN_COPY: return a;
    case RGN_AND:
      if (a.IsEmpty() || b.IsEmpty()) return {};
      break;
    case RGN_OR:
    case RGN_XOR:
      if (a.IsEmpty()) return b;
      if (b.IsEmpty()) return a;
      break;
    case RGN_DIFF:
      if (a.IsEmpty() || b.IsEmpty()) return a;
      break;
    default: return {};
  }
  int aTop = a.fTop, aEnd = a.fTop + int(a.fRows.size());
  int bTop = b.fTop, bEnd = b.fTop + int(b.fRows.size());
  int y0, y1;
  if (mode == RGN_AND) {
    y0 = std::max(aTop, bTop);
    y1 = std::min(aEnd, bEnd);
  } else if (mode == RGN_DIFF) {
    y0 = aTop;
    y1 = aEnd;
  } else {
    y0 = std::min(aTop, bTop);
    y1 = std::max(aEnd, bEnd);
  }
  auto wants = [mode](bool inA, bool inB) {
    switch (mode) {
      case RGN_AND: return inA && inB;
      case RGN_OR: return inA || inB;
      case RGN_XOR: return inA != inB;
      default: return inA && !inB;
    }
  };
  auto refOf = [](const TRegion& r, int y) -> TRowRef {
    if (y < r.fTop || y >= r.fTop + int(r.fRows.size())) return {UINT32_MAX, 0};
    return r.fRows[size_t(y - r.fTop)];
  };
  auto sameRef = [](TRowRef p, TRowRef q) { return p.Offset == q.Offset && p.Count == q.Count; };

  TRegionBuilder builder;
  std::vector<TSpan> out;
  int bandStart = y0;
  TRowRef prevA{}, prevB{};
  auto flush = [&](int yEnd) { builder.PushRows(bandStart, yEnd, out.data(), out.size()); };
  for (int y = y0; y < y1; ++y) {
    TRowRef ra = refOf(a, y), rb = refOf(b, y);
    // Rows that share their spans in both operands give the same result.
    if (y > y0 && sameRef(ra, prevA) && sameRef(rb, prevB)) continue;
    if (y > y0) flush(y);
    bandStart = y;
    prevA = ra;
    prevB = rb;
    out.clear();
    std::span<const TSpan> sa = a.Row(y), sb = b.Row(y);
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    int start = 0;
    while (i < sa.size() || j < sb.size()) {
      int xa = i < sa.size() ? (inA ? sa[i].X1 : sa[i].X0) : INT_MAX;
      int xb = j < sb.size() ? (inB ? sb[j].X1 : sb[j].X0) : INT_MAX;
      int x = std::min(xa, xb);
      if (xa == x) {
        if (inA) ++i;
        inA = !inA;
      }
      if (xb == x) {
        if (inB) ++j;
        inB = !inB;
      }
      bool w = wants(inA, inB);
      if (w && !inOut) start = x;
      else if (!w && inOut) appendSpan(out, start, x);
      inOut = w;
    }
  }
  if (y1 > y0) flush(y1);
  return builder.Finish();
}

TRegion TRegion::UnionOf(std::span<const TRegion> parts, const TRect* clip) {
  std::vector<TCopy> copies;
  copies.reserve(parts.size());
  for (const TRegion& r : parts) copies.push_back({&r, {}});
  return UnionOf(copies, clip);
}

TRegion TRegion::UnionOf(std::span<const TCopy> copies, const TRect* clip) {
  // What is kept: the working area, cut to the clip when there is one.
  int64_t lo = -kRegionLimit, hi = kRegionLimit, top = -kRegionLimit, bottom = kRegionLimit;
  if (clip) {
    lo = std::max<int64_t>(lo, clip->Left);
    hi = std::min<int64_t>(hi, clip->Right);
    top = std::max<int64_t>(top, clip->Top);
    bottom = std::min<int64_t>(bottom, clip->Bottom);
  }
  if (hi <= lo || bottom <= top) return {};
  auto keepX = [lo, hi](int64_t x) { return int(std::clamp(x, lo, hi)); };
  auto keepY = [top, bottom](int64_t y) { return int(std::clamp(y, top, bottom)); };

  // Copies of one region at one height form a group: in every row each span of the
  // region, moved to each copy from left to right, comes out already sorted, so a
  // grid of equal cells costs a walk along its columns instead of a sort.
  struct Item {
    const TRegion* R;
    int64_t Dx, Dy;
  };
  std::vector<Item> items;
  items.reserve(copies.size());
  for (const TCopy& c : copies) {
    if (!c.Region || c.Region->IsEmpty()) continue;
    const TRegion& r = *c.Region;
    const int64_t dx = c.Offset.X, dy = c.Offset.Y;
    // Wholly outside what is kept.
    if (keepY(r.fTop + dy) >= keepY(r.fTop + int64_t(r.fRows.size()) + dy) ||
        keepX(r.fBounds.Left + dx) >= keepX(r.fBounds.Right + dx))
      continue;
    items.push_back({&r, dx, dy});
  }
  if (items.empty()) return {};
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.R != b.R) return std::less<const TRegion*>()(a.R, b.R);
    return std::tie(a.Dy, a.Dx) < std::tie(b.Dy, b.Dx);
  });
  struct Group {
    const TRegion* R;
    int64_t Dy;
    int Top, End;        // rows [Top, End) in place, of those kept
    size_t First, Last;  // the group's items, left to right
    bool Inside;         // every copy lies within what is kept across
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j < items.size() && items[j].R == items[i].R && items[j].Dy == items[i].Dy) ++j;
    const TRegion& r = *items[i].R;
    const bool inside = r.fBounds.Left + items[i].Dx >= lo && r.fBounds.Right + items[j - 1].Dx <= hi;
    groups.push_back({&r, items[i].Dy, keepY(r.fTop + items[i].Dy),
                      keepY(r.fTop + int64_t(r.fRows.size()) + items[i].Dy), i, j, inside});
    i = j;
  }
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.Top < b.Top; });
  int rowEnd = INT_MIN;
  for (const Group& g : groups) rowEnd = std::max(rowEnd, g.End);

  std::vector<const Group*> active;
  std::vector<TRowRef> refs, prevRefs;
  std::vector<TSpan> gathered, merged, out;
  std::vector<size_t> runEnds, mergedEnds;
  TRegionBuilder builder;
  size_t next = 0;
  int bandStart = 0;
  bool haveBand = false;
  auto flush = [&](int yEnd) {
    if (haveBand) builder.PushRows(bandStart, yEnd, out.data(), out.size());
    haveBand = false;
  };
  for (int y = groups[0].Top; y < rowEnd; ++y) {
    bool changed = std::erase_if(active, [y](const Group* g) { return g->End <= y; }) > 0;
    while (next < groups.size() && groups[next].Top == y) {
      active.push_back(&groups[next++]);
      changed = true;
    }
    if (active.empty()) {
      flush(y);
      if (next >= groups.size()) break;
      y = groups[next].Top - 1;
      continue;
    }
    refs.clear();
    for (const Group* g : active) refs.push_back(g->R->fRows[size_t(y - g->Dy - g->R->fTop)]);
    // Rows whose groups all repeat their previous row give the same spans.
    if (haveBand && !changed &&
        std::equal(refs.begin(), refs.end(), prevRefs.begin(), prevRefs.end(),
                   [](TRowRef a, TRowRef b) { return a.Offset == b.Offset && a.Count == b.Count; }))
      continue;
    flush(y);
    prevRefs.swap(refs);
    bandStart = y;
    haveBand = true;

    // Each span of each group gives one sorted run; the runs are then merged in
    // pairs until one is left.
    gathered.clear();
    runEnds.clear();
    for (size_t k = 0; k < active.size(); ++k) {
      const Group& g = *active[k];
      const TRowRef ref = prevRefs[k];
      for (uint32_t i = 0; i < ref.Count; ++i) {
        const TSpan s = g.R->fSpans[ref.Offset + i];
        const size_t runStart = gathered.size();
        // Like appendSpan, but never joining a span to the run before.
        auto add = [&](int x0, int x1) {
          if (x1 <= x0) return;
          if (gathered.size() > runStart && x0 <= gathered.back().X1) gathered.back().X1 = std::max(gathered.back().X1, x1);
          else gathered.push_back({x0, x1});
        };
        if (g.Inside) {
          for (size_t c = g.First; c < g.Last; ++c) add(int(s.X0 + items[c].Dx), int(s.X1 + items[c].Dx));
        } else {
          for (size_t c = g.First; c < g.Last; ++c) add(keepX(s.X0 + items[c].Dx), keepX(s.X1 + items[c].Dx));
        }
        if (gathered.size() > runStart) runEnds.push_back(gathered.size());
      }
    }
    while (runEnds.size() > 1) {
      merged.clear();
      mergedEnds.clear();
      size_t begin = 0;
      for (size_t r = 0; r < runEnds.size(); r += 2) {
        const size_t mid = runEnds[r], end = r + 1 < runEnds.size() ? runEnds[r + 1] : mid;
        std::merge(gathered.begin() + ptrdiff_t(begin), gathered.begin() + ptrdiff_t(mid),
                   gathered.begin() + ptrdiff_t(mid), gathered.begin() + ptrdiff_t(end), std::back_inserter(merged),
                   [](const TSpan& a, const TSpan& b) { return a.X0 < b.X0; });
        mergedEnds.push_back(merged.size());
        begin = end;
      }
      gathered.swap(merged);
      runEnds.swap(mergedEnds);
    }
    out.clear();
    for (const TSpan& s : gathered) appendSpan(out, s.X0, s.X1);
  }
  flush(rowEnd);
  return builder.Finish();
}

TRegion TRegion::Clipped(const TRect& r) const { return Combine(*this, FromRect(r), RGN_AND); }

bool TRegion::Contains(int x, int y) const {
  auto row = Row(y);
  auto it = std::upper_bound(row.begin(), row.end(), x, [](int v, const TSpan& s) { return v < s.X1; });
  return it != row.end() && it->X0 <= x;
}

int64_t TRegion::Area() const {
  int64_t area = 0;
  for (const TRowRef& r : fRows)
    for (uint32_t k = 0; k < r.Count; ++k) area += fSpans[r.Offset + k].X1 - fSpans[r.Offset + k].X0;
  return area;
}

bool operator==(const TRegion& a, const TRegion& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty();
  if (a.fTop != b.fTop || a.fRows.size() != b.fRows.size() || !(a.fBounds == b.fBounds)) return false;
  for (int y = a.fTop; y < a.fTop + int(a.fRows.size()); ++y) {
    auto ra = a.Row(y), rb = b.Row(y);
    if (!std::equal(ra.begin(), ra.end(), rb.begin(), rb.end())) return false;
  }
  return true;
}

}  // namespace lnv
