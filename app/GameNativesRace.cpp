#include "app/GameNativesRace.h"

#include <algorithm>
#include <cmath>

#include "app/AppState.h"
#include "app/GameApp.h"
#include "app/GameNatives.h"
#include "app/VideoConfig.h"
#include "core/Log.h"
#include "race/HorseStats.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"
#include "race/WorldClient.h"
#include "script/NativeArgs.h"
#include "script/ScriptMachine.h"
#include "script/ScriptValue.h"

namespace gamenatives {

namespace {

constexpr float kPi = 3.14159265f;
// Height above a runner's position of the point its label hangs from.
constexpr float kLabelHeight = 2.2f;
constexpr float kWindDirectionOffset = 0.339f;

WorldClient* ViewOf(void* holder) { return AppOf(holder).raceWorld; }

// The runner of a race view by index; null, with a log line, outside the race.
Runner* RunnerOf(WorldClient* view, int32_t index, const char* native) {
  if (index < 0 || index >= view->GetRunnerCount()) {
    Log("%s: runner %d is not in the race\n", native, index);
    return nullptr;
  }
  return view->RunnerAt(index);
}

// The view and the runner named by the first argument, or null.
Runner* ViewRunner(void* holder, ScriptMachine& vm, int32_t argc, const char* native, WorldClient** view) {
  *view = ViewOf(holder);
  if (*view == nullptr || !HasArguments(native, argc, 1)) return nullptr;
  return RunnerOf(*view, NativeInt(vm, 0), native);
}

// Direction of the wind relative to the camera's horizontal view direction,
// in [0, 2 pi), plus the picture's offset.
float WindDirection(const Vector3& eye, const Vector3& target, const Vector3& wind) {
  Vector3 v = target - eye;
  v.y = 0.0f;
  Vector3 u = wind;
  u.y = 0.0f;
  if (v.Length() <= 0.0f || u.Length() <= 0.0f) return kPi + kWindDirectionOffset;
  v = v * (1.0f / v.Length());
  u = u * (1.0f / u.Length());
  const float a = std::acos(std::clamp(v.Dot(u), -1.0f, 1.0f));
  const float turn = v.Cross(u).y;
  return (turn < 0.0f ? kPi + a : kPi - a) + kWindDirectionOffset;
}

}  // namespace

// "StartRace" (isServer)
int StartRace(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (!HasArguments("StartRace", argc, 1)) return 0;
  AppOf(holder).StartRace(NativeInt(vm, 0));
  return 0;
}

// "ForceStopRace" (): the race and its view go, the loop returns to the menus.
int ForceStopRace(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  GameApp& app = AppOf(holder);
  app.StopRace();
  if (app.appState != nullptr) app.appState->QueueMenus();
  return 0;
}

// "GetClientRaceSpeed" () -> float
int GetClientRaceSpeed(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  if (WorldClient* view = ViewOf(holder)) result->SetFloat(view->GetRaceSpeed());
  return 0;
}

// "MouseMoveCamera" (dx, dy, dz): orbit the main follow camera, its tilt
// and distance held to their ranges.
int MouseMoveCamera(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  GameApp& app = AppOf(holder);
  if (app.raceWorld == nullptr || !HasArguments("MouseMoveCamera", argc, 3)) return 0;
  const float w = app.video != nullptr ? static_cast<float>(app.video->width) : 640.0f;
  const float h = app.video != nullptr ? static_cast<float>(app.video->height) : 480.0f;
  FollowCamera& camera = app.raceWorld->GetView(0).followCamera;
  camera.orbitAngle -= NativeFloat(vm, 0) * 20.0f / w;
  camera.tiltAngle = std::clamp(camera.tiltAngle + NativeFloat(vm, 1) * 2.5f / w, -1.0f, 0.3f);
  camera.distance = std::clamp(camera.distance + NativeFloat(vm, 2) * 3.0f / h, 4.0f, 25.0f);
  camera.height = camera.distance * 0.1f + 1.2f;
  return 0;
}

// "GetRaceTime" () -> float, 0 without a race view: the race's own time as
// the race server last sent it, which runs faster than the wall clock when
// the game speed is raised.
int GetRaceTime(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  WorldClient* view = ViewOf(holder);
  result->SetFloat(view != nullptr ? view->GetClientRaceTime() : 0.0f);
  return 0;
}

// "GetRaceClock" () -> float, 0 without a race view: the race's own clock,
// from the off (the time its results give the runners), 0 before it.
int GetRaceClock(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  WorldClient* view = ViewOf(holder);
  result->SetFloat(view != nullptr ? view->GetRaceClock() : 0.0f);
  return 0;
}

// "GetRaceDistanceDone" (runner) -> float: distance from the start mark; the
// race's length for a runner past the post, which runs on round the course
// and would otherwise read past the course's end, or below zero once round.
int GetRaceDistanceDone(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  WorldClient* view = nullptr;
  if (Runner* runner = ViewRunner(holder, vm, argc, "GetRaceDistanceDone", &view)) {
    const bool finished = runner->phase == kPhaseFinished || runner->phase == kPhaseWinner;
    result->SetFloat(finished ? view->Track().GetRaceLength() : runner->distance - view->Track().GetStartMark());
  }
  return 0;
}

// "GetRaceDistanceTotal" () -> float
int GetRaceDistanceTotal(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  if (WorldClient* view = ViewOf(holder)) result->SetFloat(view->Track().GetRaceLength());
  return 0;
}

// "GetNextObstacleDistance" (runner) -> float, 0 past the last hurdle.
int GetNextObstacleDistance(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  WorldClient* view = nullptr;
  Runner* runner = ViewRunner(holder, vm, argc, "GetNextObstacleDistance", &view);
  if (runner == nullptr) return 0;
  const TrackSpline& track = view->Track();
  const int32_t next = runner->nextObstacle;
  result->SetFloat(next >= 0 && next < track.GetObstacleCount() ? track.GetObstacleDistance(next) - runner->distance
                                                               : 0.0f);
  return 0;
}

// "GetCravacheReserve" (runner) -> float
int GetCravacheReserve(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  WorldClient* view = nullptr;
  if (Runner* runner = ViewRunner(holder, vm, argc, "GetCravacheReserve", &view))
    result->SetFloat(runner->stats.whipReserve);
  return 0;
}

// "Pick" (x, y) -> the runner under the screen point, 255 for none; 1
// without a race view.
int Pick(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr) {
    result->SetInt(1);
    return 0;
  }
  if (!HasArguments("Pick", argc, 2)) return 0;
  result->SetInt(view->Pick(NativeFloat(vm, 0), NativeFloat(vm, 1)));
  return 0;
}

