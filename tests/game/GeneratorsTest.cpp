// Random horses and jockeys, their names, plannings and times per kilometre,
// on the sample game database with price bands, gain tables and name parts
// added by the fixture.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "database/TableSubset.h"
#include "game/Generators.h"
#include "platform/CrtRandom.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/game/RaceFixture.h"

namespace {

// Index k is the upper gain bound of level k and index k - 1 its lower bound, so level 1 runs from
// 0 to 20000 and level 3 from 60000 to 150000; index 0 only serves as the lower bound of level 1.
constexpr int32_t kGainsMax[6] = {0, 20000, 60000, 150000, 400000, 1000000};

// Replaces the sample's gain bands, horse prices and horse name parts with small known sets, so
// generated values can be traced draw by draw or bounded by level.
class GeneratorsTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    // The tables are emptied first so that keys 1 to 5 cannot collide with rows of the sample.
    Empty("GainsMaxGrp");
    Empty("Gain_Course");
    for (int32_t k = 1; k <= 5; ++k) {
      Add("GainsMaxGrp", k, {{"GainsMax", kGainsMax[k]}});
      // Each race band gets a quarter of the level's maximum: level 3 gives 150000 / 4 = 37500.
      Add("Gain_Course", k, {{"GainMax", kGainsMax[k] / 4}});
    }
    Empty("Prix_Cheval");
    // Prices grow linearly with the key: key 3 gives Gallop_15 3000 and Trot_5min 3600.
    for (int32_t k = 1; k <= 10; ++k)
      Add("Prix_Cheval", k, {{"Gallop_15", 1000 * k}, {"Gallop_5min", 1500 * k}, {"Trot_14", 800 * k}, {"Trot_5min", 1200 * k}});
    // Name parts: sex 0 male, 1 female, 2 either; list ("Langue") 1 or 0;
    // component 1 first part, 2 second part.
    Empty("Gen_NomChevaux");
    // Keys 1 to 3 are first parts of list 1 and keys 4 to 6 first parts of list 0, each list with
    // a male, a female and an either-sex part; keys 7 and 8 are the second parts of lists 1 and 0.
    AddPart(1, "Roi", 0, 1, 1);
    AddPart(2, "Reine", 1, 1, 1);
    AddPart(3, "Etoile", 2, 1, 1);
    AddPart(4, "King", 0, 0, 1);
    AddPart(5, "Queen", 1, 0, 1);
    AddPart(6, "Star", 2, 0, 1);
    AddPart(7, "du Nord", 2, 1, 2);
    AddPart(8, "of Dawn", 2, 0, 2);
  }

  void AddPart(int32_t key, const char* name, int32_t sex, int32_t list, int32_t component) {
    // The name is written apart from the numeric cells, through the same row key.
    Add("Gen_NomChevaux", key, {{"Sexe", sex}, {"Langue", list}, {"Composant", component}});
    db().SetStringData("Gen_NomChevaux.Nom", ROW_KEY, key, name);
  }

  // Fills "Gen_NomHumain" keys 1 to 99 with "P<key>" and "N<key>".
  void FillHumanNames() {
    Empty("Gen_NomHumain");
    for (int32_t k = 1; k <= 99; ++k) {
      // Keys 1 to 99 match the draw r.Next() % 99 + 1, so every drawn key names a filled row.
      Add("Gen_NomHumain", k);
      db().SetStringData("Gen_NomHumain.Prenom", ROW_KEY, k, ("P" + std::to_string(k)).c_str());
      db().SetStringData("Gen_NomHumain.Nom", ROW_KEY, k, ("N" + std::to_string(k)).c_str());
    }
  }

  // A "Local DB" with that language in "Options.fkIDLanguage" (none when
  // language is 0), then the game database bound again so the server finds it.
  void UseLocalLanguage(int32_t language) {
    const int32_t local = rig_->databases.CreateDatabase("Local DB");
    if (language != 0) {
      Table* options = AddTestTable(*rig_->databases.AsDatabase(local), "Options", 1, {{"fkIDLanguage", COLUMN_INT}});
      // The single "Options" row holds the language in column index 1, the only column the table
      // was given.
      options->GetColumn(1)->SetInt(options->AddRow(0), language);
    }
    server().Create_C_Joins(db_);
  }

  std::string Name(int32_t horse) { return Text("Chevaux", horse, "Nom"); }

  // The divisor 32767 maps each draw of 0 to 32767 onto 0 to 1: a draw of 16383 gives about
  // 0.49998. Uniform scales that fraction, so Uniform(r, 10, 99) at 0.5 gives 54.5.
  static float Fraction(platform::CrtRandom& r) { return static_cast<float>(r.Next()) / 32767.0f; }
  static float Uniform(platform::CrtRandom& r, float a, float b) { return a + Fraction(r) * (b - a); }
};

