// The activity choice of the programmes, and the weekly training of the
// player's delegated horses: tapering, rest and return-to-form weeks, the
// head trainer's weights and the lads.
#include <set>

#include "game/Generators.h"
#include "game/HorseTraining.h"
#include "platform/CrtRandom.h"
#include "tests/game/HorseFixture.h"

namespace {

class HorseTrainingTest : public HorseFixture {
protected:
  // A horse of the player's stable (stable 1) with healthy defaults.
  void AddPlayerHorse(int32_t key, Cells cells = {}) {
    AddHorse(key, 1, {{"Age", 4}, {"Forme", 80}, {"Blessure", 10}, {"Resistance", 50}});
    Set("Chevaux", key, cells);
  }
};

TEST_F(HorseTrainingTest, StrengthsAndWeaknessesFollowTheScores) {
  const struct {
    const char* name;
    double knowledge, behaviour, technique, power, endurance, acceleration;
    int32_t bestMental, bestPhysical, worstMental, worstPhysical;
  } cases[] = {
      // Age 4: knowledge (K - 4) x 100/9, behaviour B - 16, technique T - 20.
      // K 6: 22.2; B 30: 14; T 40: 20.
      {"knowledge ahead", 6, 30, 40, 60, 50, 40, 1, 14, 17, 16},
      // K 4: 0; B 50: 34; T 30: 10.
      {"behaviour ahead", 4, 50, 30, 40, 70, 55, 17, 15, 1, 14},
      // Equal scores (K 4: 0, B 16: 0, T 20: 0; equal physical values): the
      // first listed wins both ways.
      {"ties keep the first", 4, 16, 20, 50, 50, 50, 1, 14, 1, 14},
      // From knowledge 9 the knowledge score takes no part: B 20: 4, T 30: 10.
      {"full knowledge", 9, 20, 30, 45, 45, 60, 18, 16, 17, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    AddHorse(1, 3,
             {{"Age", 4}, {"Connaissance", c.knowledge}, {"Comportement", c.behaviour}, {"Technique", c.technique},
              {"PuissanceCarac", c.power}, {"Endurance", c.endurance}, {"Acceleration", c.acceleration}});
    std::set<bool> groups;
    // Seeds far apart: the first draws of close seeds are close too.
    for (uint32_t seed = 1237; seed <= 12 * 1237; seed += 1237) {
      platform::CrtRandom probe(seed);
      const bool mental = static_cast<float>(probe.Next()) / 32767.0f < 0.5f;
      groups.insert(mental);
      platform::CrtSrand(seed);
      EXPECT_EQ(ChooseTraining(server(), 1, kProgrammeStrengths), mental ? c.bestMental : c.bestPhysical) << seed;
      platform::CrtSrand(seed);
      EXPECT_EQ(ChooseTraining(server(), 1, kProgrammeWeaknesses), mental ? c.worstMental : c.worstPhysical) << seed;
    }
    EXPECT_EQ(groups.size(), 2u);
  }
}

TEST_F(HorseTrainingTest, RandomProgrammeAndUnknownProgrammes) {
  AddHorse(1, 3, {{"Age", 3}, {"Connaissance", 9}});
  AddHorse(2, 3, {{"Age", 3}, {"Connaissance", 8}});
  std::set<int32_t> full, learning;
  for (int32_t i = 0; i < 300; ++i) {
    full.insert(ChooseTraining(server(), 1, kProgrammeRandom));
    learning.insert(ChooseTraining(server(), 2, kProgrammeRandom));
  }
  EXPECT_EQ(full, (std::set<int32_t>{14, 15, 16, 17, 18}));
  EXPECT_EQ(learning, (std::set<int32_t>{1, 14, 15, 16, 17, 18}));

  // The draw picks from (1, 17, 18, 14, 15, 16); at knowledge 9 a first draw
  // of 0 is replaced by a second from 1 to 5.
  for (uint32_t seed = 1001; seed <= 40 * 1001; seed += 1001) {
    platform::CrtRandom probe(seed);
    const int32_t r = probe.Next() % 6;
    const int32_t order[6] = {1, 17, 18, 14, 15, 16};
    platform::CrtSrand(seed);
    EXPECT_EQ(ChooseTraining(server(), 2, kProgrammeRandom), order[r]);
    platform::CrtSrand(seed);
    EXPECT_EQ(ChooseTraining(server(), 1, kProgrammeRandom), order[r == 0 ? 1 + probe.Next() % 5 : r]);
  }

  for (int32_t programme : {0, 4, -1}) {
    platform::CrtSrand(7);
    EXPECT_EQ(ChooseTraining(server(), 1, programme), 0);
    EXPECT_EQ(platform::CrtRand(), platform::CrtRandom(7).Next()) << "no draw";
  }
}

TEST_F(HorseTrainingTest, SafetyRulesBeforeTheProgramme) {
  // Week 10, offset 5. The safety rules come before the programme.
  const struct {
    const char* name;
    Cells horse;
    Cells settings;
    int32_t raceWeek, taper;  // race entry (week -1: none)
    int32_t activity, recoverInjury, recoverForm;
  } cases[] = {
      {"tapers two weeks before a race", {}, {}, 12, 2, 12, 0, 0},
      {"race beyond the taper", {}, {}, 13, 2, -1, 0, 0},
      // Week 9 is next year's: 61 weeks, beyond 10 + 50.
      {"race of next year counts 52 weeks on", {}, {}, 9, 50, -1, 0, 0},
      {"race of next year within the taper", {}, {}, 9, 51, 12, 0, 0},
      {"injury load above 0.9 of resistance", {{"Blessure", 50}, {"Resistance", 40}}, {}, -1, 0, 11, 1, 0},
      {"injury load below 0.9 of resistance", {{"Blessure", 35}, {"Resistance", 40}}, {}, -1, 0, -1, 0, 0},
      {"still recovering", {{"Blessure", 5}}, {{"bRecoverBlessure", 1}}, -1, 0, 11, 1, 0},
      {"recovered below 2", {{"Blessure", 1.5}}, {{"bRecoverBlessure", 1}}, -1, 0, -1, 0, 0},
      {"recovered, then worn", {{"Blessure", 1.5}, {"Forme", 70}}, {{"bRecoverBlessure", 1}}, -1, 0, 12, 0, 1},
      {"form below 75", {{"Forme", 70}}, {}, -1, 0, 12, 0, 1},
      {"form back to 90 is not enough", {{"Forme", 90}}, {{"bRecoverForme", 1}}, -1, 0, 12, 0, 1},
      {"form above 90", {{"Forme", 91}}, {{"bRecoverForme", 1}}, -1, 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    Empty("Agenda");
    // Weaknesses: knowledge (-44) or the endurance canter (10 below 20).
    AddPlayerHorse(1, {{"Endurance", 10}, {"PuissanceCarac", 20}, {"Acceleration", 20}, {"Connaissance", 0}});
    Set("Chevaux", 1, c.horse);
    AddPlanning(1, 11, {{"TypeEntraineur", 1}, {"TrainCentre_Type", 3}});
    Set("Planning", PlanningKey(1, 0), c.settings);
    if (c.raceWeek >= 0) AddRaceEntry(1, 1, c.raceWeek, c.taper);
    UpdateHorseTraining(server());
    if (c.activity >= 0)
      EXPECT_EQ(Activity(1, 5), c.activity);
    else
      EXPECT_TRUE(Activity(1, 5) == 15 || Activity(1, 5) == 1) << Activity(1, 5);
    EXPECT_EQ(Settings(1, "bRecoverBlessure"), c.recoverInjury);
    EXPECT_EQ(Settings(1, "bRecoverForme"), c.recoverForm);
    EXPECT_EQ(Activity(1, 4), 11) << "other weeks untouched";
  }
}

TEST_F(HorseTrainingTest, HorsesLeftAlone) {
  const struct {
    const char* name;
    int32_t activity, trainer, lad;
  } cases[] = {
      {"racing week", 10, 2, 0}, {"ill", 19, 1, 0}, {"injured", 20, 2, 0},
      {"pregnant", 21, 2, 0},    {"planned by hand", 13, 3, 4}, {"no trainer", 13, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    AddPlayerHorse(1, {{"Forme", 50}});  // would need return-to-form weeks
    AddPlanning(1, c.activity, {{"TypeEntraineur", c.trainer}, {"fkIDLad", 4}});
    UpdateHorseTraining(server());
    EXPECT_EQ(Activity(1, 5), c.activity);
    EXPECT_EQ(Settings(1, "fkIDLad"), c.lad);
  }
  // Boarded horses and other stables' horses are not the player's to train.
  Empty("Chevaux");
  Empty("Planning");
  AddPlayerHorse(1, {{"Forme", 50}, {"bEnPension", 3}});
  AddHorse(2, 2, {{"Age", 4}, {"Forme", 50}, {"Resistance", 50}});
  AddPlanning(1, 13, {{"TypeEntraineur", 1}});
  AddPlanning(2, 13, {{"TypeEntraineur", 1}});
  UpdateHorseTraining(server());
  EXPECT_EQ(Activity(1, 5), 13);
  EXPECT_EQ(Activity(2, 5), 13);
}

TEST_F(HorseTrainingTest, HeadTrainerWeights) {
  // Lad 21 is the best in endurance canters, 22 in technique, 23 at rest.
  AddStaffMember(20, 2, "Chef", {{"OrganisationDeBase", 3}});
  AddStaffMember(21, 1, "Lad A", {{"Organisation", 3}}, {10, 10, 10, 10, 90, 10, 10, 10});
  AddStaffMember(22, 1, "Lad B", {{"Organisation", 3}}, {10, 10, 10, 10, 10, 10, 10, 90});
  AddStaffMember(23, 1, "Lad C", {{"Organisation", 3}}, {90, 10, 10, 10, 10, 10, 10, 10});
  const struct {
    const char* name;
    int32_t weights[6];  // endurance, speed, acceleration, knowledge, technique, behaviour
    int32_t activity, lad;
  } cases[] = {
      {"technique only", {0, 0, 0, 0, 5, 0}, 18, 22},
      {"endurance only", {7, 0, 0, 0, 0, 0}, 15, 21},
      {"knowledge asks a lad good at rest", {0, 0, 0, 3, 0, 0}, 1, 23},
      // All weights 0: the week keeps its activity, the lad is sought for
      // endurance canters.
      {"all weights 0", {0, 0, 0, 0, 0, 0}, 13, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    AddPlayerHorse(1);
    AddPlanning(1, 13,
                {{"TypeEntraineur", 2}, {"TrainEntraineur_Endurance", c.weights[0]},
                 {"TrainEntraineur_Vitesse", c.weights[1]}, {"TrainEntraineur_Acceleration", c.weights[2]},
                 {"TrainEntraineur_Connaissance", c.weights[3]}, {"TrainEntraineur_Technique", c.weights[4]},
                 {"TrainEntraineur_Comportement", c.weights[5]}});
    UpdateHorseTraining(server());
    EXPECT_EQ(Activity(1, 5), c.activity);
    EXPECT_EQ(Settings(1, "fkIDLad"), c.lad);
  }

  // Weights 1, 2, 3, 0, 0, 0: the draw modulo 6 falls in [0, 1) endurance,
  // [1, 3) speed, [3, 6) acceleration.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Set("Planning", PlanningKey(1, 0),
        {{"TrainEntraineur_Endurance", 1}, {"TrainEntraineur_Vitesse", 2}, {"TrainEntraineur_Acceleration", 3},
         {"TrainEntraineur_Connaissance", 0}, {"TrainEntraineur_Technique", 0}, {"TrainEntraineur_Comportement", 0}});
    const int32_t k = platform::CrtRandom(seed).Next() % 6;
    platform::CrtSrand(seed);
    UpdateHorseTraining(server());
    EXPECT_EQ(Activity(1, 5), k < 1 ? 15 : k < 3 ? 14 : 16) << seed;
  }
}

TEST_F(HorseTrainingTest, LadsByTheHeadTrainersOrganisation) {
  // Endurance skills: Bruno 40, Alain 80, Claude 60; salaries 300, 100, 200.
  const struct {
    const char* name;
    float organisation;
    int32_t first, second;  // lads of the best and second earner
  } cases[] = {
      {"by skill", 3, 31, 32},
      {"by salary", 2, 30, 32},
      {"by name", 1, 31, 30},
      {"no head trainer: by name", 0, 31, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    Empty("Personnel_Int");
    if (c.organisation != 0) AddStaffMember(20, 2, "Chef", {{"OrganisationDeBase", c.organisation}});
    AddStaffMember(30, 1, "Bruno", {{"Organisation", 1}, {"Salaire", 300}}, {0, 0, 0, 0, 40});
    AddStaffMember(31, 1, "Alain", {{"Organisation", 1}, {"Salaire", 100}}, {0, 0, 0, 0, 80});
    AddStaffMember(32, 1, "Claude", {{"Organisation", 1}, {"Salaire", 200}}, {0, 0, 0, 0, 60});
    // Each lad works one horse; the best earner of the year chooses first.
    for (int32_t horse : {1, 2}) {
      AddPlayerHorse(horse, {{"GainsAnnee", horse == 2 ? 9000 : 100}});
      AddPlanning(horse, 13, {{"TypeEntraineur", 2}, {"TrainEntraineur_Endurance", 1}});
    }
    UpdateHorseTraining(server());
    EXPECT_EQ(Settings(2, "fkIDLad"), c.first);
    EXPECT_EQ(Settings(1, "fkIDLad"), c.second);
  }

  // Rest and return-to-form weeks always take the most skilled free lad
  // (rest skill: Bruno 70; return to form: Claude 70), and a lad without free
  // time is passed over.
  Empty("Chevaux");
  Empty("Planning");
  Empty("Personnel_Int");
  AddStaffMember(20, 2, "Chef", {{"OrganisationDeBase", 2}});
  AddStaffMember(30, 1, "Bruno", {{"Organisation", 1}}, {70, 10});
  AddStaffMember(31, 1, "Alain", {{"Organisation", 0.5}}, {90, 90});
  AddStaffMember(32, 1, "Claude", {{"Organisation", 1}}, {10, 70});
  AddPlayerHorse(1, {{"Blessure", 60}, {"GainsAnnee", 5}});
  AddPlayerHorse(2, {{"Forme", 60}, {"GainsAnnee", 1}});
  AddPlanning(1, 13, {{"TypeEntraineur", 2}});
  AddPlanning(2, 13, {{"TypeEntraineur", 2}});
  UpdateHorseTraining(server());
  EXPECT_EQ(Activity(1, 5), 11);
  EXPECT_EQ(Settings(1, "fkIDLad"), 30);
  EXPECT_EQ(Activity(2, 5), 12);
  EXPECT_EQ(Settings(2, "fkIDLad"), 32);
  EXPECT_FLOAT_EQ(Float("Personnel_Int", 30, "OccupationDispo"), 0.0f);
  EXPECT_FLOAT_EQ(Float("Personnel_Int", 32, "OccupationDispo"), 0.0f);

  // With every lad busy the horse has none.
  Set("Personnel_Int", 32, {{"Organisation", 0}});
  Set("Personnel_Int", 30, {{"Organisation", 0}});
  UpdateHorseTraining(server());
  EXPECT_EQ(Settings(1, "fkIDLad"), 0);
  EXPECT_EQ(Settings(2, "fkIDLad"), 0);
}

TEST_F(HorseTrainingTest, NewPlanningGetsItsWeekChosen) {
  // A horse bought by the player gets 70 weeks at rest and, at once, this
  // week's activity from the training centre's random programme.
  AddHorse(1, 1, {{"Age", 3}, {"Forme", 80}, {"Blessure", 5}, {"Resistance", 50}});
  Set("GameInfo", 1, {{"OffsetPlanning", 0}});
  InitHorsePlanning(server(), 1);
  std::vector<int32_t> keys;
  Table& planning = table("Planning");
  for (int32_t r = 0; r < planning.GetNumRows(); ++r)
    if (!planning.IsRowDeleted(r)) keys.push_back(planning.RowToKey(r));
  ASSERT_EQ(keys.size(), 70u);
  const int32_t first = Int("Planning", keys[0], "Activite");
  EXPECT_TRUE(first == 1 || (first >= 14 && first <= 18)) << first;
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(Int("Planning", keys[i], "Activite"), 11);
}

}  // namespace
