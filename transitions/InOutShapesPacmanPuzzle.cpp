// Effect routines: in-and-out shapes, Pacman, puzzle and random-cell effects.
#include <algorithm>
#include <vector>

#include "platform/Arith.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionToolkit.h"
#include "transitions/RegionWipes.h"
#include "transitions/ShapeEffects.h"
#include "transitions/Shapes.h"

namespace lnv {

namespace {

bool Alt() { return PVGlobalSettings().TransitionsDrawAlternative; }

// The cells of the puzzle and the boxes: the shorter side divided, halved in the
// alternative drawing.
int CellSize(int W, int H, int Divisor) {
  const int m = std::min(W, H) / Divisor;
  return (Alt() ? m / 2 : m) + 1;
}

// The random cells draw from a generator of their own, seeded with the run's seed
// at every frame: each cell keeps its number for the whole run, so a cell that
// shows at some percent shows at every higher one, and the engine's shared
// generator is left as it was.
TPVRandom CellGenerator(const TEffectContext& Ctx) {
  TPVRandom g;
  g.RandSeed = Ctx.RunSeed;
  return g;
}

}  // namespace

void DrawShapeWipeInAndOut(TEffectContext&, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                           TRect& Rect, int Percent, int Shape, float Scale, int Angle) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  const int CX = W / 2, CY = H / 2, HX = PW / 2, HY = PH / 2;
  std::optional<TRegion> outer, inner;
  if (Shape == kShapeDiamond) {
    const int outerPoints[] = {-HX, CY, CX, -HY, 2 * CX + HX, CY, CX, 2 * CY + HY};
    const int innerPoints[] = {HX, CY, CX, HY, 2 * CX - HX, CY, CX, 2 * CY - HY};
    outer = CreatePolygonRegion(outerPoints);
    inner = CreatePolygonRegion(innerPoints);
  } else {
    // Only the outer rectangle is scaled, by a single-precision constant.
    const int RX = ClampToInt(Round(double(HX) * double(Scale))), RY = ClampToInt(Round(double(HY) * double(Scale)));
    const TRect outerRect{-RX, -RY, ClampToInt(2 * int64_t(CX) + RX), ClampToInt(2 * int64_t(CY) + RY)};
    const TRect innerRect{HX, HY, 2 * CX - HX, 2 * CY - HY};
    outer = EffectShapeRegion(Shape, outerRect, Angle, Percent, 0, 50, true);
    inner = EffectShapeRegion(Shape, innerRect, Angle, Percent, 10, 80, true);
  }
  std::optional<TRegion> region = outer ? std::move(*outer) : TRegion();
  if (inner) region->CombineWith(*inner, RGN_XOR);
  if (Shape == kShapeWord || Shape == pvsDoubleHeart)
    BlitOverSource(Canvas, W, H, region, Source, Target);
  else
    BlitThroughRegion(Canvas, W, H, region, Target);
}

