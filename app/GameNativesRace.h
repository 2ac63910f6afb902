#pragma once
// The game natives of the race and its view: starting and stopping the
// race, the view's cameras and picking, and the runners' information the
// race screens show. Registered from the application's natives table.
//
// Natives that read a runner or the view do nothing without a race view
// (their result and record stay as they were) unless they answer something
// of their own then ("Pick" 1, "GetCameraFocus" 0, "GetRaceTime" 0, "GetRaceClock" 0,
// "SetCameraFocus" its runner). A runner index outside the race is ignored
// with a log line.
#include <cstdint>

#include "script/NativeFunction.h"

namespace gamenatives {

int StartRace(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int ForceStopRace(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetClientRaceSpeed(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int MouseMoveCamera(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetRaceTime(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetRaceClock(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetRaceDistanceDone(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetRaceDistanceTotal(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetNextObstacleDistance(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetCravacheReserve(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int Pick(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int UpdateChevalInfo(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int UpdateChevalInfoDebug(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int SetCameraMode(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int CameraChangeFocus(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetCameraFocus(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int SetCameraFocus(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int SetInfluenceClient(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetPreRaceCourseInfo(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetRaceCourseInfo(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetChevalMinimapPosition(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

}  // namespace gamenatives
