#include "app/GameNatives.h"

#include <cstdio>

#include "app/AppState.h"
#include "app/GameApp.h"
#include "app/GameNativesRace.h"
#include "app/GameNativesServer.h"
#include "app/GameNativesLogin.h"
#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "game/ZDServer.h"
#include "net/ActorClient.h"
#include "net/NetClient.h"
#include "net/NetUDPServer.h"
#include "render/GraphicCommand.h"
#include "render/MultiApiGraphic.h"
#include "render/RenderRecords.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptValue.h"

namespace gamenatives {

GameApp& AppOf(void* holder) { return *static_cast<GameNatives*>(holder)->App(); }

bool HasArguments(const char* native, int32_t argc, int32_t count) {
  if (argc >= count) return true;
  Log("%s: %d arguments given, %d expected\n", native, argc, count);
  return false;
}

ZDServer* ServerOf(void* holder, const char* native) {
  ZDServer* server = AppOf(holder).server;
  if (server == nullptr) Log("%s: there is no game server\n", native);
  return server;
}

}  // namespace gamenatives

namespace {

using gamenatives::AppOf;
using gamenatives::HasArguments;
using gamenatives::ServerOf;

// "QuitGame" (): the loop ends after the current frame.
int QuitGameNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  if (AppState* state = AppOf(holder).appState) state->QueueQuit();
  return 0;
}

// "ConnectWorldRace" (player key, network client[, race pass]): the player
// joins the server's race (on the race server the race view becomes the
// simulation's local client; on a viewing machine the race actor greets the
// server at the client's peer with the race pass the host gave him), then
// the loop switches to the race.
int ConnectWorldRaceNative(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (!HasArguments("ConnectWorldRace", argc, 2)) return 0;
  ZDServer* server = ServerOf(holder, "ConnectWorldRace");
  if (server == nullptr) return 0;
  // The connection travels as its handle; one that names no live client is
  // no client.
  auto* component = ResolveHandle<NetComponent>(vm.Arg(1)->Handle(), HandleKind::Connection);
  server->ConnectWorldRace(NativeInt(vm, 0), dynamic_cast<NetClient*>(component), argc >= 3 ? NativeText(vm, 2) : "");
  if (AppState* state = AppOf(holder).appState) state->QueueRace();
  return 0;
}

// The race client actor of a viewing machine; null on the race server and
// when there is none.
ActorClient* HandshakeActor(void* holder) {
  ZDServer* server = AppOf(holder).server;
  if (server == nullptr || server->IsRaceServer() != 0) return nullptr;
  return dynamic_cast<ActorClient*>(server->GetRaceActor());
}

// "GetHandshakeNumTries" () -> int
int GetHandshakeNumTriesNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  ActorClient* actor = HandshakeActor(holder);
  result->SetInt(actor != nullptr ? actor->GetHandshakeTries() : 0);
  return 0;
}

// "GetHandshakeTimeBetweenTry" () -> float
int GetHandshakeTimeBetweenTryNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  ActorClient* actor = HandshakeActor(holder);
  result->SetFloat(actor != nullptr ? actor->GetTimeBetweenTries() : 0.0f);
  return 0;
}

// "SetHandshakeTimeBetweenTry" (seconds)
int SetHandshakeTimeBetweenTryNative(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (!HasArguments("SetHandshakeTimeBetweenTry", argc, 1)) return 0;
  if (ActorClient* actor = HandshakeActor(holder)) actor->SetTimeBetweenTries(NativeFloat(vm, 0));
  return 0;
}

// "TakeScreenshot" (): the renderer saves the screen into the next
// "Screenshot<n>.tga" of this run (a new run starts again at 0 and writes
// over the last run's pictures).
int TakeScreenshotNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  auto& natives = *static_cast<GameNatives*>(holder);
  MultiApiGraphic* renderer = natives.App()->renderer;
  if (renderer == nullptr) {
    Log("TakeScreenshot: there is no renderer, no screenshot is taken\n");
    return 0;
  }
  char fileName[256];
  std::snprintf(fileName, sizeof fileName, "%s%d%s", GameNatives::kScreenshotPrefix, natives.TakeScreenshotNumber(),
                GameNatives::kScreenshotSuffix);
  ImageFileDesc image;
  image.fileName = fileName;
  image.origin = 1;
  GraphicCommand command;
  command.op = GC_Screenshot;
  command.data = &image;
  renderer->Execute(&command);
  return 0;
}

