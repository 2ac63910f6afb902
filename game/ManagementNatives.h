#pragma once
// The script natives of the stable management, each handed the game server
// itself as its holder (as the horse-sale natives are): the week
// simulation, budget, planning, staff, breeding, adverts, transfers, box
// places, stallions and the race entries. Each reads its int arguments,
// calls the server operation of the same name and writes its int result
// where it has one. The application's game natives forward to them once
// they have checked their arguments; a program without the application
// (bndrun --game) binds them directly with RegisterManagementNatives.
#include <cstdint>

#include "script/NativeFunction.h"

class Parser;
class ZDServer;

// "Ecurie_NextWeek" ()
int NextWeekNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_ClearBudget" ()
int ClearBudgetNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_UpdatePlanningJoueur" (player key)
int UpdatePlanningJoueurNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_UpdateOccupationEtMoralPersonnel" (mode, staff key)
int UpdateOccupationEtMoralPersonnelNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                                           ScriptValue* result);
// "Ecurie_CreePoulain" (mare key, sire key) -> the foal's key
int CreePoulainNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_PurgeAgendaDuSuperflu" ()
int PurgeAgendaDuSuperfluNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_SimuleCoursesNonJouees" ()
int SimuleCoursesNonJoueesNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_CreeListeInscriptions" (meeting index, group, breed): with stand-ins
int CreeListeInscriptionsNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_PurgeListeInscriptions" ()
int PurgeListeInscriptionsNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_ReponseALAnnonce" (advert key)
int ReponseALAnnonceNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_AcheteChevalJoueur" (horse key)
int AcheteChevalJoueurNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_VendChevalJoueur" (horse key)
int VendChevalJoueurNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_PrixVenteJoueur" (value, renown) -> the price the week's sale
// books for a horse of the player's of that value at that renown
int PrixVenteJoueurNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_GetPlacesDsBox" () -> free box places
int GetPlacesDsBoxNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_UpdateEtalonsExt" (breed)
int UpdateEtalonsExtNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

// Registers the natives above and the horse-sale natives on program (null:
// none) with server as their holder.
void RegisterManagementNatives(Parser* program, ZDServer* server);
