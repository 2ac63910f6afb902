#include "game/ZDServerNatives.h"

#include "database/Join.h"
#include "game/ZDServer.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptValue.h"

namespace {

ZDServer& Server(void* holder) { return *static_cast<ZDServerNatives*>(holder)->GetServer(); }

// "SetGameSpeed" (factor)
int SetGameSpeedNative(void* holder, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).SetGameSpeed(NativeFloat(vm, 0));
  return 0;
}

// "GetGameSpeed" () -> float
int GetGameSpeedNative(void* holder, ScriptVM*, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetFloat(Server(holder).GetGameSpeed());
  return 0;
}

// "Create_C_Joins" (game database handle)
int CreateJoinsNative(void* holder, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).Create_C_Joins(NativeInt(vm, 0));
  return 0;
}

// "SetNetConnectionBauds" (rate)
int SetNetConnectionBaudsNative(void* holder, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).SetNetConnectionBauds(NativeInt(vm, 0));
  return 0;
}

// "GetCurrentRaceId" () -> int
int GetCurrentRaceIdNative(void* holder, ScriptVM*, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(Server(holder).CurrentRaceId());
  return 0;
}

// "GetChevalIndexFromPlayer" (player key) -> the start-grid position of the
// player's horse in the current race, -1 when none or when the mapping is off.
int GetChevalIndexFromPlayerNative(void* holder, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue* result) {
  ZDServer& server = Server(holder);
  const int32_t player = NativeInt(vm, 0);
  int32_t index = -1;
  if (server.GetPlayerMapping() != 0) {
    server.FilterEntries(server.CurrentRaceId());
    server.Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille).Sort(1);
    index = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).FindIndexFromIntData(player, 2);
  }
  result->SetInt(index);
  return 0;
}

// "VireFKIDPlayer" (flag) -> 0
int VireFKIDPlayerNative(void* holder, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue* result) {
  Server(holder).SetPlayerMapping(NativeInt(vm, 0));
  result->SetInt(0);
  return 0;
}

const ZDServerNatives::Entry kNatives[] = {
    {"SetGameSpeed", &SetGameSpeedNative},
    {"GetGameSpeed", &GetGameSpeedNative},
    {"Create_C_Joins", &CreateJoinsNative},
    {"SetNetConnectionBauds", &SetNetConnectionBaudsNative},
    {"GetCurrentRaceId", &GetCurrentRaceIdNative},
    {"GetChevalIndexFromPlayer", &GetChevalIndexFromPlayerNative},
    {"VireFKIDPlayer", &VireFKIDPlayerNative},
};

}  // namespace

const ZDServerNatives::Entry* ZDServerNatives::Table(int* count) {
  *count = static_cast<int>(sizeof(kNatives) / sizeof(kNatives[0]));
  return kNatives;
}

ZDServerNatives::ZDServerNatives(Parser* program, ZDServer* server) : server_(server) { Register(program); }

void ZDServerNatives::Register(Parser* program) {
  if (program == nullptr) return;
  for (const Entry& e : kNatives) program->RegisterNative(this, e.name, e.callback);
}
