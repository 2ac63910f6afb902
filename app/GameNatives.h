#pragma once
// The natives the application itself offers the game's scripts. Its holder
// is the application: each native reaches the loop, the frames, the
// renderer and the game server through it.
//
//   "QuitGame" ()                 queue the quit: the loop ends after this frame
//   "ConnectWorldRace" (player key, network client[, race pass])
//                                 connect the player to the server's race
//                                 (a joiner with the pass the host gave
//                                 him), then queue the race state
//   "GetHandshakeNumTries" () -> int, "GetHandshakeTimeBetweenTry" () ->
//   float, "SetHandshakeTimeBetweenTry" (seconds)
//                                 the race client actor's handshake tries
//                                 (0 on the race server and without an actor)
//   "TakeScreenshot" ()           the screen into "Screenshot<n>.tga", n
//                                 counting from 0 in each run
//   "ProgressLoop" ()             draw one menu frame (a loading screen stays alive)
//   "SetLanguage" (language)      the server's string tables become
//                                 "Local_Strings.<language>" and
//                                 "Formated_Strings.<language>"
//   "ValidateConfigGFX", "Ecurie_AnalyseFinanciere", "SetBreakpoint",
//   "SetDEBUGDisplay" (any)       no effect
//   the management forwarders ("Ecurie_NextWeek" ... "Ecurie_UpdateEtalonsExt")
//   and the horse-sale natives ("InitEnchere" ... "FinCompleteEnchere"): the
//                                 game server's operation of the same name
//                                 (GameNativesServer.cpp)
//
// A native called with fewer arguments than it reads, or while there is no
// game server, does nothing (its result stays as it was) and logs a line.
// Extra arguments are ignored.
//
// The natives of the network game's logins ("Login_Clean" ...,
// "Password_CheckLater", "IssueRacePass") are in GameNativesLogin.h; the
// holder keeps their password worker and login tries.
//
// The race natives ("StartRace", "ForceStopRace" and those of the race
// view's cameras, picking and runners' information) are in
// GameNativesRace.h.
#include <cstdint>

#include "app/LoginLog.h"
#include "app/LoginTries.h"
#include "app/NewPlayerLimit.h"
#include "app/PasswordWorker.h"
#include "script/NativeFunction.h"

class GameApp;
class Parser;
class ZDServer;

class GameNatives {
public:
  struct Entry {
    const char* name;
    NativeCallback callback;
  };
  // The natives in registration order.
  static const Entry* Table(int* count);

  // The screenshot files: prefix, counter, suffix.
  static constexpr const char* kScreenshotPrefix = "Screenshot";
  static constexpr const char* kScreenshotSuffix = ".tga";

  GameNatives(Parser* program, GameApp* app);
  void Register(Parser* program);

  GameApp* App() const { return app_; }
  // The next screenshot's number (0 at the start of each run).
  int32_t NextScreenshot() const { return screenshots_; }
  int32_t TakeScreenshotNumber() { return screenshots_++; }
  // The hashing of the logins' passwords, off the frame; the loop delivers
  // its answers once a frame.
  PasswordWorker& Passwords() { return passwords_; }
  LoginTries& Tries() { return tries_; }
  NewPlayerLimit& NewPlayers() { return newPlayers_; }
  LoginLog& Logins() { return logins_; }

private:
  GameApp* app_;
  int32_t screenshots_ = 0;
  PasswordWorker passwords_;
  LoginTries tries_;
  NewPlayerLimit newPlayers_;
  LoginLog logins_;
};

// What the natives share: the application of a holder, and the checks every
// forwarder makes before it calls into the game server.
namespace gamenatives {

GameApp& AppOf(void* holder);
// True when the script passed at least count arguments; otherwise logs
// "<native>: <argc> arguments given, <count> expected".
bool HasArguments(const char* native, int32_t argc, int32_t count);
// The application's game server; null, with a log line, when there is none.
ZDServer* ServerOf(void* holder, const char* native);

}  // namespace gamenatives
