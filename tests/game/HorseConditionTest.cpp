// The horses' weekly condition: birth, ageing and decline, boarding, the
// computer horses' rule, and the planned week of the player's horses
// (feeding, care, activities, illness and injury).
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/HorseCondition.h"
#include "game/SimRandom.h"
#include "platform/CrtRandom.h"
#include "tests/game/HorseFixture.h"

namespace {

// Helpers for horses of the player's and of computer stables, for buildings, and for running one
// weekly update on one horse.
class HorseConditionTest : public HorseFixture {
protected:
  // Week 10, planning offset 5 (see HorseFixture).
  static constexpr int32_t kOffset = 5;

  // A horse of the player's stable aged 4, in its 11th week of age, carrying
  // a foal (so no illness or injury is drawn unless a test clears it), with a
  // planning whose week p holds activity and whose last week's activity was
  // another one.
  void AddManagedHorse(int32_t key, int32_t activity, Cells cells = {}) {
    AddHorse(key, 1,
             {{"Age", 4}, {"Age_Semaine", 10}, {"Discipline", 50}, {"Forme", 60}, {"Blessure", 30},
              {"Endurance", 70}, {"EnduranceActuelle", 50}, {"Resistance", 40}, {"PuissanceCarac", 60},
              {"Acceleration", 60}, {"bGrosse", 1}});
    Set("Chevaux", key, cells);
    // A previous activity of 99 matches none of the cases, so the current activity's run starts
    // again at one week unless a test sets it.
    AddPlanning(key, 0, {{"Activite_Precedente", 99}, {"Duree_Activite", 4}});
    // The activity goes into week kOffset, the week the update reads.
    Set("Planning", PlanningKey(key, kOffset), {{"Activite", activity}});
  }
  // A horse of a computer stable (stable 3 has no player).
  void AddComputerHorse(int32_t key, Cells cells = {}) {
    AddHorse(key, 3,
             {{"Age", 3}, {"Age_Semaine", 10}, {"Discipline", 50}, {"Forme", 60}, {"Blessure", 30},
              {"Endurance", 70}, {"EnduranceActuelle", 20}, {"Resistance", 40}});
    Set("Chevaux", key, cells);
  }
  // A building of that type with that training bonus (catalogue and slot
  // keys = key).
  void AddBuilding(int32_t key, int32_t type, double bonus) {
    // Catalogue row and stable slot share the key, so the slot's fkIDBatiment points at its own
    // catalogue row.
    Add("Batiments_DB", key, {{"Type", type}, {"Niveau", 1}, {"BonusTrain", bonus}});
    Add("Batiments", key, {{"fkIDBatiment", key}});
  }
  // The context is read afresh on each call, so changes to "GameInfo" made before it count.
  void Week(int32_t horse) { UpdateHorseCondition(server(), horse, ReadHorseWeekContext(server())); }
  float Horse(int32_t key, const char* column) { return Float("Chevaux", key, column); }
  int32_t HorseInt(int32_t key, const char* column) { return Int("Chevaux", key, column); }
};

TEST_F(HorseConditionTest, ActivitiesOfThePlannedWeek) {
  // Values from horse_week_reference.py: discipline 50, form 60, injury load
  // 30, endurance 70, current endurance 50, resistance 40; every feeding
  // score 0 gives a training quality of 0.5.
  enum Setup { kPlain, kNatural, kBoxes, kShod, kLadAndOwner };
  const struct {
    const char* name;
    int32_t activity, age, duration;
    Setup setup;
    const char* trained;
    float start;
    float form, injury, current, resistance, end;
  } cases[] = {
      {"rest", 11, 4, 1, kPlain, nullptr, 0, 57.39827f, 16.5f, 49.5f, 40, 0},
      {"rest, third week, natural place", 11, 4, 3, kNatural, nullptr, 0, 58.96263f, 1, 48.5f, 40, 0},
      {"injured rests", 20, 4, 1, kPlain, nullptr, 0, 57.39827f, 16.5f, 49.5f, 40, 0},
      {"rest with boxes and paddock", 11, 4, 1, kBoxes, nullptr, 0, 58.95931f, 13.8f, 49.8f, 40, 0},
      {"return to form", 12, 4, 1, kPlain, nullptr, 0, 72.61848f, 30.22531f, 56, 40, 0},
      {"return to form, freshly shod", 12, 4, 1, kShod, nullptr, 0, 72.61848f, 30.13519f, 56, 40, 0},
      {"maintenance canter", 13, 4, 2, kPlain, nullptr, 0, 65.0625f, 25.125f, 48, 40, 0},
      {"maintenance canter, lad and owner", 13, 4, 1, kLadAndOwner, nullptr, 0, 66.13581f, 24.09144f, 49, 40, 0},
      {"education", 5, 4, 1, kPlain, nullptr, 0, 59.60772f, 30.81033f, 50, 40, 0},
      {"racing week", 10, 3, 1, kPlain, nullptr, 0, 45.61644f, 34.05164f, 54, 39.6f, 0},
      {"speed canter", 14, 3, 1, kPlain, "PuissanceCarac", 50, 59.3462f, 31.62066f, 53, 39.8f, 50.39375f},
      {"endurance canter", 15, 4, 1, kPlain, "Endurance", 70, 59.08468f, 31.21549f, 53, 40, 70.32812f},
      {"acceleration canter", 16, 4, 1, kPlain, "Acceleration", 45, 59.21544f, 31.01291f, 53, 40, 45.42188f},
      {"behaviour work", 17, 4, 1, kPlain, "Adaptabilite", 30, 59.3462f, 31.01291f, 53, 40, 31.875f},
      {"technique work reaches the cap", 18, 4, 1, kPlain, "Technique", 98.9f, 59.47696f, 31.01291f, 53, 40, 99},
      {"unknown activity", 0, 4, 1, kPlain, nullptr, 0, 60, 30, 50, 40, 0},
  };
  // Every case empties the horse, planning, building and staff tables, so no building or staff
  // member carries over from an earlier case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : {"Chevaux", "Planning", "Batiments", "Batiments_DB", "Personnel_Ext", "Personnel_Int"})
      Empty(t);
    Set("Lieux", 1, {{"EnvNat", c.setup == kNatural ? 3 : 2}});
    Set("Planning_Proprio", 1, {{"fkIDCheval_Train1", c.setup == kLadAndOwner ? 1 : 0}});
    // FraisMaladie 700 shows which activity clears illness costs.
    AddManagedHorse(1, c.activity, {{"Age", c.age}, {"FraisMaladie", 700}});
    if (c.trained != nullptr) Set("Chevaux", 1, {{c.trained, c.start}});
    if (c.duration > 1)
      Set("Planning", PlanningKey(1, 0), {{"Activite_Precedente", c.activity}, {"Duree_Activite", c.duration - 1}});
    if (c.setup == kBoxes) {
      AddBuilding(1, 5, 0.2);  // rest buildings: types 5 and 4
      AddBuilding(2, 4, 0.1);
      AddBuilding(3, 7, 0.5);  // a canter building does not help rest
    }
    if (c.setup == kShod) {
      Add("Personnel_Ext", 3, {{"Soin_Blessures", 50}});  // hoof bonus 50 x 0.004
      Set("Chevaux", 1, {{"fkIDMF", 3}, {"Soin_MF", 1}, {"NbPassages_MF", 2}});
    }
    if (c.setup == kLadAndOwner) {
      // Skill 66 at morale 60: 66 x 1.1 / 333; the owner's training slot 0.1.
      Add("Personnel_Int", 7, {{"fkIDJoueur", 1}, {"Type", 1}, {"Training_CanterEntretien", 66}, {"Moral", 60}});
      Set("Planning", PlanningKey(1, 0), {{"TypeEntraineur", 2}, {"fkIDLad", 7}});
    }
    Week(1);
    EXPECT_NEAR(Horse(1, "Forme"), c.form, 1e-3);
    EXPECT_NEAR(Horse(1, "Blessure"), c.injury, 1e-3);
    EXPECT_NEAR(Horse(1, "EnduranceActuelle"), c.current, 1e-3);
    EXPECT_NEAR(Horse(1, "Resistance"), c.resistance, 1e-3);
    if (c.trained != nullptr) {
      EXPECT_NEAR(Horse(1, c.trained), c.end, 1e-3);
    }
    // Only activity 20 clears the illness costs.
    EXPECT_EQ(HorseInt(1, "FraisMaladie"), c.activity == 20 ? 0 : 700);
    EXPECT_EQ(Settings(1, "Activite_Precedente"), c.activity);
    // The update records this week's activity and how many weeks in a row it has lasted.
    EXPECT_EQ(Settings(1, "Duree_Activite"), c.duration);
    EXPECT_EQ(Activity(1, kOffset - 1), 11) << "the farthest week of the ring defaults to rest";
    EXPECT_EQ(Activity(1, kOffset + 1), 0);
    if (c.setup == kShod) {
      EXPECT_NEAR(Horse(1, "QualiteSabots"), 0.17f, 1e-5);  // 0.2, worn once
      EXPECT_EQ(HorseInt(1, "AgeSabots"), 7);
      // The farrier's visit count rises from 2 to 3 and the call is cleared.
      EXPECT_EQ(HorseInt(1, "NbPassages_MF"), 3);
      EXPECT_EQ(HorseInt(1, "Soin_MF"), 0);
    }
    // No case leaves an information behind.
    EXPECT_TRUE(Informations().empty());
  }
}

