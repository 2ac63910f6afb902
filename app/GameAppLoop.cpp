// The main loop and its frames.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/AppState.h"
#include "app/FrameTimer.h"
#include "app/GameNatives.h"
#include "app/GameApp.h"
#include "core/Log.h"
#include "display/MenuEngine.h"
#include "game/RaceSimulation.h"
#include "game/ZDServer.h"
#include "gui/GuiManager.h"
#include "net/NetManager.h"
#include "platform/Clock.h"
#include "platform/CrtRandom.h"
#include "platform/sdl/InputReplay.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlVideo.h"
#include "render/MultiApiGraphic.h"
#include "script/ScriptStop.h"
#include "script/TimerLib.h"
#include "sound/DXSound.h"

namespace {

uint32_t ReplayClock(void* context) { return *static_cast<uint32_t*>(context); }

// Without a screen to wait for at the present (no renderer, or a headless
// video driver), a frame lasts at least this long, so the loop does not spin
// a core.
constexpr uint32_t kFrameFloorMs = 10;

}  // namespace

int GameApp::Run(void* instanceHandle, void* previousInstance, const char* commandLine, int showCommand) {
  // A signal, or the run limit, stops a script that runs when it comes: the
  // windows see the quit only once the script has returned.
  platform::SetQuitSignalHook(&ScriptRequestStop);
  if (runLimit_.seconds > 0.0) stopTimer_.Arm(runLimit_.seconds);
  const int err = Init(instanceHandle, previousInstance, commandLine, showCommand);
  if (err != 0) {
    LimitShutdownScripts();
    return err;
  }
  EvaluatePcDefaults();
  return RunLoop();
}

int GameApp::RunLoop() {
  if (runLimit_.replay != nullptr) {
    replayClock_ = platform::Milliseconds();
    platform::SetClockSource(&ReplayClock, &replayClock_);
    platform::CrtSrand(kReplaySeed);
    frameTimer->Reset();
  }
  const uint32_t loopStart = platform::Milliseconds();
  lastFrameEnd_ = loopStart;
  // The limit's seconds count in the loop, unless the start-up used them up.
  if (runLimit_.seconds > 0.0 && !stopTimer_.Expired()) stopTimer_.Arm(runLimit_.seconds);
  for (;;) {
    // A replayed session hands its input to the window at the frames it
    // was recorded in, before the frame's messages are taken.
    if (runLimit_.replay != nullptr) {
      replayClock_ += kReplayFrameMs;
      runLimit_.replay->PostDue(framesDrawn_);
    }
    PumpMessages();
    if (inactive != 0) {
      // Asleep until something happens, but the network is served at least
      // once a tick: its sockets do not wake the message wait here.
      platform::WaitWindowMessage(kInactiveWaitMs);
    }
    net->Update();
    // The logins' password checks that finished on the worker are answered.
    if (gameNatives != nullptr) {
      gameNatives->Passwords().Deliver();
      // The logins' log counts whose window is over are written.
      gameNatives->Logins().Flush(false);
    }
    const int32_t state = appState->Get();
    frameTimer->Tick();
    if (frameTimer->steps > 0) {
      if (state == AppState::kRace) {
        RaceFrame(frameTimer->steps);
        ServerTick(frameTimer->ticks);
      } else if (state == AppState::kMenus) {
        MenuFrame(frameTimer->steps);
      }
      if (state == AppState::kRace || state == AppState::kMenus) ++framesDrawn_;
      timers->Tick();
    }
    if (state == AppState::kQuit || quitAsked_) break;
    CheckRunLimit(loopStart);
    if (runLimit_.replay != nullptr) {
      if (options_.isNetwork != 0) PaceReplayFrame();
    } else if (paceFrames_) {
      PaceFrame();
    }
  }
  LimitShutdownScripts();
  ReleaseRaceView();
  if (runLimit_.replay != nullptr) platform::SetClockSource(nullptr, nullptr);
  return 0;
}