TRegion CreatePacmanRowRegion(const TEffectContext& Ctx, int X, int Y, bool Odd, int Width, int RowHeight,
                              bool Simultaneous, bool FromRight) {
  const int64_t W = Width, RowH = RowHeight, R = RowH / 2;
  const bool reverse = Odd != FromRight;  // a reversed row runs from the right edge to the left
  const int64_t front = reverse ? W - X : X, tip = reverse ? front - R : int64_t(X) + R;
  TRegion row = reverse ? CreateRectRgn(ClampToInt(front), Y, Width, ClampToInt(Y + RowH))
                        : CreateRectRgn(0, Y, ClampToInt(front), ClampToInt(Y + RowH));
  row.CombineWith(CreateEllipticRgn(ClampToInt(front - R), Y, ClampToInt(front + R), ClampToInt(Y + RowH + 1)), RGN_OR);

  int64_t y1, y2;
  switch (Ctx.PacmanMouthFrame) {
    case 0: y1 = Y - MulDiv(ClampToInt(RowH), 1, 4), y2 = Y + RowH + MulDiv(ClampToInt(RowH), 1, 4); break;  // wide open
    case 2: y1 = Y + MulDiv(ClampToInt(RowH), 15, 32), y2 = Y + MulDiv(ClampToInt(RowH), 17, 32); break;   // almost shut
    default: y1 = Y + MulDiv(ClampToInt(RowH), 1, 4), y2 = Y + MulDiv(ClampToInt(RowH), 3, 4); break;
  }
  const int mouth[] = {ClampToInt(front), ClampToInt(Y + R), ClampToInt(tip), ClampToInt(y1), ClampToInt(tip), ClampToInt(y2)};
  row.CombineWith(CreatePolygonRegion(mouth), RGN_DIFF);

  if (!Simultaneous && Y > 0) row.CombineWith(CreateRectRgn(0, 0, Width, Y), RGN_OR);

  if (!Alt()) {
    const int64_t pillR = RowH / 12, gap = std::max(W / 10, 3 * pillR), py = Y + R;
    // A narrow frame with a low row has no gap between pills, and so no pills.
    if (gap > 0) {
      std::vector<TRegion::TCopy> pills;
      const TRegion pill = CreateEllipticRgn(ClampToInt(-pillR), ClampToInt(-pillR), ClampToInt(pillR), ClampToInt(pillR));
      for (int64_t t = gap / 2; t < W; t += gap)
        if (reverse ? t < tip : t > tip) pills.push_back({&pill, {int(t), ClampToInt(py)}});
      row.CombineWith(TRegion::UnionOf(pills), RGN_OR);
    }
  }
  return row;
}

void DrawPacman(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                int Percent, int Rows, bool Simultaneous, bool FromRight) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0 || Rows < 1) return;
  const int RowH = H / Rows + 1;

  // The mouth changes at most once a frame, after more than 100 ms; the ticks are
  // compared by their difference, so the counter's wrap does not stop it.
  const uint32_t now = Ctx.Clock();
  if (!Ctx.RunSetupDone) {
    Ctx.PacmanLastTick = now;
    Ctx.PacmanMouthFrame = 0;
    Ctx.RunSetupDone = true;
  } else if (uint32_t(now - Ctx.PacmanLastTick) > 100) {
    Ctx.PacmanMouthFrame = uint8_t((Ctx.PacmanMouthFrame + 1) % 4);
    Ctx.PacmanLastTick = now;
  }

  const int Share = 100 / Rows;
  std::optional<TRegion> region;
  for (int i = 0; i < Rows; ++i) {
    const bool odd = i % 2 == 1;
    const int Y = ClampToInt(int64_t(i) * RowH);
    if (Simultaneous) {
      const TRegion row = CreatePacmanRowRegion(Ctx, MulDiv(W, Percent, 100), Y, odd, W, RowH, true, FromRight);
      if (region) region->CombineWith(row, RGN_OR);
      else region = row;
    } else if (Percent < (i + 1) * Share || (i == Rows - 1 && Percent >= (Rows - 1) * Share)) {
      // On the last row X may pass W, since Share * Rows may fall short of 100.
      const int X = MulDiv(W, Percent - i * Share, Share);
      region = CreatePacmanRowRegion(Ctx, X, Y, odd, W, RowH, false, FromRight);
      break;
    }
  }
  if (region) BlitOverSource(Canvas, W, H, region, Source, Target);
}