// The first draws, in order: discipline, the three physical fractions, sex,
// week of age, coat, total gains and this year's share.
TEST_F(GeneratorsTest, FirstDrawsMakeTheCharacteristicsInOrder) {
  const int32_t age = 5;
  const int32_t level = 3;
  // Seeding the shared generator and a local CrtRandom with the same value lets the test replay
  // each draw the generator makes, in the order it makes them.
  platform::CrtSrand(4242);
  const int32_t horse = CreateRandomHorse(server(), age, kBreedGallop, level, 0);
  ASSERT_GT(horse, 0);

  platform::CrtRandom r(4242);
  const float discipline = Uniform(r, 10.0f, 99.0f);
  // Growth is age x (1 / (age + 1) + discipline x 0.01); at age 5 with discipline 50 that is 5 x
  // (0.1667 + 0.5) = 3.333, the gap between each current and initial characteristic.
  const float growth = 5.0f * (1.0f / 6.0f + discipline * 0.01f);
  const char* current[3] = {"PuissanceCarac", "Endurance", "Acceleration"};
  const char* initial[3] = {"PuissanceCaracInitiale", "EnduranceInitiale", "AccelerationInitiale"};
  float initialSum = 0.0f;
  for (int32_t i = 0; i < 3; ++i) {
    // At level 3 each physical value is (f + 2) x 12 + 30, so it lies between 54 (f = 0) and 66 (f
    // = 1).
    const float value = (Fraction(r) + 2.0f) * 12.0f + 30.0f;
    EXPECT_FLOAT_EQ(Float("Chevaux", horse, current[i]), value) << current[i];
    EXPECT_FLOAT_EQ(Float("Chevaux", horse, initial[i]), value - growth) << initial[i];
    initialSum += value - growth;
  }
  EXPECT_FLOAT_EQ(Float("Chevaux", horse, "Discipline"), discipline);
  EXPECT_FLOAT_EQ(Float("Chevaux", horse, "EnduranceActuelle"), Float("Chevaux", horse, "Endurance"));
  // The temporary score is the mean of the three initial values.
  EXPECT_FLOAT_EQ(Float("Chevaux", horse, "fScoreTemp"), initialSum / 3.0f);
  EXPECT_EQ(Int("Chevaux", horse, "fkIDSexe"), r.Next() % 2 + 1);
  const int32_t week = r.Next() % 52;
  EXPECT_EQ(Int("Chevaux", horse, "Age_Semaine"), week);
  EXPECT_EQ(Int("Chevaux", horse, "AgeTotal_Semaine"), week + 52 * age);
  const int32_t coat = r.Next() % 4;
  // The coat is drawn before the second draw, which chooses one of four blocks of four, giving a
  // coat from 1 to 16.
  EXPECT_EQ(Int("Chevaux", horse, "Robe"), coat + 4 * (r.Next() % 4) + 1);
  // Level 3 gains lie between kGainsMax[2] = 60000 and kGainsMax[3] = 150000; the share this year
  // is (f + 0.5) x gains / 4, so gains of 100000 with f = 0.5 give 25000.
  const int32_t gains = static_cast<int32_t>(Uniform(r, kGainsMax[2], kGainsMax[3]));
  EXPECT_EQ(Int("Chevaux", horse, "Gains"), gains);
  // Four seasons raced (ages 2 to 5).
  EXPECT_EQ(Int("Chevaux", horse, "GainsAnnee"), static_cast<int32_t>((Fraction(r) + 0.5) * gains / 4.0));
  // Age, breed and level are stored as they were asked.
  EXPECT_EQ(Int("Chevaux", horse, "Age"), age);
  EXPECT_EQ(Int("Chevaux", horse, "fkIDRace"), kBreedGallop);
  EXPECT_EQ(Int("Chevaux", horse, "fkIDNiveauCourse"), 3);
}

