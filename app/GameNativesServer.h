#pragma once
// The game natives that forward to the game server's management operations
// and horse sales. Each reads its int arguments, calls the operation of the
// same name and writes its int result where it has one. The holder is the
// application's GameNatives; the table in GameNatives.cpp registers them.
#include <cstdint>

#include "script/NativeFunction.h"

namespace gamenatives {

// "Ecurie_NextWeek" ()
int NextWeek(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_ClearBudget" ()
int ClearBudget(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_UpdatePlanningJoueur" (player key)
int UpdatePlanningJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_UpdateOccupationEtMoralPersonnel" (mode, staff key)
int UpdateOccupationEtMoralPersonnel(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                                     ScriptValue* result);
// "Ecurie_CreePoulain" (mare key, sire key) -> the foal's key
int CreePoulain(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_PurgeAgendaDuSuperflu" ()
int PurgeAgendaDuSuperflu(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_SimuleCoursesNonJouees" ()
int SimuleCoursesNonJouees(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_CreeListeInscriptions" (meeting index, group, breed): with stand-ins
int CreeListeInscriptions(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_PurgeListeInscriptions" ()
int PurgeListeInscriptions(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_ReponseALAnnonce" (advert key)
int ReponseALAnnonce(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_AcheteChevalJoueur" (horse key)
int AcheteChevalJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_VendChevalJoueur" (horse key)
int VendChevalJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_PrixVenteJoueur" (value, renown) -> the price a sale books
int PrixVenteJoueur(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_GetPlacesDsBox" () -> free box places
int GetPlacesDsBox(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Ecurie_UpdateEtalonsExt" (breed)
int UpdateEtalonsExt(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

// The horse sale: "InitEnchere" (), "InitEnchereMontant" (horse key) ->
// opening price, "GetPasFromMontant" () -> bid step, "Surenchere" () -> the
// new current bid (the player bids), "EnchereTempsEcoule" (elapsed time) ->
// current bid, "FinEnchere" (horse key) -> winner index,
// "FinAnticipeeEnchere" (horse key, reference to two ints: winner index,
// price), "FinCompleteEnchere" ().
int InitEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int InitEnchereMontant(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetPasFromMontant(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int Surenchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int EnchereTempsEcoule(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int FinEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int FinAnticipeeEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int FinCompleteEnchere(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

}  // namespace gamenatives
