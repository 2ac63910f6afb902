#include "app/GameNativesServer.h"

#include "app/GameNatives.h"
#include "game/AuctionNatives.h"
#include "game/Adverts.h"
#include "game/Breeding.h"
#include "game/Budget.h"
#include "game/Buildings.h"
#include "game/HorseTransfers.h"
#include "game/OwnerPlanning.h"
#include "game/RaceEntries.h"
#include "game/StaffManagement.h"
#include "game/WeekSimulation.h"
#include "game/ZDServer.h"
#include "script/NativeArgs.h"
#include "script/ScriptValue.h"

namespace gamenatives {

namespace {

// The server for a native that reads count arguments; null (the native then
// does nothing) when the script passed fewer or there is no server.
ZDServer* Ready(void* holder, const char* native, int32_t argc, int32_t count) {
  if (!HasArguments(native, argc, count)) return nullptr;
  return ServerOf(holder, native);
}

// The horse-sale natives of the game library take the server as their
// holder: they run with the application's server once the arguments are
// there.
int OnServer(NativeCallback sale, void* holder, const char* native, int32_t count, ScriptVM* vm, int32_t argc,
             ScriptValue* args, ScriptValue* result) {
  ZDServer* server = Ready(holder, native, argc, count);
  if (server == nullptr) return 0;
  return sale(server, vm, argc, args, result);
}

}  // namespace

int NextWeek(void* holder, ScriptVM*, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_NextWeek", argc, 0)) Ecurie_NextWeek(*server);
  return 0;
}

int ClearBudget(void* holder, ScriptVM*, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_ClearBudget", argc, 0)) Ecurie_ClearBudget(*server);
  return 0;
}

int UpdatePlanningJoueur(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_UpdatePlanningJoueur", argc, 1))
    Ecurie_UpdatePlanningJoueur(*server, NativeInt(vm, 0));
  return 0;
}

int UpdateOccupationEtMoralPersonnel(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_UpdateOccupationEtMoralPersonnel", argc, 2))
    Ecurie_UpdateOccupationEtMoralPersonnel(*server, NativeInt(vm, 0), NativeInt(vm, 1));
  return 0;
}

int CreePoulain(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (ZDServer* server = Ready(holder, "Ecurie_CreePoulain", argc, 2))
    result->SetInt(Ecurie_CreePoulain(*server, NativeInt(vm, 0), NativeInt(vm, 1)));
  return 0;
}

int PurgeAgendaDuSuperflu(void* holder, ScriptVM*, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_PurgeAgendaDuSuperflu", argc, 0))
    Ecurie_PurgeAgendaDuSuperflu(*server);
  return 0;
}

int SimuleCoursesNonJouees(void* holder, ScriptVM*, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_SimuleCoursesNonJouees", argc, 0))
    Ecurie_SimuleCoursesNonJouees(*server);
  return 0;
}

// The scripts always fill a meeting with stand-ins when its fields are short.
int CreeListeInscriptions(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_CreeListeInscriptions", argc, 3))
    Ecurie_CreeListeInscriptions(*server, NativeInt(vm, 0), NativeInt(vm, 1), NativeInt(vm, 2), 1);
  return 0;
}

int PurgeListeInscriptions(void* holder, ScriptVM*, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_PurgeListeInscriptions", argc, 0))
    Ecurie_PurgeListeInscriptions(*server);
  return 0;
}

int ReponseALAnnonce(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_ReponseALAnnonce", argc, 1))
    Ecurie_ReponseALAnnonce(*server, NativeInt(vm, 0));
  return 0;
}

int AcheteChevalJoueur(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_AcheteChevalJoueur", argc, 1))
    Ecurie_AcheteChevalJoueur(*server, NativeInt(vm, 0));
  return 0;
}

int VendChevalJoueur(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_VendChevalJoueur", argc, 1))
    Ecurie_VendChevalJoueur(*server, NativeInt(vm, 0));
  return 0;
}

int GetPlacesDsBox(void* holder, ScriptVM*, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (ZDServer* server = Ready(holder, "Ecurie_GetPlacesDsBox", argc, 0))
    result->SetInt(Ecurie_GetPlacesDsBox(*server));
  return 0;
}

int UpdateEtalonsExt(void* holder, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = Ready(holder, "Ecurie_UpdateEtalonsExt", argc, 1))
    Ecurie_UpdateEtalonsExt(*server, NativeInt(vm, 0));
  return 0;
}

int InitEnchere(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&InitEnchereNative, holder, "InitEnchere", 0, vm, argc, args, result);
}

int InitEnchereMontant(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&InitEnchereMontantNative, holder, "InitEnchereMontant", 1, vm, argc, args, result);
}

int GetPasFromMontant(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&GetPasFromMontantNative, holder, "GetPasFromMontant", 0, vm, argc, args, result);
}

int Surenchere(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&SurenchereNative, holder, "Surenchere", 0, vm, argc, args, result);
}

int EnchereTempsEcoule(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&EnchereTempsEcouleNative, holder, "EnchereTempsEcoule", 1, vm, argc, args, result);
}

int FinEnchere(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&FinEnchereNative, holder, "FinEnchere", 1, vm, argc, args, result);
}

// Both arguments are needed: without the reference the sale would close
// with nowhere to write who won it and for how much.
int FinAnticipeeEnchere(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&FinAnticipeeEnchereNative, holder, "FinAnticipeeEnchere", 2, vm, argc, args, result);
}

int FinCompleteEnchere(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&FinCompleteEnchereNative, holder, "FinCompleteEnchere", 0, vm, argc, args, result);
}

}  // namespace gamenatives