// "ProgressLoop" (): one menu frame while a script works.
int ProgressLoopNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  AppOf(holder).MenuFrame(1);
  return 0;
}

// "GetGamePort" () -> int: the network game's TCP port ("-port", 3032).
int GetGamePortNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(AppOf(holder).Options().gamePort);
  return 0;
}

// "GetLoginTimeout" () -> int: the milliseconds a joining machine has to log
// in before the host closes its connection ("-logintimeout" seconds, 10).
int GetLoginTimeoutNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(AppOf(holder).Options().loginTimeoutSeconds * 1000);
  return 0;
}

// "CanOpenRacePort" () -> int: 1 when this machine can bind the UDP port
// on which a hosted race listens ("-raceport", 3033), so that a host that
// could not run races for his joiners says so before he hosts.
int CanOpenRacePortNative(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  GameApp& app = AppOf(holder);
  const uint16_t port = app.server != nullptr ? app.server->GetActorServerPort() : app.Options().racePort;
  NetUDPServer probe(app.net, nullptr, 0);
  result->SetInt(probe.Bind(port) ? 1 : 0);
  return 0;
}

// "HostRiders" (on): 1 while this machine hosts a game, 0 when it no longer
// does. Only a hosting machine's races listen on the race port for the
// joiners' race views; a game that hosts nobody opens no socket for them.
int HostRidersNative(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  GameApp& app = AppOf(holder);
  if (app.server != nullptr) app.server->SetHostsRiders(argc > 0 && NativeInt(vm, 0) != 0);
  return 0;
}

// "SetLanguage" (language): a missing text counts as "".
int SetLanguageNative(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = ServerOf(holder, "SetLanguage")) server->SetLanguage(NativeText(vm, 0));
  return 0;
}

// "ValidateConfigGFX", "Ecurie_AnalyseFinanciere" (any): nothing.
int NothingNative(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) { return 0; }

// "SetBreakpoint", "SetDEBUGDisplay" (any): nothing.
int DebugNothingNative(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) { return 0; }

