#pragma once
// The game application: the one object that owns every library object of
// the game. Init builds them in a fixed order, each from the objects made
// before it, and hands control to the game's scripts by calling their
// "ZDConstructor"; Run then drives the main loop until the quit state; the
// destructor calls "ZandrelDestructor" and deletes everything in a fixed
// order, the application's memory block last.
//
// Start-up order (the steps marked "later" are where the subsystems still to
// come take their places):
//   network manager; log mask; console "Zandrel" with its log file; the
//   start-up values from the command line; database manager with "Local DB"
//   from "Database/Local.bdb"; video configuration from the settings; main
//   window; shell library; script program ("Zandrel.bxe", else compiled from
//   "scripts/game.bnd"); file, network, timer and database natives; sound;
//   renderer; menu engine; GUI manager; standard, shell (later: and menu)
//   natives; menu engine set-up; GUI binding; game natives; device flags 0
//   and saved; renderer initialisation; window shown; start-up render
//   states; first clear; random seeder; game server; server natives;
//   "ZDConstructor".
//
// The fields are public in the order of the design: the natives and the
// frame code reach the objects through the application.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/StartupOptions.h"
#include "core/MemoryBlock.h"
#include "script/ScriptLimits.h"
#include "script/ScriptStopTimer.h"

class AppState;
class Database;
class DatabaseManager;
class DatabaseNatives;
class DatabaseSyncNatives;
class Dbg_Console;
class DXSound;
class FrameTimer;
class GameNatives;
class GuiManager;
class MenuEngine;
class MenuEngineNatives;
class MultiApiGraphic;
class NetManager;
class NetNatives;
class Parser;
class RandomSeeder;
class Schell;
class ScriptFileLib;
class ScriptStdLib;
class TimerLib;
class VideoConfig;
class WorldClient;
class ZDServer;
class ZDServerNatives;

namespace platform {
class InputRecorder;
class InputReplay;
class SdlWindow;
struct WindowMessage;
}  // namespace platform

// A bound on a run, for tests and scripted runs: after this many frames, or
// once this many seconds have passed in the loop, the application queues
// the quit event as the close box would. 0 means no bound. The seconds are
// kept by the clock on the wall too, from the start-up until the loop
// begins and again from there: a script that runs past them is stopped.
struct RunLimit {
  int32_t frames = 0;
  double seconds = 0.0;
  // A loaded input replay whose messages the loop posts at their frames
  // (not owned; null for none). While one plays, every turn of the loop is
  // 20 ms of game time whatever the wall clock says, and the random
  // generator starts from a fixed seed, so the same input gives the same
  // game. A recorder that writes the input as it
  // arrives (not owned; null for none).
  platform::InputReplay* replay = nullptr;
  platform::InputRecorder* recorder = nullptr;
};

class GameApp {
public:
  // Makes the renderer in the application's block (it is deleted there
  // through its virtual destructor); null when it cannot be made.
  using RendererMaker = MultiApiGraphic* (*)(MemoryBlock& block);

  static constexpr int32_t kBlockSize = 0x100000;
  static constexpr const char* kTitle = "Zandrel";
  static constexpr const char* kScriptSource = "scripts/game.bnd";
  static constexpr const char* kScriptCompiled = "Zandrel.bxe";
  static constexpr uint32_t kScriptCodeCapacity = kGameScriptSizes.codeCapacity;
  static constexpr uint32_t kScriptGlobals = kGameScriptSizes.globals;
  static constexpr uint32_t kScriptStackSlots = kGameScriptSizes.stackSlots;
  static constexpr int32_t kConsoleTextSize = 0x4000;
  static constexpr int32_t kQuerySlots = 40;
  static constexpr int32_t kTimerSlots = 16;
  static constexpr int32_t kShellVariables = 128;
  static constexpr const char* kLocalDatabaseName = "Local DB";
  static constexpr const char* kMusicFolder = "Mp3";
  // A server tick: the game server advances 0.02 s for each 20 ms.
  static constexpr float kServerStep = 0.02f;
  // While the window is inactive the loop waits for a message, but at most
  // this long, so that the network keeps being served.
  static constexpr int32_t kInactiveWaitMs = 20;
  // A replay's turn of the loop, and the seed it starts the generator at.
  static constexpr uint32_t kReplayFrameMs = 20;
  static constexpr uint32_t kReplaySeed = 20030526;

  GameApp();
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // The renderer's texture and buffer capacities.
  static constexpr int32_t kRendererTextures = 1024;
  static constexpr int32_t kRendererBuffers = 8192;
  // The menu engine's pools and the 2D layer's lens.
  static constexpr int32_t kMenuKits = 512;
  static constexpr int32_t kMenuSprites = 0x20000;
  static constexpr float kMenuNearPlane = 10.0f;
  static constexpr float kMenuFarPlane = 3000.0f;
  static constexpr int32_t kMenuMultiStage = 1;

  // Init, then the main loop. Returns Init's failure, or 0 after the quit.
  int Run(void* instance, void* previousInstance, const char* commandLine, int showCommand);
  // The main loop after a successful Init: returns 0 once the quit state
  // is reached.
  int RunLoop();
  // The start-up order above; 0, or -1 when a step failed.
  int Init(void* instance, void* previousInstance, const char* commandLine, int showCommand);
  // The main window, or null (logged).
  platform::SdlWindow* CreateMainWindow(void* instance, void* previousInstance, int showCommand);
  int64_t WndProc(platform::SdlWindow* window, const platform::WindowMessage& message);