// The shutdown's scripts (the destructor script, the components' Destroy
// handlers) have the run limit's seconds again, counted afresh: one that
// never returns is stopped as a script of the run would be, and the
// shutdown goes on. Without a limit only a signal stops them.
void GameApp::LimitShutdownScripts() {
  if (runLimit_.seconds > 0.0)
    stopTimer_.Restart(runLimit_.seconds);
  else
    stopTimer_.Disarm();
}

void GameApp::PumpMessages() {
  platform::WindowMessage message;
  while (platform::PeekWindowMessage(message)) {
    if (runLimit_.recorder != nullptr) runLimit_.recorder->Record(framesDrawn_, message);
    platform::DispatchWindowMessage(message);
  }
}

void GameApp::CheckRunLimit(uint32_t loopStart) {
  if (limitReached_) return;
  const bool framesDone = runLimit_.frames > 0 && framesDrawn_ >= runLimit_.frames;
  const bool timeDone =
      runLimit_.seconds > 0.0 &&
      (static_cast<double>(platform::Milliseconds() - loopStart) >= runLimit_.seconds * 1000.0 ||
       stopTimer_.Expired());
  if (!framesDone && !timeDone) return;
  limitReached_ = true;
  quitAsked_ = true;
  Log("GameZD: run limit reached after %d frames; quitting\n", framesDrawn_);
  appState->QueueQuit();
}

void GameApp::PaceFrame() {
  const uint32_t now = platform::Milliseconds();
  const uint32_t spent = now - lastFrameEnd_;
  if (spent < kFrameFloorMs) usleep((kFrameFloorMs - spent) * 1000u);
  lastFrameEnd_ = platform::Milliseconds();
}

// A replayed network game keeps to the other machines' time: each turn of
// the loop (20 ms of game time) lasts at least 20 ms of the wall clock.
void GameApp::PaceReplayFrame() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  if (replayWallStart_.time_since_epoch().count() == 0) replayWallStart_ = now;
  const Clock::time_point due =
      replayWallStart_ + std::chrono::milliseconds(static_cast<int64_t>(kReplayFrameMs) * replayTurns_++);
  if (due > now) std::this_thread::sleep_until(due);
}

// The menu frame presents at its end.
void GameApp::MenuFrame(int32_t) {
  if (gui != nullptr) gui->Update();
  if (menuEngine != nullptr) menuEngine->Update();
  if (renderer != nullptr) {
    renderer->Command(GC_ClearZ);
    renderer->Command(GC_BeginFrame);
    DrawMenuLayer();
    renderer->Command(GC_EndFrame);
  }
  if (soundOn != 0 && sound != nullptr) sound->Update();
  if (renderer != nullptr) renderer->Command(GC_Present);
}

// The race frame presents at its start: the frame drawn before it, whichever
// kind that was.
void GameApp::RaceFrame(int32_t steps) {
  if (gui != nullptr) gui->Update();
  if (menuEngine != nullptr) menuEngine->Update();
  StepRaceView(steps);
  if (renderer != nullptr) {
    renderer->Command(GC_Present);
    renderer->Command(GC_ClearZ);
    renderer->Command(GC_BeginFrame);
    DrawRaceView();
    DrawMenuLayer();
    renderer->Command(GC_EndFrame);
  }
  if (soundOn != 0 && sound != nullptr) sound->Update();
}

// The game server gets real time in whole 20 ms ticks, whatever the frame
// rate: 0.02 s for each.
void GameApp::ServerTick(int32_t ticks) {
  if (server == nullptr) return;
  server->Tick(kServerStep, ticks);
  // A race that has reached its finish is paid (prizes and bets), the
  // scripts hear "RaceFinished" and the race is destroyed.
  RaceSimulation* race = server->GetRaceSimulation();
  if (race != nullptr && race->GetRaceState() == RaceSimulation::kFinished) server->OnRaceFinished();
}
