#pragma once
// The natives of the network game's logins, on the application's natives
// holder (GameNatives):
//   "Login_Clean" (text) -> text    the login as kept, "" when it is not one
//                                   (LoginName.h)
//   "Login_Same" (a, b) -> int      1 when the two logins are one player
//   "Login_Network" (address) -> text
//                                   the network of the address (its first
//                                   three parts: AddressNetwork.h)
//   "LoginTries_Take" (address[, login]) -> int
//                                   1 with one of the pair's login tries
//                                   spent, 0 when it has none (LoginTries.h;
//                                   no login: the game password's tries)
//   "LoginTries_GiveBack" (address[, login])
//                                   a try no wrong password spent comes back
//   "LoginTries_Stall" (address)    the address's connection went without
//                                   a login (it stalled, stayed idle, or was
//                                   refused): a try of the address's stalls
//                                   is spent
//   "LoginTries_Spent" (address) -> int
//                                   the tries the address's wrong passwords
//                                   and stalls hold spent now, all together
//   "Password_CheckLater" (password, stored hash, component[, share, ahead, address]) -> int
//   "Password_MakeLater" (password, component[, share, ahead, address]) -> int
//                                   the job of the password worker
//                                   (PasswordWorker.h), 0 when it is busy;
//                                   its answer comes as "PasswordChecked";
//                                   share (the player of the login) takes
//                                   its turn with the others', and within
//                                   it a job that goes ahead (ahead not 0)
//                                   runs first, then the addresses that
//                                   failed least of late, each network and
//                                   each address of it in turn
//   "Password_Drop" (job)           the job is dropped, never answered
//                                   (its connection closed)
//   "NewPlayers_Left" (address) -> int
//                                   the new players the address may still
//                                   make now (NewPlayerLimit.h)
//   "NewPlayers_Made" (address)     the address made a new player
//   "IssueRacePass" (player key, connection) -> text
//                                   a new race pass of the player for the
//                                   current race row, taken only from the
//                                   connection's address ("" when none)
//   "GetGamePassword" () -> text    the game password of the command line
//   "Login_Log" (subject, line[, player])
//                                   writes the line as its subject's: a
//                                   player's login (player not 0) or an
//                                   address (LoginLog.h)
#include <cstdint>

#include "script/NativeFunction.h"

namespace gamenatives {

int LoginClean(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginSame(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginNetwork(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginTriesTake(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginTriesGiveBack(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginTriesStall(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginTriesSpent(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int PasswordCheckLater(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int PasswordMakeLater(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int PasswordDrop(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int NewPlayersLeft(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int NewPlayersMade(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int IssueRacePass(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int GetGamePassword(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);
int LoginLogNative(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result);

}  // namespace gamenatives