// Horses of every age, breed and level keep the rules that tie their values
// together.
TEST_F(GeneratorsTest, GeneratedHorsesHoldTogether) {
  platform::CrtSrand(99);
  std::set<int32_t> keys;
  int32_t allPlaced = 0;
  int32_t allWins = 0;
  // Two breeds, five levels and ages 0 to 10 make 110 horses; the flag alternates with the parity
  // of age + level.
  for (int32_t breed = 1; breed <= 2; ++breed) {
    for (int32_t level = 1; level <= 5; ++level) {
      for (int32_t age = 0; age <= 10; ++age) {
        const int32_t flag = (age + level) % 2;
        const int32_t h = CreateRandomHorse(server(), age, breed, level, flag);
        SCOPED_TRACE("breed " + std::to_string(breed) + " level " + std::to_string(level) + " age " +
                     std::to_string(age) + " flag " + std::to_string(flag));
        ASSERT_GT(h, 0);
        // Each horse takes a new key.
        EXPECT_TRUE(keys.insert(h).second);
        const int32_t minimum = breed == 1 ? 2 : 3;
        EXPECT_EQ(MinimumRacingAge(breed), minimum);
        EXPECT_EQ(Int("Chevaux", h, "fkIDEcurie"), 0);
        EXPECT_EQ(Int("Chevaux", h, "Age"), age);
        const int32_t sex = Int("Chevaux", h, "fkIDSexe");
        EXPECT_TRUE(sex == 1 || sex == 2);
        // The coat offset is 1 for breed 1 and 2 for breed 2; breed 2 then allows only three of
        // the four values within a block.
        const int32_t coat = Int("Chevaux", h, "Robe") - (breed == 1 ? 1 : 2);
        EXPECT_TRUE(coat >= 0 && coat % 4 <= (breed == 1 ? 3 : 2) && coat / 4 <= 3) << coat;

        // Each level spans 12 points: level 5 gives 78 to 90.
        const float low = 30.0f + 12.0f * (level - 1);
        // At age 0 the growth is 0, so initial and current characteristics are then equal.
        const float growth = age * (1.0f / (age + 1) + Float("Chevaux", h, "Discipline") * 0.01f);
        for (const char* c : {"PuissanceCarac", "Endurance", "Acceleration"}) {
          const float v = Float("Chevaux", h, c);
          EXPECT_TRUE(v >= low && v <= low + 12.0f) << c << " " << v;
          EXPECT_NEAR(Float("Chevaux", h, (std::string(c) == "PuissanceCarac" ? std::string("PuissanceCaracInitiale")
                                                                             : std::string(c) + "Initiale")
                                              .c_str()),
                      v - growth, 1e-3);
        }

        const int32_t gains = Int("Chevaux", h, "Gains");
        const int32_t places[6] = {Int("Chevaux", h, "NbrPremier"),   Int("Chevaux", h, "NbrDeuxieme"),
                                   Int("Chevaux", h, "NbrTroisieme"), Int("Chevaux", h, "NbrQuatrieme"),
                                   Int("Chevaux", h, "NbrCinquieme"), Int("Chevaux", h, "NbrSixieme")};
        int32_t placed = 0;
        for (int32_t p : places) placed += p;
        allPlaced += placed;
        allWins += places[0];
        // A flag of 1 takes a season off the career: breed 1, level 1, age 2 gives flag 1 and 2 -
        // 1 < 2, so that horse has no gains, no share this year and no places.
        if (age - flag < minimum) {
          EXPECT_EQ(gains, 0);
          EXPECT_EQ(Int("Chevaux", h, "GainsAnnee"), 0);
          EXPECT_EQ(placed, 0);
        } else {
          EXPECT_GE(gains, kGainsMax[level - 1]);
          EXPECT_LE(gains, kGainsMax[level]);
          // With several seasons the share this year is bounded by 1.5 x gains / seasons + 1:
          // gains 90000, age 5 and minimum age 2 give 90000 x 1.5 / 4 + 1 = 33751.
          EXPECT_LE(Int("Chevaux", h, "GainsAnnee"), age > minimum ? gains * 1.5 / (age - minimum + 1) + 1 : gains);
        }
        // A horse too young to race has no knowledge, last place 0 among 10 runners, and as many
        // races as places.
        if (age < minimum) {
          EXPECT_EQ(Int("Chevaux", h, "Connaissance"), 0);
          EXPECT_EQ(Int("Chevaux", h, "PlaceDerniereCourse"), 0);
          EXPECT_EQ(Int("Chevaux", h, "NbChevauxDerniereCourse"), 10);
          EXPECT_EQ(Int("Chevaux", h, "NbrdeCourses"), placed);
        } else {
          const int32_t knowledge = Int("Chevaux", h, "Connaissance");
          // Knowledge is at least the number of seasons raced: age 5 with minimum age 2 gives 4 to
          // 9.
          EXPECT_TRUE(knowledge >= age - minimum + 1 && knowledge <= 9) << knowledge;
          const int32_t last = Int("Chevaux", h, "PlaceDerniereCourse");
          const int32_t runners = Int("Chevaux", h, "NbChevauxDerniereCourse");
          EXPECT_TRUE(last >= 1 && last <= 20);
          // The last race had at least 10 runners and never fewer runners than the place taken.
          EXPECT_TRUE(runners >= std::max(10, last) && runners <= 20);
          EXPECT_GE(Int("Chevaux", h, "NbrdeCourses"), 2 * placed);
        }
        // The level follows the gains.
        int32_t expectedLevel = 5;
        // The expected level is the first band whose maximum reaches the gains, so gains of 0 give
        // level 1 even when level 4 was asked, gains of exactly 60000 give level 2, and gains
        // above every band keep level 5.
        for (int32_t k = 1; k <= 5; ++k) {
          if (kGainsMax[k] >= gains) {
            expectedLevel = k;
            break;
          }
        }
        EXPECT_EQ(Int("Chevaux", h, "fkIDNiveauCourse"), expectedLevel);

        int32_t feed = 0;
        for (const char* c : {"PrefAlim_Herbe", "PrefAlim_Foin", "PrefAlim_Paille", "PrefAlim_Betterave",
                              "PrefAlim_Carotte", "PrefAlim_Avoine", "PrefAlim_Son", "PrefAlim_Tourteau"}) {
          const int32_t v = Int("Chevaux", h, c);
          EXPECT_TRUE(v >= 0 && v <= 4);
          feed += v;
        }
        // Eight preferences of 0 to 4 that sum to between 8 and 24 average between 1 and 3.
        EXPECT_TRUE(feed >= 8 && feed <= 24) << feed;
        // One found flag for each of the eight feeds.
        EXPECT_EQ(db().GetListSizeData("Chevaux.Alim_Found_ilist", ROW_KEY, h), 8);

        EXPECT_EQ(Int("Chevaux", h, "fkIDConseilAlim"), 3);
        EXPECT_EQ(Int("Chevaux", h, "DernCrs_Sem"), 4);
        // The surface preference is 1 or 2, shifted by 1 for breed 2.
        const int32_t surface = Int("Chevaux", h, "Pref_eSurface") - (breed == 2 ? 1 : 0);
        EXPECT_TRUE(surface == 1 || surface == 2);
        const float form = Float("Chevaux", h, "Forme");
        EXPECT_TRUE(form >= 80.0f && form <= 95.0f);
        const float resistance = Float("Chevaux", h, "ResistanceInitiale");
        EXPECT_TRUE(resistance >= 30.0f && resistance <= 90.0f);
        // Resistance falls by at least 1.5 a year from its initial value; 1e-3 absorbs float
        // rounding.
        EXPECT_LE(Float("Chevaux", h, "Resistance"), resistance - 1.5f * age + 1e-3f);
        EXPECT_LE(Float("Chevaux", h, "Technique"), 10.0f * age);
        EXPECT_LE(Float("Chevaux", h, "Adaptabilite"), 9.0f * age);

        const int32_t value = Int("Chevaux", h, "ValeurPrix");
        // Prices come in steps of 10, and the record starts at the price itself.
        EXPECT_EQ(value % 10, 0);
        EXPECT_EQ(Int("Chevaux", h, "RecordValeurPrix"), value);
        if (age == 0) {
          EXPECT_EQ(value, 0);
        } else {
          EXPECT_GT(value, 0);
        }

        EXPECT_FALSE(Name(h).empty());
        EXPECT_GT(Int("Chevaux", h, "RecordKm"), 0);
        EXPECT_GT(Int("Chevaux", h, "RecordKm2"), 0);
      }
    }
  }
  // Careers have places, some of them wins.
  EXPECT_GT(allPlaced, 100);
  // The totals run over all 110 horses, so a few careers without places cannot fail the test.
  EXPECT_GT(allWins, 10);
  // The new horses, without a stable, are what the horse filter now selects
  // (with the sample's owned horses that are no ghosts).
  TableSubset* horses = server().WorkingSubsetTable(WorkingSubset::SubsetChevaux);
  ASSERT_NE(horses, nullptr);
  // The test takes a non-negative row index as membership of the filtered subset.
  for (int32_t h : keys) EXPECT_GE(horses->ConvertRow(h, ROW_KEY, ROW_INDEX), 0);
}

