#include "game/ZDServerNatives.h"

#include <cstdint>

#include "core/Log.h"
#include "database/Join.h"
#include "game/BetSettlement.h"
#include "game/Budget.h"
#include "game/NewGame.h"
#include "game/OddsAndTips.h"
#include "game/RaceQuickSimulation.h"
#include "game/RaceRunner.h"
#include "game/RaceSimulation.h"
#include "game/ZDServer.h"
#include "net/ActorServer.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptValue.h"

namespace {

ZDServer& Server(void* holder) { return *static_cast<ZDServerNatives*>(holder)->GetServer(); }

// The runner a race order names; null (nothing is done) when this machine
// has no race simulation, and null with a log line for an index outside the
// race's runners.
RaceRunner* OrderedRunner(void* holder, ScriptMachine& vm, const char* native) {
  RaceSimulation* simulation = Server(holder).GetRaceSimulation();
  if (simulation == nullptr) return nullptr;
  const int32_t index = NativeInt(vm, 0);
  RaceRunner* runner = (index >= 0 && index < simulation->GetRunnerCount()) ? simulation->GetRunner(index) : nullptr;
  if (runner == nullptr) Log("%s: runner %i is not in the race\n", native, index);
  return runner;
}

// "NewGameProc" (game database handle, new-game argument): the handle becomes
// the server's game database, then the new game is made from it.
int NewGameProcNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  ZDServer& server = Server(holder);
  server.SetGameDatabase(NativeInt(vm, 0));
  NewGameProc(server, NativeInt(vm, 1));
  return 0;
}

// "Ecurie_UpdateBudget" (player key)
int UpdateBudgetNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_UpdateBudget(Server(holder), NativeInt(vm, 0), 0);
  return 0;
}

// "SetGameSpeed" (factor)
int SetGameSpeedNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).SetGameSpeed(NativeFloat(vm, 0));
  return 0;
}

// "GetGameSpeed" () -> float
int GetGameSpeedNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetFloat(Server(holder).GetGameSpeed());
  return 0;
}

// "SimulateGame" (): the whole race at once, paid and told to the scripts.
int SimulateGameNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  if (Server(holder).RefuseRaceThatHasRun("SimulateGame")) return 0;
  Server(holder).SimulateGame(1, 0.02f, 1);
  return 0;
}

// "CreateRaceServer" ()
int CreateRaceServerNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  if (Server(holder).RefuseRaceThatHasRun("CreateRaceServer")) return 0;
  Server(holder).CreateRaceServer(1);
  return 0;
}

// "NotifyClientDisconnect" (player key): the player's race pass is taken
// back; on the race server his runner goes back to the computer. A player
// who comes back is waited for again.
int NotifyClientDisconnectNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  ZDServer& server = Server(holder);
  // His race pass goes with him.
  server.GetRacePasses().Revoke(NativeInt(vm, 0));
  server.ForgetAbsentViewer(NativeInt(vm, 0));
  if (server.IsRaceServer() == 0) return 0;
  if (auto* actor = dynamic_cast<ActorServer*>(server.GetRaceActor())) actor->RemoveClient(NativeInt(vm, 0));
  return 0;
}

// "Create_C_Joins" (game database handle)
int CreateJoinsNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).Create_C_Joins(NativeInt(vm, 0));
  return 0;
}

// "Reunions_ModifieCote" (seconds before the start)
int ModifieCoteNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Reunions_ModifieCote(Server(holder), NativeInt(vm, 0));
  return 0;
}

// "Reunions_CreeClassementsTuyaux" (): final odds and tips from five runs of
// the race simulation.
int CreeClassementsTuyauxNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  RaceQuickSimulation simulation;
  Reunions_CreeClassementsTuyaux(Server(holder), simulation);
  return 0;
}

// "Reunions_InitialisationParis" ()
int InitialisationParisNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Reunions_InitialisationParis(Server(holder));
  return 0;
}

// "Reunions_CreeClassementsCaracs" ()
int CreeClassementsCaracsNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Reunions_CreeClassementsCaracs(Server(holder));
  return 0;
}

// "Reunions_CalculeGains" ()
int CalculeGainsNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Reunions_CalculeGains(Server(holder));
  return 0;
}

// "SetDesiredSpeed" (runner, speed)
int SetDesiredSpeedNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "SetDesiredSpeed")) {
    runner->SetTargetSpeed(NativeFloat(vm, 1));
    runner->SetSpeedCorrection(0.0f);
  }
  return 0;
}

// "SetNetConnectionBauds" (rate)
int SetNetConnectionBaudsNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).SetNetConnectionBauds(NativeInt(vm, 0));
  return 0;
}

// "Accelerate" (runner, a, b): a x b tenths more target speed. The product
// is taken in 64 bits so that no pair of ints overflows.
int AccelerateNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "Accelerate")) {
    const int64_t product = static_cast<int64_t>(NativeInt(vm, 1)) * NativeInt(vm, 2);
    runner->SetTargetSpeed(static_cast<float>(runner->GetTargetSpeed() + static_cast<double>(product) * 0.1));
  }
  return 0;
}

// "InputLateral" (runner, value): minus the value times the track's
// direction sign, held at the int range.
int InputLateralNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "InputLateral")) {
    const int64_t direction = Server(holder).GetRaceSimulation()->GetTrackDirection();
    int64_t input = -(static_cast<int64_t>(NativeInt(vm, 1)) * direction);
    if (input > INT32_MAX) input = INT32_MAX;
    if (input < INT32_MIN) input = INT32_MIN;
    runner->SetLateralInput(static_cast<int32_t>(input));
  }
  return 0;
}

// "CravacheUnCoup" (runner)
int CravacheUnCoupNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "CravacheUnCoup")) runner->Whip();
  return 0;
}

