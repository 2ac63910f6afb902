// Staff morale by mode, a lad's skills, the morale manager, the week's
// occupation and capacity, and new staff members.
#include <cmath>

#include "game/StaffManagement.h"
#include "platform/CrtRandom.h"
#include "tests/game/StableFixture.h"

namespace {

class StaffManagementTest : public StableFixture {
 protected:
  void SetUp() override {
    StableFixture::SetUp();
    EmptyStable();
    Set("GameInfo", 1, {{"eManagementType", 1}, {"OffsetPlanning", 0}});
  }
  // A staff member of player 1.
  void AddStaff(int32_t key, int32_t type, Cells cells) {
    Add("Personnel_Int", key, {{"fkIDJoueur", 1}, {"Type", type}});
    Set("Personnel_Int", key, cells);
    ASSERT_TRUE(db().SetStringData("Personnel_Int.Nom", ROW_KEY, key, ("S" + std::to_string(key)).c_str()));
  }
  float Staff(int32_t key, const char* column) { return Float("Personnel_Int", key, column); }
};

TEST_F(StaffManagementTest, WeeklyMoraleOfOneMember) {
  const struct {
    const char* name;
    float base, stability;
    int32_t style;
    bool managed;
    float newBase, moral;
    std::vector<std::string> infos;
  } cases[] = {
      // (1 + 0.5) x 20 / 50 + 0.5 = 1.1 a week with the game's style.
      {"matching style", 50, 50, 1, false, 51.1f, 51.1f, {}},
      {"other style", 50, 50, 2, false, 49.5f, 49.5f, {}},  // 50 - 0.75 / 1.5
      {"ceiling", 99, 50, 1, false, 99, 99, {"139:1:S1"}},
      {"managed by the owner", 50, 50, 1, true, 51.1f, 61.1f, {}},
      // A base below 1 in the data is lifted as if it were 1.
      {"base below one", 0.5f, 0, 1, false, 21, 21, {}},
      {"high morale", 95, 50, 2, false, 94.05f, 94.05f, {"139:1:S1"}},
      {"low morale", 10, 50, 2, false, 9.9f, 9.9f, {"140:1:S1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Personnel_Int");
    Empty("Informations");
    AddStaff(1, 2,
             {{"MoralDeBase", c.base},
              {"Stabilite", c.stability},
              {"eManagementType", c.style},
              {"Moral", 33},
              {"Moral_Bonus", 7},
              {"OrganisationDeBase", 1}});
    Set("Planning_Proprio", 1, {{"fkIDCheval_Manage2", c.managed ? 1 : 0}});
    Ecurie_UpdateOccupationEtMoralPersonnel(server(), 3, 0);
    EXPECT_NEAR(Staff(1, "MoralDeBase"), c.newBase, 1e-4);
    EXPECT_NEAR(Staff(1, "Moral"), c.moral, 1e-4);
    EXPECT_FLOAT_EQ(Staff(1, "Moral_Bonus"), c.managed ? 10.0f : 0.0f);
    EXPECT_FLOAT_EQ(Staff(1, "Moral_Precedent"), 33.0f);
    EXPECT_EQ(Informations(), c.infos);
  }
}

TEST_F(StaffManagementTest, MoraleSpreadsFromEarlierMembers) {
  // Member 1's base falls to 4.95 first; member 2 then loses 4.95 x 40 x 0.002.
  AddStaff(1, 2, {{"MoralDeBase", 5}, {"Stabilite", 50}, {"eManagementType", 2}});
  AddStaff(2, 2, {{"MoralDeBase", 50}, {"Stabilite", 40}, {"eManagementType", 1}});
  // A happy member lifts the ones after him by up to 5.
  AddStaff(3, 2, {{"MoralDeBase", 95}, {"Stabilite", 0}, {"eManagementType", 2}});
  AddStaff(4, 2, {{"MoralDeBase", 50}, {"Stabilite", 0}, {"eManagementType", 2}});
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 3, 0);
  EXPECT_FLOAT_EQ(Staff(1, "Moral_Bonus"), 0.0f);
  EXPECT_NEAR(Staff(2, "Moral_Bonus"), -0.396f, 1e-5);
  EXPECT_NEAR(Staff(2, "Moral"), 51.06f - 0.396f, 1e-4);
  // Member 4 is lifted by member 3 and loses to member 1's 4.95 times his
  // stability 0.
  EXPECT_GE(Staff(4, "Moral_Bonus"), 0.0f);
  EXPECT_LE(Staff(4, "Moral_Bonus"), 5.0f);
}

TEST_F(StaffManagementTest, HiringDismissalAndOccupationModes) {
  AddStaff(1, 2, {{"MoralDeBase", 50}, {"Stabilite", 50}, {"Moral_Bonus", 2}});
  AddStaff(2, 2, {{"MoralDeBase", 3}, {"Stabilite", 90}, {"Moral_Bonus", 2}});
  AddStaff(3, 2, {{"MoralDeBase", 98}, {"Stabilite", 10}, {"Moral_Bonus", 2}});
  Add("Personnel_Int", 9, {{"fkIDJoueur", 2}, {"MoralDeBase", 50}, {"Stabilite", 50}, {"Moral", 60}});

  // Occupation only: the bases stay; the morale is base + bonus, at most 99.
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 4, 0);
  EXPECT_FLOAT_EQ(Staff(1, "MoralDeBase"), 50.0f);
  EXPECT_FLOAT_EQ(Staff(1, "Moral"), 52.0f);
  EXPECT_FLOAT_EQ(Staff(3, "Moral"), 99.0f);