TRegion PuzzlePieceRegion(int Cell, int K, int N, bool Odd) {
  TRegion piece = CreateRectRgn(-Cell, -Cell, Cell, Cell);
  const int64_t reach = int64_t(Cell) + K - N, inset = int64_t(Cell) - K + N;
  // A knob is added beyond a side, a socket cut inside it; the knob of one piece is
  // the very circle of its neighbour's socket.
  auto combineEllipseRegion = [&](int64_t cx, int64_t cy, TCombineMode mode) {
    piece.CombineWith(CreateEllipticRgn(ClampToInt(cx - K), ClampToInt(cy - K), ClampToInt(cx + K), ClampToInt(cy + K)), mode);
  };
  const bool knobsUpDown = !Odd;
  const int64_t v = knobsUpDown ? reach : inset, h = knobsUpDown ? inset : reach;
  const TCombineMode vMode = knobsUpDown ? RGN_OR : RGN_DIFF, hMode = knobsUpDown ? RGN_DIFF : RGN_OR;
  combineEllipseRegion(0, -v, vMode);  // top
  combineEllipseRegion(-h, 0, hMode);  // left
  combineEllipseRegion(0, v, vMode);   // bottom
  combineEllipseRegion(h, 0, hMode);   // right
  return piece;
}

namespace {

void DrawRandomPuzzlePieces(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                            int Percent) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  const int Cell = CellSize(W, H, 8), K = Cell / 3, N = K / 5;
  TPVRandom rng = CellGenerator(Ctx);
  // Two kinds of piece, each made once and placed at every cell of its parity.
  std::optional<TRegion> kinds[2];
  std::vector<TRegion::TCopy> pieces;
  const int64_t step = 2 * int64_t(Cell);
  int c = 0;
  for (int64_t left = -2 * int64_t(K); left < W; left += step, ++c) {
    int k = 0;
    for (int64_t top = -2 * int64_t(K); top < H; top += step, ++k) {
      if (rng.Random(100) >= Percent) continue;
      std::optional<TRegion>& kind = kinds[(c + k) % 2];
      if (!kind) kind = PuzzlePieceRegion(Cell, K, N, (c + k) % 2 == 1);
      pieces.push_back({&*kind, {ClampToInt(left + Cell), ClampToInt(top + Cell)}});
    }
  }
  if (pieces.empty()) return;
  // Pieces never overlap, so their union is what combining them by exclusive or
  // gives; the union keeps only the frame.
  const TRect Frame{0, 0, W, H};
  BlitThroughRegion(Canvas, W, H, TRegion::UnionOf(pieces, &Frame), Target);
}

// The boxes of a grid of step 2 Box from (0, 0) whose number Shows, as far as they
// meet Within; none when none shows. Every box draws its number, columns outer and
// rows inner; the boxes are then collected row by row, neighbours in a row as one
// rectangle, the order and the count in which the region is built fastest.
template <typename TShows>
std::optional<TRegion> RandomBoxesRegion(TPVRandom& Rng, int W, int H, int Box, TShows Shows,
                                         const TRect& Within) {
  const int64_t step = 2 * int64_t(Box);
  const int64_t columns = (W + step - 1) / step, rows = (H + step - 1) / step;
  std::vector<uint8_t> shown(size_t(columns * rows));
  for (int64_t c = 0; c < columns; ++c)
    for (int64_t k = 0; k < rows; ++k) shown[size_t(k * columns + c)] = Shows(Rng.Random(100));
  const int64_t first = std::max<int64_t>(0, Within.Left / step);
  const int64_t last = std::min<int64_t>(columns, (int64_t(Within.Right) + step - 1) / step);
  TComplexRegion boxes;
  for (int64_t k = 0; k < rows; ++k) {
    const int64_t top = k * step;
    if (top + step <= Within.Top || top >= Within.Bottom) continue;
    const uint8_t* row = shown.data() + k * columns;
    for (int64_t c = first; c < last;) {
      if (!row[c]) {
        ++c;
        continue;
      }
      const int64_t start = c;
      while (c < last && row[c]) ++c;
      boxes.AddRect(ClampToInt(start * step), ClampToInt(top), ClampToInt(c * step), ClampToInt(top + step));
    }
  }
  return boxes.CreateRegion();
}