TEST_F(HorseConditionTest, TrainingNeedsBalancedCharacteristics) {
  const struct {
    const char* name;
    int32_t activity;
    float power, endurance, acceleration, behaviour;
    bool progresses;
  } cases[] = {
      {"power 12.1 above endurance", 14, 70, 57.9f, 60, 0, false},
      {"power 12 above endurance", 14, 70, 58, 60, 0, true},
      {"acceleration far ahead", 16, 40, 70, 80, 0, false},
      {"behaviour is not balanced", 17, 20, 20, 20, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    Empty("Informations");
    // These values replace the fixture's defaults for the characteristics compared.
    AddManagedHorse(1, c.activity,
                    {{"PuissanceCarac", c.power}, {"Endurance", c.endurance}, {"Acceleration", c.acceleration},
                     {"Adaptabilite", c.behaviour}});
    // Activity 14 trains power, 16 acceleration and 17 behaviour.
    const char* trained = c.activity == 14 ? "PuissanceCarac" : c.activity == 16 ? "Acceleration" : "Adaptabilite";
    const float before = Horse(1, trained);
    Week(1);
    EXPECT_EQ(Horse(1, trained) > before, c.progresses);
    // A refused training leaves exactly one information, 86, and progress leaves none.
    EXPECT_EQ(Informations(), c.progresses ? std::vector<std::string>{} : std::vector<std::string>{"86:0:"});
    if (!c.progresses) {
      // The information names horse 1.
      EXPECT_EQ(Int("Informations", table("Informations").RowToKey(0), "fkIDCheval"), 1);
    }
  }
}

TEST_F(HorseConditionTest, FeedingScoresTheVetAndTheCareManager) {
  // Rations right: every score 0, quality +0.5, score columns 5k - 2, and the
  // vet finds nothing to change (text 133). A maintenance canter shows the
  // quality: form 60 + 1.5^3 x (1 + q).
  AddManagedHorse(1, 13, {{"Soin_Veto", 1}, {"NbSemainesAvantPassage_Osteo", 3}});
  Week(1);
  // 60 + 3.375 x 1.5 = 65.0625, the same form as the maintenance canter case of the first test.
  EXPECT_NEAR(Horse(1, "Forme"), 60 + 3.375f * 1.5f, 1e-3);
  // The score columns come out as 3, 8, 13, 18 and 23.
  for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(HorseInt(1, ("fkScoreAlim" + std::to_string(k)).c_str()), 5 * k - 2);
  EXPECT_EQ(Informations(), std::vector<std::string>{"133:0:"});
  EXPECT_EQ(HorseInt(1, "fkIDConseilAlim"), 2);
  EXPECT_EQ(HorseInt(1, "NbSemainesAvantPassage_Veto"), 25);
  EXPECT_EQ(HorseInt(1, "Soin_Veto"), 0);
  // The osteopath's wait counts down from 3 to 2.
  EXPECT_EQ(HorseInt(1, "NbSemainesAvantPassage_Osteo"), 2);

  // Herbe +2, Foin -2, Avoine +3 (the worst, right ration 2). Weights (rows =
  // feeds): scores 3x2 - 2 = 4, 5x3 = 15, -6x2 = -12, -1x2 = -2, 0.
  Empty("Informations");
  Add("ScoreAlimentation", 1, {{"Poids", 3}, {"HumeurNervo", -1}});
  Add("ScoreAlimentation", 2, {{"Poids", 1}, {"RecupForme", 6}});
  for (int32_t key = 3; key <= 8; ++key) Add("ScoreAlimentation", key, {{"Appetit", key == 6 ? 5 : 0}});
  const struct {
    const char* name;
    bool ownerFeeds, careManager;
    float quality;
  } cases[] = {
      // -0.005 x (4 + 15 + 12 + 2) + 0.1
      {"vet's advice", false, false, -0.065f},
      // The owner's feeding spares the dominant score (15).
      {"owner feeds", true, false, 0.01f},
      {"care manager corrects at once", false, true, -0.065f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    Empty("Informations");
    Empty("Personnel_Int");
    Set("Planning_Proprio", 1, {{"fkIDCheval_Alim2", c.ownerFeeds ? 1 : 0}});
    if (c.careManager) Add("Personnel_Int", 9, {{"fkIDJoueur", 1}, {"Type", 6}});
    AddManagedHorse(1, 13,
                    {{"Soin_Veto", 1}, {"Alim_Herbe", 4}, {"PrefAlim_Herbe", 2}, {"PrefAlim_Foin", 2},
                     {"Alim_Avoine", 5}, {"PrefAlim_Avoine", 2}});
    ASSERT_TRUE(db().SetListSizeData("Chevaux.Alim_Found_ilist", ROW_KEY, 1, 2));
    // The found list starts with two entries, the second set.
    ASSERT_TRUE(db().SetListIntData("Chevaux.Alim_Found_ilist", ROW_KEY, 1, 1, 1));
    Week(1);
    // Quality -0.065 gives 60 + 3.375 x 0.935 = 63.1556; quality 0.01 gives 63.40875.
    EXPECT_NEAR(Horse(1, "Forme"), 60 + 3.375f * (1 + c.quality), 1e-3);
    const int32_t scores[5] = {4, 10, 11, 17, 23};
    for (int32_t k = 0; k < 5; ++k)
      EXPECT_EQ(HorseInt(1, ("fkScoreAlim" + std::to_string(k + 1)).c_str()), scores[k]);
    EXPECT_EQ(Informations(), std::vector<std::string>{"132:0:"});
    // Feed 6 is to be changed by 3, the oat ration 5 against its right ration of 2.
    EXPECT_EQ(HorseInt(1, "fkIDAlimentAModif"), 6);
    EXPECT_EQ(HorseInt(1, "iAlimAModifQuantite"), 3);
    EXPECT_EQ(HorseInt(1, "fkIDConseilAlim"), 1);
    ASSERT_EQ(db().GetListSizeData("Chevaux.Alim_Found_ilist", ROW_KEY, 1), 8);
    // The list grows to eight flags; index 1 keeps its flag and index 5, oats in the order of the
    // feed columns, is set.
    for (int32_t f = 0; f < 8; ++f)
      EXPECT_EQ(db().GetListIntData("Chevaux.Alim_Found_ilist", ROW_KEY, 1, f), f == 1 || f == 5 ? 1 : 0) << f;
    // Only the care manager puts the oat ration back to 2 in the same week.
    EXPECT_EQ(HorseInt(1, "Alim_Avoine"), c.careManager ? 2 : 5);
  }
}

TEST_F(HorseConditionTest, OsteopathAndHooves) {
  Add("Personnel_Ext", 2, {{"Soin_Blessures", 40}});
  const struct {
    const char* name;
    int32_t last, visits, wait;
    float hoof;
    int32_t hoofWeeks;
    float injury;
    int32_t lastAfter, visitsAfter, waitAfter, called;
    float hoofAfter;
    int32_t hoofWeeksAfter;
  } cases[] = {
      // 30 x (1 - 40 x 1.2 x 0.003): the third visit running of the same one.
      {"known osteopath", 2, 2, 0, 0.4f, 2, 25.68f, 2, 3, 12, 0, 0.34f, 1},
      {"first visit of a new one", 1, 5, 0, 0.5f, 0, 26.4f, 2, 0, 12, 0, 0, 0},
      {"second visit running", 2, 1, 0, 0, 0, 26.4f, 2, 2, 12, 0, 0, 0},
      {"too soon: the call waits", 1, 5, 3, 0, 0, 30, 1, 5, 2, 1, 0, 0},
  };
  // A first or second visit of the same osteopath uses a factor of 1: 30 x (1 - 40 x 0.003) =
  // 26.4; a third running uses 1.2 and gives 25.68. A visit sets the wait to 12 weeks; a call made
  // too soon stays pending and the wait counts down.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    AddManagedHorse(1, 0,
                    {{"Soin_Osteo", 1}, {"fkIDOsteo", 2}, {"LastfkIDOsteo", c.last},
                     {"CumulPassagesLastOsteo", c.visits}, {"NbSemainesAvantPassage_Osteo", c.wait},
                     {"QualiteSabots", c.hoof}, {"AgeSabots", c.hoofWeeks}});
    Week(1);
    EXPECT_NEAR(Horse(1, "Blessure"), c.injury, 1e-3);
    EXPECT_EQ(HorseInt(1, "LastfkIDOsteo"), c.lastAfter);
    EXPECT_EQ(HorseInt(1, "CumulPassagesLastOsteo"), c.visitsAfter);
    EXPECT_EQ(HorseInt(1, "NbSemainesAvantPassage_Osteo"), c.waitAfter);
    EXPECT_EQ(HorseInt(1, "Soin_Osteo"), c.called);
    // Hoof quality and age after the week, per case.
    EXPECT_NEAR(Horse(1, "QualiteSabots"), c.hoofAfter, 1e-5);
    EXPECT_EQ(HorseInt(1, "AgeSabots"), c.hoofWeeksAfter);
  }
}

