#include "app/WinMain.h"

#include "app/GameBuild.h"
#include "app/SetupRunner.h"
#include "app/StartupOptions.h"
#include "core/MemoryBlock.h"

namespace {

// The block of every script value's text and buffer: 8 MB, managed.
constexpr int32_t kScriptValueBlockSize = 0x800000;

}  // namespace

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand,
            const RunLimit* limit, const GameBuild* build) {
  const GameBuild& chosen = build != nullptr ? *build : GetGameBuild(GameBuildKind::kGame);
  // Exactly "-setupalone" or "-apisetup": show the setup dialog whatever the
  // settings say. The words are otherwise ignored: the game then starts.
  const bool forceSetup = IsSetupRequest(commandLine);
  // The registry "GAME" of the live memory blocks is the process's own; it
  // exists from here on.
  GetMemoryBlockRegistry();
  // The setup runner shows the dialog when forced or when the local
  // settings call for it, before any window of the game exists. A bounded
  // run bounds the dialog too. Cancel ends the program here.
  SetupRunOptions setup;
  if (chosen.setupEnvironment != nullptr) setup.environment = chosen.setupEnvironment();
  // A replayed run keeps its bound for the game: the replay's input is not
  // the dialog's, so with no display the dialog closes at once.
  if (limit != nullptr && limit->replay == nullptr) setup.limit = {limit->frames, limit->seconds};
  SetupOutcome outcome = SetupOutcome::kNotShown;
  const int32_t shown = RunSetupDialog(instance, previousInstance, forceSetup ? 1 : 0, &setup, &outcome);
  if (outcome == SetupOutcome::kCancelled) return 0;

  MemoryBlock* previousValues = ScriptValueBlock();
  int result;
  {
    MemoryBlock values(MEMBLOCK_MANAGED, kScriptValueBlockSize, "Game_NetArgument block");
    SetScriptValueBlock(&values);
    GameApp* app = new GameApp();
    app->setupShown = shown;
    app->SetRendererMaker(chosen.makeRenderer);
    if (limit != nullptr) app->SetRunLimit(*limit);
    result = app->Run(instance, previousInstance, commandLine, showCommand);
    delete app;
    SetScriptValueBlock(previousValues);
  }
  return result;
}
