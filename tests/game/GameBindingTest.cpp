// Binding the server's column accessors to a game database: every column of
// the sample database, missing columns and bad handles, binding again, the
// language accessors on "Local DB", and databases deleted behind the server.
#include <cstring>
#include <new>
#include <set>

#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/game/GameServerFixture.h"

namespace {

class GameBindingTest : public GameServerFixture {};

int32_t ExpectedType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Int: return COLUMN_INT;
    case ColumnKind::Float: return COLUMN_FLOAT;
    case ColumnKind::String: return COLUMN_STRING;
    case ColumnKind::IntList: return COLUMN_INT_LIST;
    case ColumnKind::FloatList: return COLUMN_FLOAT_LIST;
  }
  return -1;
}

TEST_F(GameBindingTest, BindsEveryColumnOfTheSampleDatabase) {
  AppRig rig;
  ZDServer& server = *rig.server;
  const int32_t db = LoadSample(rig.databases);
  log_->Clear();
  server.Create_C_Joins(db);
  EXPECT_EQ(server.JoinsBound(), 1);
  EXPECT_EQ(server.GetGameDatabase(), db);
  EXPECT_EQ(server.GetLocalDatabase(), 0);
  EXPECT_EQ(server.MissingColumnCount(), 0);
  EXPECT_EQ(log_->text.find("Join:"), std::string::npos) << log_->text;
  EXPECT_EQ(server.BoundAccessorCount(), kGameColumnCount + kCityColumnCount);
  EXPECT_EQ(server.FormattedStrings(), nullptr);
  EXPECT_EQ(server.LocalStrings(), nullptr);

  for (int32_t i = 0; i < kGameColumnCount; ++i) {
    const GameColumnInfo& info = GetGameColumnInfo(static_cast<GameColumn>(i));
    Join& join = server.Col(static_cast<GameColumn>(i));
    ASSERT_TRUE(join.IsValid()) << info.name;
    EXPECT_STREQ(join.GetDesc(), info.path) << info.name;
    EXPECT_EQ(join.GetDataType(), ExpectedType(info.kind)) << info.name;
    const int32_t subset = static_cast<int32_t>(info.on);
    const int32_t owner = subset < 0 ? db : server.WorkingSubsetHandle(static_cast<WorkingSubset>(subset));
    EXPECT_EQ(join.GetDatabase(), rig.databases.GetDatabase(owner)) << info.name;
  }
  for (int32_t i = 1; i <= kCityColumnCount; ++i) {
    EXPECT_TRUE(server.CityColumn(i).IsValid()) << i;
    EXPECT_EQ(server.CityColumn(i).GetInt(1, 1), 100 + i);
  }
  EXPECT_FALSE(server.CityColumn(0).IsValid());
  EXPECT_FALSE(server.CityColumn(21).IsValid());
  EXPECT_FALSE(server.Col(GameColumn::Count).IsValid());
  EXPECT_FALSE(server.Col(static_cast<GameColumn>(-1)).IsValid());

  // A few values through the accessors, by key and by row index.
  EXPECT_STREQ(server.Col(GameColumn::Ecurie_Nom).GetString(1, 1), "Ecurie du Lac");
  EXPECT_EQ(server.Col(GameColumn::Joueurs_Tresorerie).GetInt(1, 1), 250000);
  EXPECT_EQ(server.GetPlayerCount(), 2);
  EXPECT_EQ(server.CurrentRaceRow(), 1);
  EXPECT_EQ(server.CurrentRaceId(), 1);
  server.SetCurrentRaceRow(2);
  EXPECT_EQ(server.CurrentRaceRow(), 2);
  EXPECT_EQ(server.CurrentRaceId(), 2);
  EXPECT_EQ(server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey_Jockeys_Lucidite).GetInt(1, 1), 8);
  EXPECT_EQ(server.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval_Chevaux_Forme).GetFloat(1, 1), 0.8f);
  EXPECT_EQ(server.Col(GameColumn::CurrentRace_Inscriptions_Cote_Temporaire_flist).GetListFloat(1, 1, 2), 3.5f);
  EXPECT_EQ(server.Col(GameColumn::Chevaux_Alim_Found_ilist).GetListSize(1, 1), 8);
  // Both accessors of "Objectifs.bReachedNormal" name the same column.
  EXPECT_STREQ(server.Col(GameColumn::Objectifs_bReachedNormal_Cheval).GetDesc(),
               server.Col(GameColumn::Objectifs_bReachedNormal_Jockey).GetDesc());
  EXPECT_NE(&server.Col(GameColumn::Objectifs_bReachedNormal_Cheval),
            &server.Col(GameColumn::Objectifs_bReachedNormal_Jockey));
}