TEST_F(HorseConditionTest, InjuryMarksThePlanningAndDropsEntries) {
  // Injury load 60 against resistance 20: 40 squared is beyond any draw of
  // 0 to 100. Cost 300 + 140 x 40; a vet without injury skill leaves 60
  // weeks, an infirmary of bonus 0.5 halves them.
  Add("Personnel_Ext", 5, {{"Tarif", 300}});
  for (bool infirmary : {false, true}) {
    SCOPED_TRACE(infirmary ? "infirmary" : "no infirmary");
    Empty("Chevaux");
    Empty("Planning");
    Empty("Agenda");
    Empty("Informations");
    Empty("Batiments");
    Empty("Batiments_DB");
    // Building type 12 with bonus 0.5 halves the weeks of injury.
    if (infirmary) AddBuilding(4, 12, 0.5);
    AddManagedHorse(1, 0, {{"bGrosse", 0}, {"Blessure", 60}, {"Resistance", 20}, {"fkIDVeto", 5}});
    // Horse 2, carrying a foal, stands as a horse the injury must not touch.
    AddManagedHorse(2, 0);
    AddRaceEntry(1, 1, 30);  // week 30: within 10 + 30
    AddRaceEntry(2, 1, 9);   // next year's week 9: 61 weeks on
    AddRaceEntry(3, 2, 11);  // another horse's
    Week(1);
    const int32_t weeks = infirmary ? 30 : 60;
    EXPECT_EQ(HorseInt(1, "Blesse"), weeks);
    // 300 + 140 x (60 - 20) = 5900.
    EXPECT_EQ(HorseInt(1, "FraisMaladie"), 5900);
    EXPECT_EQ(Informations(), std::vector<std::string>{"135:0:"});
    EXPECT_EQ(Int("Informations", table("Informations").RowToKey(0), "DataInt1"), 5900);
    for (int32_t i = 0; i < kWeeks; ++i) {
      // Week kOffset - 1 falls back to rest, the weeks right after kOffset up to kOffset + weeks
      // hold activity 20, and the rest stay 0: with the infirmary, indexes 6 to 35.
      const int32_t expected = i == kOffset - 1 ? 11 : (i > kOffset && i <= kOffset + weeks) ? 20 : 0;
      EXPECT_EQ(Activity(1, i), expected) << i;
    }
    EXPECT_FALSE(AgendaRowLive(1));
    // The entry 61 weeks on is dropped by 60 injured weeks, yet kept when the infirmary cuts them
    // to 30.
    EXPECT_EQ(AgendaRowLive(2), infirmary);
    EXPECT_TRUE(AgendaRowLive(3));
  }
}

