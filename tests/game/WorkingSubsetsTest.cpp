// The nine working subsets over the sample game database: their default
// filters, each filter's conditions (tables of cases against the sample
// rows) and what the accessors bound on a subset see.
#include <algorithm>
#include <climits>
#include <functional>

#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "database/TableSubset.h"
#include "tests/game/GameServerFixture.h"

namespace {

using Keys = std::vector<int32_t>;

// Each test gets a fresh AppRig with the sample game database loaded and the server's accessors
// bound on it, so filters set in one test never carry into another.
class WorkingSubsetsTest : public GameServerFixture {
protected:
  void SetUp() override {
    GameServerFixture::SetUp();
    // The rig is made only after the base fixture's SetUp, and it is reset in TearDown before the
    // base fixture's TearDown, so the rig lives only inside the base fixture's setup.
    rig_ = std::make_unique<AppRig>();
    db_ = LoadSample(rig_->databases);
    // A fatal assertion in SetUp keeps the test body from running, so no case runs against a
    // database that failed to load.
    ASSERT_FALSE(HasFailure()) << "the sample game database did not load";
    // Binding the joins on db_ is what gives every working subset its handle and filter; before
    // this call each handle is 0.
    server().Create_C_Joins(db_);
    // Zero missing columns means every accessor the server looks for was found in the sample
    // database.
    ASSERT_EQ(server().MissingColumnCount(), 0);
  }
  void TearDown() override {
    rig_.reset();
    GameServerFixture::TearDown();
  }
  ZDServer& server() { return *rig_->server; }