// Reseeding with the same value must reproduce every drawn value, so the two horses may differ
// only in key and name.
TEST_F(GeneratorsTest, SameSeedSameHorse) {
  platform::CrtSrand(7);
  const int32_t a = CreateRandomHorse(server(), 6, kBreedTrot, 4, 1);
  // The first horse retires, so that the second may have its name.
  Set("Chevaux", a, {{"bFantome", 2}});
  platform::CrtSrand(7);
  const int32_t b = CreateRandomHorse(server(), 6, kBreedTrot, 4, 1);
  ASSERT_NE(a, b);
  for (const char* c : {"Gains", "GainsAnnee", "NbrdeCourses", "NbrPremier", "NbrSixieme", "Connaissance", "ValeurPrix",
                        "RecordKm", "RecordKm2", "fkIDSexe", "Robe"})
    EXPECT_EQ(Int("Chevaux", a, c), Int("Chevaux", b, c)) << c;
  // Floats are compared exactly, since identical draws must give identical bits.
  for (const char* c : {"PuissanceCarac", "Resistance", "Transmission", "Masse", "Forme"})
    EXPECT_EQ(Float("Chevaux", a, c), Float("Chevaux", b, c)) << c;
}

// Ready names of the horse's age, breed and sex are used first, each once.
TEST_F(GeneratorsTest, ReadyNamesFirstThenNameParts) {
  // Sample ready names: 1 "Orage" and 3 "Mistral" (male galloper of 2), 2
  // "Tornade" (female, already used).
  platform::CrtSrand(5);
  std::vector<std::string> males;
  std::vector<std::string> females;
  for (int32_t i = 0; i < 12; ++i) {
    // Twelve horses of age 2, breed gallop and level 1 make both sexes likely with seed 5.
    const int32_t h = CreateRandomHorse(server(), 2, kBreedGallop, 1, 0);
    (Int("Chevaux", h, "fkIDSexe") == 1 ? males : females).push_back(Name(h));
  }
  // At least three males are needed so that males[2] onward show names made from parts once the
  // two ready names are used.
  ASSERT_GE(males.size(), 3u);
  ASSERT_GE(females.size(), 1u);
  EXPECT_EQ(males[0], "Orage");
  EXPECT_EQ(males[1], "Mistral");
  EXPECT_EQ(Int("Chevaux_Names", 1, "bUsed"), 1);
  EXPECT_EQ(Int("Chevaux_Names", 3, "bUsed"), 1);
  // Ready name 4 is not taken.
  EXPECT_EQ(Int("Chevaux_Names", 4, "bUsed"), 0);
  // The either-sex parts "Etoile" and "Star" belong to both sets.
  const std::set<std::string> maleFirst = {"Roi", "Etoile", "King", "Star"};
  const std::set<std::string> femaleFirst = {"Reine", "Etoile", "Queen", "Star"};
  // The first part is everything before the first space, or the whole name when it has none.
  auto first = [](const std::string& name) { return name.substr(0, name.find(' ')); };
  for (size_t i = 2; i < males.size(); ++i) EXPECT_EQ(maleFirst.count(first(males[i])), 1u) << males[i];
  for (const std::string& name : females) EXPECT_EQ(femaleFirst.count(first(name)), 1u) << name;
}

