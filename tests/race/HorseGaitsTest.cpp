// Gait tables and mesh files of the 3D horses per discipline: the entries
// each race type gives values to, the animations found by name in the
// loaded meshes (and -1 where a mesh lacks one), the entries left at their
// start values, and which files each horse detail level loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "HorseFixtures.h"
#include "race/HorseModels.h"
#include "scene/SceneObject.h"

using namespace horsetest;

namespace {

// Holds one gait entry's expected frames per second, reference speed and frame count, plus the
// animation name the set must find in that part's mesh.
struct Expected {
  float fps, reference;
  int32_t frames;
  const char* animation;
};

// Key: part (0 horse, 1 rider, 2 sulky) and entry index.
using ExpectedTable = std::map<std::pair<int, int>, Expected>;

// Harness (type 4) is the only table with sulky entries (part 2); rider entries 0 to 2 all share
// TrotLent.
ExpectedTable Harness() {
  return {{{0, 0}, {24, 8, 24, "TrotLent"}},       {{0, 1}, {24, 10, 24, "TrotNormal"}},
          {{0, 2}, {24, 12, 24, "TrotRapide"}},    {{1, 0}, {24, 8, 12, "TrotLent"}},
          {{1, 1}, {24, 8, 12, "TrotLent"}},       {{1, 2}, {24, 8, 12, "TrotLent"}},
          {{1, 3}, {24, 10, 24, "TrotCravache1"}}, {{1, 7}, {12, 10, 36, "TrotVictoireA"}},
          {{1, 8}, {12, 10, 36, "TrotVictoireB"}}, {{2, 0}, {24, 8, 12, "TrotLent"}},
          {{2, 1}, {24, 8, 12, "TrotNormal"}},     {{2, 2}, {24, 8, 12, "TrotRapide"}}};
}

// Ridden (type 3) has no sulky entries, and its two victory animations differ in frame count (36
// and 24).
ExpectedTable Ridden() {
  return {{{0, 0}, {24, 8, 24, "MonteLent"}},       {{0, 1}, {24, 10, 24, "MonteNormal"}},
          {{0, 2}, {24, 12, 24, "MonteRapide"}},    {{1, 0}, {24, 8, 12, "MonteLent"}},
          {{1, 1}, {24, 8, 12, "MonteNormal"}},     {{1, 2}, {24, 8, 12, "MonteRapide"}},
          {{1, 3}, {24, 10, 24, "MonteCravache1"}}, {{1, 7}, {12, 10, 36, "MonteVictoireA"}},
          {{1, 8}, {12, 10, 24, "MonteVictoireB"}}};
}

// Entries 4 and 5 of both horse and rider share GalopAttenteH with different timing (1 fps and 1
// frame against 12 fps and 48), so one mesh animation serves two entries.
ExpectedTable Gallop() {
  return {{{0, 0}, {24, 10, 24, "GalopLent"}},        {{0, 1}, {24, 12, 24, "GalopNormal"}},
          {{0, 2}, {24, 14, 24, "GalopRapide"}},      {{0, 4}, {1, 10, 1, "GalopAttenteH"}},
          {{0, 5}, {12, 10, 48, "GalopAttenteH"}},    {{0, 6}, {12, 10, 48, "GalopAttenteI"}},
          {{0, 9}, {24, 10, 21, "GalopSautNormal"}},  {{0, 10}, {24, 10, 21, "GalopMiChute"}},
          {{1, 0}, {24, 10, 12, "GalopLent"}},        {{1, 1}, {24, 10, 12, "GalopNormal"}},
          {{1, 2}, {24, 10, 12, "GalopRapide"}},      {{1, 3}, {24, 10, 24, "GalopCravache1"}},
          {{1, 4}, {1, 10, 1, "GalopAttenteH"}},      {{1, 5}, {12, 10, 48, "GalopAttenteH"}},
          {{1, 6}, {12, 10, 48, "GalopAttenteI"}},    {{1, 7}, {12, 10, 48, "GalopVictoireA"}},
          {{1, 8}, {12, 10, 24, "GalopVictoireB"}},   {{1, 9}, {24, 10, 21, "GalopSautNormal"}},
          {{1, 10}, {24, 10, 21, "GalopMiChute"}}};
}

// The animations of a part's mesh: a spare one first, then the names the
// table uses in reverse order of first use (so indices differ from entries),
// without the names in `missing`.
std::vector<MeshAnimation> PartAnimations(const ExpectedTable& table, int part,
                                          const std::set<std::string>& missing = {}) {
  // The map iterates by (part, index), so names come out in entry order, each kept once.
  std::vector<std::string> names;
  for (const auto& [key, e] : table)
    if (key.first == part && std::find(names.begin(), names.end(), e.animation) == names.end())
      names.push_back(e.animation);
  // Harness rider example: TrotLent, TrotCravache1, TrotVictoireA, TrotVictoireB reverse to B, A,
  // Cravache1, Lent, giving indices 1 to 4 after Spare, so entry 0 must find TrotLent at 4.
  std::reverse(names.begin(), names.end());
  // Spare at index 0 means every found animation has an index above 0, which keeps it apart from
  // the entries' start value 0.
  std::vector<MeshAnimation> out = {{"Spare", 1}};
  for (const std::string& n : names)
    if (!missing.count(n)) out.push_back({n, 2});
  return out;
}

// Returns the name's position in the written mesh, or -1 when absent, the value the set gives for
// a missing animation.
int32_t IndexIn(const std::vector<MeshAnimation>& animations, const std::string& name) {
  for (size_t i = 0; i < animations.size(); ++i)
    if (animations[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// Pairs a race type with the function that builds its expected table.
struct GaitCase {
  int32_t raceType;
  ExpectedTable (*table)();
};

class HorseGaitsTest : public testing::TestWithParam<GaitCase> {};

}  // namespace

TEST_P(HorseGaitsTest, TablesFollowTheDisciplineAndTheMeshes) {
  const GaitCase c = GetParam();
  const ExpectedTable table = c.table();
  WorkingFolder folder;
  // For disciplines without sulky entries, part 2 gets only Spare.
  std::vector<MeshAnimation> parts[3];
  for (int part = 0; part < 3; ++part) parts[part] = PartAnimations(table, part);
  // Per mesh slot: the rider has two triangles per frame, and the horse, sulky and wheel have one.
  const int items[4] = {1, 2, 1, 1};
  for (int slot = 0; slot < 4; ++slot) {
    // At detail 3, slots the discipline has no file for (sulky and wheel outside harness) return
    // null and are skipped.
    const char* file = HorseMeshFile(c.raceType, 3, slot);
    if (!file) continue;
    const std::vector<MeshAnimation> animations =
        slot < 3 ? parts[slot] : std::vector<MeshAnimation>{{"Roue", 1}};
    folder.WriteScene(file, HorseScene(animations, items[slot]));
  }
  // The default horse detail 3 matches the files written above.
  RaceDescriptor d = Descriptor(c.raceType, 2);
  HorseModels set(&d, nullptr, false);
  for (int part = 0; part < 3; ++part) {
    const GaitEntry* gaits = set.Gaits(part);
    // Every part has a table, even the sulky part of a discipline without a sulky.
    ASSERT_NE(gaits, nullptr);
    for (int index = 0; index < kGaitCount; ++index) {
      SCOPED_TRACE(testing::Message() << "type " << c.raceType << " part " << part << " entry " << index);
      const GaitEntry& g = gaits[index];
      auto it = table.find({part, index});
      if (it == table.end()) {
        // Untouched entries keep their start values.
        EXPECT_EQ(g.framesPerSecond, 24.0f);
        EXPECT_EQ(g.referenceSpeed, 10.0f);
        EXPECT_EQ(g.frameCount, 24);
        EXPECT_EQ(g.animation, 0);
        EXPECT_EQ(GaitAnimationName(c.raceType, part, index), nullptr);
        continue;
      }
      EXPECT_EQ(g.framesPerSecond, it->second.fps);
      EXPECT_EQ(g.referenceSpeed, it->second.reference);
      EXPECT_EQ(g.frameCount, it->second.frames);
      // The expected index comes from the name's position in the mesh, not from the entry index,
      // so a lookup by position would fail.
      EXPECT_EQ(g.animation, IndexIn(parts[part], it->second.animation));
      EXPECT_GT(g.animation, 0);
      EXPECT_STREQ(GaitAnimationName(c.raceType, part, index), it->second.animation);
    }
  }
}

// Types 0, 1 and 2 all expect the gallop table.
INSTANTIATE_TEST_SUITE_P(Disciplines, HorseGaitsTest,
                         testing::Values(GaitCase{1, Gallop}, GaitCase{2, Gallop}, GaitCase{3, Ridden},
                                         GaitCase{4, Harness}, GaitCase{0, Gallop}));

TEST(HorseGaits, MissingAnimationsAndMeshesGiveMinusOne) {
  WorkingFolder folder;
  const ExpectedTable table = Harness();
  const char* dir = "msh/actors/cheval/trot/";
  // The horse mesh has every harness horse animation.
  folder.WriteScene(std::string(dir) + "trot_C.msh", HorseScene(PartAnimations(table, 0), 1));
  // The rider lacks TrotCravache1, so the whip entry cannot resolve.
  folder.WriteScene(std::string(dir) + "trot_j.msh", HorseScene(PartAnimations(table, 1, {"TrotCravache1"}), 2));
  // No sulky mesh at all; the wheel is there.
  folder.WriteScene(std::string(dir) + "RoueSulky.msh", HorseScene({{"Roue", 1}}, 1));
  // Harness at detail 3 looks for trot_C, trot_j, trot_S and RoueSulky.
  RaceDescriptor d = Descriptor(4, 1);
  LogCapture log;
  HorseModels set(&d, nullptr, false);
  EXPECT_EQ(set.Gaits(kHorsePartRider)[kGaitWhip].animation, -1);
  // The whip entry keeps its frame count although its animation is -1.
  EXPECT_EQ(set.Gaits(kHorsePartRider)[kGaitWhip].frameCount, 24);
  EXPECT_GT(set.Gaits(kHorsePartRider)[kGaitSlow].animation, 0);
  EXPECT_EQ(set.Mesh(kHorseMeshSulky), nullptr);
  EXPECT_NE(set.Mesh(kHorseMeshWheel), nullptr);
  // Without a sulky mesh, all three sulky entries resolve to -1.
  for (int index : {0, 1, 2}) EXPECT_EQ(set.Gaits(kHorsePartSulky)[index].animation, -1);
  // The missing file is named in the log.
  EXPECT_NE(log.text.find("trot_S.msh"), std::string::npos);
}

TEST(HorseGaits, ResetPutsEveryEntryBack) {
  GaitTable tables[kHorsePartCount];
  // With no meshes given, named entries still take their timing, but their animation is -1.
  ApplyGaitTables(1, tables, nullptr);
  EXPECT_EQ(tables[kHorsePartHorse][kGaitWaitingPose].framesPerSecond, 1.0f);
  EXPECT_EQ(tables[kHorsePartHorse][kGaitWaitingPose].animation, -1);
  ResetGaitTables(tables);
  // Reset returns every entry of every part to the start values, -1 animations included.
  for (const GaitTable& t : tables)
    for (const GaitEntry& e : t) {
      EXPECT_EQ(e.framesPerSecond, 24.0f);
      EXPECT_EQ(e.referenceSpeed, 10.0f);
      EXPECT_EQ(e.frameCount, 24);
      EXPECT_EQ(e.animation, 0);
    }
}

TEST(HorseMeshFiles, DetailLevelsChooseTheFiles) {
  struct Case {
    int32_t type, detail;
    std::vector<const char*> files;
  };
  const char* t = "msh/actors/cheval/trot/";
  // Detail 3 gives the full files; detail 2 keeps the full horse but takes the L files for rider,
  // sulky and wheel; detail 1 and values outside 1 to 3 (7, 0, -1) take L files throughout; type 9
  // gets the gallop files.
  const std::vector<Case> cases = {
      {4, 3, {"trot_C.msh", "trot_j.msh", "trot_S.msh", "RoueSulky.msh"}},
      {4, 2, {"trot_C.msh", "trot_jL.msh", "trot_SL.msh", "RoueSulkyL.msh"}},
      {4, 1, {"trot_CL.msh", "trot_jL.msh", "trot_SL.msh", "RoueSulkyL.msh"}},
      {4, 7, {"trot_CL.msh", "trot_jL.msh", "trot_SL.msh", "RoueSulkyL.msh"}},
      {3, 3, {"../Monte/Monte_C.msh", "../Monte/Monte_j.msh"}},
      {3, 2, {"../Monte/Monte_C.msh", "../Monte/Monte_jL.msh"}},
      {3, 0, {"../Monte/Monte_CL.msh", "../Monte/Monte_jL.msh"}},
      {1, 3, {"../Galop/Galop_C.msh", "../Galop/Galop_j.msh"}},
      {2, 2, {"../Galop/Galop_C.msh", "../Galop/Galop_jL.msh"}},
      {9, -1, {"../Galop/Galop_CL.msh", "../Galop/Galop_jL.msh"}},
  };
  for (const Case& c : cases) {
    for (int slot = 0; slot < 4; ++slot) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " detail " << c.detail << " slot " << slot);
      const char* file = HorseMeshFile(c.type, c.detail, slot);
      // Slots past the case's list (no sulky or wheel outside harness) must give null.
      if (slot >= static_cast<int>(c.files.size())) {
        EXPECT_EQ(file, nullptr);
        continue;
      }
      ASSERT_NE(file, nullptr);
      std::string expected = std::string(t) + c.files[slot];
      // The returned path is already resolved: "trot/../Monte/Monte_C.msh" is expected as
      // "msh/actors/cheval/Monte/Monte_C.msh".
      if (expected.find("../") != std::string::npos) expected = "msh/actors/cheval/" + expected.substr(expected.find("../") + 3);
      EXPECT_EQ(file, expected);
    }
  }
  // Slots outside 0 to 3 give null.
  EXPECT_EQ(HorseMeshFile(4, 3, -1), nullptr);
  EXPECT_EQ(HorseMeshFile(4, 3, 4), nullptr);
}

// A harness race at full detail loads four meshes, a gallop two; a missing
// file leaves its slot empty with a log line naming it.
TEST(HorseMeshFiles, TheSetLoadsTheDisciplinesMeshes) {
  struct Case {
    int32_t type, detail, loaded;
  };
  // Harness loads four meshes at detail 2 as at 3; ridden and gallop load two at any detail.
  for (const Case c : {Case{4, 3, 4}, Case{4, 2, 4}, Case{3, 3, 2}, Case{1, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " detail " << c.detail);
    WorkingFolder folder;
    // The rider slot gets two items per frame, matching the other tests.
    for (int slot = 0; slot < 4; ++slot)
      if (const char* file = HorseMeshFile(c.type, c.detail, slot))
        folder.WriteScene(file, HorseScene({{"Anything", 1}}, slot == 1 ? 2 : 1));
    // The other detail's files are absent: only the chosen names load.
    RaceDescriptor d = Descriptor(c.type, 1, c.detail);
    HorseModels set(&d, nullptr, false);
    int loaded = 0;
    // Mesh returns null for a slot that is empty or unused, so only loaded slots count.
    for (int slot = 0; slot < 4; ++slot) loaded += set.Mesh(slot) ? 1 : 0;
    EXPECT_EQ(loaded, c.loaded);
  }
}
