#pragma once
// The drawing routines of the routine-drawn effects (31..249 but the engine's own
// methods) and the one table that maps each transition number to its routine.
//
// Each routine family lives in its own file and fills its numbers from its
// registration function (declared below, called once from the table's set-up).
#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "transitions/EffectContext.h"
#include "transitions/TransitionList.h"

namespace lnv {

// Canvas is the frame being composed (it holds the previous frame), Source and
// Target the two shots of the frame's size, Rect the whole frame, Percent 0..100.
using TEffectRoutine = void (*)(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
                                TRect& Rect, int Percent);
// The rotating effects that come in a clockwise and a counter-clockwise variant.
using TEffectRoutineClockwise = void (*)(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source,
                                         const TBitmap& Target, TRect& Rect, int Percent, bool Clockwise);
// The multiple twists, which also want the raw step 0..1024.
using TEffectRoutineStep = void (*)(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source,
                                    const TBitmap& Target, TRect& Rect, int Percent, int Step);

// True for the numbers the engine draws with its own methods (1..30, 186..189,
// 215..222, 237..240, 250); they have no routine.
bool IsEngineMethodEffect(int Effect);
// True for the numbers drawn by a routine of the dispatch table.
bool IsRoutineEffect(int Effect);

class TEffectDispatch {
 public:
  TEffectDispatch();

  // Registering a number that is not routine-drawn is a programming error and throws.
  void Register(int Effect, TEffectRoutine Routine);
  void Register(int Effect, TEffectRoutineClockwise Routine, bool Clockwise);
  void Register(int Effect, TEffectRoutineStep Routine);

  bool Has(int Effect) const;
  // Raises "Unknown Transition!" for a number without a routine.
  void Call(int Effect, TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target,
            TRect& Rect, int Percent, int Step) const;

 private:
  struct TEntry {
    TEffectRoutine Plain = nullptr;
    TEffectRoutineClockwise WithClockwise = nullptr;
    bool Clockwise = false;
    TEffectRoutineStep WithStep = nullptr;
  };
  TEntry& Slot(int Effect);
  std::array<TEntry, 251> fEntries{};
};

// One routine for each row of a constant table of effects (rows with a field
// Number): the routine of a row calls Draw(Ctx, Canvas, Source, Target, Rect,
// Percent, Row). So a family whose effects differ only in their data keeps that
// data in one table and its drawing in one function.
template <const auto& Table, auto Draw, size_t I>
void DrawTableRow(TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source, const TBitmap& Target, TRect& Rect,
                  int Percent) {
  Draw(Ctx, Canvas, Source, Target, Rect, Percent, Table[I]);
}
template <const auto& Table, auto Draw, size_t... I>
void RegisterTableRows(TEffectDispatch& Dispatch, std::index_sequence<I...>) {
  (Dispatch.Register(Table[I].Number, &DrawTableRow<Table, Draw, I>), ...);
}
template <const auto& Table, auto Draw>
void RegisterTableRows(TEffectDispatch& Dispatch) {
  RegisterTableRows<Table, Draw>(Dispatch, std::make_index_sequence<std::size(Table)>{});
}

// The table, built on first use from every family.
const TEffectDispatch& EffectDispatch();

// Percent := Round(Step / 1024 * 100), halves to even; then the routine of Effect.
// Raises "Unknown Transition!" when Effect has no routine.
void DrawTransitionEffect(TEffectContext& Ctx, int Effect, TCanvas& Canvas, const TBitmap& Source,
                          const TBitmap& Target, TRect& Rect, int Step);

// The percentage a routine receives for a step.
int StepToPercent(int Step);

// One registration function per routine family, each in its own file.
void RegisterRectangleCopyEffects(TEffectDispatch& Dispatch);          // 31..76
void RegisterPushSqueezeTwistEffects(TEffectDispatch& Dispatch);       // 151..158, 223..226
void RegisterCurvedBarCrisscrossWipes(TEffectDispatch& Dispatch);      // 77..94, 119..132
void RegisterShreddedAndDiagonalWipes(TEffectDispatch& Dispatch); // 95..112, 114, 133..138, 147..150
void RegisterBlindsSweepsRotations(TEffectDispatch& Dispatch);         // 113, 139..146, 159..170, 184, 235, 236, 247..249
void RegisterArrowBowTieCrossWipes(TEffectDispatch& Dispatch);         // 116, 171..182, 190, 191
void RegisterShapeWipes(TEffectDispatch& Dispatch);                    // 115, 117, 118, 196..210, 243..245
void RegisterInOutShapesPacmanPuzzle(TEffectDispatch& Dispatch);       // 183, 185, 192..195, 211..214, 227..234, 241, 242, 246

}  // namespace lnv
