#include "app/SetupRunner.h"

#include "app/DeviceInitFlags.h"
#include "app/SetupData.h"
#include "app/SetupDialog.h"
#include "core/Log.h"

int32_t RunSetupDialog(void* instance, void* previousInstance, int32_t forced, const SetupRunOptions* options,
                       SetupOutcome* outcome) {
  const SetupRunOptions defaults;
  const SetupRunOptions& o = options != nullptr ? *options : defaults;
  if (outcome != nullptr) *outcome = SetupOutcome::kNotShown;

  SetupData data(o.environment, forced, instance, previousInstance, o.settingsFile);
  const int32_t needed = data.Enumerate();
  if (needed == 0) return 0;

  // The file holds the fresh device tables and both flags 0 while the
  // dialog is open: a crash or Cancel brings the dialog back next time.
  SetSoundDeviceInit(data.GetDatabase(), 0);
  SetGraphicDeviceInit(data.GetDatabase(), 0);

  SetupDialog dialog(data);
  SetupDialogWindow window(dialog);
  if (o.present) {
    dialog.InitDialog();
    o.present(dialog);
  } else if (!window.RunModal(o.limit)) {
    // No window to ask in: the game starts on the settings as saved.
    Log("Setup: the setup dialog could not be shown; the game starts on the saved settings\n");
  }
  if (outcome != nullptr) {
    *outcome = dialog.GetEnding() == SetupDialog::Ending::kCancel ? SetupOutcome::kCancelled : SetupOutcome::kShown;
  }
  return needed;
}