  // A dismissal of someone with morale 60: each base falls by stability x 60
  // x 0.002 (another player's staff member can be the one who leaves).
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 1, 9);
  EXPECT_FLOAT_EQ(Staff(1, "MoralDeBase"), 44.0f);
  EXPECT_FLOAT_EQ(Staff(2, "MoralDeBase"), 1.0f);
  EXPECT_NEAR(Staff(3, "MoralDeBase"), 96.8f, 1e-4);
  EXPECT_FLOAT_EQ(Staff(9, "MoralDeBase"), 50.0f);
  EXPECT_TRUE(Informations().empty());

  // A hiring lifts every base by up to 5.
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 2, 0);
  EXPECT_GE(Staff(1, "MoralDeBase"), 44.0f);
  EXPECT_LE(Staff(1, "MoralDeBase"), 49.0f);
  EXPECT_LE(Staff(3, "MoralDeBase"), 99.0f);
  EXPECT_FLOAT_EQ(Staff(9, "MoralDeBase"), 50.0f);
}

TEST_F(StaffManagementTest, LadSkillsFollowTheMorale) {
  const std::vector<float> innate = {10, 20, 30, 40, 50, 60, 70, 80};
  AddStaff(1, 1, {{"MoralDeBase", 60}, {"Moral_Bonus", 10}});
  AddStaff(2, 1, {{"MoralDeBase", 99}, {"Moral_Bonus", 50}});
  AddStaff(3, 3, {{"MoralDeBase", 60}, {"Moral_Bonus", 10}, {"Training_Repos", 5}});
  for (int32_t key : {1, 2, 3}) {
    db().SetListSizeData("Personnel_Int.TrainingInit_flist", ROW_KEY, key, 8);
    for (int32_t k = 0; k < 8; ++k)
      db().SetListFloatData("Personnel_Int.TrainingInit_flist", ROW_KEY, key, k, innate[k]);
  }
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 4, 0);
  const char* skills[8] = {"Training_Repos",         "Training_RemiseEnForme",   "Training_CanterEntretien",
                           "Training_CanterVitesse", "Training_CanterEndurance", "Training_CanterAccel",
                           "Training_Comportement",  "Training_Technique"};
  for (int32_t k = 0; k < 8; ++k) {
    // Morale 70: each skill is its innate value + 10.
    EXPECT_EQ(Int("Personnel_Int", 1, skills[k]), static_cast<int32_t>(innate[k]) + 10) << skills[k];
    // Base + bonus 149 (the morale itself stops at 99): + 49.5, at most 99.
    EXPECT_EQ(Int("Personnel_Int", 2, skills[k]), std::min(99, static_cast<int32_t>(innate[k] + 49.5f))) << skills[k];
  }
  EXPECT_EQ(Int("Personnel_Int", 3, "Training_Repos"), 5);  // not a lad
}