void DrawRandomBoxesWithWord(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                             int Percent) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  const int Box = CellSize(W, H, 400);
  TPVRandom rng = CellGenerator(Ctx);
  const bool aroundWord = Percent <= 60;
  const int threshold = aroundWord ? MulDiv(Percent, 100, 60) : MulDiv(Percent - 60, 100, 40);
  const TRect wordRect{MulDiv(W, 5, 100), MulDiv(H, 5, 100), MulDiv(W, 95, 100), MulDiv(H, 95, 100)};
  const std::optional<TRegion> word = CreateWordRegion(wordRect, Percent, 0, 0, true, true);
  // Above 60 % only the boxes over the word change anything.
  const TRect within = aroundWord ? TRect{0, 0, W, H} : word ? word->Bounds() : TRect{};
  const std::optional<TRegion> boxes =
      RandomBoxesRegion(rng, W, H, Box, [threshold](int r) { return r < threshold; }, within);
  TRegion region;
  if (aroundWord) {
    if (!boxes) return;
    region = *boxes;
    if (word) region.CombineWith(*word, RGN_DIFF);
  } else {
    // Above 60 % the boxes fill the word, and everything around it stays drawn, so a
    // run whose frames skip exactly 60 % still ends complete.
    TRegion left = word ? *word : TRegion();
    if (boxes) left.CombineWith(*boxes, RGN_DIFF);
    region = CreateRectRgn(0, 0, W, H);
    region.CombineWith(left, RGN_DIFF);
  }
  BlitThroughRegion(Canvas, W, H, region, Target);
}

void DrawRandomBigBoxes(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap&, const TBitmap& Target, TRect& Rect,
                        int Percent) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0) return;
  const int Box = CellSize(W, H, 20);
  TPVRandom rng = CellGenerator(Ctx);
  BlitThroughRegion(Canvas, W, H,
                    RandomBoxesRegion(rng, W, H, Box, [Percent](int r) { return r < Percent; }, TRect{0, 0, W, H}),
                    Target);
}

}  // namespace

void DrawRandomShapes(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                      int Percent, int Shape, int Divisor, float Spacing, int Angle) {
  int W, H, PW, PH;
  CalcProgressSizes(Rect, Percent, W, H, PW, PH);
  if (W <= 0 || H <= 0 || Divisor < 1) return;
  const int Half = std::min(W, H) / Divisor + 1;
  // A small frame would give a step of 0 and a grid without end.
  const int64_t Step = std::max<int64_t>(1, Trunc(double(Half) * double(Spacing)));
  TPVRandom rng = CellGenerator(Ctx);
  std::vector<TPoint> shown;
  for (int64_t X = Step; X - Step < W; X += 2 * Step)
    for (int64_t Y = Step; Y - Step < H; Y += 2 * Step)
      if (rng.Random(100) < Percent) shown.push_back({ClampToInt(X), ClampToInt(Y)});
  if (shown.empty()) return;
  // Every cell holds the same shape, moved: it is made once and its copies united
  // in one sweep.
  const std::optional<TRegion> shape =
      EffectShapeRegion(Shape, {-Half, -Half, Half, Half}, Angle, Percent, 0, 50, false);
  std::vector<TRegion::TCopy> cells;
  cells.reserve(shown.size());
  for (const TPoint& p : shown) cells.push_back({shape ? &*shape : nullptr, p});
  const TRect Frame{0, 0, W, H};
  const std::optional<TRegion> region = TRegion::UnionOf(cells, &Frame);
  if (Shape == kShapeWord && PVGlobalSettings().WordTransitionParams.Word.toUcs4().size() > 1)
    BlitOverSource(Canvas, W, H, region, Source, Target);
  else
    BlitThroughRegion(Canvas, W, H, region, Target);
}