// The first list's share follows the language of "Local DB"; about three
// names in four get a second part, from the same list.
TEST_F(GeneratorsTest, NamePartsByLanguageAndSex) {
  const struct {
    int32_t language;  // 0: no "Options" table
    bool localDatabase;
    double firstList;
  } cases[] = {{1, true, 0.7}, {3, true, 0.3}, {2, true, 0.5}, {0, true, 0.5}, {0, false, 0.5}};
  const int32_t horse = 1;  // a male
  const int32_t mare = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE("language " + std::to_string(c.language));
    // The last case has no "Local DB" at all; it relies on the previous case deleting its own at
    // the end of the loop.
    if (c.localDatabase) UseLocalLanguage(c.language);
    platform::CrtSrand(31);
    int32_t firstList = 0;
    int32_t twoParts = 0;
    // With 600 names the tolerance of 0.06 allows 36 names either way.
    const int32_t n = 600;
    for (int32_t i = 0; i < n; ++i) {
      // Alternating gives each sex 300 names.
      const int32_t h = i % 2 == 0 ? horse : mare;
      GenerateHorseName(server(), h);
      const std::string name = Name(h);
      const std::string part = name.substr(0, name.find(' '));
      const bool listOne = part == "Roi" || part == "Reine" || part == "Etoile";
      firstList += listOne ? 1 : 0;
      if (h == horse) {
        EXPECT_TRUE(part != "Reine" && part != "Queen") << name;
      } else {
        EXPECT_TRUE(part != "Roi" && part != "King") << name;
      }
      // A name longer than its first part carries a second part, which must come from the same
      // list as the first.
      if (name.size() > part.size()) {
        ++twoParts;
        EXPECT_EQ(name.substr(part.size()), listOne ? " du Nord" : " of Dawn");
      }
    }
    EXPECT_NEAR(static_cast<double>(firstList) / n, c.firstList, 0.06);
    EXPECT_NEAR(static_cast<double>(twoParts) / n, 0.75, 0.06);
    const int32_t local = rig_->databases.FindDatabase("Local DB");
    // Removing "Local DB" and rebinding the game database lets the next case start without the
    // previous language.
    if (local > 0) rig_->databases.DeleteDatabase(local);
    server().Create_C_Joins(db_);
  }
}