// In the game's registration order.
const GameNatives::Entry kNatives[] = {
    {"QuitGame", &QuitGameNative},
    {"StartRace", &gamenatives::StartRace},
    {"ConnectWorldRace", &ConnectWorldRaceNative},
    {"ForceStopRace", &gamenatives::ForceStopRace},
    {"GetClientRaceSpeed", &gamenatives::GetClientRaceSpeed},
    {"GetHandshakeNumTries", &GetHandshakeNumTriesNative},
    {"GetHandshakeTimeBetweenTry", &GetHandshakeTimeBetweenTryNative},
    {"SetHandshakeTimeBetweenTry", &SetHandshakeTimeBetweenTryNative},
    {"SetCameraMode", &gamenatives::SetCameraMode},
    {"MouseMoveCamera", &gamenatives::MouseMoveCamera},
    {"GetRaceTime", &gamenatives::GetRaceTime},
    {"GetRaceDistanceDone", &gamenatives::GetRaceDistanceDone},
    {"GetRaceDistanceTotal", &gamenatives::GetRaceDistanceTotal},
    {"GetNextObstacleDistance", &gamenatives::GetNextObstacleDistance},
    {"GetCravacheReserve", &gamenatives::GetCravacheReserve},
    {"Pick", &gamenatives::Pick},
    {"UpdateChevalInfo", &gamenatives::UpdateChevalInfo},
    {"UpdateChevalInfoDEBUG", &gamenatives::UpdateChevalInfoDebug},
    {"CameraChangeFocus", &gamenatives::CameraChangeFocus},
    {"GetCameraFocus", &gamenatives::GetCameraFocus},
    {"SetCameraFocus", &gamenatives::SetCameraFocus},
    {"SetInfluenceClient", &gamenatives::SetInfluenceClient},
    {"GetPreRaceCourseInfo", &gamenatives::GetPreRaceCourseInfo},
    {"GetRaceCourseInfo", &gamenatives::GetRaceCourseInfo},
    {"TakeScreenshot", &TakeScreenshotNative},
    {"ValidateConfigGFX", &NothingNative},
    {"Ecurie_NextWeek", &gamenatives::NextWeek},
    {"Ecurie_ClearBudget", &gamenatives::ClearBudget},
    {"Ecurie_AnalyseFinanciere", &NothingNative},
    {"Ecurie_UpdatePlanningJoueur", &gamenatives::UpdatePlanningJoueur},
    {"Ecurie_UpdateOccupationEtMoralPersonnel", &gamenatives::UpdateOccupationEtMoralPersonnel},
    {"Ecurie_CreePoulain", &gamenatives::CreePoulain},
    {"Ecurie_PurgeAgendaDuSuperflu", &gamenatives::PurgeAgendaDuSuperflu},
    {"Ecurie_SimuleCoursesNonJouees", &gamenatives::SimuleCoursesNonJouees},
    {"Ecurie_CreeListeInscriptions", &gamenatives::CreeListeInscriptions},
    {"Ecurie_PurgeListeInscriptions", &gamenatives::PurgeListeInscriptions},
    {"Ecurie_ReponseALAnnonce", &gamenatives::ReponseALAnnonce},
    {"Ecurie_AcheteChevalJoueur", &gamenatives::AcheteChevalJoueur},
    {"Ecurie_VendChevalJoueur", &gamenatives::VendChevalJoueur},
    {"Ecurie_GetPlacesDsBox", &gamenatives::GetPlacesDsBox},
    {"Ecurie_UpdateEtalonsExt", &gamenatives::UpdateEtalonsExt},
    {"ProgressLoop", &ProgressLoopNative},
    {"SetLanguage", &SetLanguageNative},
    {"GetChevalMinimapPosition", &gamenatives::GetChevalMinimapPosition},
    {"InitEnchere", &gamenatives::InitEnchere},
    {"InitEnchereMontant", &gamenatives::InitEnchereMontant},
    {"GetPasFromMontant", &gamenatives::GetPasFromMontant},
    {"Surenchere", &gamenatives::Surenchere},
    {"EnchereTempsEcoule", &gamenatives::EnchereTempsEcoule},
    {"FinEnchere", &gamenatives::FinEnchere},
    {"FinAnticipeeEnchere", &gamenatives::FinAnticipeeEnchere},
    {"FinCompleteEnchere", &gamenatives::FinCompleteEnchere},
    {"SetBreakpoint", &DebugNothingNative},
    {"SetDEBUGDisplay", &DebugNothingNative},
    // The network game's settings, from the command line.
    {"GetGamePort", &GetGamePortNative},
    {"GetLoginTimeout", &GetLoginTimeoutNative},
    {"CanOpenRacePort", &CanOpenRacePortNative},
    {"HostRiders", &HostRidersNative},
    {"GetGamePassword", &gamenatives::GetGamePassword},
    // The logins (GameNativesLogin.h).
    {"Login_Clean", &gamenatives::LoginClean},
    {"Login_Same", &gamenatives::LoginSame},
    {"Login_Network", &gamenatives::LoginNetwork},
    {"LoginTries_Take", &gamenatives::LoginTriesTake},
    {"LoginTries_GiveBack", &gamenatives::LoginTriesGiveBack},
    {"LoginTries_Stall", &gamenatives::LoginTriesStall},
    {"LoginTries_Spent", &gamenatives::LoginTriesSpent},
    {"Password_CheckLater", &gamenatives::PasswordCheckLater},
    {"Password_MakeLater", &gamenatives::PasswordMakeLater},
    {"Password_Drop", &gamenatives::PasswordDrop},
    {"NewPlayers_Left", &gamenatives::NewPlayersLeft},
    {"NewPlayers_Made", &gamenatives::NewPlayersMade},
    {"IssueRacePass", &gamenatives::IssueRacePass},
    {"Login_Log", &gamenatives::LoginLogNative},
    {"Ecurie_PrixVenteJoueur", &gamenatives::PrixVenteJoueur},
    {"GetRaceClock", &gamenatives::GetRaceClock},
};

}  // namespace

const GameNatives::Entry* GameNatives::Table(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
  return kNatives;
}

GameNatives::GameNatives(Parser* program, GameApp* app) : app_(app) { Register(program); }

void GameNatives::Register(Parser* program) {
  if (program == nullptr) return;
  for (const Entry& e : kNatives) program->RegisterNative(this, e.name, e.callback);
}
