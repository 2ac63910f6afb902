#pragma once
// Planted failures of the save path, for tests: each step a save takes
// (creating its temporary, marking it, writing, flushing, syncing, closing,
// renaming it into place, syncing the folder) asks here first whether it is
// to fail, and a test arms the Nth call of one step from now to fail with
// an error of its choosing. So every step's failure is seen to be reported
// and cleaned up, without a full disk or a broken one.
//
// Nothing is armed unless a test arms it; an unarmed step costs one load.
#include <cstdint>

namespace platform {

enum class SaveStep : uint8_t {
  kCreate,      // the temporary file is made
  kMark,        // the temporary is marked as a save's own
  kWrite,       // bytes are written to it
  kFlush,       // the written bytes leave the process
  kSync,        // they reach the disk
  kClose,       // the temporary is closed
  kRename,      // it is renamed over the target
  kFolderSync,  // the folder that holds the target reaches the disk
  kCount,
};

// The step's name as tests and logs show it ("write", "folder sync").
const char* SaveStepName(SaveStep step);

// Arms the nth call (1: the next one) of step from now to fail with error;
// one step is armed at a time, and arming another replaces it.
void FailSaveStep(SaveStep step, int nth, int error);
// Arms the nth call of step from now to end the process on the spot
// (std::_Exit, no clean-up of any kind), as a kill -9 there would: for a
// test's child process, to see what a save killed at that step leaves.
void StopAtSaveStep(SaveStep step, int nth);
// Disarms it.
void ClearSaveFaults();
// Whether an armed failure fired since it was armed.
bool SaveFaultFired();

// Asked by the save path before it takes step: true, with errno set to the
// armed error, when this call is to fail.
bool SaveStepFails(SaveStep step);

}  // namespace platform
