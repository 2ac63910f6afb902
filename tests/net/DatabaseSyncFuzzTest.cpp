// Runs the synchronisation delta fuzz body over damaged real deltas, so the
// body stays built with the tests and the delta reader meets damaged input on
// every run, not only under the fuzzer.
#include <gtest/gtest.h>

#include <vector>

#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "fuzz/DatabaseDeltaFuzz.h"
#include "net/DatabaseDelta.h"
#include "platform/CrtRandom.h"
#include "tests/core/FuzzReplay.h"

namespace {

// A delta with deletions, additions and values in both tables.
std::vector<uint8_t> RealDelta(int compress) {
  Database db;
  deltafuzz::BuildTarget(db);
  db.BeginSynchronize();
  Table& t = *db.GetDatabaseTableByName("T");
  t.DeleteRow(1, ROW_KEY);
  int32_t row = t.AddRow(0);
  t.GetColumn(3)->SetString(row, "new");
  t.GetColumn(5)->SetListSize(row, 2);
  db.SetIntData("Options.V", ROW_KEY, 2, 4);
  db.SetFloatData("Options.F", ROW_KEY, 3, 1.5f);
  db.Update();
  ChunkWriter writer;
  writer.Open("delta", compress, 1);
  EXPECT_EQ(DatabaseDelta::Write(writer, db, nullptr), 2);
  if (compress) writer.Compress();
  std::vector<uint8_t> out(writer.GetBuffer(), writer.GetBuffer() + writer.GetSize());
  writer.Close();
  return out;
}

TEST(DatabaseSyncFuzz, DamagedDeltasAreRefusedOrTakenSafely) {
  uint32_t savedMask = GetLogMask();
  SetLogMask(0);
  deltafuzz::Rig rig;
  const std::vector<uint8_t> deltas[] = {RealDelta(0), RealDelta(1)};
  for (const std::vector<uint8_t>& d : deltas) deltafuzz::Run(rig, d.data(), d.size());
  platform::CrtRandom random(16);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> input = deltas[round % 2];
    int flips = 1 + random.Next() % 3;
    for (int f = 0; f < flips; ++f) input[random.Next() % input.size()] ^= static_cast<uint8_t>(1 + random.Next() % 255);
    if (random.Next() % 3 == 0) input.resize(random.Next() % input.size());
    deltafuzz::Run(rig, input.data(), input.size());
  }
  SetLogMask(savedMask);
}

TEST(DatabaseSyncFuzz, KeptFuzzInputsReplayCleanly) {
  deltafuzz::Rig rig;
  ReplayKeptFuzzInputs("database_delta", [&rig](const uint8_t* data, size_t size) { deltafuzz::Run(rig, data, size); });
}

}  // namespace
