#pragma once
// What the training and weekly-condition tests share: the stable fixture with
// the horses' plannings, the lads, the race entries and the care staff made
// by hand.
#include <string>
#include <vector>

#include "tests/game/StableFixture.h"

class HorseFixture : public StableFixture {
protected:
  static constexpr int32_t kWeeks = 70;

  void SetUp() override {
    StableFixture::SetUp();
    EmptyStable();
    for (const char* name : {"Personnel_Ext", "Connaissance", "ScoreAlimentation"}) Empty(name);
    Set("GameInfo", 1, {{"CurrentWeek", 10}, {"OffsetPlanning", 5}, {"eManagementType", 1}});
  }

  // The planning key of week i of the horse (keys horse x 100 + i).
  static int32_t PlanningKey(int32_t horse, int32_t week) { return horse * 100 + week; }

  // 70 planning weeks of the horse at that activity, with the settings given
  // in the first one.
  void AddPlanning(int32_t horse, int32_t activity, Cells settings = {}) {
    for (int32_t i = 0; i < kWeeks; ++i)
      Add("Planning", PlanningKey(horse, i), {{"fkIDCheval", horse}, {"Activite", activity}});
    Set("Planning", PlanningKey(horse, 0), settings);
  }
  int32_t Activity(int32_t horse, int32_t week) { return Int("Planning", PlanningKey(horse, week), "Activite"); }
  int32_t Settings(int32_t horse, const char* column) { return Int("Planning", PlanningKey(horse, 0), column); }

  // A staff member of the human player named name; a lad's eight innate
  // skills (rest, return to form, maintenance, speed, endurance and
  // acceleration canters, behaviour, technique) become his skills at a
  // morale of 50.
  void AddStaffMember(int32_t key, int32_t type, const char* name, Cells cells = {},
                      std::vector<float> skills = {}) {
    Add("Personnel_Int", key, {{"fkIDJoueur", 1}, {"Type", type}, {"MoralDeBase", 50}, {"Moral", 50}});
    Set("Personnel_Int", key, cells);
    ASSERT_TRUE(db().SetStringData("Personnel_Int.Nom", ROW_KEY, key, name));
    skills.resize(8, 0.0f);
    ASSERT_TRUE(db().SetListSizeData("Personnel_Int.TrainingInit_flist", ROW_KEY, key, 8));
    for (int32_t k = 0; k < 8; ++k)
      ASSERT_TRUE(db().SetListFloatData("Personnel_Int.TrainingInit_flist", ROW_KEY, key, k, skills[k]));
  }

  // A race entry of the horse in a new race of that week.
  void AddRaceEntry(int32_t key, int32_t horse, int32_t week, int32_t taperWeeks = 0) {
    if (table("Planning_Annee").KeyToRow(100 + key) < 0) Add("Planning_Annee", 100 + key);
    Set("Planning_Annee", 100 + key, {{"eEvenementType", 2}, {"Semaine", week}});
    Add("Agenda", key,
        {{"eEvenementType", 2}, {"fkIDCheval", horse}, {"fkIDPlanningAnnee", 100 + key},
         {"Train_SemainesRepos", taperWeeks}});
  }
  bool AgendaRowLive(int32_t key) {
    Table& t = table("Agenda");
    const int32_t row = t.KeyToRow(key);
    return row >= 0 && !t.IsRowDeleted(row);
  }
};
