#include "app/GameApp.h"

#include "app/AppState.h"
#include "app/BlockObject.h"
#include "app/DeviceInitFlags.h"
#include "app/FrameTimer.h"
#include "app/GameNatives.h"
#include "app/VideoConfig.h"
#include "core/DbgConsole.h"
#include "core/Log.h"
#include "core/Schell.h"
#include "display/MenuEngine.h"
#include "display/MenuEngineNatives.h"
#include "render/MultiApiGraphic.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/ZDServer.h"
#include "game/ZDServerNatives.h"
#include "gui/GuiManager.h"
#include "net/DatabaseSyncNatives.h"
#include "net/NetManager.h"
#include "net/NetNatives.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "database/DatabaseNatives.h"
#include "script/FileNatives.h"
#include "script/Parser.h"
#include "script/RandomSeeder.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"
#include "sound/DXSound.h"

namespace {

GameApp::TraceHook g_traceHook = nullptr;
void* g_traceContext = nullptr;

}  // namespace

void GameApp::SetTraceHook(TraceHook hook, void* context) {
  g_traceHook = hook;
  g_traceContext = context;
}

void GameApp::Trace(const char* step) {
  if (g_traceHook != nullptr) g_traceHook(step, g_traceContext);
}

GameApp::GameApp() : block(MEMBLOCK_MANAGED, kBlockSize, "GameZD block") {
  video = NewInBlock<VideoConfig>(block, this);
  appState = NewInBlock<AppState>(block, this);
  frameTimer = NewInBlock<FrameTimer>(block, this);
}

Database* GameApp::LocalDatabase() const {
  return databases != nullptr ? databases->AsDatabase(localDatabase_) : nullptr;
}

// The shutdown. Objects that were never made (a start-up that stopped early)
// are skipped.
GameApp::~GameApp() {
  // Later messages get the default processing.
  if (window != nullptr) window->SetUserData(nullptr);
  Trace("detach window");

  // A clean exit: the next start needs no setup dialog. Settings that did
  // not load are not written over the file they came from.
  if (Database* local = LocalDatabase()) {
    if (localLoaded_) {
      SetSoundDeviceInit(local, 1);
      SetGraphicDeviceInit(local, 1);
      Trace("device flags 1");
    }
  }

  if (script != nullptr && script->Ok()) {
    script->Call("ZandrelDestructor", 0, nullptr, nullptr);
    Trace("ZandrelDestructor");
  }

  ReleaseRaceView();
  DeleteInBlock(block, frameTimer);
  Trace("delete frame timer");
  DeleteInBlock(block, appState);
  Trace("delete application state");
  DeleteInBlock(block, video);
  Trace("delete video configuration");
  // Its root's Destroy handler still runs on the script program, which is
  // deleted later.
  if (gui != nullptr) {
    DeleteInBlock(block, gui);
    Trace("delete GUI manager");
  }
  if (server != nullptr) {
    DeleteInBlock(block, server);
    Trace("delete game server");
  }
  if (databases != nullptr) {
    DeleteInBlock(block, databases);
    localDatabase_ = -1;
    Trace("delete database manager");
  }
  if (stdNatives != nullptr) {
    DeleteInBlock(block, stdNatives);
    Trace("delete standard natives");
  }
  if (serverNatives != nullptr) {
    DeleteInBlock(block, serverNatives);
    Trace("delete server natives");
  }
  if (gameNatives != nullptr) {
    DeleteInBlock(block, gameNatives);
    Trace("delete game natives");
  }
  if (fileNatives != nullptr) {
    DeleteInBlock(block, fileNatives);
    Trace("delete file natives");
  }
  if (databaseNatives != nullptr) {
    DeleteInBlock(block, databaseSyncNatives);
    DeleteInBlock(block, databaseNatives);
    Trace("delete database natives");
  }
  // The timer natives have the timer library as their holder: nothing of
  // their own to delete.
  if (timers != nullptr) {
    DeleteInBlock(block, timers);
    Trace("delete timer library");
  }
  // Before the renderer: the scene objects of its kits make the renderer
  // forget what it keeps for them.
  // The GUI manager that read sprite names through it is gone already.
  delete menuNatives;
  menuNatives = nullptr;
  if (menuEngine != nullptr) {
    DeleteInBlock(block, menuEngine);
    Trace("delete menu engine");
  }
  if (renderer != nullptr) {
    // Its device goes before the window it draws into.
    DeleteInBlock(block, renderer);
    Trace("delete renderer");
  }
  if (script != nullptr) {
    DeleteInBlock(block, script);
    Trace("delete script program");
  }
  if (netNatives != nullptr) {
    DeleteInBlock(block, netNatives);
    Trace("delete network natives");
  }
  if (net != nullptr) {
    DeleteInBlock(block, net);
    Trace("delete network manager");
  }
  if (shell != nullptr) {
    DeleteInBlock(block, shell);
    Trace("delete shell library");
  }
  if (seeder != nullptr) {
    DeleteInBlock(block, seeder);
    Trace("delete random seeder");
  }
  if (sound != nullptr) {
    DeleteInBlock(block, sound);
    soundOn = 0;
    Trace("delete sound");
  }

  if (console != nullptr) {
    if (GetLogSink() == console) SetLogSink(nullptr);
    DeleteInBlock(block, console);
    Trace("delete console");
  }

  // The window would end with the process; it is closed here so that a
  // process may run one application after another (the tests do).
  if (window != nullptr) {
    DeleteInBlock(block, window);
    Trace("close window");
  }
  if (videoStarted_) {
    platform::StopVideo();
    videoStarted_ = false;
  }
  Trace("delete memory block");
  // The block itself goes with the object, reporting what is still held.
}