// A name a living horse has is drawn again; when the parts give no other, the
// name gets the first free number. Retired horses keep their names to
// themselves.
TEST_F(GeneratorsTest, TwoLivingHorsesNeverShareAName) {
  Empty("Gen_NomChevaux");
  // Both names exist in both lists and for either sex, so whichever list is drawn only "Roi" or
  // "Vent" can come out.
  AddPart(1, "Roi", 2, 0, 1);
  AddPart(2, "Roi", 2, 1, 1);
  AddPart(3, "Vent", 2, 0, 1);
  AddPart(4, "Vent", 2, 1, 1);
  Empty("Chevaux");
  // Five male horses; horse 5 already holds "Roi".
  for (int32_t h = 1; h <= 5; ++h) Add("Chevaux", h, {{"fkIDSexe", 1}});
  db().SetStringData("Chevaux.Nom", ROW_KEY, 5, "Roi");
  platform::CrtSrand(5);
  GenerateHorseName(server(), 1);
  // "Roi" belongs to living horse 5, so horse 1 can only get "Vent".
  EXPECT_EQ(Name(1), "Vent");
  // With "Roi" the only part left, the numbers tell the horses apart.
  Empty("Gen_NomChevaux");
  AddPart(1, "Roi", 2, 0, 1);
  AddPart(2, "Roi", 2, 1, 1);
  GenerateHorseName(server(), 2);
  // "Roi" is held by horse 5, so the first free number is 2; horse 3 then gets 3, since "Roi 2" is
  // held by horse 2.
  EXPECT_EQ(Name(2), "Roi 2");
  GenerateHorseName(server(), 3);
  EXPECT_EQ(Name(3), "Roi 3");
  // A horse's own name does not stand in its way; a retired horse's name is
  // free again.
  GenerateHorseName(server(), 3);
  EXPECT_EQ(Name(3), "Roi 3");
  Set("Chevaux", 5, {{"bFantome", 2}});
  GenerateHorseName(server(), 4);
  // Horse 5 is marked with bFantome 2, so its "Roi" no longer blocks horse 4.
  EXPECT_EQ(Name(4), "Roi");
}

TEST_F(GeneratorsTest, NamesThatDoNotFitAreCut) {
  // Seventy characters do not fit: the name keeps kHorseNameSize - 1 of them, leaving room for the
  // terminator.
  const std::string longPart(70, 'x');
  Empty("Gen_NomChevaux");
  AddPart(1, longPart.c_str(), 2, 0, 1);
  AddPart(2, longPart.c_str(), 2, 1, 1);
  GenerateHorseName(server(), 1);
  EXPECT_EQ(Name(1), std::string(kHorseNameSize - 1, 'x'));

  // Without any part of the list the name stays.
  Empty("Gen_NomChevaux");
  GenerateHorseName(server(), 1);
  EXPECT_EQ(Name(1), std::string(kHorseNameSize - 1, 'x'));
  // The failure is reported in the log captured by the fixture.
  EXPECT_NE(log_->text.find("no first name part"), std::string::npos);

  FillHumanNames();
  platform::CrtSrand(3);
  // The local generator replays the two key draws: first name first, then last name.
  platform::CrtRandom r(3);
  char name[kHumanNameSize];
  GenerateHumanName(server(), name, sizeof name);
  const int32_t a = r.Next() % 99 + 1;
  const int32_t b = r.Next() % 99 + 1;
  EXPECT_EQ(std::string(name), "P" + std::to_string(a) + " N" + std::to_string(b));
  // A buffer of 4 holds 3 characters and the terminator, so only "P" and the start of the number
  // are kept.
  char small[4];
  GenerateHumanName(server(), small, sizeof small);
  EXPECT_EQ(std::strlen(small), 3u);
  EXPECT_EQ(small[0], 'P');
  char untouched = 'z';
  // A size of 0 leaves the buffer untouched.
  GenerateHumanName(server(), &untouched, 0);
  EXPECT_EQ(untouched, 'z');
}