// "GiveStartOrder" (runner, value)
int GiveStartOrderNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "GiveStartOrder")) runner->SetStartOrder(NativeFloat(vm, 1));
  return 0;
}

// "GiveJumpOrder" (runner, strength)
int GiveJumpOrderNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "GiveJumpOrder")) runner->JumpOrder(NativeFloat(vm, 1));
  return 0;
}

// "SetInfluence" (runner, x, y) -> 0
int SetInfluenceNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  if (RaceRunner* runner = OrderedRunner(holder, vm, "SetInfluence"))
    runner->SetInfluence(NativeFloat(vm, 1), NativeFloat(vm, 2));
  result->SetInt(0);
  return 0;
}

// "JockeyRidesRunner" (runner, flag) -> 1 when the runner's jockey rides it
// after the call, 0 when its player does, -1 for no such runner. A flag of 1
// gives the runner to its jockey, who rides it as he rides every computer
// runner; 0 gives it back to the player of its entry. That player takes it only
// when he is in this race: the host's own race player, or a remote player
// whose race view is connected (one who left or never came cannot hold a
// runner), when the players' runners are mapped at all, and when no
// other runner is his already.
int JockeyRidesRunnerNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(-1);
  RaceRunner* runner = OrderedRunner(holder, vm, "JockeyRidesRunner");
  if (runner == nullptr) return 0;
  ZDServer& server = Server(holder);
  if (NativeInt(vm, 1) != 0) {
    runner->SetController(0);
  } else if (runner->GetController() == 0 && server.GetPlayerMapping() != 0) {
    const int32_t player =
        server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).GetInt(runner->GetEntryKey(), ROW_KEY);
    const auto* actor = dynamic_cast<const ActorServer*>(server.GetRaceActor());
    const bool here = player > 0 && (player == server.GetLocalRacePlayer() ||
                                     (actor != nullptr && actor->FindPlayer(player) != nullptr));
    if (here && server.GetRaceSimulation()->FindRunnerByPlayer(player) < 0) runner->SetController(player);
  }
  result->SetInt(runner->GetController() == 0 ? 1 : 0);
  return 0;
}

// "GetCurrentRaceId" () -> int
int GetCurrentRaceIdNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(Server(holder).CurrentRaceId());
  return 0;
}

// "GetChevalIndexFromPlayer" (player key) -> the start-grid position of the
// player's horse in the current race, -1 when none or when the mapping is off.
int GetChevalIndexFromPlayerNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(Server(holder).RunnerOfPlayer(NativeInt(vm, 0)));
  return 0;
}

// "VireFKIDPlayer" (flag) -> 0
int VireFKIDPlayerNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  Server(holder).SetPlayerMapping(NativeInt(vm, 0));
  result->SetInt(0);
  return 0;
}

// "Reunions_Passe1Course" (): the current race played at once with the full
// race end.
int Passe1CourseNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  ZDServer& server = Server(holder);
  if (server.RefuseRaceThatHasRun("Reunions_Passe1Course")) return 0;
  server.CreateRaceHere();
  server.PlayRace(1);
  server.DestroyRace();
  return 0;
}

// "Reunions_PasseTout" (): every remaining race of the meeting.
int PasseToutNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).PassRaces(3);
  return 0;
}

// "Reunions_PasseCourse_VaNotre" (): the races up to the player's next one.
int PasseCourseVaNotreNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Server(holder).PassRaces(2);
  return 0;
}

const ZDServerNatives::Entry kNatives[] = {
    {"NewGameProc", &NewGameProcNative},
    {"Ecurie_UpdateBudget", &UpdateBudgetNative},
    {"SetGameSpeed", &SetGameSpeedNative},
    {"GetGameSpeed", &GetGameSpeedNative},
    {"SimulateGame", &SimulateGameNative},
    {"CreateRaceServer", &CreateRaceServerNative},
    {"NotifyClientDisconnect", &NotifyClientDisconnectNative},
    {"Create_C_Joins", &CreateJoinsNative},
    {"Reunions_ModifieCote", &ModifieCoteNative},
    {"Reunions_CreeClassementsTuyaux", &CreeClassementsTuyauxNative},
    {"Reunions_InitialisationParis", &InitialisationParisNative},
    {"Reunions_CreeClassementsCaracs", &CreeClassementsCaracsNative},
    {"Reunions_CalculeGains", &CalculeGainsNative},
    {"SetDesiredSpeed", &SetDesiredSpeedNative},
    {"SetNetConnectionBauds", &SetNetConnectionBaudsNative},
    {"Accelerate", &AccelerateNative},
    {"InputLateral", &InputLateralNative},
    {"CravacheUnCoup", &CravacheUnCoupNative},
    {"GiveStartOrder", &GiveStartOrderNative},
    {"GiveJumpOrder", &GiveJumpOrderNative},
    {"SetInfluence", &SetInfluenceNative},
    {"GetCurrentRaceId", &GetCurrentRaceIdNative},
    {"GetChevalIndexFromPlayer", &GetChevalIndexFromPlayerNative},
    {"JockeyRidesRunner", &JockeyRidesRunnerNative},
    {"VireFKIDPlayer", &VireFKIDPlayerNative},
    {"Reunions_Passe1Course", &Passe1CourseNative},
    {"Reunions_PasseTout", &PasseToutNative},
    {"Reunions_PasseCourse_VaNotre", &PasseCourseVaNotreNative},
};

}  // namespace

ZDServerNatives::ZDServerNatives(Parser* program, ZDServer* server) : server_(server) { Register(program); }

void ZDServerNatives::Register(Parser* program) {
  if (program == nullptr) return;
  for (const Entry& e : kNatives) program->RegisterNative(this, e.name, e.callback);
}