  // The keys of the rows the subset's first table selects, ascending.
  Keys Selected(WorkingSubset subset) {
    // On a null table the EXPECT records the failure and an empty key list comes back, so the
    // caller's comparison fails as well instead of dereferencing null.
    TableSubset* table = server().WorkingSubsetTable(subset);
    EXPECT_NE(table, nullptr);
    Keys keys;
    if (table == nullptr) return keys;
    // Sorting afterwards makes the comparison independent of the order in which the subset holds
    // its rows.
    for (int32_t i = 0; i < table->GetNumRows(); ++i) keys.push_back(table->ConvertRow(i, 0, 1));
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  std::unique_ptr<AppRig> rig_;
  int32_t db_ = 0;
};

TEST_F(WorkingSubsetsTest, SubsetsTheirSlotsAndDefaultFilters) {
  struct Case {
    WorkingSubset subset;
    const char* name;
    const char* firstTable;
    int32_t tables;
    Keys selected;
  };
  // Slots are checked by counting up from 24 in case order, so these cases must stay in the
  // WorkingSubset enumeration order, which maps to slots 24 through 32.
  const Case cases[] = {
      {WorkingSubset::SubsetPlanning, "SubsetPlanning", "Planning", 1, {1, 2, 3, 4, 5, 6}},
      {WorkingSubset::SubsetPersoInt, "SubsetPersoInt", "Personnel_Int", 1, {1, 2, 3, 4}},
      // Owned horses that are no ghosts, boarded or not.
      {WorkingSubset::SubsetChevaux, "Subset Chevaux", "Chevaux", 1, {1, 2, 3, 4, 5, 8, 9, 10}},
      {WorkingSubset::SubsetInsc, "Subset Insc", "CurrentRace_Inscriptions", 3, {1, 2, 3, 4, 5, 6, 7}},
      {WorkingSubset::SubsetPlanningAnnee, "Subset Planning annee", "Planning_Annee", 1, {1, 2, 3, 4, 5, 6}},
      {WorkingSubset::SubsetGenNomChevaux, "Subset Gen nom chevaux", "Gen_NomChevaux", 1, {}},
      {WorkingSubset::SubsetCommentaireJockey, "Subset Commentaire jockey", "CommentaireJockey", 1, {}},
      {WorkingSubset::SubsetJockeyInsc, "Subset Jockey Insc", "Jockeys", 1, {}},
      {WorkingSubset::SubsetChevauxNoms, "Subset Chevaux noms", "Chevaux_Names", 1, {}},
  };
  int32_t slot = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each working subset is reached by its handle in the database manager; the subset's name and
    // table count must match the table row.
    const int32_t handle = server().WorkingSubsetHandle(c.subset);
    Subset* subset = rig_->databases.AsSubset(handle);
    ASSERT_NE(subset, nullptr);
    EXPECT_STREQ(subset->GetName(), c.name);
    EXPECT_EQ(subset->GetNumTables(), c.tables);
    EXPECT_EQ(server().WorkingSubsetQuerySlot(c.subset), slot);
    ASSERT_NE(rig_->databases.GetQuery(slot), nullptr);
    // The query in the slot must point back at this very subset and hold one selection per table
    // of it, for example three for SubsetInsc.
    EXPECT_EQ(rig_->databases.GetQuery(slot)->GetSubset(), subset);
    EXPECT_EQ(rig_->databases.GetQuery(slot)->GetNumSelections(), c.tables);
    TableSubset* first = server().WorkingSubsetTable(c.subset);
    // WorkingSubsetTable returns table 0 of the subset, the one whose keys Selected reads.
    ASSERT_EQ(first, subset->GetTableSubset(0));
    EXPECT_STREQ(first->GetName(), c.firstTable);
    // Every column of the table.
    EXPECT_EQ(first->GetNumColumns(),
              rig_->databases.AsDatabase(db_)->GetTableByName(c.firstTable)->GetNumColumns());
    // The last four default filters select no row of the sample database.
    EXPECT_EQ(Selected(c.subset), c.selected);
    ++slot;
  }
  // The default horse filter accepts boarded and unboarded horses, which is why horse 4 is in the
  // default selection but not in the selection after ResetHorseFilter.
  EXPECT_EQ(server().horseFilter.boarding, 2);
}

// The cases run one after another on the same server with no reset, so each filter call must
// replace the earlier selection: key 4 after key 1 gives {5}, not an intersection.
TEST_F(WorkingSubsetsTest, PlanningStaffAndEntriesByKey) {
  struct Case {
    void (ZDServer::*filter)(int32_t);
    WorkingSubset subset;
    int32_t key;
    Keys selected;
  };
  // Key 0 selects every row of the table, while a key that matches no row, such as 99 or entry key
  // 3, selects nothing.
  const Case cases[] = {
      {&ZDServer::FilterPlanning, WorkingSubset::SubsetPlanning, 1, {1, 2, 6}},
      {&ZDServer::FilterPlanning, WorkingSubset::SubsetPlanning, 4, {5}},
      {&ZDServer::FilterPlanning, WorkingSubset::SubsetPlanning, 99, {}},
      {&ZDServer::FilterPlanning, WorkingSubset::SubsetPlanning, 0, {1, 2, 3, 4, 5, 6}},
      {&ZDServer::FilterStaff, WorkingSubset::SubsetPersoInt, 1, {1, 2, 4}},
      {&ZDServer::FilterStaff, WorkingSubset::SubsetPersoInt, 2, {3}},
      {&ZDServer::FilterStaff, WorkingSubset::SubsetPersoInt, 0, {1, 2, 3, 4}},
      {&ZDServer::FilterEntries, WorkingSubset::SubsetInsc, 1, {1, 2, 3, 4}},
      {&ZDServer::FilterEntries, WorkingSubset::SubsetInsc, 2, {5, 6, 7}},
      {&ZDServer::FilterEntries, WorkingSubset::SubsetInsc, 3, {}},
      {&ZDServer::FilterEntries, WorkingSubset::SubsetInsc, 0, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    (server().*c.filter)(c.key);
    EXPECT_EQ(Selected(c.subset), c.selected) << "key " << c.key;
  }
}

TEST_F(WorkingSubsetsTest, HorseFilterCriteria) {
  // The selection after a reset differs from the default one by horse 4 only, because a reset sets
  // boarding to 0.
  const Keys afterReset = {1, 2, 3, 5, 8, 9, 10};
  struct Case {
    const char* what;
    std::function<void(HorseFilter&)> set;
    Keys selected;
  };
  // Each case changes one or two criteria on top of the reset values, so its selection is a subset
  // of afterReset unless the case widens a reset condition, as boarding 2, ghost 4 and ownedOnly 0
  // do by adding horses 4, 7 and 6.
  const Case cases[] = {
      {"reset only: owned, not boarded, no ghost", [](HorseFilter&) {}, afterReset},
      {"race level", [](HorseFilter& f) { f.raceLevel = 3; }, {3, 5, 9}},
      {"breed", [](HorseFilter& f) { f.breed = 2; }, {3, 8}},
      {"sex", [](HorseFilter& f) { f.sex = 2; }, {2, 8, 10}},
      {"stable", [](HorseFilter& f) { f.stable = 1; }, {1, 2, 10}},
      {"boarded", [](HorseFilter& f) { f.boarding = 1; }, {4}},
      {"boarded or not", [](HorseFilter& f) { f.boarding = 2; }, {1, 2, 3, 4, 5, 8, 9, 10}},
      {"for sale", [](HorseFilter& f) { f.saleType = 1; }, {3}},
      {"ghosts", [](HorseFilter& f) { f.ghost = 1; }, {7}},
      {"ghosts or not", [](HorseFilter& f) { f.ghost = 4; }, {1, 2, 3, 5, 7, 8, 9, 10}},
      {"sire", [](HorseFilter& f) { f.sire = 5; }, {8}},
      {"dam", [](HorseFilter& f) { f.dam = 10; }, {1}},
      {"excluded stable", [](HorseFilter& f) { f.excludedStable = 1; }, {3, 5, 8, 9}},
      {"gains above", [](HorseFilter& f) { f.gainsAbove = 100000; }, {3, 5, 9}},
      {"gains above 0 is no condition", [](HorseFilter& f) { f.gainsAbove = 0; }, afterReset},
      {"gains below (strict)", [](HorseFilter& f) { f.gainsBelow = 30500; }, {2}},
      {"age above", [](HorseFilter& f) { f.ageAbove = 8; }, {9, 10}},
      {"age below", [](HorseFilter& f) { f.ageBelow = 4; }, {2}},
      {"last race after (strict)", [](HorseFilter& f) { f.lastRaceAfter = 48; }, {1, 3}},
      {"unowned too", [](HorseFilter& f) { f.ownedOnly = 0; }, {1, 2, 3, 5, 6, 8, 9, 10}},
      {"scored only", [](HorseFilter& f) { f.scoredOnly = 1; }, {2}},
      {"breed and sex", [](HorseFilter& f) { f.breed = 1, f.sex = 1; }, {1, 5, 9}},
      {"nothing matches", [](HorseFilter& f) { f.stable = 3, f.sex = 2; }, {}},
  };
  for (const Case& c : cases) {
    // The reset comes first in every case so that criteria from the previous case do not stay in
    // the filter.
    server().ResetHorseFilter();
    c.set(server().horseFilter);
    // The criteria are only written to the struct by the lambda; the selection changes when
    // FilterHorses applies them.
    server().FilterHorses();
    EXPECT_EQ(Selected(WorkingSubset::SubsetChevaux), c.selected) << c.what;
  }
  // The reset values.
  server().horseFilter.sex = 1;
  // Setting sex to 1 first shows that the reset overwrites a changed field back to 3.
  server().ResetHorseFilter();
  const HorseFilter& f = server().horseFilter;
  EXPECT_EQ(f.raceLevel, ZDServer::kNoCondition);
  EXPECT_EQ(f.sex, 3);
  EXPECT_EQ(f.boarding, 0);
  EXPECT_EQ(f.saleType, 4);
  EXPECT_EQ(f.ghost, 0);
  EXPECT_EQ(f.ownedOnly, 1);
  EXPECT_EQ(f.scoredOnly, 0);
}

TEST_F(WorkingSubsetsTest, CalendarFilter) {
  // kNoCondition in any argument leaves that criterion out, so the first case selects all six
  // calendar rows.
  constexpr int32_t any = ZDServer::kNoCondition;
  struct Case {
    int32_t type, week, breed, group, meeting;
    Keys selected;
  };
  // All given criteria must hold together: type 2 alone gives {1, 2, 3, 4, 6}, breed 1 gives {1,
  // 2, 6} and group 3 gives {4, 6}, so the combined case leaves only 6; week 0, unlike
  // kNoCondition, is a real value that no row has.
  const Case cases[] = {
      {any, any, any, any, any, {1, 2, 3, 4, 5, 6}},
      {2, any, any, any, any, {1, 2, 3, 4, 6}},
      {1, any, any, any, any, {5}},
      {any, 3, any, any, any, {1, 2, 3}},
      // The breed is the category's, through "fkIDCategorie".
      {any, any, 2, any, any, {3, 4}},
      {any, any, 1, any, any, {1, 2, 6}},
      {any, any, any, 3, any, {4, 6}},
      {any, any, any, any, 1, {1, 2}},
      {2, 5, 1, 3, 3, {6}},
      {any, 0, any, any, any, {}},
  };
  for (const Case& c : cases) {
    server().FilterCalendar(c.type, c.week, c.breed, c.group, c.meeting);
    EXPECT_EQ(Selected(WorkingSubset::SubsetPlanningAnnee), c.selected)
        << c.type << " " << c.week << " " << c.breed << " " << c.group << " " << c.meeting;
  }
}

TEST_F(WorkingSubsetsTest, NamePartsFilter) {
  struct Case {
    int32_t sex, language, component;
    Keys selected;
  };
  // The sex argument is turned into an excluded sex as (sex + 1) % 2: 0 excludes the parts of sex
  // 1, 1 excludes those of sex 0, and -2 gives -1, which excludes none and so selects the most
  // rows.
  const Case cases[] = {
      {0, 2, 0, {1, 3, 6}},  // no part of sex 1; every language
      {1, 2, 0, {2, 3, 5}},  // no part of sex 0
      {0, 0, 1, {4, 7}},
      {1, 1, 0, {3, 5}},
      {-1, 2, 0, {2, 3, 5}},  // (-1 + 1) % 2 = 0
      {-2, 2, 0, {1, 2, 3, 5, 6}},  // (-2 + 1) % 2 = -1: no part has that sex
      {INT_MAX, 2, 0, {2, 3, 5}},  // INT_MAX + 1 is even, without overflow
      {0, 2, 7, {}},
  };
  for (const Case& c : cases) {
    server().FilterNameParts(c.sex, c.language, c.component);
    EXPECT_EQ(Selected(WorkingSubset::SubsetGenNomChevaux), c.selected)
        << c.sex << " " << c.language << " " << c.component;
  }
}

TEST_F(WorkingSubsetsTest, JockeyCommentFilter) {
  struct Case {
    int32_t place1, place2, place3, result;
    Keys selected;
  };
  // A first place of 4 or 1 with result 1 both give {1, 2}, and adding second place 2 narrows the
  // selection to {2}; result 3 matches no comment.
  const Case cases[] = {
      {4, 4, 4, 1, {1, 2}}, {1, 4, 4, 1, {1, 2}}, {1, 2, 4, 1, {2}},
      {4, 3, 3, 2, {3, 4}}, {2, 4, 4, 2, {4}},    {4, 4, 4, 3, {}},
  };
  for (const Case& c : cases) {
    server().FilterJockeyComments(c.place1, c.place2, c.place3, c.result);
    EXPECT_EQ(Selected(WorkingSubset::SubsetCommentaireJockey), c.selected)
        << c.place1 << " " << c.place2 << " " << c.place3 << " " << c.result;
  }
}

TEST_F(WorkingSubsetsTest, FreeJockeysKeepTheEarlierSelectionUnlessReset) {
  // With 1 the free jockeys are selected again from the current data, here jockeys 2 and 3.
  server().FilterFreeJockeys(1);
  EXPECT_EQ(Selected(WorkingSubset::SubsetJockeyInsc), (Keys{2, 3}));
  // Jockey 2 is no longer free.
  ASSERT_TRUE(server().Col(GameColumn::Jockeys_bLibre).SetInt(2, 1, 0));
  // With 0 the earlier selection is kept as it was, so jockey 2 stays selected even though its
  // data changed.
  server().FilterFreeJockeys(0);
  EXPECT_EQ(Selected(WorkingSubset::SubsetJockeyInsc), (Keys{2, 3}));
  // Calling with 1 again rebuilds the selection from the changed data and drops jockey 2.
  server().FilterFreeJockeys(1);
  EXPECT_EQ(Selected(WorkingSubset::SubsetJockeyInsc), (Keys{3}));
}

TEST_F(WorkingSubsetsTest, FreeHorseNamesFilter) {
  struct Case {
    int32_t age, breed, sex;
    Keys selected;
  };
  // Age, breed and sex all have to match: {2, 1, 1} gives {1, 3}, while changing only the sex to 2
  // selects nothing.
  const Case cases[] = {
      {2, 1, 1, {1, 3}}, {2, 1, 2, {}}, {3, 2, 2, {4}}, {2, 2, 1, {5}},
  };
  for (const Case& c : cases) {
    server().FilterFreeHorseNames(c.age, c.breed, c.sex);
    EXPECT_EQ(Selected(WorkingSubset::SubsetChevauxNoms), c.selected) << c.age << " " << c.breed << " " << c.sex;
  }
}

// An accessor bound on a working subset does not find a row that the
// subset's filter leaves out; one on the same column of the game database
// does.
TEST_F(WorkingSubsetsTest, SubsetAccessorsSeeOnlyTheFilteredRows) {
  // This accessor is bound on the game database itself rather than on a working subset, so the
  // later filters do not affect it.
  Join onDatabase(rig_->databases.GetDatabase(db_), "Planning.fkIDCheval");
  server().FilterPlanning(2);
  Join& planning = server().Col(GameColumn::Planning_fkIDCheval);
  // Planning key 2 matches a single row, and its horse key is 2.
  EXPECT_EQ(planning.GetNumRows(), 1);
  EXPECT_EQ(planning.GetInt(0, 0), 2);
  // The subset accessor does not find the value 1, which is in a row outside the filter, while the
  // database accessor finds it at index 1 among its six rows.
  EXPECT_EQ(planning.FindIndexFromIntData(1, 1), -1);
  EXPECT_EQ(onDatabase.FindIndexFromIntData(1, 1), 1);
  EXPECT_EQ(onDatabase.GetNumRows(), 6);

  Join horseNames(rig_->databases.GetDatabase(db_), "Chevaux.Nom");
  server().ResetHorseFilter();
  server().FilterHorses();
  Join& names = server().Col(GameColumn::Chevaux_Nom);
  // These three horse rows are outside the reset filter, so the subset accessor returns -1 for
  // them, while the database accessor finds each at a positive index.
  for (const char* hidden : {"Sans Maitre", "Fantome", "Perle Noire"}) {
    EXPECT_EQ(names.FindIndexFromStringData(hidden, 1), -1) << hidden;
    EXPECT_GT(horseNames.FindIndexFromStringData(hidden, 1), 0) << hidden;
  }
  EXPECT_EQ(names.FindIndexFromStringData("Eclair du Lac", 1), 1);

  // The entries of one race, read through a foreign key of the entry.
  server().FilterEntries(2);
  // The renown is read from the Jockeys row that each entry's fkIDJockey points to, so the
  // subset's three entries give three values, in the entries' row order.
  Join& jockeyRenown = server().Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey_Jockeys_Renom);
  ASSERT_EQ(jockeyRenown.GetNumRows(), 3);
  EXPECT_EQ(jockeyRenown.GetFloat(0, 0), 70.0f);
  EXPECT_EQ(jockeyRenown.GetFloat(1, 0), 55.0f);
}

}  // namespace