TEST_F(GeneratorsTest, KmTimesMatchTheReferenceAndOnlyImprove) {
  // Cases from km_time_reference.py.
  const struct {
    float power, acceleration, technique, endurance;
    int32_t knowledge, raceType;
    uint32_t seed;
    float time;
    const char* kept;
  } cases[] = {
      {60.0f, 55.0f, 30.0f, 58.0f, 4, 1, 21, 64787.703125f, "RecordKm"},
      {60.0f, 55.0f, 30.0f, 58.0f, 4, 2, 21, 74787.703125f, "RecordKm2"},
      {45.5f, 50.25f, 12.0f, 40.0f, 0, 3, 22, 86075.03125f, "RecordKm2"},
      {80.0f, 78.0f, 60.0f, 75.0f, 9, 4, 23, 74466.78125f, "RecordKm"},
      {50.0f, 50.0f, 50.0f, 50.0f, 5, 7, 24, 99559.09375f, "RecordKm"},
  };
  // Race types 1, 4 and 7 keep their record in "RecordKm", types 2 and 3 in "RecordKm2".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raceType);
    Set("Chevaux", 1,
        {{"PuissanceCarac", c.power}, {"Acceleration", c.acceleration}, {"Technique", c.technique},
         {"EnduranceActuelle", c.endurance}, {"Connaissance", c.knowledge}, {"RecordKm", 0}, {"RecordKm2", 0}});
    platform::CrtSrand(c.seed);
    // The times are exact floats, so equality is expected and not nearness.
    EXPECT_EQ(ComputeKmTime(server(), 1, c.raceType), c.time);
    // The record stores the time cut to an integer: 64787.703125 becomes 64787.
    EXPECT_EQ(Int("Chevaux", 1, c.kept), static_cast<int32_t>(c.time));
    // A slower time leaves a better record; a faster one replaces it.
    Set("Chevaux", 1, {{c.kept, 50000}});
    platform::CrtSrand(c.seed);
    ComputeKmTime(server(), 1, c.raceType);
    EXPECT_EQ(Int("Chevaux", 1, c.kept), 50000);
    Set("Chevaux", 1, {{c.kept, 120000}});
    platform::CrtSrand(c.seed);
    ComputeKmTime(server(), 1, c.raceType);
    EXPECT_EQ(Int("Chevaux", 1, c.kept), static_cast<int32_t>(c.time));
  }
}

TEST_F(GeneratorsTest, JockeysTakeReadyNamesThenHumanNames) {
  FillHumanNames();
  platform::CrtSrand(17);
  const int32_t before = Rows("Jockeys");
  const int32_t first = CreateRandomJockey(server(), 3, 0, 0);
  const int32_t second = CreateRandomJockey(server(), 1, 1, 1);
  const int32_t third = CreateRandomJockey(server(), 5, 0, 0);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ASSERT_GT(third, 0);
  // Each call adds one row.
  EXPECT_EQ(Rows("Jockeys"), before + 3);
  EXPECT_EQ(Text("Jockeys", first, "Nom"), "Leo Fabre");
  EXPECT_EQ(Text("Jockeys", second, "Nom"), "Emma Girard");
  // The sample's two ready jockey names are used in order and their rows are removed, so a third
  // jockey falls back on "Gen_NomHumain".
  EXPECT_EQ(Rows("Jockey_Names"), 0);
  const std::string third_name = Text("Jockeys", third, "Nom");
  EXPECT_EQ(third_name[0], 'P');
  EXPECT_NE(third_name.find(" N"), std::string::npos);

  const struct {
    int32_t key, level, givenGains, dummy;
  } jockeys[] = {{first, 3, 0, 0}, {second, 1, 1, 1}, {third, 5, 0, 0}};
  for (const auto& j : jockeys) {
    SCOPED_TRACE(j.key);
    // Each level spans 29 points from 30: level 3 gives 50 to 79.
    const float low = 10.0f * (j.level - 1) + 30.0f;
    const float experience = Float("Jockeys", j.key, "Experience");
    const int32_t lucidity = Int("Jockeys", j.key, "Lucidit\xe9");
    EXPECT_TRUE(experience >= low && experience <= low + 29.0f) << experience;
    EXPECT_TRUE(lucidity >= low && lucidity <= low + 29.0f) << lucidity;
    const float behaviour = Float("Jockeys", j.key, "Comportement");
    EXPECT_TRUE(behaviour >= 1.0f && behaviour <= 99.0f);
    const int32_t gains = Int("Jockeys", j.key, "Gains");
    if (j.givenGains != 0) {
      // Given gains are 50000 plus a draw of 0 to 32767, and they also count as this year's gains.
      EXPECT_TRUE(gains >= 50000 && gains <= 82767) << gains;
      EXPECT_EQ(Int("Jockeys", j.key, "GainsAnnee"), gains);
    } else {
      // Otherwise gains are ((2 x experience + lucidity) / 3 - 25) ^ 3.5 x level + 100000:
      // experience and lucidity 50 at level 3 give 25 ^ 3.5 x 3 + 100000 = 78125 x 3 + 100000 =
      // 334375.
      const double expected = std::pow((2.0 * experience + lucidity) / 3.0 - 25.0, 3.5) * j.level + 100000.0;
      EXPECT_NEAR(gains, expected, 1.0);
      EXPECT_EQ(Int("Jockeys", j.key, "GainsAnnee"), 0);
    }
    EXPECT_FLOAT_EQ(Float("Jockeys", j.key, "Renom"), 50.0f);
    // Experience 50 gives a base of 0.1 x (75 + 10025 x 0.75 ^ 3) = 430.4, so the salary lies
    // between 10 x 387 - 10 = 3860 and 10 x 473 + 10 = 4740, in steps of 10.
    const double base = 0.1 * (75.0 + 10025.0 * std::pow((100.0 + experience) * 0.005, 3.0));
    const int32_t salary = Int("Jockeys", j.key, "Salaire");
    EXPECT_EQ(salary % 10, 0);
    EXPECT_GE(salary, 10 * std::round(0.9 * base) - 10);
    EXPECT_LE(salary, 10 * std::round(1.1 * base) + 10);
    EXPECT_EQ(Int("Jockeys", j.key, "bBidon"), j.dummy);
  }

  // A level below 1 asks skills below 25: the jockey earns the base.
  const int32_t weak = CreateRandomJockey(server(), -1, 0, 0);
  // 100000 is the constant term of the gains formula.
  EXPECT_EQ(Int("Jockeys", weak, "Gains"), 100000);
}