// "UpdateChevalInfo" (runner, record): the runner's race screen line.
int UpdateChevalInfo(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("UpdateChevalInfo", argc, 2)) return 0;
  const int32_t index = NativeInt(vm, 0);
  Runner* runner = RunnerOf(view, index, "UpdateChevalInfo");
  if (runner == nullptr) return 0;
  constexpr int32_t kSlots = 22;
  ScriptValue* out = vm.ResolveReference(vm.Arg(1), kSlots);
  if (out == nullptr) {
    Log("UpdateChevalInfo: the record names no %d values\n", kSlots);
    return 0;
  }
  const HorseStats& s = runner->stats;
  Vector3 label = runner->worldTransform.Row(3);
  // The drawn horse stands where its display runner is.
  if (Runner* shown = view->DisplayRunner(index)) label = shown->worldTransform.Row(3);
  label.y += kLabelHeight;
  Vector3 screen;
  view->ProjectRunner(label, &screen);
  out[0].SetInt(index);
  out[1].SetInt(runner->horseId);
  out[2].SetInt(runner->jockeyId);
  out[3].SetInt(runner->controller);
  out[4].SetFloat(s.energy);
  out[5].SetFloat(s.initialEnergy);
  out[6].SetFloat(runner->effectiveSpeed);
  out[7].SetFloat(s.targetSpeed);
  out[8].SetFloat(s.speedAdjustment);
  out[9].SetFloat(screen.x);
  out[10].SetFloat(screen.y);
  out[11].SetFloat(runner->receivedExposure);
  out[12].SetFloat(s.paceBreakTendency);
  out[13].SetInt(s.disqualified);
  out[14].SetFloat(s.gaitWeight);
  out[15].SetFloat(s.recoveryWeight);
  out[16].SetFloat(s.shelterWeight);
  out[17].SetFloat(s.whipRecoveryFactor);
  out[18].SetFloat(s.whipReserve);
  out[19].SetInt(runner->rank);
  // The wind as seen along the main camera's own line of sight.
  const Camera& camera = view->ActiveCamera(0);
  const Vector3 wind = view->Track().GetWind();
  out[20].SetFloat(WindDirection(camera.eye, camera.target, wind));
  out[21].SetFloat(wind.Length());
  return 0;
}

