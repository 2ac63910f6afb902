// The application's start-up, in its fixed order.
#include "app/AppState.h"
#include "app/BlockObject.h"
#include "app/DeviceInitFlags.h"
#include "app/GameApp.h"
#include "app/GameGuiManager.h"
#include "app/GameNatives.h"
#include "app/VideoConfig.h"
#include "core/CommandLineArgs.h"
#include "core/DbgConsole.h"
#include "core/Log.h"
#include "core/Schell.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "display/MenuEngineNatives.h"
#include "game/ZDServer.h"
#include "game/ZDServerNatives.h"
#include "gui/GuiManager.h"
#include "net/DatabaseSyncNatives.h"
#include "net/NetManager.h"
#include "net/NetNatives.h"
#include "platform/sdl/SdlWindow.h"
#include "race/RaceWorldRegistration.h"
#include "database/DatabaseNatives.h"
#include "script/FileNatives.h"
#include "script/Parser.h"
#include "script/RandomSeeder.h"
#include "script/ScriptArgList.h"
#include "script/ShellNatives.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"
#include "sound/DXSound.h"
#include "sound/SoundDeviceInfo.h"

#include <cstring>
#include <string>

namespace {

// The longest command line the start-up log line shows.
constexpr int32_t kLoggedLineSize = 2048;

// The most bytes a database the game's scripts load may hold (read or
// inflated): the game database, a new game and the saves, a few hundred
// KiB each and a few MiB after many seasons.
constexpr size_t kMostGameDatabaseBytes = size_t{64} << 20;

}  // namespace