TEST_F(StaffManagementTest, MoraleManagerLiftsTheTwoLowest) {
  // Stability 0 and another style: each base loses 1.5% a week and nobody's
  // morale spreads.
  AddStaff(1, 2, {{"MoralDeBase", 10}, {"Stabilite", 0}, {"eManagementType", 2}});
  AddStaff(2, 2, {{"MoralDeBase", 20}, {"Stabilite", 0}, {"eManagementType", 2}});
  AddStaff(3, 2, {{"MoralDeBase", 30}, {"Stabilite", 0}, {"eManagementType", 2}});
  AddStaff(4, 5, {{"MoralDeBase", 60}, {"Stabilite", 0}, {"eManagementType", 2}, {"OrganisationDeBase", 2}});
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 3, 0);
  EXPECT_NEAR(Staff(1, "Moral"), 9.85f + 6.0f, 1e-4);
  EXPECT_NEAR(Staff(2, "Moral"), 19.7f + 6.0f, 1e-4);
  EXPECT_NEAR(Staff(3, "Moral"), 29.55f, 1e-4);
  EXPECT_NEAR(Staff(4, "Moral"), 59.1f, 1e-4);
  // Low morale before the lift, then the ones still below 25 after it, lowest
  // first.
  EXPECT_EQ(Informations(), (std::vector<std::string>{"140:1:S1", "140:1:S2", "141:1:S1"}));

  // Occupation only: the lift again, without messages.
  Empty("Informations");
  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 4, 0);
  EXPECT_NEAR(Staff(1, "Moral"), 15.85f, 1e-4);
  EXPECT_TRUE(Informations().empty());
}

TEST_F(StaffManagementTest, OccupationAndCapacity) {
  Set("GameInfo", 1, {{"OffsetPlanning", 2}});
  Set("Joueurs", 1, {{"Budget_EntretienBat", 1000}});
  Add("Batiments_DB", 1, {{"Type", 4}, {"BonusEntretien", 0.5}});
  Add("Batiments", 1, {{"fkIDBatiment", 1}});  // upkeep factor 1.5
  AddStaff(1, 3, {{"OrganisationDeBase", 4}, {"MoralDeBase", 50}});
  AddStaff(2, 3, {{"OrganisationDeBase", 4}, {"MoralDeBase", 30}});
  AddStaff(3, 4, {{"OrganisationDeBase", 300}, {"MoralDeBase", 50}});
  AddStaff(4, 4, {{"OrganisationDeBase", 300}, {"MoralDeBase", 70}});
  AddStaff(5, 1, {{"Organisation", 5}, {"MoralDeBase", 50}, {"Occupation", 9}});
  AddStaff(6, 1, {{"Organisation", 3}, {"MoralDeBase", 50}});
  AddStaff(7, 2, {{"OrganisationDeBase", 2}, {"MoralDeBase", 50}, {"Occupation", 9}});
  AddStaff(8, 6, {{"OrganisationDeBase", 2}, {"MoralDeBase", 50}});
  for (int32_t key = 9; key <= 12; ++key) AddStaff(key, 1, {{"Organisation", 1}, {"MoralDeBase", 50}});
  Add("Personnel_Int", 20, {{"fkIDJoueur", 2}, {"Type", 3}});

  // Horses with their planning rows 0 to 2 (row 2 is this week).
  const struct {
    int32_t horse, stableKey, boarded, trainer, lad, activity0, activity2;
  } horses[] = {
      {1, 1, 0, 2, 5, 13, 13},  // lad 5 works
      {2, 1, 0, 3, 5, 13, 11},  // lad 5 works
      {3, 1, 0, 2, 6, 13, 19},  // ill: no work
      {4, 1, 0, 1, 6, 13, 13},  // training centre
      {5, 1, 0, 2, 0, 13, 13},  // no lad: external
      {6, 1, 1, 2, 6, 13, 13},  // boarded
      {7, 2, 0, 2, 6, 13, 13},  // another stable
      {8, 1, 0, 3, 0, 13, 10},  // racing week
      {9, 1, 0, 2, 6, 19, 14},  // this week's activity counts, not row 0's
  };
  int32_t planning = 1;
  for (const auto& h : horses) {
    AddHorse(h.horse, h.stableKey, {{"bEnPension", h.boarded}});
    Add("Planning", planning++,
        {{"fkIDCheval", h.horse}, {"TypeEntraineur", h.trainer}, {"fkIDLad", h.lad}, {"Activite", h.activity0}});
    Add("Planning", planning++, {{"fkIDCheval", h.horse}});
    Add("Planning", planning++, {{"fkIDCheval", h.horse}, {"Activite", h.activity2}});
  }

  Ecurie_UpdateOccupationEtMoralPersonnel(server(), 4, 0);
  const struct {
    int32_t key;
    float organisation, occupation;
  } expected[] = {
      // Ten members are not secretaries: 4 are taken, then 3.2 of a capacity
      // of 4 x 0.8.
      {1, 4, 4},
      {2, 3, 3},
      // 300 x 1.5 and round(300 x 1.2) x 1.5 of 1000.
      {3, 450, 450},
      {4, 540, 540},
      {5, 5, 2},
      {6, 3, 1},
      {7, 2, 2},
      {8, 2, 2},
      {9, 1, 0},
  };
  for (const auto& e : expected) {
    EXPECT_FLOAT_EQ(Staff(e.key, "Organisation"), e.organisation) << e.key;
    EXPECT_FLOAT_EQ(Staff(e.key, "Occupation"), e.occupation) << e.key;
    EXPECT_FLOAT_EQ(Staff(e.key, "OccupationDispo"), e.organisation - e.occupation) << e.key;
  }
  EXPECT_EQ(Int("Joueurs", 1, "Solde_OccupationSecretaire"), 3);  // 10 - 4 - 3.2 = 2.8
  EXPECT_EQ(Int("Joueurs", 1, "Solde_OccupationEntretien"), 10);
  EXPECT_EQ(Int("Joueurs", 1, "Solde_OccupationLads"), 1);
}