// "SetCameraMode" (mode, on): a camera-mode flag of the race view.
int SetCameraMode(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("SetCameraMode", argc, 2)) return 0;
  const int32_t mode = NativeInt(vm, 0);
  if (mode < 0 || mode >= WorldClient::kCameraModeCount) {
    Log("SetCameraMode: no camera mode %d\n", mode);
    return 0;
  }
  view->SetCameraMode(mode, NativeInt(vm, 1) != 0);
  return 0;
}

// "CameraChangeFocus" (delta): the main camera follows the runner delta
// places ahead, wrapping from the leader to the last runner; 255 changes
// nothing.
int CameraChangeFocus(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("CameraChangeFocus", argc, 1)) return 0;
  const int32_t delta = NativeInt(vm, 0);
  if (delta == 255) return 0;
  const int32_t n = view->GetRunnerCount();
  Runner* current = view->DisplayRunner(view->GetCameraFocus(0));
  if (current == nullptr || n <= 0) return 0;
  int32_t target = current->rank - delta - 1;
  if (target >= n) target = 0;
  if (target < 0) target = n - 1;
  for (int32_t i = 0; i < n; ++i) {
    Runner* r = view->DisplayRunner(i);
    if (r != nullptr && r->rank == target + 1) {
      view->SetCameraFocus(0, i);
      return 0;
    }
  }
  return 0;
}

// "GetCameraFocus" (camera) -> runner, 0 without a race view.
int GetCameraFocus(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr) {
    result->SetInt(0);
    return 0;
  }
  if (!HasArguments("GetCameraFocus", argc, 1)) return 0;
  result->SetInt(view->GetCameraFocus(NativeInt(vm, 0)));
  return 0;
}

// "SetCameraFocus" (camera, runner) -> runner, with or without a view.
int SetCameraFocus(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (!HasArguments("SetCameraFocus", argc, 2)) return 0;
  const int32_t runner = NativeInt(vm, 1);
  if (WorldClient* view = ViewOf(holder)) {
    const int32_t camera = NativeInt(vm, 0);
    if (camera >= 0 && camera < view->ViewCount() && RunnerOf(view, runner, "SetCameraFocus") != nullptr)
      view->SetCameraFocus(camera, runner);
  }
  result->SetInt(runner);
  return 0;
}

// "SetInfluenceClient" (runner, x, y) -> 0: the player's order input.
int SetInfluenceClient(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("SetInfluenceClient", argc, 3)) return 0;
  if (Runner* runner = RunnerOf(view, NativeInt(vm, 0), "SetInfluenceClient"))
    runner->SetInfluence(NativeFloat(vm, 1), NativeFloat(vm, 2));
  result->SetInt(0);
  return 0;
}

// "GetPreRaceCourseInfo" (reference): the number of runners.
int GetPreRaceCourseInfo(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("GetPreRaceCourseInfo", argc, 1)) return 0;
  if (ScriptValue* out = vm.ResolveReference(vm.Arg(0), 1)) out[0].SetInt(view->GetRunnerCount());
  return 0;
}

// "GetRaceCourseInfo" (record): slot 0 names the runner; slots 1 and 2 get
// its distance and lateral position.
int GetRaceCourseInfo(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("GetRaceCourseInfo", argc, 1)) return 0;
  ScriptValue* out = vm.ResolveReference(vm.Arg(0), 3);
  if (out == nullptr) {
    Log("GetRaceCourseInfo: the record names no 3 values\n");
    return 0;
  }
  if (Runner* runner = RunnerOf(view, out[0].Int(), "GetRaceCourseInfo")) {
    out[1].SetFloat(runner->distance);
    out[2].SetFloat(runner->lateral);
  }
  return 0;
}

// "GetChevalMinimapPosition" (record): the followed runner on the minimap.
int GetChevalMinimapPosition(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  WorldClient* view = ViewOf(holder);
  if (view == nullptr || !HasArguments("GetChevalMinimapPosition", argc, 1)) return 0;
  Runner* runner = RunnerOf(view, view->GetCameraFocus(0), "GetChevalMinimapPosition");
  if (runner == nullptr) return 0;
  ScriptValue* out = vm.ResolveReference(vm.Arg(0), 2);
  if (out == nullptr) {
    Log("GetChevalMinimapPosition: the record names no 2 values\n");
    return 0;
  }
  Vector3 position;
  runner->GetMinimapPosition(&position);
  out[0].SetFloat(position.x);
  out[1].SetFloat(position.z);
  return 0;
}

}  // namespace gamenatives
