#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/FuzzReplay.h"
#include "fuzz/DatabaseImageFuzz.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"

// Replays every input kept from fuzzing the database image reader through the
// fuzz target's checks (a failed load changes nothing, a successful one saves
// and loads back the same); a broken promise traps, a fault is caught by the
// sanitizers.
TEST(ImageRegression, FuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("database_image", [](const uint8_t* data, size_t size) { databasefuzz::Run(data, size); });
}