int GameApp::Init(void* instanceHandle, void* previousInstance, const char* commandLine, int showCommand) {
  net = NewInBlock<NetManager>(block);
  Trace("network manager");

  SetLogMask(0xFFFFFFFFu);
  Trace("log mask");

  console = NewInBlock<Dbg_Console>(block, nullptr, instanceHandle, kTitle, kConsoleTextSize, 1, 0);
  if (console != nullptr) SetLogSink(console);
  Trace("console");

  options_ = StartupOptions();
  Trace("start-up values");

  // The words live until Init returns, whatever its outcome.
  CommandLineArgs words;
  words.Parse(commandLine);
  char logged[kLoggedLineSize];
  words.MaskedLine(logged, kLoggedLineSize);
  Log("** Param : %s**\n", logged);
  options_.Parse(words);
  worldName = options_.hasWorldName ? options_.worldName.c_str() : nullptr;
  splineName = options_.hasSplineName ? options_.splineName.c_str() : nullptr;
  Trace("command line");

  databases = NewInBlock<DatabaseManager>(block, net);
  if (databases == nullptr) return -1;
  databases->SetNumQuery(kQuerySlots);
  localLoaded_ = ReadLocalSettings();
  Trace("local settings");

  ReadVideoConfig();
  Trace("video configuration");

  instance = instanceHandle;
  window = CreateMainWindow(instanceHandle, previousInstance, showCommand);
  if (window == nullptr) return -1;
  Trace("main window");

  shell = NewInBlock<Schell>(block, kShellVariables);
  Trace("shell library");

  script = NewInBlock<Parser>(block, kScriptSource, kScriptCompiled, kScriptCodeCapacity, kScriptGlobals,
                              kScriptStackSlots, nullptr, false);
  // The game cannot run without its script: one that neither loads nor
  // compiles ends the start-up (the compiler has logged where and why).
  if (script == nullptr || !script->Ok() || script->Program() == nullptr) {
    Log("GameZD: no game script: \"%s\" does not load and \"%s\" does not compile; the game stops\n",
        kScriptCompiled, kScriptSource);
    return -1;
  }
  Trace("script program");
  ScriptVM* vm = script->Program();

  fileNatives = NewInBlock<ScriptFileLib>(block);
  if (fileNatives != nullptr) fileNatives->Register(*vm);
  Trace("file natives");

  netNatives = NewInBlock<NetNatives>(block, vm, net);
  Trace("network natives");

  timers = NewInBlock<TimerLib>(block, kTimerSlots);
  Trace("timer library");
  if (timers != nullptr) RegisterTimerNatives(*vm, *timers);
  Trace("timer natives");

  databaseNatives = NewInBlock<DatabaseNatives>(block, vm, databases);
  if (databaseNatives != nullptr) databaseNatives->SetLoadLimit(kMostGameDatabaseBytes);
  databaseSyncNatives = NewInBlock<DatabaseSyncNatives>(block, databases);
  if (databaseSyncNatives != nullptr) RegisterDatabaseSyncNatives(*vm, *databaseSyncNatives);
  Trace("database natives");

  sound = NewInBlock<DXSound>(block, vm, static_cast<void*>(window));
  if (sound != nullptr) sound->SetProgressBar(nullptr);
  Trace("sound");
  if (sound != nullptr) {
    SoundDeviceGuid device;
    static_assert(sizeof device == sizeof video->soundDevice, "a device id is four words");
    std::memcpy(&device, video->soundDevice, sizeof device);
    // A device that does not open leaves the game silent; nothing more.
    if (sound->Init(&device, video->sound3DQuality, video->soundPoolSize) != 0) {
      sound->InitMp3Player(kMusicFolder);
      sound->SetProgressBar(nullptr);
      soundOn = 1;
    }
  }
  Trace(soundOn != 0 ? "sound device" : "no sound device");

  if (!CreateRenderer()) return -1;
  Trace("renderer");

  if (!CreateMenuEngine()) return -1;
  Trace("menu engine");

  // The GUI manager of the main window: window input, keys and cursor.
  GameGuiManager* windowGui = NewInBlock<GameGuiManager>(block);
  gui = windowGui;
  if (gui == nullptr) return -1;
  Trace("GUI manager");

  stdNatives = NewInBlock<ScriptStdLib>(block, script);
  if (stdNatives != nullptr) stdNatives->Register(*vm);
  Trace("standard natives");
  RegisterShellNatives(*vm, *shell);
  Trace("shell natives");
  if (menuEngine != nullptr) {
    menuNatives = CreateMenuEngineNatives(*menuEngine, *vm);
    gui->SetSpriteNames(menuNatives);
  }
  if (!InitMenuEngine()) return -1;
  Trace("menu engine set-up");

  gui->Bind(vm);
  windowGui->AttachDisplay(menuEngine, window);
  Trace("GUI binding");

  gameNatives = NewInBlock<GameNatives>(block, script, this);
  Trace("game natives");

  // While the game runs the two flags stay 0: a crash leaves them so and
  // the next start shows the setup dialog.
  if (localLoaded_) {
    SetSoundDeviceInit(LocalDatabase(), 0);
    SetGraphicDeviceInit(LocalDatabase(), 0);
    Trace("device flags 0");
  }

  if (!InitRendererDevice()) return -1;
  Trace("renderer initialisation");

  inactive = 0;
  window->Show();
  window->Focus();
  Trace("window shown");

  RunStartupRenderStates();
  Trace("start-up render states");
  ClearFirstFrame();
  Trace("first clear");

  // A replayed session starts the generator at the replay's seed from the
  // start-up on: what the start-up makes (a hosted game's world) is then the
  // same at each replay of it.
  seeder = NewInBlock<RandomSeeder>(block, runLimit_.replay != nullptr ? kReplaySeed : 0u);
  Trace("random seeder");

  server = NewInBlock<ZDServer>(block, instanceHandle, console, databases, script, seeder, shell, gui, 1);
  if (server == nullptr) return -1;
  server->SetNetManager(net);
  server->SetActorPorts(options_.racePort, options_.raceClientPort);
  // The race world tells the server how to make a race's server world.
  RegisterRaceWorld(*server);
  Trace("game server");

  serverNatives = NewInBlock<ZDServerNatives>(block, script, server);
  Trace("server natives");

  CallConstructorScript();
  Trace("ZDConstructor");
  // A database the start-up script loads is one the game runs on: when it
  // did not load (missing or damaged) the game stops here rather than run on
  // an empty database. The file is left as it is.
  if (databaseNatives != nullptr && !databaseNatives->FailedLoads().empty()) {
    for (const std::string& file : databaseNatives->FailedLoads())
      Log("GameZD: the game database \"%s\" did not load; the game cannot run without it and stops (the "
          "file is left as it is)\n",
          file.c_str());
    return -1;
  }
  return 0;
}

// "Local DB" from "Database/Local.bdb". A file that is missing or damaged
// leaves the database empty: every setting then reads as 0 or "".
bool GameApp::ReadLocalSettings() {
  localDatabase_ = databases->CreateDatabase(kLocalDatabaseName);
  Database* local = LocalDatabase();
  if (local == nullptr) return false;
  if (local->Load(kLocalSettingsFile, kMostLocalSettingsBytes)) return true;
  Log("GameZD: the local settings \"%s\" did not load; the game runs on default settings and leaves the "
      "file as it is\n",
      kLocalSettingsFile);
  return false;
}

// Every read at the Options row whose key is 1, but the display quality's
// texture depth at the ConfigVideo row that Options names.
void GameApp::ReadVideoConfig() {
  Database* local = LocalDatabase();
  if (local == nullptr || video == nullptr) return;
  video->ReadSettings(local);
}

// "ZDConstructor" (isNetwork, isHost, joinAddress, login, password, mode);
// what it returns is not looked at.
void GameApp::CallConstructorScript() {
  ScriptArgList args;
  args.At(0)->SetInt(options_.isNetwork);
  args.At(1)->SetInt(options_.isHost);
  args.At(2)->SetString(options_.joinAddress.c_str());
  args.At(3)->SetString(options_.login.c_str());
  args.At(4)->SetString(options_.password.c_str());
  args.At(5)->SetInt(options_.mode);
  args.SetCount(6);
  script->Call("ZDConstructor", 6, args.At(0), nullptr);
}
