// The runners of a new career game's first week as the race view dresses
// them: every coat the horse generator can draw names a coat picture (and
// markings) that the sample data holds, so no runner falls back to the
// plain picture.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "game/NewGame.h"
#include "game/RaceEntries.h"
#include "platform/CrtRandom.h"
#include "render/picture/TgaPicture.h"
#include "tests/game/RaceFixture.h"

namespace {

class NewGameCoatsTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    const int32_t handle = rig_->databases.CreateDatabase("New game");
    const std::string file = SourceRoot() + "/data/game/NewGame.bdb";
    ASSERT_TRUE(rig_->databases.AsDatabase(handle)->Load(file.c_str())) << file;
    db_ = handle;
    server().Create_C_Joins(db_);
    ASSERT_EQ(server().MissingColumnCount(), 0);
  }

  // A picture of the sample data read as the renderer reads it, and not
  // through the fallback picture.
  bool Loads(TgaPicture& picture, const std::string& name) {
    if (name.empty()) return false;
    static uint32_t pixels[256 * 256];
    PictureInfo info;
    return picture.Load(name.c_str(), 0, pixels, sizeof pixels / sizeof pixels[0], &info, nullptr) &&
           !info.fallback;
  }
};

TEST_F(NewGameCoatsTest, EveryRunnerOfTheFirstWeekWearsItsCoat) {
  platform::CrtSrand(2003);
  NewGameProc(server(), 0);
  const int32_t week = Int("GameInfo", 1, "CurrentWeek");

  // The meetings of the week, each filled as the meeting screen fills it.
  std::set<std::tuple<int32_t, int32_t, int32_t>> meetings;
  Table& planning = table("Planning_Annee");
  for (int32_t row = 0; row < planning.GetNumRows(); ++row) {
    const int32_t key = planning.RowToKey(row);
    if (planning.IsRowDeleted(row) || Int("Planning_Annee", key, "Semaine") != week ||
        Int("Planning_Annee", key, "eEvenementType") != 2)
      continue;
    meetings.insert({Int("Planning_Annee", key, "IndexReunion"), Int("Planning_Annee", key, "eGroupe"),
                     Int("Categorie", Int("Planning_Annee", key, "fkIDCategorie"), "Race")});
  }
  ASSERT_FALSE(meetings.empty());

  WorkingFolder here(SourceRoot() + "/data");
  TgaPicture picture;
  int32_t runners = 0;
  int32_t dressed = 0;
  std::set<int32_t> coats;
  for (const auto& [meeting, group, breed] : meetings) {
    Ecurie_CreeListeInscriptions(server(), meeting, group, breed, 0);
    Table& entries = table("CurrentRace_Inscriptions");
    for (int32_t row = 0; row < entries.GetNumRows(); ++row) {
      if (entries.IsRowDeleted(row)) continue;
      const int32_t horse = Int("CurrentRace_Inscriptions", entries.RowToKey(row), "fkIDCheval");
      const int32_t coat = Int("Chevaux", horse, "Robe");
      coats.insert(coat);
      ++runners;
      const int32_t markings = Int("TGA_Robe", coat, "fkIDTGA_Tache");
      const bool coatLoads = Loads(picture, Text("TGA_Cheval", Int("TGA_Robe", coat, "fkIDTGA_Robe"), "Nom"));
      const bool markingsLoad = markings == 0 || Loads(picture, Text("TGA_Cheval", markings, "Nom"));
      EXPECT_TRUE(coatLoads && markingsLoad) << "horse " << horse << " coat " << coat;
      dressed += coatLoads && markingsLoad ? 1 : 0;
    }
  }
  EXPECT_GT(runners, 20);
  EXPECT_EQ(dressed, runners);
  EXPECT_GT(coats.size(), 4u);

  // Every coat the generator draws (1 to 16) has its row.
  for (int32_t coat = 1; coat <= 16; ++coat)
    EXPECT_TRUE(Loads(picture, Text("TGA_Cheval", Int("TGA_Robe", coat, "fkIDTGA_Robe"), "Nom"))) << coat;
  // The fallback picture ships beside the game.
  PictureInfo info;
  EXPECT_TRUE(picture.ReadHeader("null.tga", 0, &info));
}

}  // namespace
