#pragma once
// The setup runner: before the game makes its window, it enumerates the
// display adapters, their modes and the sound devices into the local
// settings and shows the setup dialog when it is forced (the command line
// "-setupalone" or "-apisetup") or when the settings call for it (a device
// flag 0 after a crash, a cancelled setup or a new display device).
//
// When the dialog shows, the settings file first receives the fresh device
// tables with both device flags 0. OK saves the choices with both flags 1;
// the close box keeps the file as it was before the dialog and the game
// starts; Cancel ends the program (exit code 0) without starting the game.
// When the dialog is not needed the file is not touched.
#include <cstdint>
#include <functional>

#include "app/SetupDialogWindow.h"
#include "app/SetupSources.h"

enum class SetupOutcome : int32_t {
  kNotShown = 0,
  kShown = 1,      // OK or the close box: the game starts
  kCancelled = 2,  // the program ends with exit code 0
};

struct SetupRunOptions {
  SetupEnvironment environment = DefaultSetupEnvironment();
  SetupDialogLimit limit;
  // The settings file; null for "Database/local.bdb".
  const char* settingsFile = nullptr;
  // Runs the started dialog until it ends, in place of its window (tests
  // that drive the dialog themselves); null: the dialog's window.
  std::function<void(SetupDialog&)> present;
};

// 1 when the dialog was shown, else 0; outcome (may be null) tells how it
// ended. options null: the machine's devices, no limit.
int32_t RunSetupDialog(void* instance, void* previousInstance, int32_t forced, const SetupRunOptions* options = nullptr,
                       SetupOutcome* outcome = nullptr);
