/*
 * Carries out the login natives that GameNativesLogin.h declares. Each one casts its holder to the
 * GameNatives that registered it, reads its script arguments as strings or ints, and forwards them
 * to that holder's LoginTries, PasswordWorker, NewPlayerLimit or LoginLog, or to the free helpers
 * of loginname and addressnetwork. Calls that depend on time are given platform::Milliseconds()
 * read at the moment of the call. An optional argument that is left out becomes an empty string or
 * false. Natives with a result set 0 or "" when a required argument is missing, so a script never
 * reads a stale value.
 */
#include "app/GameNativesLogin.h"

#include "app/AddressNetwork.h"
#include "app/GameApp.h"
#include "app/GameNatives.h"
#include "app/LoginName.h"
#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "game/ZDServer.h"
#include "net/NetClient.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "script/NativeArgs.h"

namespace gamenatives {

namespace {

// The holder must be the GameNatives that Register passed to the Parser; the static_cast does not
// check it.
GameNatives& NativesOf(void* holder) { return *static_cast<GameNatives*>(holder); }

// Building a std::string from a null pointer is undefined, so a missing text becomes "".
std::string Text(ScriptMachine& vm, int32_t i) {
  const char* text = NativeText(vm, i);
  return text != nullptr ? text : "";
}

}  // namespace

// Needs no holder. Without an argument it returns "" instead of logging; the cleaned string is a
// temporary that lives until the end of this statement.
int LoginClean(void*, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  result->SetString(argc >= 1 ? loginname::Clean(Text(vm, 0)).c_str() : "");
  return 0;
}

int LoginSame(void*, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  // With fewer than two arguments the answer is 0, and nothing is logged.
  result->SetInt(argc >= 2 && loginname::Same(Text(vm, 0), Text(vm, 1)) ? 1 : 0);
  return 0;
}

int LoginNetwork(void*, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  result->SetString(argc >= 1 ? addressnetwork::Of(Text(vm, 0)).c_str() : "");
  return 0;
}

int LoginTriesTake(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (!HasArguments("LoginTries_Take", argc, 1)) {
    result->SetInt(0);
    return 0;
  }
  // A login that is left out is passed as an empty string, so a call with only the address and a
  // call with an empty login take the same try.
  result->SetInt(
      NativesOf(holder).Tries().Take(Text(vm, 0), argc >= 2 ? Text(vm, 1) : std::string(), platform::Milliseconds())
          ? 1
          : 0);
  return 0;
}

int LoginTriesGiveBack(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (HasArguments("LoginTries_GiveBack", argc, 1))
    NativesOf(holder).Tries().GiveBack(Text(vm, 0), argc >= 2 ? Text(vm, 1) : std::string(),
                                       platform::Milliseconds());
  return 0;
}

int LoginTriesSpent(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  result->SetInt(HasArguments("LoginTries_Spent", argc, 1)
                     ? NativesOf(holder).Tries().Spent(Text(vm, 0), platform::Milliseconds())
                     : 0);
  return 0;
}

int LoginTriesStall(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (HasArguments("LoginTries_Stall", argc, 1)) NativesOf(holder).Tries().Stall(Text(vm, 0), platform::Milliseconds());
  return 0;
}

int PasswordCheckLater(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (!HasArguments("Password_CheckLater", argc, 3)) {
    result->SetInt(0);
    return 0;
  }
  // The arguments are password, stored hash, component handle (passed on as is, not resolved
  // here), share, ahead flag and address. The int that comes back is what a script later hands to
  // Password_Drop.
  result->SetInt(NativesOf(holder).Passwords().StartCheck(Text(vm, 0), Text(vm, 1), vm.Arg(2)->Handle(),
                                                          argc >= 4 ? Text(vm, 3) : std::string(),
                                                          argc >= 5 && NativeInt(vm, 4) != 0,
                                                          argc >= 6 ? Text(vm, 5) : std::string()));
  return 0;
}

int PasswordMakeLater(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (!HasArguments("Password_MakeLater", argc, 2)) {
    result->SetInt(0);
    return 0;
  }
  // The same layout as Password_CheckLater, one place earlier because there is no stored hash.
  result->SetInt(NativesOf(holder).Passwords().StartMake(Text(vm, 0), vm.Arg(1)->Handle(),
                                                         argc >= 3 ? Text(vm, 2) : std::string(),
                                                         argc >= 4 && NativeInt(vm, 3) != 0,
                                                         argc >= 5 ? Text(vm, 4) : std::string()));
  return 0;
}

int PasswordDrop(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (HasArguments("Password_Drop", argc, 1)) NativesOf(holder).Passwords().Drop(NativeInt(vm, 0));
  return 0;
}

int NewPlayersLeft(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  if (!HasArguments("NewPlayers_Left", argc, 1)) {
    result->SetInt(0);
    return 0;
  }
  result->SetInt(NativesOf(holder).NewPlayers().Left(Text(vm, 0), platform::Milliseconds()));
  return 0;
}

int NewPlayersMade(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  if (HasArguments("NewPlayers_Made", argc, 1))
    NativesOf(holder).NewPlayers().Made(Text(vm, 0), platform::Milliseconds());
  return 0;
}

int IssueRacePass(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  // The result is cleared first, so every early return below leaves "".
  result->SetString("");
  if (!HasArguments("IssueRacePass", argc, 2)) return 0;
  ZDServer* server = ServerOf(holder, "IssueRacePass");
  auto* client = dynamic_cast<NetClient*>(ResolveHandle<NetComponent>(vm.Arg(1)->Handle(), HandleKind::Connection));
  if (server == nullptr || client == nullptr) return 0;
  char text[32];
  // The peer's address is read as text into a 32-byte buffer; text that does not parse as IPv4
  // gives no pass.
  client->GetDistantIP(text, sizeof text);
  uint32_t address = 0;
  if (!platform::ParseIPv4(text, &address)) return 0;
  // The pass is bound to the player key, the numeric address and the server's current race row.
  result->SetString(server->GetRacePasses().Issue(NativeInt(vm, 0), address, server->CurrentRaceRow()).c_str());
  return 0;
}

int GetGamePassword(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetString(AppOf(holder).Options().gamePassword.c_str());
  return 0;
}

int LoginLogNative(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  // A third argument that is not 0 marks the subject as a player's login rather than an address.
  if (HasArguments("Login_Log", argc, 2))
    NativesOf(holder).Logins().Write(Text(vm, 0), Text(vm, 1), argc >= 3 && NativeInt(vm, 2) != 0);
  return 0;
}

}  // namespace gamenatives
