// "UpdateChevalInfoDEBUG" (runner, record): the 57 values of a runner's
// debug line, for the race screens' debug display: its physics, its rider's
// decisions and assessments, and its neighbours.
#include <cstdio>

#include "app/GameApp.h"
#include "app/GameNatives.h"
#include "app/GameNativesRace.h"
#include "core/Log.h"
#include "race/JockeyAI.h"
#include "race/RaceManager.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"
#include "race/WorldClient.h"
#include "scene/SplineCurve.h"
#include "script/NativeArgs.h"
#include "script/ScriptMachine.h"
#include "script/ScriptValue.h"

namespace gamenatives {

namespace {

// Each write below advances k by one: 44 fixed slots plus the assessment loop, so the record's 57
// leave 13 for the assessments. Adding, dropping or moving a value shifts every later slot and
// must keep the total equal to this.
constexpr int32_t kDebugSlots = 57;

// Text for one of the four placement values; any other value gets the caller's own fallback, so an
// out-of-range jockey order and an out-of-range runner group stay distinguishable.
const char* PlacementText(int32_t order, const char* unknown) {
  switch (order) {
    case eJP_Lead: return "eJP_Lead";
    case eJP_Tete: return "eJP_Tete";
    case eJP_Peloton: return "eJP_Peloton";
    case eJP_Arriere: return "eJP_Arriere";
    default: return unknown;
  }
}

// Text for the jockey's current action; a value outside the five cases gets one fixed fallback
// string.
const char* ActionText(int32_t action) {
  switch (action) {
    case JA_VaTrain: return "JA_VaTrain";
    case JA_Recolle: return "JA_Recolle";
    case JA_Sprinte: return "JA_Sprinte";
    case JA_Rabattre: return "JA_Rabattre";
    case JA_Rien: return "JA_Rien";
    default: return "JA_ Un con nu";
  }
}

}  // namespace

int UpdateChevalInfoDebug(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = AppOf(holder).raceWorld;
  // With no race view, or fewer than two arguments, the record is left untouched and 0 returned.
  if (view == nullptr || !HasArguments("UpdateChevalInfoDEBUG", argc, 2)) return 0;
  const int32_t index = NativeInt(vm, 0);
  if (index < 0 || index >= view->GetRunnerCount()) {
    Log("UpdateChevalInfoDEBUG: runner %d is not in the race\n", index);
    return 0;
  }
  Runner* runner = view->RunnerAt(index);
  // The second argument must resolve to a reference of 57 values; only then is every write through
  // out in bounds.
  ScriptValue* out = vm.ResolveReference(vm.Arg(1), kDebugSlots);
  if (runner == nullptr || out == nullptr) {
    Log("UpdateChevalInfoDEBUG: the record names no %d values\n", kDebugSlots);
    return 0;
  }
  const HorseStats& s = runner->stats;
  const JockeyAI* ai = runner->GetJockey();
  // Without a jockey nothing has been written yet, so the record keeps its old values.
  if (ai == nullptr) return 0;
  const JockeyAI& jockey = *ai;
  const float v = runner->effectiveSpeed;
  Vector3 position = runner->worldTransform.Row(3);
  // The screen point comes from the displayed runner when the view has one for this index, else
  // from the simulated runner's own transform.
  if (Runner* shown = view->DisplayRunner(index)) position = shown->worldTransform.Row(3);
  Vector3 screen;
  view->ProjectRunner(position, &screen);
  RaceManager& manager = view->Manager();
  const Runner* leader = manager.GetLeader();
  float sample = 0.0f;
  // sample stays 0 when the track has no curve, and its slot then writes 0 instead of dividing by
  // zero.
  if (SplineCurve* curve = view->Track().GetCurve()) curve->Sample(runner->distance, &sample);

  int32_t k = 0;
  out[k++].SetInt(index);
  out[k++].SetString(s.name.c_str());
  out[k++].SetString("PATCH NOM DE JOCKEY");
  for (float f : {s.energy, s.initialEnergy, runner->effectiveSpeed, s.targetSpeed, s.speedAdjustment,
                  runner->GetFatigueFactor()})
    out[k++].SetFloat(f);
  out[k++].SetString(PlacementText(jockey.placementOrder, "Order un con nu"));
  out[k++].SetString(PlacementText(runner->group, "Place un con nu"));
  out[k++].SetString(ActionText(jockey.action));
  out[k++].SetFloat(screen.x);
  out[k++].SetFloat(screen.y);
  // With no leader the gap slot writes 0; for the leader itself the difference is 0 as well.
  for (float f : {s.drive, runner->AirDragPower(v), runner->WindPower(v), runner->BaseDragPower(v),
                  runner->GetWindExposure(), s.whipRecoveryFactor, s.whipReserve,
                  leader != nullptr ? leader->distance - runner->distance : 0.0f, jockey.affordablePower,
                  jockey.upperPower, jockey.lowerPower, jockey.fullPower, sample != 0.0f ? 1.0f / sample : 0.0f})
    out[k++].SetFloat(f);
  // Thirteen of the fourteen assessments: all but the one at the rail.
  for (int32_t a = 0; a < JockeyAI::kAssessmentCount; ++a)
    if (a != JockeyAI::kAtRail) out[k++].SetFloat(jockey.assessment[a]);
  for (float f : {jockey.vaTrainScore, jockey.sprinteScore, jockey.recolleScore, jockey.rabattreScore,
                  runner->GetDistanceToRail(), manager.GetSideClearance(1, runner, nullptr), jockey.gapAhead,
                  jockey.gapInside, jockey.gapOutside, manager.GetSideClearance(-1, runner, nullptr),
                  s.paceBreakTendency, s.gaitWeight, runner->GetTrotThreshold(), runner->GetTrotValue()})
    out[k++].SetFloat(f);
  char lane[32];
  const int32_t intention = runner->lateralIntention;
  // The format is picked by the sign: 2 writes "CORDE 2", -1 writes "EXTERIEUR -1", 0 writes
  // "NEUTRE 0"; snprintf cuts longer text to 31 characters.
  std::snprintf(lane, sizeof lane, intention > 0 ? "CORDE %d" : intention < 0 ? "EXTERIEUR %d" : "NEUTRE %d",
                intention);
  out[k++].SetString(lane);
  out[k++].SetFloat(runner->lateralAcceleration);
  out[k++].SetFloat(runner->jumpStrength);
  return 0;
}

}  // namespace gamenatives