TEST_F(GeneratorsTest, PlanningOfSeventyRestWeeks) {
  platform::CrtSrand(8);
  const int32_t horse = CreateRandomHorse(server(), 3, kBreedGallop, 2, 0);
  const int32_t rowsBefore = Rows("Planning");
  InitHorsePlanning(server(), horse);
  // The planning has 70 weekly rows for the horse.
  EXPECT_EQ(Rows("Planning"), rowsBefore + 70);

  // Filtering to this horse's rows makes row index i its i-th week.
  server().FilterPlanning(horse);
  TableSubset* planning = server().WorkingSubsetTable(WorkingSubset::SubsetPlanning);
  ASSERT_NE(planning, nullptr);
  ASSERT_EQ(planning->GetNumRows(), 70);
  Join& activity = server().Col(GameColumn::Planning_Activite);
  // Activity 11 in every one of the 70 weeks.
  for (int32_t i = 0; i < 70; ++i) EXPECT_EQ(activity.GetInt(i, ROW_INDEX), 11) << i;
  const struct {
    GameColumn column;
    int32_t first, others;
  } settings[] = {
      {GameColumn::Planning_TypeEntraineur, 1, 0},
      {GameColumn::Planning_TrainCentre_Type, 1, 0},
      {GameColumn::Planning_TrainEntraineur_Endurance, 20, 0},
      {GameColumn::Planning_TrainEntraineur_Vitesse, 20, 0},
      {GameColumn::Planning_TrainEntraineur_Acceleration, 20, 0},
      {GameColumn::Planning_TrainEntraineur_Connaissance, 10, 0},
      {GameColumn::Planning_TrainEntraineur_Technique, 15, 0},
      {GameColumn::Planning_TrainEntraineur_Comportement, 15, 0},
  };
  for (const auto& s : settings) {
    // Only the first week carries the trainer settings; the second is left at 0.
    EXPECT_EQ(server().Col(s.column).GetInt(0, ROW_INDEX), s.first);
    EXPECT_EQ(server().Col(s.column).GetInt(1, ROW_INDEX), s.others);
  }
  for (const char* c : {"Alim_Herbe", "Alim_Foin", "Alim_Paille", "Alim_Betterave", "Alim_Carotte", "Alim_Avoine",
                        "Alim_Son", "Alim_Tourteau"})
    EXPECT_EQ(Int("Chevaux", horse, c), 2) << c;
  EXPECT_EQ(Int("Chevaux", horse, "fkIDMF"), 12);
  EXPECT_EQ(Int("Chevaux", horse, "fkIDOsteo"), 4);
  EXPECT_EQ(Int("Chevaux", horse, "fkIDVeto"), 8);

  SetRestActivity(server(), 1);
  // SetRestActivity writes activity 11 into the given planning row.
  EXPECT_EQ(Int("Planning", 1, "Activite"), 11);

  // No planning for a key that names no horse.
  const int32_t rows = Rows("Planning");
  InitHorsePlanning(server(), 0);
  InitHorsePlanning(server(), 999);
  // Key 0 and key 999 add no rows.
  EXPECT_EQ(Rows("Planning"), rows);
}

}  // namespace