// The generator's output is checked in: it must be what the generator makes
// from today's column list.
TEST_F(GameBindingTest, SampleDatabaseIsWhatTheGeneratorMakes) {
  ScratchDir folder;
  const std::string made = folder / "Game.bdb";
  const std::string command =
      "python3 '" + SourceRoot() + "/tools/scripts/make_game_db.py' '" + made + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(ReadWholeFile(made) == ReadWholeFile(SampleGameDatabase()))
      << "data/game/Game.bdb is stale: run tools/scripts/make_game_db.py";
}

// A game database that lacks most columns: the binding reports them, every
// accessor and filter still works, and the missing ones reach nothing.
TEST_F(GameBindingTest, MissingColumnsAreReportedAndReachNothing) {
  AppRig rig;
  ZDServer& server = *rig.server;
  const int32_t db = rig.databases.CreateDatabase("Small game");
  Database& game = *rig.databases.AsDatabase(db);
  Table* horses = AddTestTable(game, "Chevaux", 1,
                               {{"Nom", COLUMN_STRING}, {"fkIDEcurie", COLUMN_INT}, {"Age", COLUMN_INT}});
  for (int i = 0; i < 3; ++i) {
    const int32_t row = horses->AddRow(0);
    horses->GetColumn(1)->SetString(row, i == 0 ? "Alpha" : "Beta");
    horses->GetColumn(2)->SetInt(row, i);
  }
  Table* info = AddTestTable(game, "GameInfo", 2, {{"fkIDCurrentRace_Desc", COLUMN_INT}});
  info->GetColumn(1)->SetInt(info->AddRow(0), 1);

  log_->Clear();
  server.Create_C_Joins(db);
  // Four accessors find their column (the key column has another name than
  // the server's "Cheval_ID"); the seven columns only filters name are
  // missing too.
  EXPECT_EQ(server.MissingColumnCount(), kGameColumnCount + kCityColumnCount - 4 + 7);
  EXPECT_NE(log_->text.find("game columns are missing from database \"Small game\""), std::string::npos);
  EXPECT_NE(log_->text.find("\"Chevaux.Masse\""), std::string::npos);
  EXPECT_NE(log_->text.find("no column \"CommentaireJockey.Place1\", which a filter needs"), std::string::npos);

  EXPECT_TRUE(server.Col(GameColumn::Chevaux_Nom).IsValid());
  EXPECT_TRUE(server.Col(GameColumn::GameInfo_fkIDCurrentRace_Desc).IsValid());
  EXPECT_EQ(server.CurrentRaceRow(), 1);
  Join& mass = server.Col(GameColumn::Chevaux_Masse);
  EXPECT_FALSE(mass.IsValid());
  EXPECT_EQ(mass.GetFloat(1, 1), 0.0f);
  EXPECT_FALSE(mass.SetFloat(1, 1, 3.0f));
  EXPECT_STREQ(server.Col(GameColumn::Ecurie_Nom).GetString(1, 1), "");
  EXPECT_EQ(server.CurrentRaceId(), 0);

  // Filters over missing tables and columns select nothing and break nothing.
  server.FilterPlanning(1);
  server.FilterStaff(1);
  server.ResetHorseFilter();
  server.FilterHorses();
  server.FilterEntries(1);
  server.FilterCalendar(1, 2, 3, 4, 5);
  server.FilterNameParts(0, 1, 0);
  server.FilterJockeyComments(1, 2, 3, 1);
  server.FilterFreeJockeys(1);
  server.FilterFreeHorseNames(2, 1, 1);
  EXPECT_EQ(server.Col(GameColumn::Planning_Activite).GetNumRows(), 0);
}

// A handle that names no database (a script's mistake) binds nothing: every
// accessor reaches no cell, every filter does nothing, and a later binding
// to a real database works.
TEST_F(GameBindingTest, HandleThatNamesNothingBindsNothing) {
  AppRig rig;
  ZDServer& server = *rig.server;
  for (int32_t handle : {0, -1, 12345, 0x7FFFFFFF}) {
    log_->Clear();
    server.Create_C_Joins(handle);
    EXPECT_NE(log_->text.find("names no database"), std::string::npos) << handle;
    EXPECT_EQ(server.JoinsBound(), 1);
    EXPECT_EQ(server.BoundAccessorCount(), 0);
    EXPECT_EQ(server.WorkingSubsetHandle(WorkingSubset::SubsetChevaux), 0);
    EXPECT_EQ(server.GetPlayerCount(), 0);
    server.FilterHorses();
    server.FilterEntries(3);
    EXPECT_FALSE(server.Col(GameColumn::Chevaux_Nom).IsValid());
  }
  server.Create_C_Joins(LoadSample(rig.databases));
  EXPECT_EQ(server.MissingColumnCount(), 0);
  EXPECT_EQ(server.GetPlayerCount(), 2);
}