namespace {

// The in-and-out wipes.
constexpr TShapeEntry kInAndOutWipes[] = {
    {pvttDiagonalBoxWipe, kShapeDiamond, kShapeDiamond, 1.0f, 1.0f, 0, 0},              // DrawDiagonalBoxWipe
    {pvttHeartWipeInAndOut, pvsHeart, pvsDoubleHeart, 1.6f, 1.6f, 0, 0},                // DrawHeartWipeInAndOut
    {pvttStar5WipeInAndOut, pvsStar5, pvsStar5, 2.4f, 2.4f, 0, 0},                      // DrawStar5WipeInAndOut
    {pvttStar6WipeInAndOut, kShapeSetting, kShapeSetting, 1.6f, 1.6f, 0, 90},           // DrawStar6WipeInAndOut
    {pvttExplosionWipeInAndOut, pvsExplosion, pvsExplosion, 1.1f, 1.1f, 0, 180},        // DrawExplosionWipeInAndOut
    {pvttWordWipeInAndOut, kShapeWord, kShapeWord, 4.0f, 8.0f, 0, 0},                   // DrawWordWipeInAndOut
};

// The random shapes, with the spacing in the scale's place; the explosions turn
// half a turn whenever the percent changes parity.
constexpr TShapeEntry kRandomShapes[] = {
    {pvttRandomHearts, pvsHeart, pvsDoubleHeart, 0.2f, 0.2f, 0, 0, false, 12},                            // DrawRandomHearts
    {pvttRandomStar5s, pvsStar5, pvsStar5, 0.4f, 0.4f, 0, 0, false, 14},                                  // DrawRandomStar5s
    {pvttRandomStar6s, kShapeSetting, kShapeSetting, 0.4f, 0.4f, 0, 90, false, 14},                       // DrawRandomStar6s
    {pvttRandomExplosions, pvsExplosion, pvsExplosion, 0.5f, 0.5f, kAngleByParity, kAngleByParity, false, 18},  // DrawRandomExplosions
    {pvttRandomWord, kShapeWord, kShapeWord, 0.4f, 0.2f, 0, 0, false, 14},                                // DrawRandomWord
};

struct TPacmanEntry {
  int Number, Rows;
  bool Simultaneous, FromRight;
};
constexpr TPacmanEntry kPacmen[] = {
    {pvttPacmanFromLeft, 1, false, false},  // DrawPacmanFromLeft
    {pvttPacmanFromRight, 1, false, true},  // DrawPacmanFromRight
    {pvttPacman3Row, 3, false, false},      // DrawPacman3Row
    {pvttPacman4Row, 4, false, false},      // DrawPacman4Row
    {pvttPacman2SimRow, 2, true, false},    // DrawPacman2SimRow
    {pvttPacman4SimRow, 4, true, false},    // DrawPacman4SimRow
    {pvttPacman6SimRow, 6, true, false},    // DrawPacman6SimRow
};

void DrawInAndOutWipe(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P,
                      const TShapeEntry& E) {
  DrawShapeWipeInAndOut(C, D, S, T, R, P, EntryShape(E), EntryScale(E), EntryAngle(E, P));
}

void DrawRandomShape(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P,
                     const TShapeEntry& E) {
  DrawRandomShapes(C, D, S, T, R, P, EntryShape(E), E.Divisor, EntryScale(E), EntryAngle(E, P));
}

void DrawPacmanEntry(TEffectContext& C, TCanvas& D, const TBitmap& S, const TBitmap& T, TRect& R, int P,
                     const TPacmanEntry& E) {
  DrawPacman(C, D, S, T, R, P, E.Rows, E.Simultaneous, E.FromRight);
}

}  // namespace

void RegisterInOutShapesPacmanPuzzle(TEffectDispatch& Dispatch) {
  RegisterTableRows<kInAndOutWipes, DrawInAndOutWipe>(Dispatch);
  RegisterTableRows<kRandomShapes, DrawRandomShape>(Dispatch);
  RegisterTableRows<kPacmen, DrawPacmanEntry>(Dispatch);
  Dispatch.Register(pvttRandomPuzzlePieces, DrawRandomPuzzlePieces);
  Dispatch.Register(pvttRandomBoxesWithWord, DrawRandomBoxesWithWord);
  Dispatch.Register(pvttRandomBigBoxes, DrawRandomBigBoxes);
}

}  // namespace lnv
