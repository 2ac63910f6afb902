/*
 * Adapts stable management operations to the script engine. Each wrapper turns the opaque holder
 * back into the ZDServer and reads its arguments by position from the script machine with
 * NativeInt or NativeFloat. It then calls the matching server operation and, for the three natives
 * that return a value, stores an int in result. The argc and args parameters go unread, since
 * arguments come only from the machine. RegisterManagementNatives walks kNatives to bind names to
 * wrappers, then adds the auction natives, so the holder given there is what every wrapper casts.
 */
#include "game/ManagementNatives.h"

#include "game/Adverts.h"
#include "game/AuctionNatives.h"
#include "game/Breeding.h"
#include "game/Budget.h"
#include "game/Buildings.h"
#include "game/HorseTransfers.h"
#include "game/OwnerPlanning.h"
#include "game/RaceEntries.h"
#include "game/StaffManagement.h"
#include "game/WeekSimulation.h"
#include "game/WeekSteps.h"
#include "game/ZDServer.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptValue.h"

namespace {

// Turns the holder back into the server; this holds only because registration hands each native a
// ZDServer as its holder.
ZDServer& Server(void* holder) { return *static_cast<ZDServer*>(holder); }

struct Entry {
  const char* name;
  NativeCallback callback;
};

// Script name to wrapper. Registration follows this order, and each name must match what the
// scripts call.
const Entry kNatives[] = {
    {"Ecurie_NextWeek", &NextWeekNative},
    {"Ecurie_ClearBudget", &ClearBudgetNative},
    {"Ecurie_UpdatePlanningJoueur", &UpdatePlanningJoueurNative},
    {"Ecurie_UpdateOccupationEtMoralPersonnel", &UpdateOccupationEtMoralPersonnelNative},
    {"Ecurie_CreePoulain", &CreePoulainNative},
    {"Ecurie_PurgeAgendaDuSuperflu", &PurgeAgendaDuSuperfluNative},
    {"Ecurie_SimuleCoursesNonJouees", &SimuleCoursesNonJoueesNative},
    {"Ecurie_CreeListeInscriptions", &CreeListeInscriptionsNative},
    {"Ecurie_PurgeListeInscriptions", &PurgeListeInscriptionsNative},
    {"Ecurie_ReponseALAnnonce", &ReponseALAnnonceNative},
    {"Ecurie_AcheteChevalJoueur", &AcheteChevalJoueurNative},
    {"Ecurie_VendChevalJoueur", &VendChevalJoueurNative},
    {"Ecurie_PrixVenteJoueur", &PrixVenteJoueurNative},
    {"Ecurie_GetPlacesDsBox", &GetPlacesDsBoxNative},
    {"Ecurie_UpdateEtalonsExt", &UpdateEtalonsExtNative},
};

}  // namespace

// Every wrapper returns 0 whatever the operation did; results reach the script only through
// result.
int NextWeekNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_NextWeek(Server(server));
  return 0;
}

int ClearBudgetNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_ClearBudget(Server(server));
  return 0;
}

int UpdatePlanningJoueurNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_UpdatePlanningJoueur(Server(server), NativeInt(vm, 0));
  return 0;
}

int UpdateOccupationEtMoralPersonnelNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_UpdateOccupationEtMoralPersonnel(Server(server), NativeInt(vm, 0), NativeInt(vm, 1));
  return 0;
}

// The key returned by Ecurie_CreePoulain is passed straight to the script, with no check here.
int CreePoulainNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(Ecurie_CreePoulain(Server(server), NativeInt(vm, 0), NativeInt(vm, 1)));
  return 0;
}

int PurgeAgendaDuSuperfluNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_PurgeAgendaDuSuperflu(Server(server));
  return 0;
}

int SimuleCoursesNonJoueesNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_SimuleCoursesNonJouees(Server(server));
  return 0;
}

// The scripts always fill a meeting with stand-ins when its fields are short.
int CreeListeInscriptionsNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  // Positions 0 to 2 go through unchanged; only the last argument is fixed.
  Ecurie_CreeListeInscriptions(Server(server), NativeInt(vm, 0), NativeInt(vm, 1), NativeInt(vm, 2), 1);
  return 0;
}

int PurgeListeInscriptionsNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_PurgeListeInscriptions(Server(server));
  return 0;
}

int ReponseALAnnonceNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_ReponseALAnnonce(Server(server), NativeInt(vm, 0));
  return 0;
}

int AcheteChevalJoueurNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_AcheteChevalJoueur(Server(server), NativeInt(vm, 0));
  return 0;
}

int VendChevalJoueurNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_VendChevalJoueur(Server(server), NativeInt(vm, 0));
  return 0;
}

// The holder is unused: the price depends only on the int at position 0 and the float at position
// 1, so this native needs no server.
int PrixVenteJoueurNative(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(PlayerSalePrice(NativeInt(vm, 0), NativeFloat(vm, 1)));
  return 0;
}

int GetPlacesDsBoxNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(Ecurie_GetPlacesDsBox(Server(server)));
  return 0;
}

int UpdateEtalonsExtNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Ecurie_UpdateEtalonsExt(Server(server), NativeInt(vm, 0));
  return 0;
}

void RegisterManagementNatives(Parser* program, ZDServer* server) {
  // A null program or server registers nothing, not even the auction natives.
  if (program == nullptr || server == nullptr) return;
  for (const Entry& e : kNatives) program->RegisterNative(server, e.name, e.callback);
  // The auction natives are bound after the table's, with the same server as holder.
  RegisterAuctionNatives(program, server);
}