// Binding again releases the first set of subsets and accessors, the late
// bookmaker accessors included, before making the next.
TEST_F(GameBindingTest, BindingAgainReplacesSubsetsAndAccessors) {
  AppRig rig;
  ZDServer& server = *rig.server;
  const int32_t db = LoadSample(rig.databases);
  server.Create_C_Joins(db);
  std::vector<int32_t> first;
  for (int32_t i = 0; i < kWorkingSubsetCount; ++i) first.push_back(server.WorkingSubsetHandle(static_cast<WorkingSubset>(i)));
  EXPECT_EQ(std::set<int32_t>(first.begin(), first.end()).size(), 9u);
  EXPECT_EQ(rig.databases.GetNumActiveDatabases(), 1 + kWorkingSubsetCount);
  Subset* chevaux = rig.databases.AsSubset(server.WorkingSubsetHandle(WorkingSubset::SubsetChevaux));
  ASSERT_NE(chevaux, nullptr);
  EXPECT_STREQ(chevaux->GetName(), "Subset Chevaux");
  EXPECT_EQ(rig.databases.GetQuery(26)->GetSubset(), chevaux);

  // As the bet settlement binds them: from the server's block.
  Database* game = rig.databases.AsDatabase(db);
  server.lateBookmaker4 = new (server.Block().Alloc(sizeof(Join))) Join(game, "Paris.Cote_Bookmaker");
  server.lateBookmaker6 = new (server.Block().Alloc(sizeof(Join))) Join(game, "Paris.Cote_Bookmaker2");

  server.Create_C_Joins(db);
  EXPECT_EQ(server.lateBookmaker4, nullptr);
  EXPECT_EQ(server.lateBookmaker6, nullptr);
  EXPECT_EQ(rig.databases.GetNumActiveDatabases(), 1 + kWorkingSubsetCount);
  for (int32_t i = 0; i < kWorkingSubsetCount; ++i) {
    const int32_t now = server.WorkingSubsetHandle(static_cast<WorkingSubset>(i));
    EXPECT_NE(now, first[static_cast<size_t>(i)]);
    EXPECT_NE(rig.databases.AsSubset(now), nullptr);
    EXPECT_EQ(rig.databases.AsSubset(first[static_cast<size_t>(i)]), nullptr);
  }
  EXPECT_EQ(server.MissingColumnCount(), 0);
  EXPECT_STREQ(server.Col(GameColumn::Chevaux_Nom).GetString(1, 1), "Eclair du Lac");

  server.ReleaseJoins();
  EXPECT_EQ(rig.databases.GetNumActiveDatabases(), 1);
  EXPECT_EQ(server.BoundAccessorCount(), 0);
  EXPECT_EQ(server.JoinsBound(), 1);
  EXPECT_FALSE(server.Col(GameColumn::Chevaux_Nom).IsValid());
}