TEST_F(StaffManagementTest, NewStaffMembers) {
  for (uint32_t seed : {1u, 2u, 99u, 12345u}) {
    platform::CrtSrand(seed);
    for (int32_t type : {1, 3, 4, 6}) {
      SCOPED_TRACE(std::to_string(seed) + " type " + std::to_string(type));
      const int32_t key = CreateStaffMember(server(), type);
      ASSERT_GT(key, 0);
      EXPECT_EQ(Int("Personnel_Int", key, "Type"), type);
      EXPECT_EQ(Int("Personnel_Int", key, "fkIDJoueur"), 0);
      EXPECT_NE(Text("Personnel_Int", key, "Nom").find(' '), std::string::npos);
      const float stability = Staff(key, "Stabilite");
      EXPECT_GE(stability, 10.0f);
      EXPECT_LE(stability, 90.0f);
      const float morale = Staff(key, "MoralDeBase");
      EXPECT_GE(morale, 40.0f);
      EXPECT_LE(morale, 60.0f);
      EXPECT_FLOAT_EQ(Staff(key, "Moral"), morale);
      EXPECT_FLOAT_EQ(Staff(key, "Moral_Precedent"), morale);
      const int32_t style = Int("Personnel_Int", key, "eManagementType");
      EXPECT_GE(style, 1);
      EXPECT_LE(style, 4);
      const float capacity = Staff(key, "OrganisationDeBase");
      EXPECT_FLOAT_EQ(Staff(key, "Organisation"), capacity);
      EXPECT_EQ(capacity, std::floor(capacity));
      // The salary before its 0.95 to 1.05 factor.
      double plain = 0;
      if (type == 1) {
        EXPECT_GE(capacity, 2.0f);
        EXPECT_LE(capacity, 6.0f);
        ASSERT_EQ(db().GetListSizeData("Personnel_Int.TrainingInit_flist", ROW_KEY, key), 8);
        double sum = 0;
        const char* first[2] = {"Training_Repos", "Training_RemiseEnForme"};
        for (int32_t k = 0; k < 8; ++k) {
          const float element = db().GetListFloatData("Personnel_Int.TrainingInit_flist", ROW_KEY, key, k);
          EXPECT_GE(element, 0.0f);
          EXPECT_LE(element, 100.0f);
          sum += element;
          if (k < 2) {
            const float skill = std::clamp(element + (morale - 50.0f) * 0.5f, 1.0f, 99.0f);
            EXPECT_EQ(Int("Personnel_Int", key, first[k]), static_cast<int32_t>(skill));
          }
        }
        plain = (1 + 0.1 * sum / 8) * capacity * 20 + 5;
      } else if (type == 3) {
        EXPECT_GE(capacity, 4.0f);
        EXPECT_LE(capacity, 6.0f);
        plain = (capacity - 2) * 100 + 50;
      } else if (type == 4) {
        EXPECT_GE(capacity, 250.0f);
        EXPECT_LE(capacity, 450.0f);
        plain = (capacity - 90) * 1.11 + 50;
      } else {
        EXPECT_GE(capacity, 1.0f);
        EXPECT_LE(capacity, 3.0f);  // a care manager's capacity stays below 4
        plain = 300 + 200 * capacity;
      }
      const int32_t salary = Int("Personnel_Int", key, "Salaire");
      EXPECT_GE(salary, static_cast<int32_t>(0.95 * plain) - 1);
      EXPECT_LE(salary, static_cast<int32_t>(1.05 * plain) + 1);
    }
  }
}

}  // namespace
