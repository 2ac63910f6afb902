#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/FuzzReplay.h"
#include "LogCapture.h"
#include "ScratchDir.h"
#include "fuzz/ChunkFuzzWalk.h"

// Replays every input kept from fuzzing the chunk reader: each must run
// through the same walk as the fuzz target without a fault (the sanitizers
// judge) and leave the reader failed or complete, never stuck.
TEST(ChunkRegression, FuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("chunk", [](const uint8_t* data, size_t size) { chunkfuzz::Run(data, size); });
}