// The two language accessors follow "SetLanguage" at the next binding, and
// exist only while a "Local DB" does.
TEST_F(GameBindingTest, LanguageAccessorsFollowSetLanguageAtTheNextBinding) {
  AppRig rig;
  ZDServer& server = *rig.server;
  const int32_t local = rig.databases.CreateDatabase("Local DB");
  Database& strings = *rig.databases.AsDatabase(local);
  Table* formatted = AddTestTable(strings, "Formated_Strings", 1,
                                  {{"English", COLUMN_STRING}, {"Francais", COLUMN_STRING}});
  Table* plain = AddTestTable(strings, "Local_Strings", 2,
                              {{"English", COLUMN_STRING}, {"Francais", COLUMN_STRING}});
  const char* texts[][2] = {{"%s wins", "%s gagne"}, {"Week %i", "Semaine %i"}};
  for (auto& t : texts) {
    int32_t row = formatted->AddRow(0);
    formatted->GetColumn(1)->SetString(row, t[0]);
    formatted->GetColumn(2)->SetString(row, t[1]);
    row = plain->AddRow(0);
    plain->GetColumn(1)->SetString(row, t[1]);
    plain->GetColumn(2)->SetString(row, t[0]);
  }
  const int32_t db = LoadSample(rig.databases);

  // Before any language: bound, on paths that name no column.
  server.Create_C_Joins(db);
  EXPECT_EQ(server.GetLocalDatabase(), local);
  ASSERT_NE(server.FormattedStrings(), nullptr);
  ASSERT_NE(server.LocalStrings(), nullptr);
  EXPECT_FALSE(server.FormattedStrings()->IsValid());
  EXPECT_EQ(server.BoundAccessorCount(), kGameColumnCount + kCityColumnCount + 2);

  ASSERT_TRUE(server.SetLanguage("English"));
  EXPECT_STREQ(server.FormattedStringsPath(), "Formated_Strings.English");
  EXPECT_STREQ(server.LocalStringsPath(), "Local_Strings.English");
  EXPECT_FALSE(server.FormattedStrings()->IsValid());  // not until the next binding
  server.Create_C_Joins(db);
  EXPECT_STREQ(server.FormattedStrings()->GetString(1, 1), "%s wins");
  EXPECT_STREQ(server.LocalStrings()->GetString(2, 1), "Semaine %i");

  ASSERT_TRUE(server.SetLanguage("Francais"));
  server.Create_C_Joins(db);
  EXPECT_STREQ(server.FormattedStrings()->GetString(2, 1), "Semaine %i");
  EXPECT_STREQ(server.LocalStrings()->GetString(1, 1), "%s wins");

  // A name that does not fit the 64-character paths is refused whole.
  const std::string longest(63 - std::strlen("Formated_Strings."), 'x');
  EXPECT_TRUE(server.SetLanguage(longest.c_str()));
  EXPECT_EQ(std::string(server.FormattedStringsPath()), "Formated_Strings." + longest);
  EXPECT_FALSE(server.SetLanguage((longest + "y").c_str()));
  EXPECT_EQ(std::string(server.FormattedStringsPath()), "Formated_Strings." + longest);
  EXPECT_NE(log_->text.find("is too long"), std::string::npos);
  ASSERT_TRUE(server.SetLanguage("Francais"));
  server.Create_C_Joins(db);

  // "Local DB" deleted after the binding: the accessors reach nothing; at the
  // next binding they are gone.
  rig.databases.DeleteDatabase(local);
  ASSERT_NE(server.FormattedStrings(), nullptr);
  EXPECT_STREQ(server.FormattedStrings()->GetString(1, 1), "");
  server.Create_C_Joins(db);
  EXPECT_EQ(server.GetLocalDatabase(), 0);
  EXPECT_EQ(server.FormattedStrings(), nullptr);
  EXPECT_EQ(server.LocalStrings(), nullptr);
}

// A script may delete the game database or a working subset while the
// server is bound to it: the accessors on what is gone then reach nothing.
TEST_F(GameBindingTest, DatabaseDeletedBehindTheServerIsNeverReached) {
  AppRig rig;
  ZDServer& server = *rig.server;
  const int32_t db = LoadSample(rig.databases);
  server.Create_C_Joins(db);

  rig.databases.DeleteDatabase(server.WorkingSubsetHandle(WorkingSubset::SubsetChevaux));
  EXPECT_FALSE(server.Col(GameColumn::Chevaux_Nom).IsValid());
  EXPECT_EQ(server.WorkingSubsetTable(WorkingSubset::SubsetChevaux), nullptr);
  server.FilterHorses();
  EXPECT_STREQ(server.Col(GameColumn::Ecurie_Nom).GetString(1, 1), "Ecurie du Lac");
  EXPECT_EQ(server.Col(GameColumn::Planning_Activite).GetNumRows(), 6);

  rig.databases.DeleteDatabase(db);
  EXPECT_STREQ(server.Col(GameColumn::Ecurie_Nom).GetString(1, 1), "");
  EXPECT_FALSE(server.CityColumn(1).IsValid());
  EXPECT_EQ(server.GetPlayerCount(), 0);
  EXPECT_EQ(server.CurrentRaceId(), 0);
  server.SetCurrentRaceRow(2);
  server.FilterPlanning(1);
  server.FilterEntries(1);
  server.FilterFreeJockeys(0);

  // Rebinding to another database works, and releasing the old handles is
  // harmless.
  server.Create_C_Joins(LoadSample(rig.databases));
  EXPECT_EQ(server.MissingColumnCount(), 0);
  EXPECT_EQ(server.GetPlayerCount(), 2);
}

}  // namespace
