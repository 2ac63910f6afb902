/*
 * Binds the horse-sale functions to script natives. Each native casts its holder back to the game
 * server, reads its int arguments with NativeInt, calls the sale function and writes any result
 * into the script's result; all return 0. kNatives pairs each script name with its callback.
 * AuctionNatives exposes that table with its size, and RegisterAuctionNatives registers every
 * entry with the server as holder. The natives share the server's auction state, so they rely on
 * the sale's order: InitEnchere, then for each horse InitEnchereMontant and GetPasFromMontant
 * before bids, elapsed time and an ending.
 */
#include "game/AuctionNatives.h"

#include "core/Log.h"
#include "game/AuctionState.h"
#include "game/Auctions.h"
#include "game/ZDServer.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptMachine.h"
#include "script/ScriptValue.h"

namespace {

// The holder is the pointer given at registration, so it must be a ZDServer.
ZDServer& Server(void* holder) { return *static_cast<ZDServer*>(holder); }

const AuctionNative kNatives[] = {
    {"InitEnchere", &InitEnchereNative},
    {"InitEnchereMontant", &InitEnchereMontantNative},
    {"GetPasFromMontant", &GetPasFromMontantNative},
    {"Surenchere", &SurenchereNative},
    {"EnchereTempsEcoule", &EnchereTempsEcouleNative},
    {"FinEnchere", &FinEnchereNative},
    {"FinAnticipeeEnchere", &FinAnticipeeEnchereNative},
    {"FinCompleteEnchere", &FinCompleteEnchereNative},
};

}  // namespace

int InitEnchereNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  InitEnchere(Server(server));
  return 0;
}

int InitEnchereMontantNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(InitEnchereMontant(Server(server), NativeInt(vm, 0)));
  return 0;
}

int GetPasFromMontantNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(GetPasFromMontant(Server(server)));
  return 0;
}

// The script's bid is always the player's; computer bids come from EnchereTempsEcoule.
int SurenchereNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(Surenchere(Server(server), AuctionState::kPlayer));
  return 0;
}

int EnchereTempsEcouleNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(EnchereTempsEcoule(Server(server), NativeInt(vm, 0)));
  return 0;
}

int FinEnchereNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(FinEnchere(Server(server), NativeInt(vm, 0)));
  return 0;
}

int FinAnticipeeEnchereNative(void* server, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  int32_t winner = 0;
  // Both stay 0 unless FinAnticipeeEnchere writes them.
  int32_t price = 0;
  FinAnticipeeEnchere(Server(server), NativeInt(vm, 0), &winner, &price);
  // The sale is closed either way; the two ints are written only when the
  // reference names two values.
  ScriptValue* out = vm.ResolveReference(vm.Arg(1), 2);
  if (out == nullptr) {
    Log("FinAnticipeeEnchere: the result reference names no two values\n");
    return 0;
  }
  out[0].SetInt(winner);
  out[1].SetInt(price);
  return 0;
}

int FinCompleteEnchereNative(void* server, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  FinCompleteEnchere(Server(server));
  return 0;
}

const AuctionNative* AuctionNatives(int* count) {
  *count = static_cast<int>(sizeof(kNatives) / sizeof(kNatives[0]));
  return kNatives;
}

void RegisterAuctionNatives(Parser* program, ZDServer* server) {
  // A null program or server registers nothing.
  if (program == nullptr || server == nullptr) return;
  for (const AuctionNative& n : kNatives) program->RegisterNative(server, n.name, n.callback);
}