  // One frame of the menus, and one of a race followed by its server ticks.
  void MenuFrame(int32_t steps);
  void RaceFrame(int32_t steps);
  void ServerTick(int32_t ticks);

  // The race and its view (GameAppRace.cpp). StartRace makes the server's
  // race (isServer 1: this machine simulates it) and this machine's race
  // view; StopRace destroys both. StepRaceView advances and culls the view
  // by the frame's dt and steps, DrawRaceView draws it; ReleaseRaceView
  // deletes a view that is still alive (the loop's end, the shutdown).
  void StartRace(int32_t isServer);
  void StopRace();
  void StepRaceView(int32_t steps);
  void DrawRaceView();
  void ReleaseRaceView();

  // After a start that showed the setup dialog: the renderer evaluates the
  // machine and the automatic display quality goes into the local settings.
  void EvaluatePcDefaults();

  // The renderer this program draws with; set before Init. Without one the
  // device renderer of the game build is made.
  void SetRendererMaker(RendererMaker maker) { rendererMaker_ = maker; }
  // The device renderer of the game build.
  static MultiApiGraphic* MakeDeviceRenderer(MemoryBlock& block);

  void SetRunLimit(const RunLimit& limit) { runLimit_ = limit; }
  // Frames drawn by the loop so far.
  int32_t FramesDrawn() const { return framesDrawn_; }
  // The start-up values handed to "ZDConstructor".
  const StartupOptions& Options() const { return options_; }
  // "Local DB", null before it exists.
  Database* LocalDatabase() const;
  // False when "Database/Local.bdb" did not load: the settings are then the
  // database library's defaults and the flags are not saved over the file.
  bool LocalSettingsLoaded() const { return localLoaded_; }

  // Start-up and shutdown steps are reported to this hook as they happen
  // (tests record the order); null switches it off.
  using TraceHook = void (*)(const char* step, void* context);
  static void SetTraceHook(TraceHook hook, void* context);

  // --- fields, in the design's order ---
  platform::SdlWindow* window = nullptr;
  int32_t inactive = 0;
  int32_t setupShown = 0;
  const char* worldName = nullptr;
  const char* splineName = nullptr;
  float dt = 1.0f / 60.0f;
  MemoryBlock block;
  void* instance = nullptr;
  Dbg_Console* console = nullptr;
  AppState* appState = nullptr;
  FrameTimer* frameTimer = nullptr;
  NetManager* net = nullptr;
  Parser* script = nullptr;
  VideoConfig* video = nullptr;
  MultiApiGraphic* renderer = nullptr;
  MenuEngine* menuEngine = nullptr;
  // The menu natives' holder: names sprites, kits and materials to scripts.
  MenuEngineNatives* menuNatives = nullptr;
  int32_t soundOn = 0;
  DXSound* sound = nullptr;
  ScriptFileLib* fileNatives = nullptr;
  ScriptStdLib* stdNatives = nullptr;
  NetNatives* netNatives = nullptr;
  GameNatives* gameNatives = nullptr;
  TimerLib* timers = nullptr;
  Schell* shell = nullptr;
  GuiManager* gui = nullptr;
  ZDServerNatives* serverNatives = nullptr;
  DatabaseManager* databases = nullptr;
  DatabaseNatives* databaseNatives = nullptr;
  // The database transfer and synchronisation natives: a holder of their
  // own in this code base, made and deleted with the database natives.
  DatabaseSyncNatives* databaseSyncNatives = nullptr;
  // The race's 3D world; null outside a race (the race view arrives with
  // the race world).
  WorldClient* raceWorld = nullptr;
  ZDServer* server = nullptr;
  RandomSeeder* seeder = nullptr;

private:
  static int64_t WindowProcedure(platform::SdlWindow* window, const platform::WindowMessage& message,
                                 void* userData);
  static void Trace(const char* step);
  bool ReadLocalSettings();
  void ReadVideoConfig();
  void CallConstructorScript();
  void PumpMessages();
  void CheckRunLimit(uint32_t loopStart);
  void PaceFrame();
  void PaceReplayFrame();
  void LimitShutdownScripts();
  bool CreateRenderer();
  bool InitRendererDevice();
  void RunStartupRenderStates();
  void ClearFirstFrame();
  bool CreateMenuEngine();
  bool InitMenuEngine();
  void DrawMenuLayer();

  StartupOptions options_;
  int32_t localDatabase_ = -1;
  bool localLoaded_ = false;
  bool videoStarted_ = false;
  RunLimit runLimit_;
  int32_t framesDrawn_ = 0;
  bool limitReached_ = false;
  // The run limit's seconds while scripts run, then the shutdown's (armed
  // only with a limit); a member, so it outlives the shutdown's scripts.
  ScriptStopTimer stopTimer_;
  // A quit the player or the system asked for (the run limit, the close box,
  // SIGINT or SIGTERM): kept even when a later event (a race starting) sets
  // another state, and the loop ends at the end of the turn.
  bool quitAsked_ = false;
  uint32_t lastFrameEnd_ = 0;
  RendererMaker rendererMaker_ = nullptr;
  // The game's time while a replay plays: 20 ms a turn; in a network game
  // the turns keep pace with the wall clock from the first one on.
  uint32_t replayClock_ = 0;
  std::chrono::steady_clock::time_point replayWallStart_{};
  int64_t replayTurns_ = 0;
  // True while no screen paces the frames (no renderer, or a headless video
  // driver whose present does not wait): a frame then lasts a floor time.
  bool paceFrames_ = true;
};
