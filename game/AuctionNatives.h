#pragma once
// The script natives of the horse sales. They belong with the application's
// game natives; each is handed the game server itself as its holder, so the
// application binds one in a line:
//   program->RegisterNative(server, "InitEnchere", &InitEnchereNative);
// or all of them with RegisterAuctionNatives.
#include <cstdint>

#include "script/NativeFunction.h"

class Parser;
class ZDServer;

// "InitEnchere" ()
int InitEnchereNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "InitEnchereMontant" (horse key) -> opening price
int InitEnchereMontantNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "GetPasFromMontant" () -> bid step
int GetPasFromMontantNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "Surenchere" () -> the new current bid; the player (bidder 19) bids
int SurenchereNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "EnchereTempsEcoule" (elapsed time) -> current bid
int EnchereTempsEcouleNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "FinEnchere" (horse key) -> winner index (19 the player, -1 none)
int FinEnchereNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "FinAnticipeeEnchere" (horse key, reference to two ints): the first int
// receives the winner index, the second the price
int FinAnticipeeEnchereNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
// "FinCompleteEnchere" ()
int FinCompleteEnchereNative(void* server, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

struct AuctionNative {
  const char* name;
  NativeCallback callback;
};
// The eight natives with their script names.
const AuctionNative* AuctionNatives(int* count);
// Registers the eight on program (null: none) with server as their holder.
void RegisterAuctionNatives(Parser* program, ZDServer* server);
