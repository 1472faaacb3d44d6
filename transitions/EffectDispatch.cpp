/*
 * Maps transition numbers to drawing routines and runs the one asked for. The table is filled
 * family by family on first use and stays constant afterwards. For each frame the step becomes a
 * percentage, the number selects an entry, and its routine is called with the signature it was
 * registered under.
 */
#include "transitions/EffectDispatch.h"

#include <stdexcept>

#include "platform/Arith.h"
#include "platform/Exceptions.h"

namespace lnv {

bool IsEngineMethodEffect(int Effect) {
  return (Effect >= 1 && Effect <= 30) || (Effect >= 186 && Effect <= 189) || (Effect >= 215 && Effect <= 222) ||
         (Effect >= 237 && Effect <= 240) || Effect == pvttPanZoom;
}

bool IsRoutineEffect(int Effect) { return Effect >= 31 && Effect <= 249 && !IsEngineMethodEffect(Effect); }

TEffectDispatch::TEffectDispatch() = default;

TEffectDispatch::TEntry& TEffectDispatch::Slot(int Effect) {
  if (!IsRoutineEffect(Effect))
    throw std::logic_error("transition " + std::to_string(Effect) + " is not drawn by a routine");
  TEntry& e = fEntries[size_t(Effect)];
  // Clearing the entry lets a later registration replace one of another signature, so at most one
  // pointer is set and the order of the tests in Call does not matter.
  e = TEntry{};
  return e;
}

void TEffectDispatch::Register(int Effect, TEffectRoutine Routine) { Slot(Effect).Plain = Routine; }

void TEffectDispatch::Register(int Effect, TEffectRoutineClockwise Routine, bool Clockwise) {
  TEntry& e = Slot(Effect);
  e.WithClockwise = Routine;
  e.Clockwise = Clockwise;
}

void TEffectDispatch::Register(int Effect, TEffectRoutineStep Routine) { Slot(Effect).WithStep = Routine; }

bool TEffectDispatch::Has(int Effect) const {
  // Callers may pass any number, so the bounds come before the indexing; engine-drawn numbers
  // within the array have empty entries and give false.
  if (Effect < 0 || Effect >= int(fEntries.size())) return false;
  const TEntry& e = fEntries[size_t(Effect)];
  return e.Plain || e.WithClockwise || e.WithStep;
}

void TEffectDispatch::Call(int Effect, TEffectContext& Ctx, TCanvas& Canvas, const TBitmap& Source,
                           const TBitmap& Target, TRect& Rect, int Percent, int Step) const {
  // This also keeps the index in range and ensures WithStep is set in the last branch.
  if (!Has(Effect)) throw EPVException("Unknown Transition!");
  const TEntry& e = fEntries[size_t(Effect)];
  if (e.Plain)
    e.Plain(Ctx, Canvas, Source, Target, Rect, Percent);
  else if (e.WithClockwise)
    e.WithClockwise(Ctx, Canvas, Source, Target, Rect, Percent, e.Clockwise);
  else
    e.WithStep(Ctx, Canvas, Source, Target, Rect, Percent, Step);
}

namespace {
TEffectDispatch BuildDispatch() {
  TEffectDispatch d;
  // The routine families, each filling its own numbers.
  RegisterRectangleCopyEffects(d);
  RegisterPushSqueezeTwistEffects(d);
  RegisterCurvedBarCrisscrossWipes(d);
  RegisterShreddedAndDiagonalWipes(d);
  RegisterBlindsSweepsRotations(d);
  RegisterArrowBowTieCrossWipes(d);
  RegisterShapeWipes(d);
  RegisterInOutShapesPacmanPuzzle(d);
  return d;
}
}  // namespace

const TEffectDispatch& EffectDispatch() {
  // Should a registration throw, the static stays uninitialised and the next call builds again.
  static const TEffectDispatch table = BuildDispatch();
  return table;
}

// Step 128 gives 12.5 and so 12; step 384 gives 37.5 and so 38.
int StepToPercent(int Step) { return Round32(double(Step) / 1024.0 * 100.0); }

void DrawTransitionEffect(TEffectContext& Ctx, int Effect, TCanvas& Canvas, const TBitmap& Source,
                          const TBitmap& Target, TRect& Rect, int Step) {
  EffectDispatch().Call(Effect, Ctx, Canvas, Source, Target, Rect, StepToPercent(Step), Step);
}

}  // namespace lnv
