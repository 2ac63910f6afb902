/*
 * Wraps the game library's management and horse-sale natives so that scripts call them with the
 * application as holder. Each wrapper passes its native's name and the fewest arguments it needs
 * to OnServer, which asks Ready for the server: Ready checks the count first, then looks the
 * server up from the application holder. When either fails the wrapper returns 0 and leaves the
 * result as it was; otherwise the library native runs with the server in the holder's place, and
 * its return value is passed back. No state is kept here between calls.
 */
#include "app/GameNativesServer.h"

#include "app/GameNatives.h"
#include "game/AuctionNatives.h"
#include "game/ManagementNatives.h"
#include "game/ZDServer.h"
#include "script/NativeArgs.h"
#include "script/ScriptValue.h"

namespace gamenatives {

namespace {

// The server for a native that reads count arguments; null (the native then
// does nothing) when the script passed fewer or there is no server.
ZDServer* Ready(void* holder, const char* native, int32_t argc, int32_t count) {
  // Counting comes first, so a call with too few arguments never reaches the server lookup.
  if (!HasArguments(native, argc, count)) return nullptr;
  return ServerOf(holder, native);
}

// The management and horse-sale natives of the game library take the
// server as their holder: they run with the application's server once the
// arguments are there.
int OnServer(NativeCallback sale, void* holder, const char* native, int32_t count, ScriptMachine& vm, int32_t argc,
             ScriptValue* args, ScriptValue* result) {
  ZDServer* server = Ready(holder, native, argc, count);
  if (server == nullptr) return 0;
  // The library native gets the server as its holder and the script's own argc, args and result
  // unchanged, so it reads its arguments itself.
  return sale(server, vm, argc, args, result);
}

}  // namespace

int NextWeek(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // A count of 0 lets every call through to the server lookup; any arguments a script passes are
  // handed on unread here.
  return OnServer(&NextWeekNative, holder, "Ecurie_NextWeek", 0, vm, argc, args, result);
}

int ClearBudget(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&ClearBudgetNative, holder, "Ecurie_ClearBudget", 0, vm, argc, args, result);
}

int UpdatePlanningJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // The count is the fewest arguments the library native needs: here one, the player key the
  // header gives.
  return OnServer(&UpdatePlanningJoueurNative, holder, "Ecurie_UpdatePlanningJoueur", 1, vm, argc, args, result);
}

int UpdateOccupationEtMoralPersonnel(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                                     ScriptValue* result) {
  return OnServer(&UpdateOccupationEtMoralPersonnelNative, holder, "Ecurie_UpdateOccupationEtMoralPersonnel", 2, vm,
                  argc, args, result);
}

int CreePoulain(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // Two keys, mare and sire, so a call that passes only one never reaches the server.
  return OnServer(&CreePoulainNative, holder, "Ecurie_CreePoulain", 2, vm, argc, args, result);
}

int PurgeAgendaDuSuperflu(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&PurgeAgendaDuSuperfluNative, holder, "Ecurie_PurgeAgendaDuSuperflu", 0, vm, argc, args, result);
}

int SimuleCoursesNonJouees(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&SimuleCoursesNonJoueesNative, holder, "Ecurie_SimuleCoursesNonJouees", 0, vm, argc, args, result);
}

int CreeListeInscriptions(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // Three arguments are required: meeting index, group and breed.
  return OnServer(&CreeListeInscriptionsNative, holder, "Ecurie_CreeListeInscriptions", 3, vm, argc, args, result);
}

int PurgeListeInscriptions(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&PurgeListeInscriptionsNative, holder, "Ecurie_PurgeListeInscriptions", 0, vm, argc, args, result);
}

int ReponseALAnnonce(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&ReponseALAnnonceNative, holder, "Ecurie_ReponseALAnnonce", 1, vm, argc, args, result);
}

int AcheteChevalJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&AcheteChevalJoueurNative, holder, "Ecurie_AcheteChevalJoueur", 1, vm, argc, args, result);
}

int VendChevalJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&VendChevalJoueurNative, holder, "Ecurie_VendChevalJoueur", 1, vm, argc, args, result);
}

int PrixVenteJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // Two arguments, value and renown; the price is whatever the library native writes to result.
  return OnServer(&PrixVenteJoueurNative, holder, "Ecurie_PrixVenteJoueur", 2, vm, argc, args, result);
}

int GetPlacesDsBox(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&GetPlacesDsBoxNative, holder, "Ecurie_GetPlacesDsBox", 0, vm, argc, args, result);
}

int UpdateEtalonsExt(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&UpdateEtalonsExtNative, holder, "Ecurie_UpdateEtalonsExt", 1, vm, argc, args, result);
}

int InitEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // Each sale native forwards on its own with no sale state kept here, so the order the header
  // describes, opening the sale before pricing, bidding and closing it, rests on the scripts and
  // the library.
  return OnServer(&InitEnchereNative, holder, "InitEnchere", 0, vm, argc, args, result);
}

int InitEnchereMontant(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&InitEnchereMontantNative, holder, "InitEnchereMontant", 1, vm, argc, args, result);
}

int GetPasFromMontant(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&GetPasFromMontantNative, holder, "GetPasFromMontant", 0, vm, argc, args, result);
}

int Surenchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&SurenchereNative, holder, "Surenchere", 0, vm, argc, args, result);
}

int EnchereTempsEcoule(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // The elapsed time is the single argument required; the current bid comes back through result.
  return OnServer(&EnchereTempsEcouleNative, holder, "EnchereTempsEcoule", 1, vm, argc, args, result);
}

int FinEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // Needs the horse key alone: the winner index comes back as the result, where the early close
  // also needs a reference to write the winner and price into.
  return OnServer(&FinEnchereNative, holder, "FinEnchere", 1, vm, argc, args, result);
}

// Both arguments are needed: without the reference the sale would close
// with nowhere to write who won it and for how much.
int FinAnticipeeEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  return OnServer(&FinAnticipeeEnchereNative, holder, "FinAnticipeeEnchere", 2, vm, argc, args, result);
}

int FinCompleteEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result) {
  // Reads no argument, so the only check before the library runs is that a server exists.
  return OnServer(&FinCompleteEnchereNative, holder, "FinCompleteEnchere", 0, vm, argc, args, result);
}

}  // namespace gamenatives