TEST_F(HorseConditionTest, IllnessDrawnOnTheWeek) {
  // Horse aged 4 (no decline), no injury risk: the week's first draw is the
  // illness draw, ill below 0.01.
  uint32_t seed = 1;
  while (static_cast<float>(platform::CrtRandom(seed).Next()) / 32767.0f >= 0.01f) seed += 7919;
  platform::CrtRandom probe(seed);
  // The first draw is the illness draw; the next two give severity 20 to 40 and care 20 to 40.
  probe.Next();
  const int32_t severity = 20 + probe.Next() % 21;
  const float care = 20.0f + static_cast<float>(probe.Next()) / 32767.0f * 20.0f;
  // Severity 30 and care 25 give round(6 - 0.4) = 6 weeks; the result is never below 1.
  const int32_t weeks = std::max(sim::RoundToInt(0.2f * static_cast<float>(severity) - 10.0f / care), 1);

  Add("Personnel_Ext", 5, {{"Tarif", 300}, {"Soin_Maladies", 10}});
  AddManagedHorse(1, 0, {{"bGrosse", 0}, {"fkIDVeto", 5}});
  // The entry inside the illness weeks is dropped; the one a week later stays.
  AddRaceEntry(1, 1, 10 + weeks);
  AddRaceEntry(2, 1, 11 + weeks);
  platform::CrtSrand(seed);
  Week(1);
  EXPECT_NEAR(Horse(1, "Forme"), 60.0f - static_cast<float>(severity), 1e-4);
  // Severity 30 gives 7 x 30 + 300 = 510.
  EXPECT_EQ(HorseInt(1, "FraisMaladie"), 7 * severity + 300);
  EXPECT_EQ(HorseInt(1, "Malade"), weeks);
  EXPECT_EQ(Informations(), std::vector<std::string>{"136:0:"});
  // Each ill week holds activity 19 and the week after holds 0.
  for (int32_t i = 1; i <= weeks + 1; ++i) EXPECT_EQ(Activity(1, kOffset + i), i <= weeks ? 19 : 0) << i;
  EXPECT_FALSE(AgendaRowLive(1));
  EXPECT_TRUE(AgendaRowLive(2));

  // With the same draws no illness comes to a pregnant, ill or injured horse;
  // illness and injury count down, and their end is announced.
  const struct {
    const char* name;
    Cells cells;
    int32_t ill, injured;
    std::vector<std::string> infos;
  } cases[] = {
      {"pregnant", {{"bGrosse", 1}}, 0, 0, {}},
      {"ill", {{"Malade", 3}}, 2, 0, {}},
      {"injured", {{"Blesse", 2}}, 0, 1, {}},
      {"both end", {{"Malade", 1}, {"Blesse", 1}, {"bGrosse", 1}}, 0, 0, {"137:0:", "137:0:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Empty("Chevaux");
    Empty("Planning");
    Empty("Informations");
    AddManagedHorse(1, 0, {{"bGrosse", 0}, {"fkIDVeto", 5}});
    Set("Chevaux", 1, c.cells);
    // The same seed would make the horse ill if the case allowed it.
    platform::CrtSrand(seed);
    Week(1);
    EXPECT_EQ(HorseInt(1, "Malade"), c.ill);
    EXPECT_EQ(HorseInt(1, "Blesse"), c.injured);
    // Activity 0 leaves form at 60, as in the unknown activity case of the first test.
    EXPECT_FLOAT_EQ(Horse(1, "Forme"), 60);
    EXPECT_EQ(Informations(), c.infos);
  }
}

TEST_F(HorseConditionTest, BirthdaysAgeAndRetirement) {
  // Week of age 51 is the last of the year of age: a birthday. Horses of 19
  // retire surely then, horses of 14 never.
  for (int32_t age : {19, 14}) {
    SCOPED_TRACE(age);
    Empty("Chevaux");
    Empty("Planning");
    // The week of age wraps from 51 to 0 while the total count goes on from 900 to 901; the
    // farrier's visit count restarts.
    AddManagedHorse(1, 0, {{"Age", age}, {"Age_Semaine", 51}, {"AgeTotal_Semaine", 900}, {"NbPassages_MF", 4}});
    Week(1);
    EXPECT_EQ(HorseInt(1, "bFantome"), age == 19 ? 2 : 0);
    EXPECT_EQ(HorseInt(1, "NbPassages_MF"), 0);
    EXPECT_EQ(HorseInt(1, "Age_Semaine"), 0);
    EXPECT_EQ(HorseInt(1, "AgeTotal_Semaine"), 901);
    EXPECT_EQ(HorseInt(1, "Age"), age) << "the age changes at the year end";
  }

  // In week 51 every horse grows a year older, whatever its birthday.
  Empty("Chevaux");
  Empty("Planning");
  // Week 51 is the year end, when every horse's age goes up.
  Set("GameInfo", 1, {{"CurrentWeek", 51}});
  AddManagedHorse(1, 0, {{"Age", 6}, {"Age_Semaine", 20}});
  AddComputerHorse(2, {{"Age", 1}, {"Age_Semaine", 3}});
  // A boarded horse ages too.
  AddHorse(3, 1, {{"Age", 3}, {"bEnPension", 4}});
  for (int32_t horse : {1, 2, 3}) Week(horse);
  EXPECT_EQ(HorseInt(1, "Age"), 7);
  // Outside its birthday the week of age only goes up by one.
  EXPECT_EQ(HorseInt(1, "Age_Semaine"), 21);
  EXPECT_EQ(HorseInt(2, "Age"), 2);
  EXPECT_EQ(HorseInt(3, "Age"), 4);
}

TEST_F(HorseConditionTest, OldHorsesDecline) {
  // Age 5: each of endurance, power, acceleration and resistance (one draw
  // each, in that order) loses (5 - 4) x u(0, 0.5) / 52, and stays at least 1.
  const char* columns[4] = {"Endurance", "PuissanceCarac", "Acceleration", "Resistance"};
  platform::CrtRandom probe(99);
  float loss[4];
  // Each loss is at most 0.5 / 52, about 0.0096 a week.
  for (float& l : loss) l = static_cast<float>(probe.Next()) / 32767.0f * 0.5f / 52.0f;
  // Power at 1 cannot fall, and acceleration 1.001 may fall by at most 0.001.
  AddComputerHorse(1, {{"Age", 5}, {"Endurance", 50}, {"PuissanceCarac", 1}, {"Acceleration", 1.001},
                       {"Resistance", 30}});
  Set("GameInfo", 1, {{"CurrentWeek", 4}});  // no training week
  platform::CrtSrand(99);
  Week(1);
  const float expected[4] = {50 - loss[0], 1, std::max(1.001f - loss[2], 1.0f), 30 - loss[3]};
  for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(Horse(1, columns[i]), expected[i], 1e-5) << columns[i];
  // A non-zero first loss makes the decline visible.
  EXPECT_GT(loss[0], 0);
  // Current endurance is refilled to the new endurance.
  EXPECT_NEAR(Horse(1, "EnduranceActuelle"), Horse(1, "Endurance"), 1e-6);
}

TEST_F(HorseConditionTest, UnbornFoalAndBirth) {
  // Dam 10 is in her first period and dam 11 in her second; each foal reaches its dam through
  // fkIDMere.
  AddHorse(10, 2, {{"Age", 6}, {"fkIDSexe", 2}, {"bGrosse", 1}, {"Forme", 80}, {"Endurance", 60},
                   {"EnduranceActuelle", 50}});
  AddHorse(11, 2, {{"Age", 6}, {"fkIDSexe", 2}, {"bGrosse", 1}, {"bGrosse2ePeriode", 1}, {"Forme", 80},
                   {"Endurance", 60}, {"EnduranceActuelle", 10}});
  Add("Chevaux", 20, {{"fkIDEcurie", 2}, {"Age", -1}, {"Age_Semaine", 12}, {"AgeTotal_Semaine", 12},
                      {"fkIDMere", 10}, {"DernCrs_Sem", 3}, {"Forme", 150}});
  Add("Chevaux", 21, {{"fkIDEcurie", 2}, {"Age", -1}, {"Age_Semaine", 47}, {"AgeTotal_Semaine", 47},
                      {"fkIDMere", 11}, {"Forme", 150}});
  // Only the foals are updated; the dams change through their foals' updates.
  Week(20);
  Week(21);
  // 13th week: the dam's second period.
  EXPECT_EQ(HorseInt(20, "Age"), -1);
  EXPECT_EQ(HorseInt(20, "Age_Semaine"), 13);
  EXPECT_EQ(HorseInt(20, "AgeTotal_Semaine"), 13);
  EXPECT_EQ(HorseInt(20, "DernCrs_Sem"), 4);
  EXPECT_EQ(HorseInt(10, "bGrosse2ePeriode"), 1);
  EXPECT_FLOAT_EQ(Horse(10, "Forme"), 80);
  // 48th week: born into the player's stable; the dam's form halves and her
  // endurance falls by a third of her endurance, not below 1.
  EXPECT_EQ(HorseInt(21, "Age"), 0);
  EXPECT_EQ(HorseInt(21, "Age_Semaine"), 0);
  EXPECT_EQ(HorseInt(21, "AgeTotal_Semaine"), 0);
  EXPECT_EQ(HorseInt(21, "fkIDEcurie"), 1);
  EXPECT_EQ(HorseInt(11, "bGrosse"), 0);
  EXPECT_EQ(HorseInt(11, "bGrosse2ePeriode"), 0);
  // 80 halved is 40.
  EXPECT_FLOAT_EQ(Horse(11, "Forme"), 40);
  // 10 - 60 / 3 = -10, raised to 1.
  EXPECT_FLOAT_EQ(Horse(11, "EnduranceActuelle"), 1);
  EXPECT_FLOAT_EQ(Horse(21, "Forme"), 150) << "an unborn or newborn foal is not clamped";
  EXPECT_EQ(Informations(), std::vector<std::string>{"134:0:"});
  const int32_t info = table("Informations").RowToKey(0);
  EXPECT_EQ(Int("Informations", info, "fkIDCheval"), 11);
  // The information names the dam first and the foal second.
  EXPECT_EQ(Int("Informations", info, "fkIDCheval2"), 21);
}

TEST_F(HorseConditionTest, BoardersCountTheirWeeks) {
  AddHorse(1, 1, {{"Age", 5}, {"bEnPension", 2}, {"Malade", 2}, {"Forme", 120}});
  AddHorse(2, 1, {{"Age", 5}, {"bEnPension", 1}});
  ASSERT_TRUE(db().SetStringData("Chevaux.Nom", ROW_KEY, 2, "Pensionnaire"));
  AddPlanning(1, 13);
  Week(1);
  Week(2);
  // A remaining count of 2 falls to 1 with no other effect.
  EXPECT_EQ(HorseInt(1, "bEnPension"), 1);
  EXPECT_EQ(HorseInt(1, "bFantome"), 0);
  EXPECT_EQ(HorseInt(1, "Malade"), 2) << "no planned week while boarded";
  // Form 120 is brought down to 99.
  EXPECT_FLOAT_EQ(Horse(1, "Forme"), 99);
  EXPECT_EQ(HorseInt(2, "bEnPension"), -1);
  EXPECT_EQ(HorseInt(2, "bFantome"), 3);
  // A count ending at 1 gives bEnPension -1, bFantome 3 and an information with the horse's name.
  EXPECT_EQ(Informations(), std::vector<std::string>{"184:3:Pensionnaire"});
}

TEST_F(HorseConditionTest, ComputerHorsesTrainEveryThirdWeek) {
  // Age 3, discipline 50: (1.5 / 3 + 0.25) x g x 0.5 on the drawn activity's
  // characteristic, without cap; knowledge cumulates; endurance refills.
  Add("Connaissance", 1, {{"Duree", 10}});
  const char* trained[6] = {nullptr, "Adaptabilite", "Technique", "PuissanceCarac", "Endurance", "Acceleration"};
  // The gains are 0.75 x g x 0.5 = 0.375 x g: 1.5 for g = 4, 1.875 for g = 5, 0.2625 for 0.7 and
  // 0.3375 for 0.9.
  const float gains[6] = {0, 1.5f, 1.875f, 0.2625f, 0.2625f, 0.3375f};
  std::set<int32_t> seen;
  // Thirty seeds stepped by 1001; the first draw % 6 picks the activity, 0 being knowledge.
  for (uint32_t seed = 1001; seed <= 30 * 1001; seed += 1001) {
    const int32_t r = platform::CrtRandom(seed).Next() % 6;
    seen.insert(r);
    for (int32_t week : {3, 4}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " week " << week);
      Empty("Chevaux");
      Set("GameInfo", 1, {{"CurrentWeek", week}});
      AddComputerHorse(1, {{"Technique", 99}, {"Adaptabilite", 10}, {"PuissanceCarac", 20}, {"Acceleration", 20}});
      platform::CrtSrand(seed);
      Week(1);
      // Training applies in week 3 only; week 4 changes nothing.
      const bool applied = week == 3;
      EXPECT_EQ(HorseInt(1, "Connaissance_Cumul"), applied && r == 0 ? 1 : 0);
      // Technique starts at 99 and still gains, since this rule has no cap.
      const float starts[6] = {0, 10, 99, 20, 70, 20};
      for (int32_t k = 1; k < 6; ++k)
        EXPECT_NEAR(Horse(1, trained[k]), starts[k] + (applied && r == k ? gains[k] : 0.0f), 1e-4) << trained[k];
      // Power training costs 0.4 of resistance.
      EXPECT_NEAR(Horse(1, "Resistance"), applied && r == 3 ? 39.6f : 40.0f, 1e-4);
      EXPECT_NEAR(Horse(1, "EnduranceActuelle"), Horse(1, "Endurance"), 1e-6);
    }
  }
  // The seeds cover all six activities.
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(HorseConditionTest, ComputerHorsesRetireAtTheYearEnd) {
  Set("GameInfo", 1, {{"CurrentWeek", 51}});
  const struct {
    int32_t stable, breed, age, ghost;
  } cases[] = {
      {3, 1, 10, 1}, {3, 1, 9, 0}, {3, 2, 10, 0}, {3, 2, 11, 1}, {0, 1, 12, 1}, {2, 1, 12, 0},
  };
  // In week 51 breed 1 horses of computer stables or of stable 0 retire from age 10, breed 2 from
  // age 11; a horse of stable 2 does not, and every horse ages.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stable " << c.stable << " breed " << c.breed << " age " << c.age);
    Empty("Chevaux");
    Empty("Planning");
    AddHorse(1, c.stable, {{"fkIDRace", c.breed}, {"Age", c.age}, {"Forme", 60}, {"Resistance", 90}});
    AddPlanning(1, 0);
    Week(1);
    EXPECT_EQ(HorseInt(1, "bFantome"), c.ghost);
    EXPECT_EQ(HorseInt(1, "Age"), c.age + 1);
  }
}

TEST_F(HorseConditionTest, WeekEndsWithRangesAndValue) {
  AddComputerHorse(1, {{"Forme", 150}, {"Blessure", -5}, {"RecordValeurPrix", 1000000000}});
  AddComputerHorse(2, {{"Forme", 0.5}, {"Blessure", 120}, {"ValeurPrix", 77}, {"RecordValeurPrix", -1}});
  Week(1);
  Week(2);
  // Form and injury load are held between 1 and 99.
  EXPECT_FLOAT_EQ(Horse(1, "Forme"), 99);
  EXPECT_FLOAT_EQ(Horse(1, "Blessure"), 1);
  EXPECT_FLOAT_EQ(Horse(2, "Forme"), 1);
  EXPECT_FLOAT_EQ(Horse(2, "Blessure"), 99);
  // A record above the new price stays.
  EXPECT_EQ(HorseInt(1, "RecordValeurPrix"), 1000000000);
  EXPECT_NE(HorseInt(2, "ValeurPrix"), 77);
  // A record below is replaced by the recomputed price.
  EXPECT_EQ(HorseInt(2, "RecordValeurPrix"), HorseInt(2, "ValeurPrix"));
  EXPECT_EQ(HorseInt(1, "Age_Semaine"), 11);
  // Without a set total, the count starts from 0.
  EXPECT_EQ(HorseInt(1, "AgeTotal_Semaine"), 1);
}

TEST_F(HorseConditionTest, EveryHorseButTheGhostsOnce) {
  AddManagedHorse(1, 0, {{"DernCrs_Sem", 5}});
  AddHorse(2, 1, {{"Age", 5}, {"bEnPension", 3}, {"DernCrs_Sem", 5}});
  AddHorse(3, 0, {{"Age", 3}, {"DernCrs_Sem", 5}});
  AddHorse(4, 3, {{"Age", 8}, {"bFantome", 1}, {"DernCrs_Sem", 5}});
  AddHorse(5, 3, {{"Age", -1}, {"DernCrs_Sem", 5}});
  UpdateHorsesCondition(server(), ReadHorseWeekContext(server()));
  // Boarded, stableless and unborn horses are all updated once; the ghost is skipped.
  for (int32_t horse : {1, 2, 3, 5}) EXPECT_EQ(HorseInt(horse, "DernCrs_Sem"), 6) << horse;
  EXPECT_EQ(HorseInt(4, "DernCrs_Sem"), 5);
  // A key that names no horse changes nothing.
  Week(0);
  Week(99);
  // Horse 1 keeps the value of its single update.
  EXPECT_EQ(HorseInt(1, "DernCrs_Sem"), 6);
}

TEST_F(HorseConditionTest, KnowledgeLevels) {
  Add("Connaissance", 1, {{"Duree", 2}});
  Add("Connaissance", 2, {{"Duree", 3}});
  const struct {
    int32_t level, weeks, levelAfter, weeksAfter;
  } cases[] = {{0, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 1, 2}, {1, 2, 2, 0}, {2, 5, 2, 5}, {-1, 4, -1, 4}};
  // A level n + 1 row's duration is the number of weeks needed: level 0 at 1 week reaches 2
  // against row 1's 2 and moves to level 1 with 0 weeks; level 1 needs 3. Levels without a next
  // row, and level -1, stay as they are.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.weeks);
    Empty("Chevaux");
    AddHorse(1, 3, {{"Connaissance", c.level}, {"Connaissance_Cumul", c.weeks}});
    AdvanceKnowledge(server(), 1);
    EXPECT_EQ(HorseInt(1, "Connaissance"), c.levelAfter);
    EXPECT_EQ(HorseInt(1, "Connaissance_Cumul"), c.weeksAfter);
  }
}

}  // namespace
