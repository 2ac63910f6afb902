#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/FuzzReplay.h"
#include "fuzz/TgaFuzzLoad.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"

// Replays every input kept from fuzzing the TGA reader through the same steps
// as the fuzz target; the sanitizers and the target's own guard checks judge.
TEST(TgaRegression, FuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("tga", [](const uint8_t* data, size_t size) { tgafuzz::Run(data, size); });
}
